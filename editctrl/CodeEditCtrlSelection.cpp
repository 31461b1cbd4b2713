// CCodeEditCtrl selection: setting, extending by caret movements and removing it,
// deleting the selected text, the selected text itself (also of a column block), and
// the words under an offset or a point.
#include "editctrl/CodeEditCtrlInternal.h"

#include "editctrl/CodeEditUndo.h"

#include <algorithm>

BOOL CCodeEditCtrl::SetSelectionAndRedraw(int nStart, int nEnd, BOOL bKeepCaret)
{
    return SetSelection(nStart, nEnd, bKeepCaret, TRUE);
}

BOOL CCodeEditCtrl::SetSelection(int nStart, int nEnd, BOOL bKeepCaret, BOOL bRedraw)
{
    int length = m_strText.GetLength();
    if (length == 0)
        return FALSE;
    if (nStart == -1) {
        m_nSelStart = m_nSelEnd = -1;
    } else {
        m_nSelStart = std::clamp(nStart, 0, length);
        m_nSelEnd = nEnd == -1 ? length : std::clamp(nEnd, 0, length);
        if (!bKeepCaret)
            MoveCaretToOffset(m_nSelEnd, TRUE, FALSE);
    }
    if (bRedraw)
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    return TRUE;
}

BOOL CCodeEditCtrl::ClearSelection(BOOL bCaretToLowerEnd, BOOL bKeepCaret, BOOL bRedraw)
{
    if ((m_nSelStart < 0 || m_nSelEnd < 0) && m_ptColumnStart == CPoint(-1, -1))
        return FALSE;
    // The caret is at the selection end: it goes to the anchor when that is the wanted end.
    BOOL toAnchor = m_nSelEnd < m_nSelStart ? !bCaretToLowerEnd : bCaretToLowerEnd;
    int anchor = m_nSelStart;
    m_nSelStart = m_nSelEnd = -1;
    m_bColumnMode = FALSE;
    m_ptColumnStart = m_ptColumnEnd = CPoint(-1, -1);
    if (bRedraw)
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    if (toAnchor && !bKeepCaret && anchor >= 0)
        MoveCaretToOffset(anchor, TRUE, TRUE);
    return TRUE;
}

BOOL CCodeEditCtrl::SelectByAction(int nAction)
{
    int length = m_strText.GetLength();
    BOOL forward = nAction == EDIT_SELECT_WORD_RIGHT || nAction == EDIT_SELECT_RIGHT ||
                   nAction == EDIT_SELECT_DOWN || nAction == EDIT_SELECT_PAGE_DOWN;
    if (m_nCaret >= length && forward) {
        NotifyOperationFailed(EDIT_FAIL_SELECT);
        return FALSE;
    }
    BOOL hadSelection = m_nSelStart >= 0 && m_nSelEnd >= 0;
    if (!hadSelection)
        m_nSelStart = m_nCaret;
    const int oldCaret = m_nCaret, oldRow = m_nFirstVisibleRow, oldColumn = m_nHScroll;

    if (nAction == EDIT_SELECT_ALL) {
        MoveCaretToOffset(0, TRUE, TRUE);
        m_nSelStart = length;
        m_nSelEnd = 0;
        RedrawWindow(nullptr, nullptr, kRedrawNow);
        return TRUE;
    }

    BOOL moved = FALSE;
    switch (nAction) {
    case EDIT_SELECT_WORD_LEFT: moved = MoveCaretWordLeft(FALSE); break;
    case EDIT_SELECT_WORD_RIGHT: moved = MoveCaretWordRight(FALSE); break;
    case EDIT_SELECT_LEFT: HideCaret(); moved = MoveCaretLeft(FALSE); break;
    case EDIT_SELECT_RIGHT: HideCaret(); moved = MoveCaretRight(FALSE); break;
    case EDIT_SELECT_UP: moved = MoveCaretUp(TRUE, FALSE); break;
    case EDIT_SELECT_DOWN: moved = MoveCaretDown(TRUE, FALSE); break;
    case EDIT_SELECT_PAGE_UP: moved = MoveCaretPageUp(FALSE); break;
    case EDIT_SELECT_PAGE_DOWN: moved = MoveCaretPageDown(FALSE); break;
    case EDIT_SELECT_HOME: moved = MoveCaretHome(FALSE); break;
    case EDIT_SELECT_END: moved = MoveCaretEnd(FALSE); break;
    case EDIT_SELECT_TEXT_START: moved = MoveCaretToTextStart(TRUE); break;
    case EDIT_SELECT_TEXT_END: moved = MoveCaretToTextEnd(FALSE); break;
    default: break;
    }
    if (moved) {
        m_nSelEnd = m_nCaret;
        // Only the rows between the old and new ends change, unless the view moved.
        if (nAction <= EDIT_SELECT_DOWN && oldRow == m_nFirstVisibleRow && oldColumn == m_nHScroll)
            RedrawRange(std::min({m_nSelStart, m_nCaret, oldCaret}), std::max({m_nSelStart, m_nCaret, oldCaret}));
        else
            RedrawWindow(nullptr, nullptr, kRedrawNow);
    }
    if (nAction == EDIT_SELECT_LEFT || nAction == EDIT_SELECT_RIGHT)
        ShowCaret();
    if (!moved) {
        if (!hadSelection)
            m_nSelStart = -1;   // no half-made selection is left behind
        NotifyOperationFailed(EDIT_FAIL_SELECT);
    }
    return moved;
}

BOOL CCodeEditCtrl::DeleteSelection(BOOL bRedraw, BOOL bToClipboard, BOOL bLink)
{
    if (m_nSelStart < 0 || m_nSelEnd < 0) {
        NotifyOperationFailed(EDIT_FAIL_NO_SELECTION);
        return FALSE;
    }
    int low = std::min(m_nSelStart, m_nSelEnd), high = std::max(m_nSelStart, m_nSelEnd);
    CString text = m_strText.Mid(low, high - low);
    if (!MayDeleteText(low, text))
        return FALSE;
    if (bToClipboard) {
        // The clipboard takes the lines as the file holds them: a long line whole.
        CString lines = GetFileText(low, high);
        const BOOL put = PutTextOnClipboard(lines);
        WipeEditString(lines);
        if (!put) {
            NotifyOperationFailed(EDIT_FAIL_CLIPBOARD_CUT);
            WipeEditString(text);
            return FALSE;
        }
    }
    RecordTextChange(text, EDIT_UNDO_DELETE, low, FALSE, bLink);
    OnTextDeleting(low, high, text);
    DeleteTextWithOutline(low, high);
    OnTextChanged(low, text, FALSE);
    m_nSelStart = m_nSelEnd = -1;
    m_ptColumnStart = m_ptColumnEnd = CPoint(-1, -1);
    RecalcLayout();
    SyncScrollPos(SB_VERT, m_nFirstVisibleRow);
    BOOL widthChanged = UpdateLineNumberMarginWidth(nullptr);
    if (widthChanged)
        UpdateLayoutAndScrollBars();
    if (widthChanged || (bRedraw && !text.IsEmpty()))
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    MoveCaretToOffset(low, TRUE, bRedraw);
    WipeEditString(text);
    return TRUE;
}

BOOL CCodeEditCtrl::DeleteSelectionText()
{
    SetCurrentOperation(EDIT_OP_DELETE);
    return DeleteSelection(TRUE, FALSE, FALSE);
}

CRect CCodeEditCtrl::GetColumnBlockRect() const
{
    CPoint start = m_ptColumnStart, end = m_ptColumnEnd;
    DocToClient(start);
    DocToClient(end);
    CRect rect;
    if (end.y > start.y)
        rect.SetRect(start.x, start.y, end.x, end.y);
    else
        rect.SetRect(start.x, end.y - m_nRowHeight, end.x, start.y + m_nRowHeight);
    rect.NormalizeRect();
    return rect;
}

BOOL CCodeEditCtrl::GetSelectedText(CString& text)
{
    text.Empty();
    if (m_nSelStart < 0 || m_nSelEnd < 0)
        return FALSE;
    if (!m_bColumnMode) {
        // As the file holds it: a long line goes whole, without the rows it is shown in.
        text = GetFileText(std::min(m_nSelStart, m_nSelEnd), std::max(m_nSelStart, m_nSelEnd));
        return TRUE;
    }
    // Row by row through the visible text area; rows outside it find no offset and give
    // nothing.
    CRect block = GetColumnBlockRect();
    int y = block.top;
    do {
        CPoint left(block.left, y), right(block.right - m_nAveCharWidth, y);
        int first = PointToOffset(left, FALSE, FALSE);
        int last = PointToOffset(right, FALSE, FALSE);
        if (first >= 0 && last >= first) {
            CString piece = m_strText.Mid(first, std::min(last, m_strText.GetLength() - 1) - first + 1);
            text += piece;
            if (piece.Find(L'\n') < 0)
                text += L'\n';
        }
        y += m_nRowHeight;
    } while (y < block.bottom && m_nRowHeight > 0);
    return TRUE;
}

BOOL CCodeEditCtrl::FindWordBounds(int nOffset, const CString& text, int& nStart, int& nEnd, BOOL)
{
    int length = text.GetLength();
    nStart = nEnd = 0;
    if (length == 0)
        return FALSE;
    int i = std::clamp(nOffset, 0, length - 1);
    while (i >= 0 && IsInSet(m_strBlankChars, text[i]))
        --i;
    if (i < 0)
        return TRUE;
    if (IsInSet(m_strWordDelimiters, text[i])) {
        nStart = i + 1;
        nEnd = i;
        return TRUE;
    }
    nStart = std::max(FindWordStartBefore(text, i, m_strWordDelimiters), 0);
    nEnd = FindNextCharOfSet(text, i, m_strWordDelimiters);
    if (nEnd < 0)
        nEnd = length;
    return TRUE;
}

BOOL CCodeEditCtrl::GetWordAtOffset(int nOffset, CString& text)
{
    int start, end;
    FindWordBounds(nOffset, m_strText, start, end, FALSE);
    if (start >= end)
        return FALSE;
    text = m_strText.Mid(start, end - start);
    return TRUE;
}

BOOL CCodeEditCtrl::GetWordAtPoint(CPoint point, CString& text)
{
    CPoint snapped = point;
    int offset = PointToOffset(snapped, TRUE, FALSE);
    if (offset < 0 || offset >= m_strText.GetLength() || std::abs(snapped.x - point.x) > m_nMaxCharWidth)
        return FALSE;
    return GetWordAtOffset(offset, text);
}

void CCodeEditCtrl::TrimLeadingBlankLines(CString& text) const
{
    int lastNewline = -1;
    int i = 0;
    for (; i < text.GetLength() && IsInSet(m_strBlankChars, text[i]); ++i)
        if (text[i] == L'\n')
            lastNewline = i;
    if (lastNewline >= 0 && lastNewline + 1 < text.GetLength())
        text.Delete(0, lastNewline + 1);
}

BOOL CCodeEditCtrl::IsCopyAllowed() const
{
    return m_bCopyWholeText || m_bCopyCurrentLine || (m_nSelStart >= 0 && m_nSelEnd >= 0 && m_nSelStart != m_nSelEnd);
}

BOOL CCodeEditCtrl::IsCutAllowed() const
{
    return !m_bReadOnly && m_nSelStart >= 0 && m_nSelEnd >= 0 && m_nSelStart != m_nSelEnd;
}
