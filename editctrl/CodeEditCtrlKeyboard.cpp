// CCodeEditCtrl keyboard and mouse cursor: WM_KEYDOWN mapped onto caret movement,
// selection and the editing keys, WM_CHAR onto typing, and WM_SETCURSOR.
#include "editctrl/CodeEditCtrlInternal.h"

#include <cwctype>

// Ctrl+Backspace and Ctrl+Delete delete up to the previous or next word start: the
// selection is grown there and the caret returns to where it was.
void CCodeEditCtrl::SelectToWordBoundary(BOOL bForward)
{
    HideCaret();
    const int old = m_nCaret;
    if (m_nSelStart < 0 || m_nSelEnd < 0)
        m_nSelStart = m_nCaret;
    if (bForward)
        MoveCaretWordRight(FALSE);
    else
        MoveCaretWordLeft(FALSE);
    m_nSelEnd = m_nCaret;
    MoveCaretToOffset(old, FALSE, FALSE);
}

void CCodeEditCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    const BOOL shift = IsKeyDown(VK_SHIFT);
    const BOOL ctrl = IsKeyDown(VK_CONTROL);
    if (ctrl && m_bHyperlinksOn && m_nHotHyperlink >= 0)
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    const BOOL selection = m_nSelStart >= 0 && m_nSelEnd >= 0;

    if (m_bReadOnly) {
        // Reading: Tab and the page keys page, nothing else moves.
        if (nChar == VK_TAB || nChar == VK_NEXT || nChar == VK_PRIOR) {
            if (nChar == VK_PRIOR || (nChar == VK_TAB && shift))
                MoveCaretPageUp(TRUE);
            else
                MoveCaretPageDown(TRUE);
        }
        CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }

    m_nPrevKey = m_nLastKey;
    m_nLastKey = static_cast<int>(nChar);
    if ((nChar == VK_ESCAPE && selection) || nChar == VK_DELETE || nChar == VK_UP || nChar == VK_DOWN ||
        nChar == VK_PRIOR || nChar == VK_NEXT) {
        CPoint point;
        OffsetToPoint(m_nCaret, point);
        if (!m_rectTextArea.PtInRect(point))
            MoveCaretToOffset(m_nCaret, TRUE, TRUE);
    }

    auto clearToStart = [this] { return ClearSelection(TRUE, FALSE, TRUE); };
    auto clearToEnd = [this] { return ClearSelection(FALSE, FALSE, TRUE); };
    switch (nChar) {
    case VK_LEFT:
        if (ctrl && shift)
            SelectByAction(EDIT_SELECT_WORD_LEFT);
        else if (shift)
            SelectByAction(EDIT_SELECT_LEFT);
        else if (ctrl)
            clearToStart(), MoveCaretWordLeft(TRUE);
        else if (!clearToStart())
            MoveCaretLeft(TRUE);
        break;
    case VK_RIGHT:
        if (ctrl && shift)
            SelectByAction(EDIT_SELECT_WORD_RIGHT);
        else if (shift)
            SelectByAction(EDIT_SELECT_RIGHT);
        else if (ctrl)
            clearToEnd(), MoveCaretWordRight(TRUE);
        else if (!clearToEnd())
            MoveCaretRight(TRUE);
        break;
    case VK_UP:
        if (ctrl && !shift)
            ScrollLineKeepCaret(FALSE);
        else if (shift && !ctrl)
            SelectByAction(EDIT_SELECT_UP);
        else if (!ctrl)
            MoveCaretUp(!clearToStart(), TRUE);
        break;
    case VK_DOWN:
        if (ctrl && !shift) {
            ScrollLineKeepCaret(TRUE);
        } else if (shift && !ctrl) {
            SelectByAction(EDIT_SELECT_DOWN);
        } else if (!ctrl) {
            MoveCaretDown(!clearToEnd(), TRUE);
            m_nDesiredColumn = GetColumnOfOffset(m_nCaret, TRUE);
        }
        break;
    case VK_HOME:
        if (ctrl && shift)
            SelectByAction(EDIT_SELECT_TEXT_START);
        else if (shift)
            SelectByAction(EDIT_SELECT_HOME);
        else if (ctrl)
            clearToStart(), MoveCaretToTextStart(TRUE);
        else
            clearToStart(), MoveCaretHome(TRUE);
        break;
    case VK_END:
        if (ctrl && shift)
            SelectByAction(EDIT_SELECT_TEXT_END);
        else if (shift)
            SelectByAction(EDIT_SELECT_END);
        else if (ctrl)
            clearToEnd(), MoveCaretToTextEnd(TRUE);
        else
            clearToEnd(), MoveCaretEnd(TRUE);
        break;
    case VK_PRIOR:
        if (shift && !ctrl)
            SelectByAction(EDIT_SELECT_PAGE_UP);
        else if (!ctrl)
            clearToStart(), MoveCaretPageUp(TRUE);
        break;
    case VK_NEXT:
        if (shift && !ctrl)
            SelectByAction(EDIT_SELECT_PAGE_DOWN);
        else if (!ctrl)
            clearToStart(), MoveCaretPageDown(TRUE);
        break;
    case VK_INSERT:
        ToggleOverwriteMode();
        break;
    case VK_ESCAPE:
        ClearSelection(FALSE, TRUE, TRUE);
        break;
    case VK_BACK:
        if (m_nCaret == 0 && !selection)
            break;
        {
            const int old = m_nCaret;
            if (ctrl)
                SelectToWordBoundary(FALSE);
            CPoint before;
            OffsetToPoint(m_nCaret - 1, before);
            if (m_nCaret > 0 && before.y < m_rectTextArea.top)
                MoveCaretToOffset(m_nCaret - 1, TRUE, TRUE);
            else if (m_nCaret > 0)
                --m_nCaret;
            SetCurrentOperation(EDIT_OP_BACKSPACE);
            if (DeleteChar(TRUE, FALSE))
                MoveCaretToOffset(m_nCaret, TRUE, FALSE);   // the row and column follow the offset
            else
                MoveCaretToOffset(old, TRUE, FALSE);
            if (ctrl)
                ShowCaret();
        }
        break;
    case VK_DELETE:
        if (ctrl)
            SelectToWordBoundary(TRUE), ShowCaret();
        SetCurrentOperation(EDIT_OP_DELETE);
        DeleteChar(TRUE, FALSE);
        ClearSelection(FALSE, TRUE, TRUE);
        break;
    case VK_TAB:
        if (ctrl)
            break;
        if (shift) {
            if (selection)
                IndentSelection(FALSE);
            else
                MoveCaretToPrevIndentStop();
        } else if (!selection) {
            SetCurrentOperation(EDIT_OP_TAB);
            InsertTab(TRUE);
        } else if (!IndentSelection(TRUE)) {
            // A selection within one line is replaced by the tab.
            SetCurrentOperation(EDIT_OP_TAB);
            DeleteSelection(TRUE, FALSE, TRUE);
            InsertTab(TRUE);
        }
        break;
    case VK_RETURN:
        if (selection)
            DeleteSelection(TRUE, FALSE, TRUE);
        if (IsOverwriteMode()) {
            MoveCaretDown(TRUE, TRUE);
            MoveCaretHome(TRUE);
        } else {
            SetCurrentOperation(EDIT_OP_ENTER);
            InsertNewLine(TRUE, FALSE, m_nCaret, TRUE);
        }
        m_nDesiredColumn = GetColumnOfOffset(m_nCaret, TRUE);
        break;
    default:
        break;
    }
    CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CCodeEditCtrl::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    const wchar_t ch = static_cast<wchar_t>(nChar);
    if (!m_bReadOnly && ch != L'\t' && std::iswprint(ch)) {
        if (m_nSelStart >= 0 && m_nSelEnd >= 0)
            DeleteSelection(TRUE, FALSE, TRUE);
        SetCurrentOperation(EDIT_OP_TYPING);
        InsertChar(ch, TRUE);
    }
    CWnd::OnChar(nChar, nRepCnt, nFlags);
}

BOOL CCodeEditCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // The message carries no point. Over the client area the pointer stands where the last
    // mouse message put it: each move there brings one, and OnMouseMove asks for the cursor
    // again with its point, since the system asks before it hands over the move. Over a
    // scroll bar or the border that point is stale, and the default cursor shows.
    const CPoint mouse = m_ptMouse;
    if (pWnd && pWnd->m_hWnd == m_hWnd && nHitTest == HTCLIENT && m_rectTextArea.PtInRect(mouse) &&
        !IsPointInSelection(mouse.x, mouse.y)) {
        CPoint snapped = mouse;
        if (m_bReadOnly)
            PointToOffset(snapped, TRUE, TRUE);
        if (m_bHyperlinksOn && ::GetCapture() != m_hWnd) {
            m_nHotHyperlink = FindHyperlinkAtPoint(mouse);
            if (IsKeyDown(VK_CONTROL) && m_nHotHyperlink >= 0) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
                return TRUE;
            }
        }
        // Read-only text shows the I-beam only right over the text.
        if (!m_bReadOnly ||
            (std::abs(snapped.x - mouse.x) <= m_nMaxCharWidth && std::abs(snapped.y - mouse.y) <= m_nRowHeight)) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_IBEAM));
            return TRUE;
        }
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}
