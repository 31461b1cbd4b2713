// CCodeEditCtrl printing: a printer font scaled from the screen font, and each page
// drawn as a view of rows-per-page rows starting at row rows-per-page x (page - 1).
#include "editctrl/CodeEditCtrlInternal.h"

#include "framework/PrintInfo.h"

BOOL CCodeEditCtrl::BeginPrintJob(CDC* pDC, CPrintInfo*)
{
    if (m_hCurrentPrintFont)
        return TRUE;
    HGDIOBJ font = m_hFont ? m_hFont : ::GetStockObject(DEFAULT_GUI_FONT);
    LOGFONTW logFont{}, systemFont{};
    if (!font || !::GetObjectW(font, sizeof logFont, &logFont))
        return FALSE;
    ::GetObjectW(::GetStockObject(SYSTEM_FONT), sizeof systemFont, &systemFont);
    // With the system font the printer's own font is used.
    if (lstrcmpiW(logFont.lfFaceName, systemFont.lfFaceName) == 0)
        return TRUE;
    HDC screen = ::GetDC(nullptr);
    logFont.lfHeight = ::MulDiv(logFont.lfHeight, pDC->GetDeviceCaps(LOGPIXELSY), ::GetDeviceCaps(screen, LOGPIXELSY));
    logFont.lfWidth = ::MulDiv(logFont.lfWidth, pDC->GetDeviceCaps(LOGPIXELSX), ::GetDeviceCaps(screen, LOGPIXELSX));
    ::ReleaseDC(nullptr, screen);
    if (m_fontPrinter.CreateFontIndirect(&logFont))
        m_hCurrentPrintFont = m_fontPrinter;
    return TRUE;
}

void CCodeEditCtrl::EndPrintJob(CDC*, CPrintInfo*)
{
    if (m_hCurrentPrintFont && m_hCurrentPrintFont == static_cast<HFONT>(m_fontPrinter))
        m_fontPrinter.DeleteObject();
    m_hCurrentPrintFont = nullptr;
    RecalcLayout();
}

void CCodeEditCtrl::RenderPrintPage(CDC* pDC, CPrintInfo* pInfo)
{
    // The screen's view, put back after the page.
    const int firstRow = m_nFirstVisibleRow, hiddenAbove = m_nHiddenRowsAbove, hScroll = m_nHScroll;
    const int firstOffset = m_nFirstVisibleOffset;
    const CRect textArea = m_rectTextArea;

    HFONT oldFont = SelectDrawFont(pDC, FALSE);
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    RecalcFontMetrics(pDC);
    UpdateLineNumberMarginWidth(pDC);
    COLORREF oldText = pDC->SetTextColor(GetEffectiveTextColor());
    COLORREF oldBack = pDC->SetBkColor(GetEffectiveBackColor());
    OnPrintPageHookA(pDC, pInfo);
    OnPrintPageHookB(pDC, pInfo);

    m_rectTextArea = pInfo->m_rectDraw;
    m_rectTextArea.DeflateRect(2 * m_nRowHeight, 2 * m_nRowHeight);
    int rowsPerPage = m_nRowHeight > 0 ? m_rectTextArea.Height() / m_nRowHeight : 0;
    int page = static_cast<int>(pInfo->m_nCurPage);
    // The page is a view starting at its first row (counted from the text start).
    ResetViewStart();
    int pageRow = rowsPerPage * (page - 1);
    int pageStart = rowsPerPage > 0 ? GetRowStartOffset(pageRow, TRUE) : -1;
    int next = pageStart >= 0 ? GetRowStartOffset(pageRow + rowsPerPage, TRUE) : -1;
    m_nHScroll = 0;
    if (next < 0) {
        // The last page runs to the text end. A page without room for a row, or past
        // the text, ends the job as well.
        pInfo->m_bContinuePrinting = FALSE;
        pInfo->SetMaxPage(pInfo->m_nCurPage);
        m_nPrintLastOffset = m_strText.GetLength() - 1;
    } else {
        m_nPrintLastOffset = next - 1;
    }
    if (pageStart >= 0) {
        m_nFirstVisibleRow = pageRow;
        m_nFirstVisibleOffset = pageStart;
        DrawText(pDC);
    }

    m_nFirstVisibleRow = firstRow;
    m_nHiddenRowsAbove = hiddenAbove;
    m_nHScroll = hScroll;
    m_nFirstVisibleOffset = firstOffset;
    m_rectTextArea = textArea;
    SyncScrollPos(SB_VERT, m_nFirstVisibleRow);
    SyncScrollPos(SB_HORZ, m_nHScroll);
    pDC->SetBkColor(oldBack);
    pDC->SetTextColor(oldText);
    pDC->SetBkMode(oldMode);
    if (oldFont)
        pDC->SelectObject(oldFont);
    RecalcFontMetrics(nullptr);
}
