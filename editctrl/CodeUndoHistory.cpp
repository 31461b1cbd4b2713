// The edit control's undo history: recording (typing merged into words), linked actions
// undone and redone as one step, the depth limit, and the modified flag that follows the
// saved state.
#include "editctrl/CodeUndoHistory.h"

#include "editctrl/CodeTextModel.h"

#include <algorithm>
#include <iterator>

CCodeUndoHistory::CCodeUndoHistory(const CCodeTextModel& model, CCodeUndoTarget& target)
    : m_model(model), m_target(target)
{
}

CCodeUndoHistory::~CCodeUndoHistory()
{
    for (CODE_EDIT_UNDO_ACTION* action : m_lstActions)
        delete action;
}

CCodeUndoHistory::Position CCodeUndoHistory::Prev(Position pos)
{
    if (pos == m_lstActions.end() || pos == m_lstActions.begin())
        return m_lstActions.end();
    return --pos;
}

CCodeUndoHistory::Position CCodeUndoHistory::Next(Position pos)
{
    return pos == m_lstActions.end() ? pos : ++pos;
}

CCodeUndoHistory::Position CCodeUndoHistory::LastApplied()
{
    if (m_bAtEnd && !m_lstActions.empty())
        return std::prev(m_lstActions.end());
    if (m_bAllUndone || m_pos == m_lstActions.end())
        return m_lstActions.end();
    return m_bLastStepWasUndo ? m_pos : Prev(m_pos);
}

void CCodeUndoHistory::RemoveTail()
{
    CODE_EDIT_UNDO_ACTION* action = m_lstActions.back();
    m_lstActions.pop_back();
    m_target.OnUndoActionRemoved(action);
    delete action;
}

void CCodeUndoHistory::RemoveHead()
{
    CODE_EDIT_UNDO_ACTION* action = m_lstActions.front();
    m_lstActions.pop_front();
    m_target.OnUndoActionRemoved(action);
    delete action;
}

BOOL CCodeUndoHistory::HasUndoStep() const
{
    return m_pos != m_lstActions.end() || (m_bAtEnd && !m_lstActions.empty());
}

BOOL CCodeUndoHistory::HasRedoStep() const
{
    return m_pos != m_lstActions.end() || (m_bAllUndone && !m_lstActions.empty());
}

void CCodeUndoHistory::Clear()
{
    while (!m_lstActions.empty())
        RemoveTail();
    m_pos = m_lstActions.end();
    m_bAtEnd = FALSE;
    m_bAllUndone = FALSE;
    m_bLastStepWasUndo = TRUE;
}

BOOL CCodeUndoHistory::Add(CODE_EDIT_UNDO_ACTION* pAction)
{
    pAction->m_nFlags |= m_nCurrentOperation;
    const BOOL selection = m_model.m_nSelStart >= 0 && m_model.m_nSelEnd >= 0;
    pAction->m_nCaret = selection ? m_model.m_nSelEnd : m_model.m_nCaret;
    if (!m_target.MayAddUndoAction(pAction)) {
        delete pAction;
        return FALSE;
    }
    if (!m_bAtEnd) {
        // Steps were undone: what is not applied now can no longer be redone. With
        // everything undone the whole list goes.
        Position keep = LastApplied();
        while (!m_lstActions.empty() && std::prev(m_lstActions.end()) != keep)
            RemoveTail();
    }
    m_lstActions.push_back(pAction);
    m_bAtEnd = TRUE;
    m_bAllUndone = FALSE;
    m_pos = m_lstActions.end();
    if (static_cast<int>(m_lstActions.size()) > m_nDepth)
        RemoveHead();
    m_bModified = TRUE;
    return TRUE;
}

BOOL CCodeUndoHistory::AddCustom(CODE_BASE_UNDO_DATA* pData, int nType, BOOL bOwnsData)
{
    auto action = new CODE_EDIT_UNDO_ACTION;
    action->m_nType = nType;
    action->m_pData = pData;
    action->m_bOwnsData = bOwnsData;
    return Add(action);
}

std::vector<BYTE> CCodeUndoHistory::LineEndsOf(int nOffset, const CString& text) const
{
    const int breaks = CCodeTextModel::CountCharInString(text, L'\n');
    if (breaks == 0)
        return {};
    return m_model.m_lineEnds.Slice(m_model.GetRowOfOffset(nOffset, TRUE, FALSE), breaks);
}

BOOL CCodeUndoHistory::RecordTextChange(const CString& text, int nType, int nOffset, BOOL bInserted, BOOL bLink)
{
    auto action = new CODE_EDIT_UNDO_ACTION;
    action->m_nOffset = nOffset;
    action->m_nType = nType;
    action->m_strText = text;
    if (nType == EDIT_UNDO_DELETE)
        action->m_lineEnds = LineEndsOf(nOffset, text);
    action->m_bLinked = bLink;
    if (m_target.IsOverwriteMode() && !bInserted)
        action->m_nFlags |= EDIT_UNDO_FLAG_OVERTYPED;
    return Add(action);
}

BOOL CCodeUndoHistory::RecordTypedChar(wchar_t ch, int nType, int nOffset, BOOL bInserted, int nPrevKey)
{
    const CString& current = m_model.GetTextBuffer();
    wchar_t old = nOffset >= 0 && nOffset < current.GetLength() ? current[nOffset] : 0;
    if (ch == L'\n')
        return RecordTextChange(CString(L'\n'), nType, nOffset, TRUE, FALSE);
    const BOOL overwrite = m_target.IsOverwriteMode();
    CString text(overwrite && !bInserted ? old : ch);

    // A word typed on merges into one action: the key before this one was a character
    // key of the same class (delimiter or not) and the last action ends right here.
    const CString& delimiters = m_model.m_strWordDelimiters;
    if (nType == EDIT_UNDO_INSERT && !overwrite && (nPrevKey == 0x20 || nPrevKey >= 0x30) &&
        CCodeTextModel::IsInSet(delimiters, ch) == CCodeTextModel::IsInSet(delimiters, static_cast<wchar_t>(nPrevKey)) &&
        !m_lstActions.empty() && m_bAtEnd && m_pos == m_lstActions.end()) {
        CODE_EDIT_UNDO_ACTION* last = m_lstActions.back();
        // An overtyped character is undone by swapping one character: it never grows.
        if (!(last->m_nFlags & (EDIT_UNDO_FLAG_SAVED | EDIT_UNDO_FLAG_OVERTYPED)) &&
            last->m_nType == EDIT_UNDO_INSERT && last->m_nCaret + last->m_strText.GetLength() == nOffset) {
            last->m_strText += text;
            return TRUE;
        }
    }
    return RecordTextChange(text, nType, nOffset, bInserted, FALSE);
}

void CCodeUndoHistory::SetLastActionLinked(BOOL bLinked)
{
    if (!m_lstActions.empty())
        m_lstActions.back()->m_bLinked = bLinked;
}

CCodeUndoHistory::Step CCodeUndoHistory::Undo(BOOL bMoveCaret)
{
    if (m_lstActions.empty() || m_bAllUndone)
        return Step::Refused;
    if (m_pos == m_lstActions.end()) {
        m_pos = std::prev(m_lstActions.end());
        m_bAtEnd = FALSE;
    } else if (!m_bLastStepWasUndo) {
        m_pos = Prev(m_pos);
    }
    if (m_pos == m_lstActions.end())
        return Step::Refused;
    CODE_EDIT_UNDO_ACTION* action = *m_pos;
    m_pos = Prev(m_pos);
    if (m_pos == m_lstActions.end())
        m_bAllUndone = TRUE;
    m_bLastStepWasUndo = TRUE;

    BOOL ok = m_target.ApplyUndoAction(action, TRUE, bMoveCaret);
    BOOL atStart = m_pos == m_lstActions.end();
    if ((!m_bSavePoint && atStart && m_bAllUndone) ||
        (m_bSavePoint && !atStart && ((*m_pos)->m_nFlags & EDIT_UNDO_FLAG_SAVED)))
        m_bModified = FALSE;
    // The action before is linked to this one: it goes in the same step.
    if (ok && !atStart && (*m_pos)->m_bLinked)
        Undo(bMoveCaret);
    return ok ? Step::Done : Step::Failed;
}

CCodeUndoHistory::Step CCodeUndoHistory::Redo(BOOL bMoveCaret)
{
    if (m_lstActions.empty() || m_bAtEnd)
        return Step::Refused;
    if (m_pos == m_lstActions.end()) {
        m_pos = m_lstActions.begin();
        m_bAllUndone = FALSE;
    } else if (m_bLastStepWasUndo) {
        m_pos = Next(m_pos);
    }
    if (m_pos == m_lstActions.end())
        return Step::Refused;
    CODE_EDIT_UNDO_ACTION* action = *m_pos;
    m_pos = Next(m_pos);
    if (m_pos == m_lstActions.end())
        m_bAtEnd = TRUE;
    m_bLastStepWasUndo = FALSE;

    BOOL ok = m_target.ApplyUndoAction(action, FALSE, bMoveCaret);
    if (m_bSavePoint && (action->m_nFlags & EDIT_UNDO_FLAG_SAVED))
        m_bModified = FALSE;
    // The actions linked after a redone drop leave the caret where the drop put it.
    if (ok && action->m_bLinked)
        Redo(bMoveCaret && !(action->m_nFlags & EDIT_OP_DROP));
    return ok ? Step::Done : Step::Failed;
}

int CCodeUndoHistory::ApplyToText(CODE_EDIT_UNDO_ACTION* pAction, BOOL bUndo)
{
    const CString& current = m_model.GetTextBuffer();
    const int length = current.GetLength();
    const int offset = pAction->m_nOffset;
    const int n = pAction->m_strText.GetLength();
    int caret = m_model.m_nCaret;
    const BOOL insertion = pAction->m_nType == EDIT_UNDO_INSERT;
    const BOOL deletion = pAction->m_nType == EDIT_UNDO_DELETE;
    const BOOL remove = (insertion && bUndo) || (deletion && !bUndo);

    if ((insertion || deletion) && (offset < 0 || offset > length || (remove && offset + n > length)))
        return -1;   // the list no longer matches the text: change nothing

    if (insertion && (pAction->m_nFlags & EDIT_UNDO_FLAG_OVERTYPED)) {
        // A character typed over another: the two swap places.
        if (offset >= length || n != 1)
            return -1;
        wchar_t there = current[offset];
        m_target.ReplayReplaceChar(offset, pAction->m_strText[0]);
        pAction->m_strText.SetAt(0, there);
        caret = bUndo ? std::min(pAction->m_nCaret, m_model.GetTextLength()) : offset + 1;
    } else if (remove) {
        // The ends go with the text, to come back with it.
        pAction->m_lineEnds = LineEndsOf(offset, pAction->m_strText);
        m_target.ReplayDelete(offset, pAction->m_strText);
        caret = offset;
    } else if (insertion || deletion) {
        m_target.ReplayInsert(offset, pAction->m_strText, pAction->m_lineEnds);
        caret = offset + n;
    } else if (pAction->m_nType == EDIT_UNDO_CUSTOM && pAction->m_pData) {
        auto data = dynamic_cast<CODE_EDIT_UNDO_INDENT_DATA*>(pAction->m_pData);
        if (!data)
            return -1;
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
        m_target.ReplayIndentLines(first, last, indent, data->m_arrTexts);
        caret = std::min(pAction->m_nCaret, m_model.GetTextLength());
    }
    m_bModified = TRUE;
    return caret;
}

void CCodeUndoHistory::MarkSavePoint()
{
    m_bModified = FALSE;
    m_bSavePoint = !m_bAllUndone;
    for (CODE_EDIT_UNDO_ACTION* action : m_lstActions)
        action->m_nFlags &= ~EDIT_UNDO_FLAG_SAVED;
    // The mark goes on the action undo and redo compare with: the last applied one.
    Position saved = LastApplied();
    if (saved != m_lstActions.end())
        (*saved)->m_nFlags |= EDIT_UNDO_FLAG_SAVED;
}
