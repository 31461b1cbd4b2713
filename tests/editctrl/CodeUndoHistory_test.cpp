// The undo history without a window, on a bare text model: typing merged into words, the
// depth limit, discarded redo steps, linked steps, the modified flag against the saved
// state, the hooks, and actions that no longer fit the text.
#include "editctrl/CodeTextModel.h"
#include "editctrl/CodeUndoHistory.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Step = CCodeUndoHistory::Step;

// A text and its history and nothing else: edits are recorded as the control records
// them, and undo and redo change the string directly.
class CUndoText : public CCodeTextModel, public CCodeUndoTarget {
public:
    CCodeUndoHistory history{*this, *this};
    BOOL overwrite = FALSE;
    BOOL mayAdd = TRUE;
    int removed = 0;   // actions that went through OnUndoActionRemoved

    explicit CUndoText(const wchar_t* text = L"") { SetTextRaw(text); }

    std::wstring Text() const { return m_strText.GetString(); }

    // Each character as a key press that types it ("\n" by Enter), recorded before it
    // goes in at the caret.
    void Type(const std::wstring& chars)
    {
        for (wchar_t ch : chars) {
            int prevKey = Key(ch == L'\n' ? VK_RETURN : ::VkKeyScanW(ch) & 0xFF);
            BOOL replace = overwrite && m_nCaret < GetTextLength() && m_strText[m_nCaret] != L'\n';
            history.RecordTypedChar(ch, EDIT_UNDO_INSERT, m_nCaret, !replace, prevKey);
            if (replace)
                ReplaceCharRaw(m_nCaret, ch);
            else
                InsertRaw(m_nCaret, CString(ch));
            ++m_nCaret;
        }
    }
    // A key press that types nothing (Shift, say); returns the key pressed before it.
    int Key(int vk)
    {
        int prev = m_nLastKey;
        m_nLastKey = vk;
        return prev;
    }
    // Inserted at the offset (-1: the caret) and recorded; the caret goes after it.
    void Insert(const wchar_t* text, int offset = -1, BOOL link = FALSE)
    {
        int at = offset < 0 ? m_nCaret : offset;
        InsertRaw(at, text);
        history.RecordTextChange(text, EDIT_UNDO_INSERT, at, TRUE, link);
        m_nCaret = at + static_cast<int>(wcslen(text));
    }
    // Recorded, then deleted; the caret stays at the offset.
    void Delete(int offset, int count, BOOL link = FALSE)
    {
        history.RecordTextChange(m_strText.Mid(offset, count), EDIT_UNDO_DELETE, offset, FALSE, link);
        DeleteRaw(offset, offset + count);
        m_nCaret = offset;
    }

    BOOL MayAddUndoAction(CODE_EDIT_UNDO_ACTION*) override { return mayAdd; }
    void OnUndoActionRemoved(CODE_EDIT_UNDO_ACTION*) override { ++removed; }
    BOOL IsOverwriteMode() const override { return overwrite; }
    BOOL ApplyUndoAction(CODE_EDIT_UNDO_ACTION* pAction, BOOL bUndo, BOOL bMoveCaret) override
    {
        int caret = history.ApplyToText(pAction, bUndo);
        if (caret < 0)
            return FALSE;
        if (bMoveCaret)
            m_nCaret = caret;
        return TRUE;
    }
    void ReplayInsert(int nOffset, const CString& text, const std::vector<BYTE>& lineEnds) override
    {
        InsertRaw(nOffset, text, lineEnds);
    }
    void ReplayDelete(int nOffset, const CString& text) override { DeleteRaw(nOffset, nOffset + text.GetLength()); }
    void ReplayReplaceChar(int nOffset, wchar_t ch) override { ReplaceCharRaw(nOffset, ch); }
    void ReplayIndentLines(int, int, BOOL, std::vector<CString>&) override
    {
        ADD_FAILURE() << "no block indent is recorded here";
    }

private:
    int m_nLastKey = -1;
};

struct MergeCase {
    const char* name;
    const wchar_t* text;
    std::function<void(CUndoText&)> edit;
    int actions;
    std::wstring afterOneUndo;
};

std::ostream& operator<<(std::ostream& os, const MergeCase& c)
{
    return os << c.name;
}

class TypedCharMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(TypedCharMerge, OneUndoTakesBackTheLastAction)
{
    const MergeCase& c = GetParam();
    CUndoText t(c.text);
    c.edit(t);
    EXPECT_EQ(c.actions, t.history.GetActionCount());
    EXPECT_EQ(Step::Done, t.history.Undo(TRUE));
    EXPECT_EQ(c.afterOneUndo, t.Text());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedCharMerge,
    testing::Values(
        MergeCase{"a word is one action", L"", [](CUndoText& t) { t.Type(L"one"); }, 1, L""},
        MergeCase{"a space starts a new action and so does the next word", L"",
                  [](CUndoText& t) { t.Type(L"one two"); }, 3, L"one "},
        MergeCase{"spaces run together", L"", [](CUndoText& t) { t.Type(L"a  b"); }, 3, L"a  "},
        MergeCase{"a digit goes on a word", L"", [](CUndoText& t) { t.Type(L"ab12"); }, 1, L""},
        // Shift's key code is below 0x30: the character typed with it starts anew.
        MergeCase{"a key that types nothing in between", L"",
                  [](CUndoText& t) {
                      t.Type(L"ab");
                      t.Key(VK_SHIFT);
                      t.Type(L"C");
                  },
                  2, L"ab"},
        MergeCase{"typing elsewhere", L"xy",
                  [](CUndoText& t) {
                      t.Type(L"ab");
                      t.m_nCaret = 0;
                      t.Type(L"c");
                  },
                  2, L"abxy"},
        MergeCase{"a line break is an action of its own", L"", [](CUndoText& t) { t.Type(L"a\nb"); }, 3, L"a\n"},
        MergeCase{"the saved action does not grow", L"",
                  [](CUndoText& t) {
                      t.Type(L"ab");
                      t.history.MarkSavePoint();
                      t.Type(L"c");
                  },
                  2, L"ab"},
        MergeCase{"each character typed over another", L"abc",
                  [](CUndoText& t) {
                      t.overwrite = TRUE;
                      t.Type(L"xy");
                  },
                  2, L"xbc"}));

TEST(CodeUndoHistory, TheOldestActionGoesBeyondTheDepth)
{
    CUndoText t;
    for (int i = 0; i < 301; ++i)
        t.Insert(L"a");
    EXPECT_EQ(300, t.history.GetActionCount());
    EXPECT_EQ(1, t.removed);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(Step::Done, t.history.Undo(TRUE));
    EXPECT_EQ(L"a", t.Text());   // the first insertion can no longer be undone
    EXPECT_EQ(Step::Refused, t.history.Undo(TRUE));
}

TEST(CodeUndoHistory, ANewEditDiscardsWhatWasUndone)
{
    CUndoText t;
    for (const wchar_t* piece : {L"1", L"2", L"3"})
        t.Insert(piece);
    t.history.Undo(TRUE);
    t.history.Undo(TRUE);
    t.history.Redo(TRUE);
    EXPECT_EQ(L"12", t.Text());
    t.Insert(L"4");
    EXPECT_EQ(1, t.removed);   // "3"
    EXPECT_EQ(Step::Refused, t.history.Redo(TRUE));
    EXPECT_EQ(3, t.history.GetActionCount());
    t.history.Undo(TRUE);
    EXPECT_EQ(L"12", t.Text());
    t.history.Undo(TRUE);
    EXPECT_EQ(L"1", t.Text());

    // After everything was undone, a new edit starts a new history.
    t.history.Undo(TRUE);
    EXPECT_EQ(L"", t.Text());
    t.Insert(L"z");
    EXPECT_EQ(1, t.history.GetActionCount());
    EXPECT_FALSE(t.history.HasRedoStep());
}

TEST(CodeUndoHistory, LinkedActionsAreUndoneAndRedoneAsOneStep)
{
    // Typing over a selection: its deletion is linked to the typed character.
    CUndoText t(L"abcdef");
    t.Delete(1, 3, TRUE);
    t.Type(L"X");
    ASSERT_EQ(L"aXef", t.Text());
    EXPECT_EQ(Step::Done, t.history.Undo(TRUE));
    EXPECT_EQ(L"abcdef", t.Text());
    EXPECT_EQ(4, t.m_nCaret);
    EXPECT_FALSE(t.history.HasUndoStep());
    EXPECT_EQ(Step::Done, t.history.Redo(TRUE));
    EXPECT_EQ(L"aXef", t.Text());
    EXPECT_EQ(2, t.m_nCaret);
    EXPECT_FALSE(t.history.HasRedoStep());
}

TEST(CodeUndoHistory, OvertypingAfterTheModeChangedIsNotMerged)
{
    CUndoText t(L"abc");
    t.overwrite = TRUE;
    t.Type(L"x");   // "x" over "a"
    t.overwrite = FALSE;
    t.Type(L"y");
    EXPECT_EQ(L"xybc", t.Text());
    t.history.Undo(TRUE);
    EXPECT_EQ(L"xbc", t.Text());
    t.history.Undo(TRUE);
    EXPECT_EQ(L"abc", t.Text());
    t.history.Redo(TRUE);
    EXPECT_EQ(L"xbc", t.Text());
    t.history.Redo(TRUE);
    EXPECT_EQ(L"xybc", t.Text());
}

TEST(CodeUndoHistory, TheModifiedFlagFollowsTheSavedState)
{
    CUndoText t(L"ab");
    t.Insert(L"1", 0);
    t.history.MarkSavePoint();
    EXPECT_FALSE(t.history.IsModified());
    t.Insert(L"2", 0);
    EXPECT_TRUE(t.history.IsModified());
    t.history.Undo(TRUE);
    EXPECT_FALSE(t.history.IsModified());
    t.history.Undo(TRUE);
    EXPECT_TRUE(t.history.IsModified());
    t.history.Redo(TRUE);
    EXPECT_FALSE(t.history.IsModified());

    // Saved after a redo: the redone action is the saved state.
    t.history.Redo(TRUE);
    t.history.Undo(TRUE);
    t.history.Undo(TRUE);
    t.history.Redo(TRUE);
    EXPECT_EQ(L"1ab", t.Text());
    t.history.MarkSavePoint();
    t.history.Undo(TRUE);
    EXPECT_TRUE(t.history.IsModified());
    t.history.Redo(TRUE);
    EXPECT_FALSE(t.history.IsModified());
    t.history.Redo(TRUE);
    EXPECT_TRUE(t.history.IsModified());
}

TEST(CodeUndoHistory, SavedWithAnEmptyHistoryTypingAndUndoingStaysModified)
{
    CUndoText t(L"ab");
    t.history.MarkSavePoint();
    t.Type(L"x");
    t.history.Undo(TRUE);
    EXPECT_EQ(L"ab", t.Text());
    EXPECT_TRUE(t.history.IsModified());
}

TEST(CodeUndoHistory, HooksSeeEveryActionComeAndGo)
{
    CUndoText t;
    t.mayAdd = FALSE;
    t.Insert(L"a");
    EXPECT_EQ(0, t.history.GetActionCount());
    EXPECT_FALSE(t.history.HasUndoStep());
    EXPECT_FALSE(t.history.IsModified());

    t.mayAdd = TRUE;
    for (const wchar_t* piece : {L"1", L"2", L"3"})
        t.Insert(piece);
    t.history.Undo(TRUE);
    t.history.Clear();
    EXPECT_EQ(3, t.removed);
    EXPECT_EQ(0, t.history.GetActionCount());
    EXPECT_FALSE(t.history.HasUndoStep());
    EXPECT_FALSE(t.history.HasRedoStep());
    EXPECT_EQ(Step::Refused, t.history.Undo(TRUE));
}

TEST(CodeUndoHistory, AnActionThatNoLongerFitsTheTextChangesNothing)
{
    CUndoText t;
    t.Insert(L"abc");
    t.SetTextRaw(L"a");   // changed behind the history's back
    EXPECT_EQ(Step::Failed, t.history.Undo(TRUE));
    EXPECT_EQ(L"a", t.Text());
}

} // namespace
