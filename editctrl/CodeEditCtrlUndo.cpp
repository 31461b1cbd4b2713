// CCodeEditCtrl's side of undo and redo: the history (CCodeUndoHistory) decides what
// changes; the control reports refusals, makes the edits with its own bookkeeping, and
// then places the caret, lays out and redraws.
#include "editctrl/CodeEditCtrlInternal.h"

#include <algorithm>

BOOL CCodeEditCtrl::UndoStep(BOOL bMoveCaret, BOOL bRedraw)
{
    CCodeUndoHistory::Step step = m_undo.Undo(bMoveCaret);
    if (step == CCodeUndoHistory::Step::Refused) {
        NotifyOperationFailed(EDIT_FAIL_NOTHING_TO_UNDO);
        return FALSE;
    }
    if (bRedraw)
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    return step == CCodeUndoHistory::Step::Done;
}

BOOL CCodeEditCtrl::RedoStep(BOOL bMoveCaret, BOOL bRedraw)
{
    CCodeUndoHistory::Step step = m_undo.Redo(bMoveCaret);
    if (step == CCodeUndoHistory::Step::Refused) {
        NotifyOperationFailed(EDIT_FAIL_NOTHING_TO_REDO);
        return FALSE;
    }
    if (bRedraw)
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    return step == CCodeUndoHistory::Step::Done;
}

BOOL CCodeEditCtrl::ApplyUndoAction(CODE_EDIT_UNDO_ACTION* pAction, BOOL bUndo, BOOL bMoveCaret)
{
    int caret = m_undo.ApplyToText(pAction, bUndo);
    if (caret < 0)
        return FALSE;
    m_nCaret = std::clamp(m_nCaret, 0, m_strText.GetLength());
    if (bMoveCaret)
        MoveCaretToOffset(caret, TRUE, TRUE);
    AfterUndoChange();
    return TRUE;
}

void CCodeEditCtrl::ReplayInsert(int nOffset, const CString& text, const std::vector<BYTE>& lineEnds)
{
    MayInsertText(text, nOffset);
    OnTextInserted(nOffset, text, TRUE);
    InsertTextWithOutline(nOffset, text, lineEnds);
    OnTextChanged(nOffset, text, TRUE);
}

void CCodeEditCtrl::ReplayDelete(int nOffset, const CString& text)
{
    const int end = nOffset + text.GetLength();
    MayDeleteText(nOffset, text);
    OnTextDeleting(nOffset, end, text);
    DeleteTextWithOutline(nOffset, end);
    OnTextChanged(nOffset, text, FALSE);
}

void CCodeEditCtrl::ReplayReplaceChar(int nOffset, wchar_t ch)
{
    CString text(ch);
    MayInsertText(text, nOffset);
    ReplaceCharRaw(nOffset, ch);
    ReparseOutlineRange(nOffset, 1, FALSE);
    OnTextChanged(nOffset, text, TRUE);
}

void CCodeEditCtrl::ReplayIndentLines(int nFirst, int nLast, BOOL bIndent, std::vector<CString>& texts)
{
    IndentLines(nFirst, nLast, bIndent, FALSE, FALSE, texts, TRUE);
}

void CCodeEditCtrl::AfterUndoChange()
{
    m_nSelStart = m_nSelEnd = -1;
    m_bColumnMode = FALSE;
    m_ptColumnStart = m_ptColumnEnd = CPoint(-1, -1);
    RecalcLayout();
    BOOL widthChanged = UpdateLineNumberMarginWidth(nullptr);
    m_nFirstVisibleRow = GetRowOfOffset(m_nFirstVisibleOffset, TRUE, TRUE);
    m_nHiddenRowsAbove = GetRowOfOffset(m_nFirstVisibleOffset, TRUE, FALSE) - m_nFirstVisibleRow;
    if (m_hWnd)
        SyncScrollPos(SB_VERT, m_nFirstVisibleRow);
    if (widthChanged) {
        UpdateLayoutAndScrollBars();
        MoveCaretToOffset(m_nCaret, TRUE, FALSE);
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    }
}
