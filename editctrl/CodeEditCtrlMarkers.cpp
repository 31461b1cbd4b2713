// CCodeEditCtrl: the marker list (adding, toggling, finding, removing), markers following
// inserted and deleted lines, and the drawing of bookmarks and marker colours.
#include "editctrl/CodeEditCtrlInternal.h"

#include "editctrl/CodeMarkers.h"

#include <algorithm>

namespace {

bool SharesType(const CCodeEditMarker* pMarker, UINT unType)
{
    return (pMarker->m_unType & unType) != 0;
}

}  // namespace

CCodeEditMarker* CCodeEditCtrl::InsertMarker(CCodeEditMarker* pMarker, BOOL bRedraw)
{
    if (!pMarker || (pMarker->m_unType & CODE_MARKER_RESERVED))
        return nullptr;
    auto pos = std::find_if(m_lstMarkers.begin(), m_lstMarkers.end(), [pMarker](const CCodeEditMarker* p) {
        if (p->m_nPriority != pMarker->m_nPriority)
            return p->m_nPriority < pMarker->m_nPriority;
        if (p->m_nLine != pMarker->m_nLine)
            return pMarker->m_nLine < p->m_nLine;
        return p->m_unType >= pMarker->m_unType;
    });
    m_lstMarkers.insert(pos, pMarker);
    if (bRedraw)
        RedrawMarkerArea(pMarker->m_nLine, (pMarker->m_unType & CODE_MARKER_LINE_COLOR) != 0);
    return pMarker;
}

CCodeEditMarker* CCodeEditCtrl::AddMarker(CCodeEditMarker* pMarker, int nLine, BOOL bRedraw)
{
    pMarker->m_nLine = nLine == -1 ? m_nCaretRow : nLine;
    return InsertMarker(pMarker, bRedraw);
}

BOOL CCodeEditCtrl::ToggleLineMarker(int nLine, UINT unType, UINT unData, BOOL bRedraw, int nPriority)
{
    // The caret's row is looked up first, so that a second toggle there finds the marker.
    if (nLine == -1)
        nLine = m_nCaretRow;
    CCodeEditMarker* pFound = nullptr;
    if (FindMarkerAtLine(nLine, pFound, unType)) {
        RemoveLineMarkers(nLine, unType, bRedraw);
        return FALSE;
    }
    auto pMarker = new CCodeEditMarker;
    pMarker->m_unType = unType;
    pMarker->m_nPriority = nPriority;
    pMarker->m_unData = unData;
    if (!AddMarker(pMarker, nLine, bRedraw)) {
        delete pMarker;
        return FALSE;
    }
    return TRUE;
}

CCodeLineColorMarker* CCodeEditCtrl::AddLineColorMarker(int nLine, COLORREF clrText, COLORREF clrBack, BOOL bFillRow,
                                                        int nFurtherRows, UINT unType, int nPriority)
{
    auto pMarker = new CCodeLineColorMarker;
    pMarker->m_clrText = clrText;
    pMarker->m_clrBack = clrBack;
    pMarker->m_bFillRow = bFillRow;
    pMarker->m_nFurtherRows = std::max(nFurtherRows, 0);
    pMarker->m_unType = unType | CODE_MARKER_LINE_COLOR;
    pMarker->m_nPriority = nPriority;
    if (!AddMarker(pMarker, nLine, FALSE)) {
        delete pMarker;
        return nullptr;
    }
    RedrawRows(pMarker->m_nLine, pMarker->m_nFurtherRows > 0 ? pMarker->m_nLine + pMarker->m_nFurtherRows : 0);
    return pMarker;
}

BOOL CCodeEditCtrl::FindMarkerAtLine(int nLine, CCodeEditMarker*& pMarker, UINT unType)
{
    for (CCodeEditMarker* p : m_lstMarkers) {
        if (SharesType(p, unType) && p->IsInLineRange(nLine, nLine) != 0) {
            pMarker = p;
            return TRUE;
        }
    }
    return FALSE;
}

int CCodeEditCtrl::GetMarkersInRange(int nFirst, std::vector<CCodeEditMarker*>& markers, UINT unType, int nLast)
{
    if (nLast == -1)
        nLast = nFirst;
    int count = 0;
    for (CCodeEditMarker* p : m_lstMarkers) {
        if (SharesType(p, unType) && p->IsInLineRange(nFirst, nLast) != 0) {
            markers.push_back(p);
            ++count;
        }
    }
    return count;
}

BOOL CCodeEditCtrl::RemoveLineMarkers(int nLine, UINT unType, BOOL bRedraw)
{
    BOOL removed = FALSE, lineColor = FALSE;
    for (auto pos = m_lstMarkers.begin(); pos != m_lstMarkers.end();) {
        CCodeEditMarker* p = *pos;
        if (!SharesType(p, unType) || p->m_nLine != nLine || !MayRemoveMarker(p)) {
            ++pos;
            continue;
        }
        lineColor |= (p->m_unType & CODE_MARKER_LINE_COLOR) != 0;
        pos = m_lstMarkers.erase(pos);
        delete p;
        removed = TRUE;
    }
    if (bRedraw && removed) {
        RedrawMarkerArea(nLine, FALSE);
        if (lineColor)
            RedrawRows(nLine, 0);
    }
    return removed;
}

void CCodeEditCtrl::RemoveMarkersOfType(UINT unType, BOOL bRedraw)
{
    if (unType == static_cast<UINT>(-1)) {
        DeleteAllMarkers();
    } else {
        for (auto pos = m_lstMarkers.begin(); pos != m_lstMarkers.end();)
            pos = SharesType(*pos, unType) ? RemoveMarkerAt(pos) : std::next(pos);
    }
    if (bRedraw) {
        RedrawMarkerArea(-1, FALSE);
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    }
}

CCodeEditCtrl::MarkerPosition CCodeEditCtrl::RemoveMarkerAt(MarkerPosition pos)
{
    CCodeEditMarker* p = *pos;
    MayRemoveMarker(p);   // told, not asked: this removal is not vetoed
    pos = m_lstMarkers.erase(pos);
    delete p;
    return pos;
}

void CCodeEditCtrl::DeleteAllMarkers()
{
    for (auto pos = m_lstMarkers.begin(); pos != m_lstMarkers.end();)
        pos = RemoveMarkerAt(pos);
}

CCodeEditMarker* CCodeEditCtrl::FindMarkerByData(UINT unData)
{
    for (CCodeEditMarker* p : m_lstMarkers)
        if (p->HasData(unData))
            return p;
    return nullptr;
}

int CCodeEditCtrl::GetMarkersByData(std::vector<CCodeEditMarker*>& markers, UINT unData)
{
    int count = 0;
    for (CCodeEditMarker* p : m_lstMarkers) {
        if (p->HasData(unData)) {
            markers.push_back(p);
            ++count;
        }
    }
    return count;
}

BOOL CCodeEditCtrl::GoToMarker(CCodeEditMarker* pMarker)
{
    if (!pMarker)
        return FALSE;
    int offset = GetRowStartOffset(pMarker->m_nLine, FALSE);
    if (offset < 0)
        return FALSE;
    return MoveCaretToOffset(offset, TRUE, TRUE);
}

BOOL CCodeEditCtrl::HasMarkers(UINT unType)
{
    return std::any_of(m_lstMarkers.begin(), m_lstMarkers.end(),
                       [unType](const CCodeEditMarker* p) { return SharesType(p, unType); });
}

// --- Following the text ---

void CCodeEditCtrl::OnTextInserted(int nOffset, const CString& text, BOOL bShiftMarkers)
{
    int lines = CountCharInString(text, L'\n');
    if (lines == 0 || !bShiftMarkers)
        return;
    int row = GetRowOfOffset(nOffset, TRUE, FALSE);
    OnLinesInserted(nOffset == GetLineStart(nOffset, FALSE) ? row : row + 1, lines);
}

void CCodeEditCtrl::OnTextDeleting(int nStart, int nEnd, LPCWSTR lpszText)
{
    int lines = lpszText ? CountCharInString(CString(lpszText), L'\n') : CountCharInRange(nStart, nEnd - 1, L'\n', FALSE);
    if (lines == 0)
        return;
    int firstRow = GetRowOfOffset(nStart, TRUE, FALSE);
    int lastRow = GetRowOfOffset(nEnd, TRUE, FALSE);
    // The rows removed whole: from the first that starts inside the deletion to the last
    // that ends inside it.
    int first = nStart == GetLineStart(nStart, FALSE) ? firstRow : firstRow + 1;
    int last = nEnd == GetLineEnd(nEnd, FALSE) ? lastRow : lastRow - 1;
    OnLinesDeleted(first, last);
    OnLinesInserted(firstRow + 1, -lines);
}

void CCodeEditCtrl::OnLinesInserted(int nFirst, int nCount)
{
    for (CCodeEditMarker* p : m_lstMarkers)
        if (p->m_nLine >= nFirst && MayMoveMarker(p))
            p->m_nLine += nCount;
}

void CCodeEditCtrl::OnLinesDeleted(int nFirst, int nLast)
{
    if (nFirst > nLast)
        return;
    for (auto pos = m_lstMarkers.begin(); pos != m_lstMarkers.end();) {
        CCodeEditMarker* p = *pos;
        int where = p->IsInLineRange(nFirst, nLast);
        if (where == 1 && MayDeleteMarker(p)) {
            pos = m_lstMarkers.erase(pos);
            delete p;
            continue;
        }
        if (where == 2 && MayMoveMarker(p))
            p->OnLinesRemoved(nFirst, nLast);
        ++pos;
    }
}

// --- Drawing ---

void CCodeEditCtrl::RedrawMarkerArea(int nLine, BOOL bFullWidth)
{
    if (!m_hWnd)
        return;
    CRect client;
    GetClientRect(&client);
    CRect rect(client.left, client.top, client.left + m_nSidebarWidth, client.bottom);
    if (nLine != -1) {
        rect.top = (GetVisibleRowOfRow(nLine, FALSE) - m_nFirstVisibleRow) * m_nRowHeight;
        rect.bottom = rect.top + m_nRowHeight;
        if (bFullWidth)
            rect.right = m_rectTextArea.right;
    }
    RedrawWindow(rect, nullptr, kRedrawNow);
}

void CCodeEditCtrl::DrawMarker(CDC* pDC, const CRect& rect, CCodeEditMarker* pMarker)
{
    if (!(pMarker->m_unType & CODE_MARKER_BOOKMARK))
        return;
    // The cell leaves out the extra line spacing, half above and half below.
    int spacing = m_nLineSpacing / 2 + m_nLineSpacing % 2;
    CRect cell(rect.left, rect.top + spacing, rect.right, rect.bottom - spacing);
    if (m_bMarkerDrawingOption && pDC->GetDeviceCaps(BITSPIXEL) * pDC->GetDeviceCaps(PLANES) > 8) {
        cell.left += 1;
        cell.right -= 1;
        cell.bottom -= 1;
        // A frame with its corner pixels left out, around a lighter fill. The clip region
        // of the paint comes back afterwards.
        HDC hDC = pDC->GetSafeHdc();
        int saved = ::SaveDC(hDC);
        ::ExcludeClipRect(hDC, cell.left, cell.top, cell.left + 1, cell.top + 1);
        ::ExcludeClipRect(hDC, cell.right - 1, cell.top, cell.right, cell.top + 1);
        ::ExcludeClipRect(hDC, cell.left, cell.bottom - 1, cell.left + 1, cell.bottom);
        ::ExcludeClipRect(hDC, cell.right - 1, cell.bottom - 1, cell.right, cell.bottom);
        pDC->FillSolidRect(cell, 0x905535);
        ::RestoreDC(hDC, saved);
        cell.DeflateRect(1, 1);
        pDC->FillSolidRect(cell, 0xF3BB9D);
        return;
    }
    HBRUSH brush = ::CreateSolidBrush(0xFFFF00);
    HGDIOBJ old = pDC->SelectObject(brush);
    ::RoundRect(pDC->GetSafeHdc(), cell.left, cell.top, cell.right, cell.bottom, 5, 5);
    pDC->SelectObject(old);
    ::DeleteObject(brush);
}

void CCodeEditCtrl::DrawSidebar(CDC* pDC, const CRect& rect)
{
    pDC->FillSolidRect(rect, m_clrSidebar);
    if (m_lstMarkers.empty())
        return;
    CPoint topLeft = m_rectTextArea.TopLeft();
    CPoint bottomRight(m_rectTextArea.right - 1, m_rectTextArea.bottom - 1);
    int firstOffset = PointToOffset(topLeft, FALSE, TRUE);
    int lastOffset = PointToOffset(bottomRight, FALSE, TRUE);
    if (firstOffset < 0)
        firstOffset = 0;
    if (lastOffset < 0)
        lastOffset = std::max(m_strText.GetLength() - 1, 0);
    int firstRow = GetRowOfOffset(firstOffset, TRUE, FALSE);
    int lastRow = GetRowOfOffset(lastOffset, TRUE, FALSE);
    // The list runs from the highest priority down: painting it from its tail puts the
    // higher priorities over the lower ones, each priority in list order.
    auto drawGroup = [&](std::list<CCodeEditMarker*>::const_iterator from, std::list<CCodeEditMarker*>::const_iterator to) {
        for (auto pos = from; pos != to; ++pos) {
            CCodeEditMarker* p = *pos;
            if (p->m_nLine < firstRow || p->m_nLine > lastRow + 1)
                continue;
            int top = (GetVisibleRowOfRow(p->m_nLine, FALSE) - m_nFirstVisibleRow) * m_nRowHeight;
            DrawMarker(pDC, CRect(rect.left, top, rect.right, top + m_nRowHeight), p);
        }
    };
    auto groupEnd = m_lstMarkers.cend();
    for (auto pos = m_lstMarkers.cend(); pos != m_lstMarkers.cbegin();) {
        --pos;
        if (pos != m_lstMarkers.cbegin() && (*std::prev(pos))->m_nPriority == (*pos)->m_nPriority)
            continue;
        drawGroup(pos, groupEnd);
        groupEnd = pos;
    }
}

BOOL CCodeEditCtrl::GetLineColorMarkerColors(int nRow, COLORREF& clrText, COLORREF& clrBack)
{
    for (CCodeEditMarker* p : m_lstMarkers) {
        if (!(p->m_unType & CODE_MARKER_LINE_COLOR))
            continue;
        auto pColor = static_cast<CCodeLineColorMarker*>(p);
        if (p->m_nLine <= nRow && nRow <= p->m_nLine + pColor->m_nFurtherRows) {
            clrText = pColor->m_clrText;
            clrBack = pColor->m_clrBack;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CCodeEditCtrl::GetHiliteMarkerColors(int nOffset, COLORREF& clrText, COLORREF& clrBack)
{
    for (CCodeEditMarker* p : m_lstMarkers) {
        if (!(p->m_unType & CODE_MARKER_HILITE))
            continue;
        auto pHilite = static_cast<CCodeHiliteMarker*>(p);
        if (pHilite->m_nStart <= nOffset && nOffset < pHilite->m_nEnd) {
            clrText = pHilite->m_clrText;
            clrBack = pHilite->m_clrBack;
            return TRUE;
        }
    }
    return FALSE;
}

void CCodeEditCtrl::FillLineColorTail(CDC* pDC, int nRow, const CRect& rect)
{
    const CCodeEditMarker* pPrevious = nullptr;
    for (CCodeEditMarker* p : m_lstMarkers) {
        if (!(p->m_unType & CODE_MARKER_LINE_COLOR) || p->IsInLineRange(nRow, nRow) == 0)
            continue;
        // Only the highest priority on the row fills it.
        if (pPrevious && p->m_nPriority < pPrevious->m_nPriority)
            break;
        pPrevious = p;
        auto pColor = static_cast<CCodeLineColorMarker*>(p);
        if (pColor->m_bFillRow)
            pDC->FillSolidRect(rect, OrDefault(pColor->m_clrBack, GetEffectiveBackColor()));
    }
}
