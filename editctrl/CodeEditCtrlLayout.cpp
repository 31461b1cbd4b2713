// CCodeEditCtrl geometry: offsets to client points and back, caret placement, font
// metrics, and the layout of margins, text area and scroll bars.
#include "editctrl/CodeEditCtrlInternal.h"

#include <algorithm>

BOOL CCodeEditCtrl::OffsetToPoint(int nOffset, CPoint& point, CPoint* pColumnRow, int* pWantedScroll)
{
    int offset = std::clamp(nOffset, 0, m_strText.GetLength());
    CEditFontDC dc(this, nullptr);

    int row = offset >= m_nFirstVisibleOffset ? GetRowOfOffset(offset, FALSE, TRUE) : GetRowOfOffset(offset, TRUE, TRUE);
    int lineStart = GetLineStart(offset, TRUE);
    int width = MeasureSkippingCollapsed(dc.Get(), lineStart, offset);
    const CRect& area = m_rectTextArea;
    int x = area.left + width - m_nHScroll * m_nMaxCharWidth;

    if (pWantedScroll) {
        int wanted = m_nHScroll;
        if (m_nMaxCharWidth > 0) {
            if (x < area.left + 1 + m_nMaxCharWidth)
                wanted = m_nHScroll + (x - (area.left + 1)) / m_nMaxCharWidth - m_nHorzLead;
            else if (x >= area.right - m_nMaxCharWidth)
                wanted = m_nHScroll + (x - area.right) / m_nMaxCharWidth +
                         std::max(1, (area.Width() / m_nMaxCharWidth) * m_nHorzJump / 100);
        }
        *pWantedScroll = wanted;
    }
    x = std::max<int>(x, area.left - m_nHScroll * m_nMaxCharWidth + 1);
    point = CPoint(x, (row - m_nFirstVisibleRow) * m_nRowHeight + area.top);
    if (pColumnRow)
        *pColumnRow = CPoint(GetColumnOfOffset(offset, TRUE), row);
    return TRUE;
}

int CCodeEditCtrl::PointToOffset(CPoint& point, BOOL bSnap, BOOL bAllowOutside)
{
    const CRect& area = m_rectTextArea;
    if (!bAllowOutside && !area.PtInRect(point))
        return -1;
    if (m_nRowHeight <= 0)
        return -1;
    CEditFontDC dc(this, nullptr);
    const wchar_t* text = m_strText.GetString();
    int length = m_strText.GetLength();

    int target = std::max(0, (m_nFirstVisibleRow * m_nRowHeight + static_cast<int>(point.y)) / m_nRowHeight);
    int row = m_nFirstVisibleRow;
    int offset = m_nFirstVisibleOffset;
    if (point.y < 0) {
        row = target;
        offset = GetRowStartOffset(target, TRUE);
    }
    while (offset >= 0 && row < target) {
        int lineEnd = GetLineEnd(offset, TRUE);
        offset = lineEnd >= length ? -1 : lineEnd + 1;
        ++row;
    }

    int result, snapX, snapY;
    if (offset < 0) {
        // Below the last row: the text end.
        result = length;
        snapX = area.left + 1;
        snapY = (m_nLastRow - (m_bOutliningOn ? m_nHiddenRows : 0) - m_nFirstVisibleRow) * m_nRowHeight + area.top;
    } else {
        snapY = (target - m_nFirstVisibleRow) * m_nRowHeight + area.top;
        int lineEnd = GetLineEnd(offset, TRUE);
        int lineWidth = MeasureSkippingCollapsed(dc.Get(), offset, lineEnd);
        if (lineEnd == offset) {
            result = offset;
            snapX = area.left + 1;
        } else if (point.x >= area.left + lineWidth + 1) {
            result = lineEnd;
            snapX = area.left + lineWidth + 1;
        } else {
            // The first character whose right half lies past the point.
            int pointX = point.x + m_nHScroll * m_nMaxCharWidth;
            int x = area.left + 1;
            result = lineEnd;
            snapX = x;
            for (int i = offset; i < lineEnd; ++i) {
                int extra = 0;
                CODE_EDIT_SYM_DEF symbol;
                int width;
                if (const CCodeOutlineNode* pNode = FindCollapsedNodeAt(i)) {
                    // A collapsed block is one cell as wide as its label.
                    width = MeasureCollapsedLabel(dc.Get(), pNode);
                    extra = pNode->m_nEnd - i;
                } else if (m_bSymbolSubstitution && FindSymbolAt(m_strText, i, lineEnd, text[i], symbol, extra, TRUE)) {
                    IMAGEINFO info{};
                    width = ImageList_GetImageInfo(m_hSymbolImages, symbol.m_nImage, &info)
                                ? info.rcImage.right - info.rcImage.left
                                : 0;
                } else {
                    width = CachedCharWidth(dc.Get(), text[i]);
                    if (text[i] == L'\t' && width > 0)
                        width -= (x - area.left - 1) % width;
                }
                bool last = i + extra + 1 >= lineEnd;
                if (x + width > pointX + (last ? 0 : width / 2)) {
                    result = i;
                    snapX = x;
                    break;
                }
                x += width;
                i += extra;
                snapX = x;
            }
        }
    }
    if (bSnap)
        point = CPoint(snapX, snapY);
    return result;
}

BOOL CCodeEditCtrl::IsPointInSelection(int x, int y)
{
    CRect rects[3];
    if (!GetSelectionRects(rects))
        return FALSE;
    CPoint point(x, y);
    return rects[0].PtInRect(point) || rects[1].PtInRect(point) || rects[2].PtInRect(point);
}

BOOL CCodeEditCtrl::GetSelectionRects(CRect rects[3])
{
    for (int i = 0; i < 3; ++i)
        rects[i].SetRectEmpty();
    if (m_nSelStart < 0 || m_nSelEnd < 0)
        return FALSE;
    CPoint low, high;
    OffsetToPoint(std::min(m_nSelStart, m_nSelEnd), low);
    OffsetToPoint(std::max(m_nSelStart, m_nSelEnd), high);
    const CRect& area = m_rectTextArea;
    if (low.y == high.y) {
        rects[0].SetRect(low.x, low.y, high.x, low.y + m_nRowHeight);
    } else {
        rects[0].SetRect(low.x, low.y, area.right, low.y + m_nRowHeight);
        rects[1].SetRect(area.left, low.y + m_nRowHeight, area.right, high.y);
        rects[2].SetRect(area.left, high.y, high.x, high.y + m_nRowHeight);
    }
    return TRUE;
}

void CCodeEditCtrl::SetSystemCaretPos()
{
    if (m_hWnd && ::GetFocus() == m_hWnd)
        SetCaretPos(m_ptCaret);
}

BOOL CCodeEditCtrl::MoveCaretToOffset(int nOffset, BOOL bScroll, BOOL bRedraw)
{
    if (m_bCaretUpdatesSuspended)
        return FALSE;
    CPoint columnRow;
    int wanted = 0;
    OffsetToPoint(nOffset, m_ptCaret, &columnRow, &wanted);
    m_nCaret = std::clamp(nOffset, 0, m_strText.GetLength());

    BOOL scrolled = FALSE;
    if (bScroll) {
        int column = std::min<int>(columnRow.x, std::max(wanted, 0));
        if (column != m_nHScroll) {
            scrolled |= ScrollTo(SB_HORZ, SB_THUMBPOSITION, column);
            OffsetToPoint(m_nCaret, m_ptCaret);
            SetSystemCaretPos();
            OnCaretMoved();
        }
        int delta = 0;
        const CRect& area = m_rectTextArea;
        if (m_nRowHeight > 0) {
            if (m_ptCaret.y < area.top + m_nRowHeight)
                delta = (m_ptCaret.y - area.top) / m_nRowHeight;
            else if (m_ptCaret.y >= area.bottom - 2 * m_nRowHeight)
                delta = (m_ptCaret.y - area.bottom + 2 * m_nRowHeight) / m_nRowHeight;
        }
        if (delta != 0) {
            scrolled |= ScrollTo(SB_VERT, SB_THUMBPOSITION, m_nFirstVisibleRow + delta);
            OffsetToPoint(m_nCaret, m_ptCaret);
            SetSystemCaretPos();
            OnCaretMoved();
        }
    }
    m_nCaretRow = GetRowOfOffset(m_nCaret, FALSE, FALSE);
    m_nCaretColumn = GetColumnOfOffset(m_nCaret, FALSE);
    if (bScroll && !scrolled) {
        SetSystemCaretPos();
        OnCaretMoved();
    }
    // The scrolled picture is painted with the next paint: the caller's own repaint of a
    // change it made, or the message loop's, so that an edit that scrolls paints once.
    if (bRedraw && scrolled)
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
    return TRUE;
}

void CCodeEditCtrl::UpdateLayoutAndScrollBars()
{
    RecalcLayout();
    MoveCaretToOffset(m_nCaret, FALSE, TRUE);
    int visibleRows = m_nLastRow - (m_bOutliningOn ? m_nHiddenRows : 0);
    if (m_nRowHeight > 0 && visibleRows <= m_rectTextArea.Height() / m_nRowHeight && m_nFirstVisibleOffset > 0)
        ScrollTo(SB_VERT, SB_THUMBPOSITION, 0);
    else
        SyncScrollPos(SB_VERT, m_nFirstVisibleRow);
    SyncScrollPos(SB_HORZ, m_nHScroll);
}

void CCodeEditCtrl::RecalcFontMetrics(CDC* pDC)
{
    {
        CEditFontDC dc(this, pDC);
        TEXTMETRICW metrics{};
        dc.Get()->GetTextMetrics(&metrics);
        IMAGEINFO info{};
        if (m_hSymbolImages && ImageList_GetImageInfo(m_hSymbolImages, 0, &info)) {
            int imageHeight = info.rcImage.bottom - info.rcImage.top;
            int rowHeight = metrics.tmHeight + m_nLineSpacing;
            if (imageHeight > rowHeight)
                m_nLineSpacing += imageHeight - rowHeight;
        }
        m_nRowHeight = metrics.tmHeight + m_nLineSpacing;
        m_nMaxCharWidth = metrics.tmMaxCharWidth;
        m_nAveCharWidth = metrics.tmAveCharWidth;
        m_mapCharWidths.clear();
        // Measuring needs the tab width before the next paint (and on a printer).
        ComputeTabWidth(dc.Get());
    }
    if (m_hWnd) {
        ::DestroyCaret();
        CSize size;
        GetCaretSize(size);
        CreateSolidCaret(size.cx, size.cy);
    }
    RecalcLayout();
    if (!m_bReadOnly) {
        MoveCaretToOffset(m_nCaret, TRUE, TRUE);
        if (m_hWnd)
            ShowCaret();
    }
}

BOOL CCodeEditCtrl::UpdateLineNumberMarginWidth(CDC* pDC)
{
    if (!m_bLineNumbersShown)
        return FALSE;
    int digits = 1;
    for (int count = GetLineCount(); count >= 10; count /= 10)
        ++digits;
    int widest = 0;
    {
        CEditFontDC dc(this, pDC);
        for (wchar_t digit = L'0'; digit <= L'9'; ++digit)
            widest = std::max<int>(widest, GetTextExtent(dc.Get(), CString(digit, digits), digits).cx);
    }
    int width = std::max(m_nLineNumberWidthConfigured, widest + 3);
    BOOL changed = width != m_nLineNumberWidth;
    m_nLineNumberWidth = width;
    return changed;
}

void CCodeEditCtrl::ShowLineNumberMargin(BOOL bShow, int nWidth)
{
    BOOL changed = bShow != m_bLineNumbersShown;
    m_bLineNumbersShown = bShow;
    m_nLineNumberWidthConfigured = nWidth;
    if (UpdateLineNumberMarginWidth(nullptr))
        changed = TRUE;
    if (changed && m_hWnd) {
        RecalcLayout();
        MoveCaretToOffset(m_nCaret, TRUE, FALSE);
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    }
}

BOOL CCodeEditCtrl::RecalcLayout()
{
    if (m_nRowHeight == 0 || m_nMaxCharWidth == 0 || !m_hWnd)
        return FALSE;
    int margins = m_nSidebarWidth + (m_bLineNumbersShown ? m_nLineNumberWidth : 0) +
                  (m_bOutlineMarginShown ? m_nOutlineMarginWidth : 0);
    GetClientRect(&m_rectEdit);
    m_rectTextArea = m_rectEdit;
    m_rectTextArea.left += margins;

    int length = m_strText.GetLength();
    int rows = m_nLastRow - (m_bOutliningOn ? m_nHiddenRows : 0);
    if (length > 0 && m_strText[length - 1] != L'\n')
        ++rows;
    m_sizeScrollExtent = CSize(m_nMaxLineLength, rows);

    CRect inner = m_rectTextArea;
    inner.right -= ::GetSystemMetrics(SM_CXVSCROLL);
    inner.bottom -= ::GetSystemMetrics(SM_CYHSCROLL);
    int horzPage = std::max(0, inner.Width() / m_nMaxCharWidth);
    SetScrollRangeAndPage(SB_HORZ, m_sizeScrollExtent.cx, horzPage);
    int vertPage = std::max(0, inner.Height() / m_nRowHeight);
    SetScrollRangeAndPage(SB_VERT, m_sizeScrollExtent.cy + (m_bScrollPastEnd ? vertPage : 0), vertPage);

    LayoutScrollBars(m_rectEdit);
    m_rectTextArea = m_rectEdit;
    m_rectTextArea.left += margins;
    return TRUE;
}

// Scroll bars repaint themselves on every change, which costs milliseconds: values that
// stay as they are are not set again.
void CCodeEditCtrl::SetScrollRangeAndPage(int nBar, int nMax, int nPage)
{
    SCROLLINFO info{};
    if (GetScrollInfo(nBar, &info, SIF_RANGE | SIF_PAGE) && info.nMin == 0 && info.nMax == nMax &&
        static_cast<int>(info.nPage) == nPage)
        return;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = nMax;
    info.nPage = static_cast<UINT>(nPage);
    if (!SetScrollBarQuietly(nBar, info))
        SetScrollRange(nBar, 0, nMax);
}

void CCodeEditCtrl::SyncScrollPos(int nBar, int nPos)
{
    if (GetScrollPos(nBar) != nPos)
        SetScrollPosQuietly(nBar, nPos);
}

namespace {

// What a scroll bar shows: its size, its thumb and the states of its parts.
bool SameLook(const SCROLLBARINFO& a, const SCROLLBARINFO& b)
{
    return EqualRect(&a.rcScrollBar, &b.rcScrollBar) && a.dxyLineButton == b.dxyLineButton &&
           a.xyThumbTop == b.xyThumbTop && a.xyThumbBottom == b.xyThumbBottom &&
           std::equal(std::begin(a.rgstate), std::end(a.rgstate), std::begin(b.rgstate));
}

} // namespace

// A bar of 100,000 rows moves its thumb by a pixel only every few hundred rows, while a
// repaint of the bar costs more than the edit itself: the change is made without the
// repaint, and the bar is invalidated (painted with the next paint) when it looks
// different.
BOOL CCodeEditCtrl::SetScrollBarQuietly(int nBar, SCROLLINFO& info)
{
    CScrollBar* bar = GetScrollBarCtrl(nBar);
    SCROLLBARINFO before{}, after{};
    before.cbSize = after.cbSize = sizeof before;
    if (!bar || !::GetScrollBarInfo(bar->m_hWnd, OBJID_CLIENT, &before))
        return SetScrollInfo(nBar, &info, TRUE);
    BOOL set = SetScrollInfo(nBar, &info, FALSE);
    if (!::GetScrollBarInfo(bar->m_hWnd, OBJID_CLIENT, &after) || !SameLook(before, after))
        bar->Invalidate(TRUE);
    return set;
}

void CCodeEditCtrl::SetScrollPosQuietly(int nBar, int nPos)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_POS;
    info.nPos = nPos;
    SetScrollBarQuietly(nBar, info);
}

BOOL CCodeEditCtrl::LayoutScrollBars(CRect& rectEdit)
{
    SCROLLINFO horz{}, vert{};
    GetScrollInfo(SB_HORZ, &horz);
    GetScrollInfo(SB_VERT, &vert);
    BOOL needHorz = horz.nMax > 0 && static_cast<int>(horz.nPage) < horz.nMax && m_bHorzBarAllowed;
    BOOL needVert = vert.nMax > 0 && static_cast<int>(vert.nPage) < vert.nMax;
    CRect client;
    GetClientRect(&client);
    int cx = ::GetSystemMetrics(SM_CXVSCROLL);
    int cy = ::GetSystemMetrics(SM_CYHSCROLL);
    CRect vertRect(client.right - cx, client.top, client.right, client.bottom);
    CRect horzRect(client.left, client.bottom - cy, client.right - (needVert ? cx : 0), client.bottom);
    if (needHorz)
        vertRect.bottom = std::max(vertRect.top, vertRect.bottom - cy);

    auto place = [this](CScrollBar& bar, BOOL needed, int extent, const CRect& rect) {
        if (!bar.m_hWnd)
            return;
        SCROLLBARINFO info{};
        info.cbSize = sizeof info;
        BOOL enabled = extent > 0;
        if (!::GetScrollBarInfo(bar.m_hWnd, OBJID_CLIENT, &info) ||
            ((info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) == 0) != (enabled != FALSE))
            bar.EnableScrollBar(enabled ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
        CRect wanted = needed ? rect : CRect(0, 0, 0, 0);
        CRect now;
        bar.GetWindowRect(&now);
        ScreenToClient(&now);
        if (!(now == wanted))
            bar.SetWindowPos(nullptr, wanted.left, wanted.top, wanted.Width(), wanted.Height(),
                             SWP_NOZORDER | SWP_NOACTIVATE);
    };
    CRect vertBefore;
    if (m_wndVScroll.m_hWnd) {
        m_wndVScroll.GetWindowRect(&vertBefore);
        ScreenToClient(&vertBefore);
    }
    place(m_wndVScroll, needVert, m_sizeScrollExtent.cy, vertRect);
    place(m_wndHScroll, needHorz, m_sizeScrollExtent.cx, horzRect);
    // The strip shows the control itself unless the bar stays on it (the control clips
    // its children), and a repaint under the bar would show nothing.
    if (!needVert || !m_wndVScroll.m_hWnd || !(vertBefore == vertRect))
        InvalidateRect(vertRect, FALSE);

    rectEdit = client;
    if (needVert)
        rectEdit.right -= cx;
    if (needHorz)
        rectEdit.bottom -= cy;
    return TRUE;
}

CScrollBar* CCodeEditCtrl::GetScrollBarCtrl(int nBar) const
{
    const CScrollBar* bar = nBar == SB_HORZ ? &m_wndHScroll : nBar == SB_VERT ? &m_wndVScroll : nullptr;
    return bar && bar->m_hWnd ? const_cast<CScrollBar*>(bar) : nullptr;
}

void CCodeEditCtrl::DocToClient(CPoint& point) const
{
    point.x -= m_nHScroll * m_nMaxCharWidth;
    point.y -= m_nFirstVisibleRow * m_nRowHeight;
}

void CCodeEditCtrl::DocToClient(CRect& rect) const
{
    rect.OffsetRect(-m_nHScroll * m_nMaxCharWidth, -m_nFirstVisibleRow * m_nRowHeight);
}
