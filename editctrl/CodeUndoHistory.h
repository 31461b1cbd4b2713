// The undo history of the edit control: the recorded actions, the position that undo and
// redo move through, the depth limit, the saved state that the modified flag follows, the
// operation code recorded with each action, and typing merged into words. Knows no window.
//
// The history reads the text, caret and selection from the text model and changes the
// text only through CCodeUndoTarget, which the control implements with the bookkeeping
// of its ordinary edits (outline, markers, change notification). After each action the
// target moves the caret and updates the view; the history never draws.
//
// Invariants:
// - the history owns every action in its list, oldest first, and deletes it after
//   OnUndoActionRemoved (the destructor excepted: see there);
// - the position is end() while no step is undone; after an undo it is the action the
//   next undo reverts (the last applied one), after a redo the next action to redo;
// - at-end and all-undone are never both set, and neither is set on an empty list.
#pragma once

#include "editctrl/CodeEditUndo.h"

#include <list>
#include <vector>

class CCodeTextModel;

// What the history asks of the text it belongs to.
class CCodeUndoTarget {
public:
    // Veto of a new action (FALSE: the action is deleted, not added).
    virtual BOOL MayAddUndoAction(CODE_EDIT_UNDO_ACTION* pAction) = 0;
    // An action is about to leave the list and be deleted.
    virtual void OnUndoActionRemoved(CODE_EDIT_UNDO_ACTION* pAction) = 0;
    // In overwrite mode a character typed over another is recorded to be swapped back.
    virtual BOOL IsOverwriteMode() const = 0;
    // Reverts (bUndo) or repeats one action during a step: CCodeUndoHistory::ApplyToText,
    // then the caret (moved to the returned offset with bMoveCaret) and the view. FALSE
    // when the action no longer fits the text.
    virtual BOOL ApplyUndoAction(CODE_EDIT_UNDO_ACTION* pAction, BOOL bUndo, BOOL bMoveCaret) = 0;

    // The edits of ApplyToText, each with the bookkeeping of an ordinary edit. Veto hooks
    // are asked but not obeyed: a step is never left half done. The line breaks of a text
    // put back take `lineEnds`, the ends they had when the text went (CCodeTextModel::InsertRaw).
    virtual void ReplayInsert(int nOffset, const CString& text, const std::vector<BYTE>& lineEnds) = 0;
    virtual void ReplayDelete(int nOffset, const CString& text) = 0;
    virtual void ReplayReplaceChar(int nOffset, wchar_t ch) = 0;
    // Block indent (bIndent) or unindent of the lines of [nFirst, nLast] without column
    // mode or selection update: line i takes texts[i], or loses its leading blanks, which
    // texts[i] then holds.
    virtual void ReplayIndentLines(int nFirst, int nLast, BOOL bIndent, std::vector<CString>& texts) = 0;

protected:
    ~CCodeUndoTarget() = default;
};

class CCodeUndoHistory {
public:
    // What a step did: nothing to undo or redo, or it ran and its first action applied or not.
    enum class Step { Refused, Failed, Done };

    CCodeUndoHistory(const CCodeTextModel& model, CCodeUndoTarget& target);
    // Deletes what is left without OnUndoActionRemoved: the target may be half destroyed
    // by now, so an owner that wants the hook runs Clear first.
    ~CCodeUndoHistory();
    CCodeUndoHistory(const CCodeUndoHistory&) = delete;
    CCodeUndoHistory& operator=(const CCodeUndoHistory&) = delete;

    // --- Recording ---
    // Each new action carries the current operation code and the caret (the selection
    // end, or the caret without a selection) at the time it is added.
    void SetCurrentOperation(int nCode) { m_nCurrentOperation = nCode; }
    int GetCurrentOperation() const { return m_nCurrentOperation; }
    // Appends an action the history takes over; discards the steps that were undone and,
    // beyond the depth, the oldest action. FALSE (the action deleted) when vetoed.
    BOOL Add(CODE_EDIT_UNDO_ACTION* pAction);
    // An insertion or deletion; bInserted clear in overwrite mode marks it overtyped. A
    // deletion is recorded while its text is still there: it keeps the ends of the line
    // breaks it takes, so that undo puts each line back with its own end.
    BOOL RecordTextChange(const CString& text, int nType, int nOffset, BOOL bInserted, BOOL bLink);
    // A character about to be typed at nOffset (over the one there when bInserted is
    // clear), merged into the last action while a word is typed on. nPrevKey is the
    // virtual-key code of the key pressed before the one that typed ch.
    BOOL RecordTypedChar(wchar_t ch, int nType, int nOffset, BOOL bInserted, int nPrevKey);
    BOOL AddCustom(CODE_BASE_UNDO_DATA* pData, int nType, BOOL bOwnsData);
    // Links the newest action to the one that follows it (or unlinks it).
    void SetLastActionLinked(BOOL bLinked);

    // --- Steps ---
    BOOL HasUndoStep() const;
    BOOL HasRedoStep() const;
    // One action and the actions linked to it, through the target's ApplyUndoAction.
    Step Undo(BOOL bMoveCaret);
    Step Redo(BOOL bMoveCaret);
    // The text part of applying an action, for the target's ApplyUndoAction: the text
    // changed through the target and the modified flag set. Returns where the caret
    // goes, or -1 (nothing changed) when the action no longer fits the text.
    int ApplyToText(CODE_EDIT_UNDO_ACTION* pAction, BOOL bUndo);
    // Deletes every action after OnUndoActionRemoved; the history starts anew.
    void Clear();
    int GetActionCount() const { return static_cast<int>(m_lstActions.size()); }

    // --- Saved state ---
    // The text was saved: the current state becomes the unmodified one.
    void MarkSavePoint();
    BOOL IsModified() const { return m_bModified; }
    void SetModified(BOOL bModified) { m_bModified = bModified; }

private:
    using Position = std::list<CODE_EDIT_UNDO_ACTION*>::iterator;
    // The position stepped back or forward; end() stands for "none".
    Position Prev(Position pos);
    Position Next(Position pos);
    // The action the text is at: the tail with nothing undone, the position after an
    // undo, the action before the position after a redo; end() when all is undone.
    Position LastApplied();
    // The recorded ends of the line breaks of `text`, which stands at nOffset.
    std::vector<BYTE> LineEndsOf(int nOffset, const CString& text) const;
    void RemoveTail();
    void RemoveHead();

    const CCodeTextModel& m_model;
    CCodeUndoTarget& m_target;
    std::list<CODE_EDIT_UNDO_ACTION*> m_lstActions;
    Position m_pos = m_lstActions.end();
    int m_nDepth = 300;                   // actions kept; the oldest goes first
    BOOL m_bAtEnd = FALSE;                // no step is undone (after an addition or the last redo)
    BOOL m_bAllUndone = FALSE;
    BOOL m_bLastStepWasUndo = TRUE;
    BOOL m_bSavePoint = FALSE;            // a saved state exists in the list
    BOOL m_bModified = FALSE;
    int m_nCurrentOperation = 0;          // EDIT_OP_ code OR-ed into new actions' flags
};
