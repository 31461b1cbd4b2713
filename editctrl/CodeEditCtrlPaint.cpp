// CCodeEditCtrl painting around the text: the paint entry through NewMemDC, the
// background, the sidebar and line-number margin, fonts, default colours, and the
// redraw operations the rest of the control calls after a change.
#include "editctrl/CodeEditCtrlInternal.h"

#include "editctrl/NewMemDC.h"

#include <algorithm>

COLORREF CCodeEditCtrl::GetEffectiveTextColor() const
{
    return m_clrText == CODE_EDIT_DEFAULT_COLOR ? ::GetSysColor(COLOR_WINDOWTEXT) : m_clrText;
}

COLORREF CCodeEditCtrl::GetEffectiveBackColor() const
{
    return m_clrBack == CODE_EDIT_DEFAULT_COLOR ? ::GetSysColor(COLOR_WINDOW) : m_clrBack;
}

void CCodeEditCtrl::InitDefaultColors()
{
    m_clrLineNumberBack = 0xF0F0F0;
    m_clrSelBack = ::GetSysColor(COLOR_HIGHLIGHT);
    m_clrSelText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    double h, s, l;
    RGBtoHSL(m_clrSelBack, h, s, l);
    m_clrSelBackInactive = HSLtoRGB(h, std::min(l * 1.1, 1.0), std::min(s * 1.1, 1.0));
    m_clrSelTextInactive = ScaleColor(m_clrSelText, 110);
    m_clrLineNumberText = 0xA08200;
    m_clrSidebar = ::GetSysColor(COLOR_3DLIGHT);
}

void CCodeEditCtrl::OnSysColorChange()
{
    CWnd::OnSysColorChange();
    InitDefaultColors();
    RedrawWindow(nullptr, nullptr, kRedrawNow);
}

void CCodeEditCtrl::CreateHyperlinkFont()
{
    DeleteHyperlinkFont();
    if (!m_hFont)
        return;
    LOGFONTW font{};
    if (::GetObjectW(m_hFont, sizeof font, &font)) {
        font.lfUnderline = 1;
        m_fontHyperlink.CreateFontIndirect(&font);
    }
}

void CCodeEditCtrl::DeleteHyperlinkFont()
{
    m_fontHyperlink.DeleteObject();
}

HFONT CCodeEditCtrl::SelectDrawFont(CDC* pDC, BOOL bHyperlink)
{
    if (pDC->IsPrinting())
        return m_hCurrentPrintFont ? static_cast<HFONT>(pDC->SelectObject(m_hCurrentPrintFont)) : nullptr;
    HGDIOBJ font = bHyperlink && m_fontHyperlink.GetSafeHandle() ? m_fontHyperlink.GetSafeHandle()
                   : m_hFont                                     ? m_hFont
                                                                 : ::GetStockObject(DEFAULT_GUI_FONT);
    return static_cast<HFONT>(pDC->SelectObject(font));
}

LRESULT CCodeEditCtrl::HandleSetFont(WPARAM wParam, LPARAM lParam)
{
    m_hFont = reinterpret_cast<HFONT>(wParam);
    CreateHyperlinkFont();
    RecalcFontMetrics(nullptr);
    if (UpdateLineNumberMarginWidth(nullptr)) {
        UpdateLayoutAndScrollBars();
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    } else if (LOWORD(lParam)) {
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    }
    return 0;
}

void CCodeEditCtrl::OnPaint()
{
    CPaintDC dc(this);
    CRect clip;
    // Nothing of the window shows through an empty clip region (an invalidated strip
    // under a child scroll bar): there is nothing to draw.
    if (dc.GetClipBox(&clip) == NULLREGION)
        return;
    NewMemDC memDC(&dc, this, 0, 1.0);
    // Only the clip box reaches the screen: the memory picture is clipped to it too, so
    // that the background and the margins are not filled in the rest of the window.
    ::IntersectClipRect(memDC.GetDC()->GetSafeHdc(), clip.left, clip.top, clip.right, clip.bottom);
    DrawContent(memDC.GetDC(), &clip);
}

LRESULT CCodeEditCtrl::HandlePrintClient(WPARAM wParam, LPARAM lParam)
{
    if (lParam & PRF_CLIENT)
        DrawContent(CDC::FromHandle(reinterpret_cast<HDC>(wParam)), nullptr);
    return 0;
}

void CCodeEditCtrl::DrawContent(CDC* pDC, LPCRECT lpClip)
{
    CRect client;
    GetClientRect(&client);
    CRect update = lpClip ? CRect(*lpClip) : client;

    DrawBackground(pDC);
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    COLORREF oldColor = pDC->SetTextColor(GetEffectiveTextColor());
    HFONT oldFont = SelectDrawFont(pDC, FALSE);
    ComputeTabWidth(pDC);

    // Margin rectangles start at the top of the document; rows inside them are placed
    // from the first visible row.
    int top = client.top - m_nFirstVisibleRow * m_nRowHeight;
    int x = m_nSidebarWidth;
    if (m_nSidebarWidth > 0 && update.left < client.left + m_nSidebarWidth)
        DrawSidebar(pDC, CRect(client.left, top, client.left + m_nSidebarWidth, client.bottom));
    if (m_bLineNumbersShown) {
        if (m_nLineNumberWidth > 0 && update.left < x + m_nLineNumberWidth)
            DrawLineNumberMargin(pDC, CRect(client.left + x, top, client.left + x + m_nLineNumberWidth, client.bottom));
        x += m_nLineNumberWidth;
    }
    if (m_bOutlineMarginShown) {
        if (m_nOutlineMarginWidth > 0 && update.left < x + m_nOutlineMarginWidth)
            DrawOutlineMargin(pDC, CRect(client.left + x, top, client.left + x + m_nOutlineMarginWidth, client.bottom));
        x += m_nOutlineMarginWidth;
    }
    if (!m_strText.IsEmpty()) {
        CRect textClip;
        textClip.IntersectRect(update, m_rectTextArea);
        HRGN region = ::CreateRectRgnIndirect(&textClip);
        pDC->SelectClipRgn(region);
        DrawText(pDC);
        pDC->SelectClipRgn(nullptr);
        ::DeleteObject(region);
    }
    if (oldFont)
        pDC->SelectObject(oldFont);
    pDC->SetTextColor(oldColor);
    pDC->SetBkMode(oldMode);
}

void CCodeEditCtrl::DrawBackground(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    COLORREF back = GetEffectiveBackColor();
    pDC->FillSolidRect(client, back);
    if (m_wndVScroll.m_hWnd && m_wndHScroll.m_hWnd) {
        CRect corner(m_rectEdit.right, m_rectEdit.bottom, client.right, client.bottom);
        if (!corner.IsRectEmpty())
            pDC->FillSolidRect(corner, ::GetSysColor(COLOR_BTNFACE));
    }
    double h, s, l;
    RGBtoHSL(back, h, s, l);
    m_bDarkBack = l < kDarkBackgroundLightness;
}

void CCodeEditCtrl::ComputeTabWidth(CDC* pDC)
{
    int spaces = pDC->GetTextExtent(CString(L' ', m_nTabSize)).cx;
    int slashes = pDC->GetTextExtent(CString(L'/', m_nTabSize)).cx;
    m_nTabWidth = std::max(spaces, slashes);
}

void CCodeEditCtrl::DrawLineNumberMargin(CDC* pDC, const CRect& rect)
{
    pDC->FillSolidRect(rect, m_clrLineNumberBack);
    COLORREF oldColor = pDC->SetTextColor(m_clrLineNumberText);
    int oldMode = pDC->SetBkMode(TRANSPARENT);

    CPoint topLeft(m_rectTextArea.left + 1, m_rectTextArea.top);
    CPoint bottomRight(m_rectTextArea.right - 1, m_rectTextArea.bottom - 1);
    int first = PointToOffset(topLeft, FALSE, TRUE);
    int last = PointToOffset(bottomRight, FALSE, TRUE);
    if (first < 0)
        first = 0;
    if (last < 0)
        last = m_strText.GetLength();
    int lastRow = GetRowOfOffset(last, FALSE, FALSE);
    int row = GetRowOfOffset(first, FALSE, FALSE);
    int visibleRow = GetVisibleRowOfRow(row, FALSE);
    int offset = GetLineStart(first, TRUE);
    // Numbers outside the clip box would not show.
    CRect clip;
    pDC->GetClipBox(&clip);
    while (row <= lastRow && offset >= 0) {
        int top = (visibleRow - m_nFirstVisibleRow) * m_nRowHeight;
        if (top < clip.bottom && top + m_nRowHeight > clip.top)
            DrawLineNumber(pDC, CRect(rect.left, top, rect.right, top + m_nRowHeight), row);
        AdvanceToNextVisibleRow(row, visibleRow, offset);
    }
    pDC->SetBkMode(oldMode);
    pDC->SetTextColor(oldColor);
}

void CCodeEditCtrl::DrawLineNumber(CDC* pDC, const CRect& rect, int nRow)
{
    CString number;
    number.Format(L"%d", nRow + 1);
    CRect box = rect;
    int inset = (m_nLineSpacing + 1) / 2;
    box.top += inset;
    box.bottom -= inset;
    if (box.Width() >= pDC->GetTextExtent(number).cx)
        pDC->DrawText(number, box, DT_RIGHT | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
}

void CCodeEditCtrl::FillOutlineMargin(CDC* pDC, const CRect& rect)
{
    pDC->FillSolidRect(rect, GetEffectiveBackColor());
}

void CCodeEditCtrl::RedrawRows(int nFirst, int nLast)
{
    if (nLast == -1) {
        RedrawWindow(nullptr, nullptr, kRedrawNow);
        return;
    }
    CRect client;
    GetClientRect(&client);
    int top = (GetVisibleRowOfRow(nFirst, FALSE) - m_nFirstVisibleRow) * m_nRowHeight;
    int bottom = nLast == 0 ? top + m_nRowHeight
                            : std::min<int>(client.bottom, top + m_nRowHeight * (nLast - nFirst + 1));
    CRect rect(client.left, top, client.right, bottom);
    RedrawWindow(rect, nullptr, kRedrawNow);
}

void CCodeEditCtrl::RedrawRange(int nOffset1, int nOffset2)
{
    int low = std::min(nOffset1, nOffset2), high = std::max(nOffset1, nOffset2);
    CPoint top, bottom;
    OffsetToPoint(low, top);
    OffsetToPoint(high, bottom);
    CRect rect(0, top.y, m_rectTextArea.right, bottom.y + m_nRowHeight);
    if (high >= m_strText.GetLength() - 1) {
        CRect client;
        GetClientRect(&client);
        rect.right = client.right;
        rect.bottom = client.bottom;
    }
    RedrawWindow(rect, nullptr, kRedrawNow);
}

void CCodeEditCtrl::RedrawOffsetRow(int nOffset)
{
    if (nOffset < 0 || !m_hWnd)
        return;
    CPoint point;
    OffsetToPoint(nOffset, point);
    CRect rect(m_rectTextArea.left, point.y, m_rectTextArea.right, point.y + m_nRowHeight);
    rect.InflateRect(1, 1);
    InvalidateRect(rect, TRUE);
    UpdateWindow();
}

void CCodeEditCtrl::RedrawFromOffsetRow(int nOffset)
{
    if (nOffset < 0 || !m_hWnd)
        return;
    CPoint point;
    OffsetToPoint(nOffset, point);
    CRect rect(0, point.y, m_rectTextArea.right, m_rectTextArea.bottom);
    InvalidateRect(rect, TRUE);
    UpdateWindow();
}
