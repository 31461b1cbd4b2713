// CCodeEditCtrl undo list: recording of changes (typing merged into words), linked
// actions undone and redone as one step, the depth limit, and the modified flag that
// follows the saved state.
#include "editctrl/CodeEditCtrlInternal.h"

#include "editctrl/CodeEditUndo.h"

#include <algorithm>

void WipeEditString(CString& text)
{
    if (!text.IsEmpty())
        ::SecureZeroMemory(text.GetBuffer(), static_cast<size_t>(text.GetLength()) * sizeof(wchar_t));
    text.Empty();
}

CODE_EDIT_UNDO_INDENT_DATA::~CODE_EDIT_UNDO_INDENT_DATA()
{
    for (CString& text : m_arrTexts)
        WipeEditString(text);
}

CODE_EDIT_UNDO_ACTION::~CODE_EDIT_UNDO_ACTION()
{
    WipeEditString(m_strText);
    if (m_bOwnsData)
        delete m_pData;
}

CCodeEditCtrl::UndoPosition CCodeEditCtrl::UndoPrev(UndoPosition pos)
{
    if (pos == m_lstUndo.end() || pos == m_lstUndo.begin())
        return m_lstUndo.end();
    return --pos;
}

CCodeEditCtrl::UndoPosition CCodeEditCtrl::UndoNext(UndoPosition pos)
{
    return pos == m_lstUndo.end() ? pos : ++pos;
}

void CCodeEditCtrl::DeleteUndoAction(CODE_EDIT_UNDO_ACTION* pAction)
{
    OnUndoActionRemoved(pAction);
    delete pAction;
}

BOOL CCodeEditCtrl::HasUndoStep() const
{
    return m_posUndo != m_lstUndo.end() || (m_bUndoAtEnd && !m_lstUndo.empty());
}

BOOL CCodeEditCtrl::HasRedoStep() const
{
    return m_posUndo != m_lstUndo.end() || (m_bAllUndone && !m_lstUndo.empty());
}

void CCodeEditCtrl::ClearUndoList()
{
    while (!m_lstUndo.empty()) {
        CODE_EDIT_UNDO_ACTION* action = m_lstUndo.back();
        m_lstUndo.pop_back();
        DeleteUndoAction(action);
    }
    m_posUndo = m_lstUndo.end();
    m_bUndoAtEnd = FALSE;
    m_bAllUndone = FALSE;
    m_bLastStepWasUndo = TRUE;
}

BOOL CCodeEditCtrl::AddUndoAction(CODE_EDIT_UNDO_ACTION* pAction)
{
    pAction->m_nFlags |= m_nCurrentOperation;
    pAction->m_nCaret = m_nSelStart >= 0 && m_nSelEnd >= 0 ? m_nSelEnd : m_nCaret;
    if (!MayAddUndoAction(pAction)) {
        delete pAction;
        return FALSE;
    }
    if (!m_bUndoAtEnd) {
        // Steps were undone: what is not applied now can no longer be redone. The last
        // applied action is the one at the position after an undo, the one before it
        // after a redo; with everything undone the whole list goes.
        UndoPosition keep = m_lstUndo.end();
        if (!m_bAllUndone && m_posUndo != m_lstUndo.end())
            keep = m_bLastStepWasUndo ? m_posUndo : UndoPrev(m_posUndo);
        while (!m_lstUndo.empty() && std::prev(m_lstUndo.end()) != keep) {
            CODE_EDIT_UNDO_ACTION* action = m_lstUndo.back();
            m_lstUndo.pop_back();
            DeleteUndoAction(action);
        }
    }
    m_lstUndo.push_back(pAction);
    m_bUndoAtEnd = TRUE;
    m_bAllUndone = FALSE;
    m_posUndo = m_lstUndo.end();
    if (static_cast<int>(m_lstUndo.size()) > m_nUndoDepth) {
        CODE_EDIT_UNDO_ACTION* oldest = m_lstUndo.front();
        m_lstUndo.pop_front();
        DeleteUndoAction(oldest);
    }
    m_bModified = TRUE;
    return TRUE;
}

BOOL CCodeEditCtrl::AddCustomUndoAction(CODE_BASE_UNDO_DATA* pData, int nType, BOOL bOwnsData)
{
    auto action = new CODE_EDIT_UNDO_ACTION;
    action->m_nType = nType;
    action->m_pData = pData;
    action->m_bOwnsData = bOwnsData;
    return AddUndoAction(action);
}

BOOL CCodeEditCtrl::RecordTextChange(const CString& text, int nType, int nOffset, BOOL bInserted, BOOL bLink)
{
    auto action = new CODE_EDIT_UNDO_ACTION;
    action->m_nOffset = nOffset;
    action->m_nType = nType;
    action->m_strText = text;
    action->m_bLinked = bLink;
    if (IsOverwriteMode() && !bInserted)
        action->m_nFlags |= EDIT_UNDO_FLAG_OVERTYPED;
    return AddUndoAction(action);
}

BOOL CCodeEditCtrl::RecordTypedChar(wchar_t ch, int nType, int nOffset, BOOL bInserted)
{
    wchar_t old = nOffset >= 0 && nOffset < m_strText.GetLength() ? m_strText[nOffset] : 0;
    if (ch == L'\n')
        return RecordTextChange(g_editNewLine, nType, nOffset, TRUE, FALSE);
    BOOL overtyped = IsOverwriteMode() && !bInserted;
    CString text(overtyped ? old : ch);

    // A word typed on merges into one action: the key before this one was a character
    // key of the same class (delimiter or not) and the last action ends right here.
    if (nType == EDIT_UNDO_INSERT && !IsOverwriteMode() && (m_nPrevKey == 0x20 || m_nPrevKey >= 0x30) &&
        IsInSet(m_strWordDelimiters, ch) == IsInSet(m_strWordDelimiters, static_cast<wchar_t>(m_nPrevKey)) &&
        !m_lstUndo.empty() && m_bUndoAtEnd && m_posUndo == m_lstUndo.end()) {
        CODE_EDIT_UNDO_ACTION* last = m_lstUndo.back();
        // An overtyped character is undone by swapping one character: it never grows.
        if (!(last->m_nFlags & (EDIT_UNDO_FLAG_SAVED | EDIT_UNDO_FLAG_OVERTYPED)) &&
            last->m_nType == EDIT_UNDO_INSERT && last->m_nCaret + last->m_strText.GetLength() == nOffset) {
            last->m_strText += text;
            return TRUE;
        }
    }
    return RecordTextChange(text, nType, nOffset, bInserted, FALSE);
}

BOOL CCodeEditCtrl::UndoStep(BOOL bMoveCaret, BOOL bRedraw)
{
    if (m_lstUndo.empty() || m_bAllUndone) {
        NotifyOperationFailed(EDIT_FAIL_NOTHING_TO_UNDO);
        return FALSE;
    }
    if (m_posUndo == m_lstUndo.end()) {
        m_posUndo = std::prev(m_lstUndo.end());
        m_bUndoAtEnd = FALSE;
    } else if (!m_bLastStepWasUndo) {
        m_posUndo = UndoPrev(m_posUndo);
    }
    if (m_posUndo == m_lstUndo.end()) {
        NotifyOperationFailed(EDIT_FAIL_NOTHING_TO_UNDO);
        return FALSE;
    }
    CODE_EDIT_UNDO_ACTION* action = *m_posUndo;
    m_posUndo = UndoPrev(m_posUndo);
    if (m_posUndo == m_lstUndo.end())
        m_bAllUndone = TRUE;
    m_bLastStepWasUndo = TRUE;

    BOOL ok = ApplyUndoAction(action, TRUE, bMoveCaret);
    BOOL atStart = m_posUndo == m_lstUndo.end();
    if ((!m_bSavePoint && atStart && m_bAllUndone) ||
        (m_bSavePoint && !atStart && ((*m_posUndo)->m_nFlags & EDIT_UNDO_FLAG_SAVED)))
        m_bModified = FALSE;
    if (ok && !atStart && (*m_posUndo)->m_bLinked)
        UndoStep(bMoveCaret, FALSE);
    if (bRedraw)
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    return ok;
}

BOOL CCodeEditCtrl::RedoStep(BOOL bMoveCaret, BOOL bRedraw)
{
    if (m_lstUndo.empty() || m_bUndoAtEnd) {
        NotifyOperationFailed(EDIT_FAIL_NOTHING_TO_REDO);
        return FALSE;
    }
    if (m_posUndo == m_lstUndo.end()) {
        m_posUndo = m_lstUndo.begin();
        m_bAllUndone = FALSE;
    } else if (m_bLastStepWasUndo) {
        m_posUndo = UndoNext(m_posUndo);
    }
    if (m_posUndo == m_lstUndo.end()) {
        NotifyOperationFailed(EDIT_FAIL_NOTHING_TO_REDO);
        return FALSE;
    }
    CODE_EDIT_UNDO_ACTION* action = *m_posUndo;
    m_posUndo = UndoNext(m_posUndo);
    if (m_posUndo == m_lstUndo.end())
        m_bUndoAtEnd = TRUE;
    m_bLastStepWasUndo = FALSE;

    BOOL ok = ApplyUndoAction(action, FALSE, bMoveCaret);
    if (m_bSavePoint && (action->m_nFlags & EDIT_UNDO_FLAG_SAVED))
        m_bModified = FALSE;
    if (ok && action->m_bLinked)
        RedoStep(bMoveCaret && !(action->m_nFlags & EDIT_OP_DROP), FALSE);
    if (bRedraw)
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    return ok;
}

BOOL CCodeEditCtrl::ApplyUndoAction(CODE_EDIT_UNDO_ACTION* pAction, BOOL bUndo, BOOL bMoveCaret)
{
    const int length = m_strText.GetLength();
    const int offset = pAction->m_nOffset;
    const int n = pAction->m_strText.GetLength();
    int caret = m_nCaret;
    const BOOL insertion = pAction->m_nType == EDIT_UNDO_INSERT;
    const BOOL deletion = pAction->m_nType == EDIT_UNDO_DELETE;
    const BOOL remove = (insertion && bUndo) || (deletion && !bUndo);

    if ((insertion || deletion) && (offset < 0 || offset > length || (remove && offset + n > length)))
        return FALSE;   // the list no longer matches the text: change nothing

    if (insertion && (pAction->m_nFlags & EDIT_UNDO_FLAG_OVERTYPED)) {
        // A character typed over another: the two swap places.
        if (offset >= length || n != 1)
            return FALSE;
        wchar_t there = m_strText[offset];
        MayInsertText(pAction->m_strText, offset);
        ReplaceCharRaw(offset, pAction->m_strText[0]);
        ReparseOutlineRange(offset, 1, FALSE);
        pAction->m_strText.SetAt(0, there);
        OnTextChanged(offset, CString(m_strText[offset]), TRUE);
        caret = bUndo ? std::min(pAction->m_nCaret, m_strText.GetLength()) : offset + 1;
    } else if (remove) {
        CString text = pAction->m_strText;
        MayDeleteText(offset, text);
        OnTextDeleting(offset, offset + n, text);
        DeleteTextWithOutline(offset, offset + n);
        OnTextChanged(offset, text, FALSE);
        caret = offset;
    } else if (insertion || deletion) {
        MayInsertText(pAction->m_strText, offset);
        OnTextInserted(offset, pAction->m_strText, TRUE);
        InsertTextWithOutline(offset, pAction->m_strText);
        OnTextChanged(offset, pAction->m_strText, TRUE);
        caret = offset + n;
    } else if (pAction->m_nType == EDIT_UNDO_CUSTOM && pAction->m_pData) {
        auto data = dynamic_cast<CODE_EDIT_UNDO_INDENT_DATA*>(pAction->m_pData);
        if (!data)
            return FALSE;
        BOOL indent = bUndo ? !data->m_bIndent : data->m_bIndent;
        // The kept range is that of the text after the block indent. Redone, the text is
        // as it was before: its lines end earlier (indent) or later (unindent) by what
        // went in or out.
        int first = std::min(data->m_nSelStart, data->m_nSelEnd);
        int last = std::max(data->m_nSelStart, data->m_nSelEnd);
        if (!bUndo) {
            int change = 0;
            for (const CString& text : data->m_arrTexts)
                change += text.GetLength();
            last = std::max(first, data->m_bIndent ? last - change : last + change);
        }
        IndentLines(first, last, indent, FALSE, FALSE, data->m_arrTexts, TRUE);
        caret = std::min(pAction->m_nCaret, m_strText.GetLength());
    }

    m_nCaret = std::clamp(m_nCaret, 0, m_strText.GetLength());
    if (bMoveCaret)
        MoveCaretToOffset(caret, TRUE, TRUE);
    AfterUndoChange();
    return TRUE;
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
    m_bModified = TRUE;
}

void CCodeEditCtrl::MarkSavePoint()
{
    m_bModified = FALSE;
    m_bSavePoint = !m_bAllUndone;
    for (CODE_EDIT_UNDO_ACTION* action : m_lstUndo)
        action->m_nFlags &= ~EDIT_UNDO_FLAG_SAVED;
    // The mark goes on the last applied action, the one undo and redo compare with: the
    // tail with nothing undone, the position after an undo, the action before the
    // position after a redo.
    UndoPosition saved = m_lstUndo.end();
    if (m_bUndoAtEnd && !m_lstUndo.empty())
        saved = std::prev(m_lstUndo.end());
    else if (m_posUndo != m_lstUndo.end())
        saved = m_bLastStepWasUndo ? m_posUndo : UndoPrev(m_posUndo);
    if (saved != m_lstUndo.end())
        (*saved)->m_nFlags |= EDIT_UNDO_FLAG_SAVED;
}
