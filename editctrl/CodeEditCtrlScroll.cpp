// CCodeEditCtrl scrolling: the scroll position kept as the first visible column and
// row, scroll-bar and wheel messages, and the scroll steps caret movement uses.
#include "editctrl/CodeEditCtrlInternal.h"

#include <algorithm>
#include <cstdlib>

BOOL CCodeEditCtrl::ScrollTo(int nBar, UINT nCode, int nPos)
{
    if (nBar != SB_HORZ && nBar != SB_VERT)
        return FALSE;
    int& position = nBar == SB_HORZ ? m_nHScroll : m_nFirstVisibleRow;
    SCROLLINFO info{};
    GetScrollInfo(nBar, &info);
    if (nCode > SB_BOTTOM)
        return FALSE;
    int page = static_cast<int>(info.nPage);
    int wanted = position;
    switch (nCode) {
    case SB_LINEUP: wanted = std::max(position - 1, 0); break;
    case SB_LINEDOWN: wanted = position + 1; break;
    case SB_PAGEUP: wanted = position + 1 - page; break;
    case SB_PAGEDOWN: wanted = position + page - 1; break;
    case SB_TOP: wanted = info.nMin; break;
    case SB_BOTTOM: wanted = info.nMax; break;
    default: wanted = nPos; break;   // SB_THUMBPOSITION, SB_THUMBTRACK
    }
    wanted = std::max(std::max(std::min(wanted, info.nMax - 1), info.nMin), 0);
    if (wanted == position)
        return FALSE;

    if (nBar == SB_VERT) {
        // Walk the first row's start over the rows between. The range reaches a page
        // past the text: a walk that runs into the text end stops there, and only a
        // step that cannot leave the current row is refused.
        int length = m_strText.GetLength();
        int row = position;
        while (row < wanted) {
            if (m_nFirstVisibleOffset >= length) {
                if (row == position)
                    return FALSE;
                break;
            }
            // A collapsed block's line feeds belong to the row holding the block.
            int newline = GetLineEnd(m_nFirstVisibleOffset, TRUE);
            ++row;
            if (newline >= length) {
                m_nFirstVisibleOffset = length;   // one row past the last: no text shows
                break;
            }
            m_nFirstVisibleOffset = newline + 1;
        }
        while (row > wanted) {
            m_nFirstVisibleOffset = m_nFirstVisibleOffset > 0 ? GetLineStart(m_nFirstVisibleOffset - 1, TRUE) : 0;
            --row;
        }
        wanted = row;
        m_nHiddenRowsAbove = HasCollapsedBlocks() ? GetRowOfOffset(m_nFirstVisibleOffset, TRUE, FALSE) - wanted : 0;
    }
    position = wanted;
    SetScrollPosQuietly(nBar, position);
    return TRUE;
}

BOOL CCodeEditCtrl::ScrollLineDown(int nBar, BOOL bRedraw)
{
    return ScrollAndRedraw(nBar, SB_LINEDOWN, bRedraw);
}

BOOL CCodeEditCtrl::ScrollLineUp(int nBar, BOOL bRedraw)
{
    return ScrollAndRedraw(nBar, SB_LINEUP, bRedraw);
}

BOOL CCodeEditCtrl::ScrollPageDown(int nBar, BOOL bRedraw)
{
    return ScrollAndRedraw(nBar, SB_PAGEDOWN, bRedraw);
}

BOOL CCodeEditCtrl::ScrollPageUp(int nBar, BOOL bRedraw)
{
    return ScrollAndRedraw(nBar, SB_PAGEUP, bRedraw);
}

BOOL CCodeEditCtrl::ScrollToStart(int nBar, BOOL bRedraw)
{
    return ScrollAndRedraw(nBar, SB_TOP, bRedraw);
}

BOOL CCodeEditCtrl::ScrollAndRedraw(int nBar, UINT nCode, BOOL bRedraw)
{
    BOOL scrolled = ScrollTo(nBar, nCode, -1);
    if (scrolled && bRedraw)
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    return scrolled;
}

BOOL CCodeEditCtrl::ScrollLineKeepCaret(BOOL bDown)
{
    if (bDown)
        ScrollLineDown(SB_VERT, TRUE);
    else
        ScrollLineUp(SB_VERT, TRUE);
    CPoint point;
    OffsetToPoint(m_nCaret, point);
    // Going up, the caret may not sink into the last two rows, where placing it scrolls.
    CRect keep = m_rectTextArea;
    if (!bDown)
        keep.bottom -= 2 * m_nRowHeight;
    if (keep.PtInRect(point)) {
        MoveCaretToOffset(m_nCaret, FALSE, FALSE);
        SetSystemCaretPos();
        return TRUE;
    }
    point.y += bDown ? m_nRowHeight : -m_nRowHeight;
    int offset = PointToOffset(point, TRUE, TRUE);
    if (offset >= 0 && !MoveCaretToDesiredColumn(offset, TRUE)) {
        MoveCaretToOffset(offset, FALSE, FALSE);
        SetSystemCaretPos();
    }
    return TRUE;
}

void CCodeEditCtrl::ClientToDoc(CPoint& point) const
{
    point.x += m_nHScroll * m_nMaxCharWidth;
    point.y += m_nFirstVisibleRow * m_nRowHeight;
}

void CCodeEditCtrl::HandleScroll(int nBar, UINT nSBCode, UINT nPos)
{
    if (m_bColumnMode) {
        m_ptCaretOnFocusLoss = m_ptCaret;
        ClientToDoc(m_ptCaretOnFocusLoss);
    }
    int position = static_cast<int>(nPos);
    if (nSBCode == SB_THUMBTRACK || nSBCode == SB_THUMBPOSITION) {
        // The message carries only 16 bits of the position; the bar has all 32.
        SCROLLINFO info{};
        GetScrollInfo(nBar, &info, SIF_TRACKPOS);
        position = info.nTrackPos;
    }
    const int oldRow = m_nFirstVisibleRow;
    if (ScrollTo(nBar, nSBCode, position)) {
        if (nBar == SB_VERT) {
            // Move the picture and paint only the rows uncovered, and the outline
            // margin, whose boxes belong to rows.
            ScrollWindow(0, (oldRow - m_nFirstVisibleRow) * m_nRowHeight, m_rectEdit, m_rectEdit);
            if (m_bOutlineMarginShown) {
                int left = m_nSidebarWidth + (m_bLineNumbersShown ? m_nLineNumberWidth : 0);
                CRect strip(left, m_rectEdit.top, left + m_nOutlineMarginWidth, m_rectEdit.bottom);
                RedrawWindow(strip, nullptr, kRedrawNow);
            }
        } else {
            RedrawWindow(nullptr, nullptr, kRedrawNow);
        }
        CPoint caret;
        if (m_bColumnMode) {
            caret = m_ptCaretOnFocusLoss;
            DocToClient(caret);
        } else {
            OffsetToPoint(m_nCaret, m_ptCaret);
            // A caret scrolled out of the text area is hidden away.
            caret = m_rectTextArea.PtInRect(m_ptCaret) ? m_ptCaret : CPoint(-10, -10);
        }
        if (::GetFocus() == m_hWnd)
            SetCaretPos(caret);
    }
    if (nBar == SB_VERT && m_wndHScroll.m_hWnd)
        m_wndHScroll.RedrawWindow();
}

void CCodeEditCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    HandleScroll(SB_VERT, nSBCode, nPos);
}

void CCodeEditCtrl::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    HandleScroll(SB_HORZ, nSBCode, nPos);
}

BOOL CCodeEditCtrl::OnMouseWheel(UINT, short zDelta, CPoint)
{
    SCROLLINFO info{};
    GetScrollInfo(SB_VERT, &info);
    int visibleRows = m_nLastRow - (m_bOutliningOn ? m_nHiddenRows : 0);
    if (visibleRows < static_cast<int>(info.nPage) || info.nPos >= info.nMax)
        return FALSE;
    int steps = std::abs(zDelta) / WHEEL_DELTA * m_nRowsPerWheelNotch;
    if (steps < 2) {
        HandleScroll(SB_VERT, zDelta < 0 ? SB_LINEDOWN : SB_LINEUP, 0);
    } else {
        SetScrollPos(SB_VERT, m_nFirstVisibleRow + (zDelta < 0 ? steps : -steps), TRUE);
        HandleScroll(SB_VERT, SB_THUMBTRACK, 0);
    }
    return TRUE;
}
