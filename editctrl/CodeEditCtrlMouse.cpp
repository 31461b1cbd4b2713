// CCodeEditCtrl mouse and focus: placing the caret by click, drag selection with
// autoscroll while the mouse is outside the text area, double-click word selection,
// the right button, and the caret kept or destroyed as the focus comes and goes.
#include "editctrl/CodeEditCtrlInternal.h"

#include "framework/View.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr UINT_PTR kAutoScrollTimer = 1;

} // namespace

void CCodeEditCtrl::StopDragSelection()
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (m_nAutoScrollTimer != -1) {
        KillTimer(kAutoScrollTimer);
        m_nAutoScrollTimer = -1;
    }
}

void CCodeEditCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonDown(nFlags, point);
    m_ptMouse = point;
    if (::GetFocus() != m_hWnd)
        SetFocus();
    if ((nFlags & MK_LBUTTON) && IsPointInSelection(point.x, point.y)) {
        DragSelection(point);
        return;
    }
    // A click in the margins places the caret at the start of the row; one in the outline
    // margin collapses or expands the row's block instead.
    const int clickX = point.x;
    if (point.x >= 0 && point.x < m_rectTextArea.left)
        point.x = m_rectTextArea.left + 1;
    int offset = PointToOffset(point, TRUE, FALSE);
    const int outlineLeft = m_nSidebarWidth + (m_bLineNumbersShown ? m_nLineNumberWidth : 0);
    if (m_bOutliningOn && clickX >= outlineLeft && clickX < m_rectTextArea.left && ToggleOutlineAt(offset))
        return;
    // Ctrl+click on a hyperlink opens it: the link under the click's point, with Ctrl held
    // as the click was made, whatever the pointer and the keys do by the time it is handled.
    if (m_bHyperlinksOn && (nFlags & MK_CONTROL)) {
        m_nHotHyperlink = FindHyperlinkAtPoint(point);
        if (m_nHotHyperlink >= 0) {
            CODE_EDIT_HYPERLINK_DEF link = m_arrHyperlinks[m_nHotHyperlink];
            OpenHyperlink(link.m_nOffset, link.m_strURL);
            return;
        }
    }
    if (offset >= 0) {
        MoveCaretToOffset(offset, TRUE, TRUE);
        if (nFlags & MK_LBUTTON)
            ::SetCapture(m_hWnd);   // drag selection begins, anchored here
    }
    m_nLastDragOffset = -1;
    if (m_nSelStart >= 0 || m_nSelEnd >= 0 || m_bColumnMode) {
        m_nSelStart = m_nSelEnd = -1;
        m_bColumnMode = FALSE;
        m_ptColumnStart = m_ptColumnEnd = CPoint(-1, -1);
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    }
}

void CCodeEditCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    m_ptMouse = point;
    if (!::GetCapture()) {
        // The system asked for the cursor before it handed over this move, at the place the
        // pointer left: the cursor and the hyperlink under the pointer follow the new place
        // now, not at the next move.
        SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    }
    if ((nFlags & MK_LBUTTON) && ::GetCapture() == m_hWnd) {
        const CRect& area = m_rectTextArea;
        BOOL inside = area.PtInRect(point);
        if (!inside && m_nAutoScrollTimer == -1)
            m_nAutoScrollTimer = SetTimer(kAutoScrollTimer, static_cast<UINT>(m_nDragScrollInterval)) ? 1 : -1;
        else if (inside && m_nAutoScrollTimer != -1) {
            KillTimer(kAutoScrollTimer);
            m_nAutoScrollTimer = -1;
        }
        point.x = std::clamp<int>(point.x, area.left + 1, area.right);
        CPoint snapped = point;
        int offset = PointToOffset(snapped, TRUE, TRUE);

        if (m_nSelStart < 0 || m_nSelEnd < 0) {
            m_nSelStart = m_nSelEnd = m_nCaret;
            if (m_bColumnMode) {
                m_ptColumnStart = m_ptCaret;
                ClientToDoc(m_ptColumnStart);
                m_ptColumnEnd = m_ptColumnStart;
            }
        }
        if (offset >= 0 && !m_bColumnMode) {
            int oldLow = std::min(m_nSelStart, m_nSelEnd), oldHigh = std::max(m_nSelStart, m_nSelEnd);
            m_nSelEnd = offset;
            MoveCaretToOffset(offset, TRUE, TRUE);
            if (offset != m_nLastDragOffset)
                RedrawRange(std::min(oldLow, std::min(m_nSelStart, m_nSelEnd)),
                            std::max(oldHigh, std::max(m_nSelStart, m_nSelEnd)));
            m_nLastDragOffset = offset;
        } else if (offset >= 0) {
            MoveCaretToOffset(offset, TRUE, FALSE);
            m_nSelEnd = offset;
            // The block may reach past line ends: far from the text, the mouse x counts.
            CPoint end(std::abs(snapped.x - point.x) > m_nMaxCharWidth ? point.x : snapped.x,
                       snapped.y + m_nRowHeight);
            ClientToDoc(end);
            if (::GetFocus() == m_hWnd)
                SetCaretPos(CPoint(end.x - m_nHScroll * m_nMaxCharWidth, snapped.y));
            if (end != m_ptColumnEnd) {
                m_ptColumnEnd = end;
                RedrawWindow(m_rectTextArea, nullptr, kRedrawNow);
            }
        }
    }
    UpdateToolTipForMouse(point);
    CWnd::OnMouseMove(nFlags, point);
}

void CCodeEditCtrl::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kAutoScrollTimer) {
        // Keeps the drag selection going while the mouse stands outside the text area:
        // placing the caret there scrolls the view. The control has the capture, so every
        // move of the pointer comes to it: the last one says where the pointer stands.
        PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(m_ptMouse.x, m_ptMouse.y));
    }
    CWnd::OnTimer(nIDEvent);
}

void CCodeEditCtrl::OnLButtonUp(UINT nFlags, CPoint point)
{
    m_ptMouse = point;
    StopDragSelection();
    m_nDesiredColumn = GetColumnOfOffset(m_nCaret, TRUE);
    if (m_nSelStart >= 0 && m_nSelStart == m_nSelEnd) {
        m_nSelStart = m_nSelEnd = -1;
        m_bColumnMode = FALSE;
        m_ptColumnStart = m_ptColumnEnd = CPoint(-1, -1);
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    } else {
        // A click on a collapsed label selects the whole block.
        CPoint at = point;
        int offset = PointToOffset(at, FALSE, FALSE);
        if (CCodeOutlineNode* pNode = FindCollapsedNodeAtPoint(point.x, point.y, offset))
            SetSelectionAndRedraw(pNode->m_nStart, pNode->m_nEnd + 1, FALSE);
    }
    CWnd::OnLButtonUp(nFlags, point);
}

void CCodeEditCtrl::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    m_ptMouse = point;
    int offset = PointToOffset(point, FALSE, FALSE);
    if (CCodeOutlineNode* pNode = offset >= 0 ? FindCollapsedNodeAt(offset) : nullptr) {
        ToggleOutlineNode(pNode);
    } else if (offset >= 0 && offset < m_strText.GetLength()) {
        wchar_t ch = m_strText[offset];
        if (ch == L' ' || ch == L'\t' || ch == L'\n') {
            // Two blanks or more are selected as a run; a single one leaves the caret there.
            int low = SkipCharsOfSet(m_strText, offset, FALSE, L" \t");
            int high = SkipCharsOfSet(m_strText, offset, TRUE, L" \t");
            if (high - low >= 2) {
                m_nSelStart = low;
                m_nSelEnd = high;
            } else {
                m_nSelStart = m_nSelEnd = offset;
            }
        } else {
            FindWordBounds(offset, m_strText, m_nSelStart, m_nSelEnd, FALSE);
        }
        MoveCaretToOffset(m_nSelEnd, TRUE, TRUE);
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    }
    CWnd::OnLButtonDblClk(nFlags, point);
}

void CCodeEditCtrl::OnRButtonDown(UINT nFlags, CPoint point)
{
    CWnd::OnRButtonDown(nFlags, point);
    m_ptMouse = point;
    if (::GetFocus() != m_hWnd)
        SetFocus();
    if (IsPointInSelection(point.x, point.y))
        return;   // kept for a context menu
    ClearSelection(FALSE, TRUE, TRUE);
    if (point.x >= 0 && point.x < m_rectTextArea.left)
        point.x = m_rectTextArea.left + 1;
    int offset = PointToOffset(point, TRUE, FALSE);
    if (offset >= 0)
        MoveCaretToOffset(offset, TRUE, TRUE);
    StopDragSelection();
}

void CCodeEditCtrl::OnKillFocus(CWnd* pNewWnd)
{
    CWnd::OnKillFocus(pNewWnd);
    CWnd* parent = GetParent();
    if (pNewWnd && parent && pNewWnd->m_hWnd == parent->m_hWnd && parent->IsKindOf(RUNTIME_CLASS(CView)))
        return;
    m_ptCaretOnFocusLoss = m_ptCaret;
    ClientToDoc(m_ptCaretOnFocusLoss);
    RedrawWindow(nullptr, nullptr, kRedrawNow);   // the selection turns inactive
    if (!m_bReadOnly)
        ::DestroyCaret();
}

void CCodeEditCtrl::OnSetFocus(CWnd* pOldWnd)
{
    CWnd::OnSetFocus(pOldWnd);
    if (!m_bReadOnly) {
        CSize size;
        GetCaretSize(size);
        CreateSolidCaret(size.cx, size.cy);
        if (!m_bColumnMode) {
            CPoint point;
            OffsetToPoint(m_nCaret, point);
            BOOL inside = m_rectTextArea.PtInRect(point);
            MoveCaretToOffset(m_nCaret, inside, FALSE);
            if (!inside)
                SetCaretPos(point);
        } else {
            CPoint point = m_ptCaretOnFocusLoss;
            DocToClient(point);
            SetCaretPos(point);
        }
        ShowCaret();
    }
    RedrawWindow(nullptr, nullptr, kRedrawNow);
}
