// Undo and redo on a real control: every editing primitive undone and redone, the line
// ends of deleted line breaks put back with them, typing merged into words as keys arrive,
// a new text emptying the history, and block indent.
// The history's own rules are tested without a window in CodeUndoHistory_test.cpp.
#include "tests/editctrl/EditTestSupport.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

using Edit = std::function<void(CTestEditCtrl&)>;

// Restores insert mode, which is shared by every control of the process.
struct OverwriteMode {
    explicit OverwriteMode(bool on) { g_overwriteMode = on; }
    ~OverwriteMode() { g_overwriteMode = FALSE; }
};

struct RoundTrip {
    const char* name;
    std::wstring text;
    int caret;
    std::pair<int, int> selection;   // (-1, -1): none
    bool overwrite;
    Edit edit;
    std::wstring changed;
};

std::ostream& operator<<(std::ostream& os, const RoundTrip& c)
{
    return os << c.name;
}

const std::pair<int, int> kNone{-1, -1};

class UndoRedo : public testing::TestWithParam<RoundTrip> {};

TEST_P(UndoRedo, OneStepRestoresTheTextAndRedoRepeatsIt)
{
    const RoundTrip& c = GetParam();
    EditFixture f;
    f.SetText(c.text);
    f.edit.MoveCaretToOffset(c.caret, TRUE, FALSE);
    if (c.selection != kNone)
        f.edit.SetSelection(c.selection.first, c.selection.second, TRUE, FALSE);
    OverwriteMode mode(c.overwrite);
    ASSERT_FALSE(f.edit.HasUndoStep());

    c.edit(f.edit);
    ASSERT_TRUE(c.changed == f.Text()) << "changed to: " << Utf8(f.Text());
    EXPECT_TRUE(f.edit.IsModified());
    EXPECT_TRUE(f.edit.HasUndoStep());
    EXPECT_FALSE(f.edit.HasRedoStep());

    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(f.edit.UndoStep(TRUE, TRUE));
        EXPECT_EQ(c.text, f.Text());
        EXPECT_FALSE(f.edit.HasUndoStep());   // one step undid everything
        EXPECT_TRUE(f.edit.HasRedoStep());
        EXPECT_EQ(f.edit.CountCharInString(f.edit.GetTextBuffer(), L'\n') + 1, f.edit.GetLineCount());
        EXPECT_TRUE(f.edit.RedoStep(TRUE, TRUE));
        EXPECT_EQ(c.changed, f.Text());
        EXPECT_FALSE(f.edit.HasRedoStep());
    }
    EXPECT_TRUE(f.edit.m_failures.empty() || c.selection != kNone);
}

std::wstring Long(int n)
{
    return Repeat(L'x', n);
}

INSTANTIATE_TEST_SUITE_P(
    Primitives, UndoRedo,
    testing::Values(
        RoundTrip{"typed word", L"ad", 1, kNone, false, [](CTestEditCtrl& e) { TypeKeys(e, L"bc"); }, L"abcd"},
        RoundTrip{"typed over a character", L"abc", 1, kNone, true, [](CTestEditCtrl& e) { TypeKeys(e, L"x"); },
                  L"axc"},
        RoundTrip{"typed over a selection", L"abcdef", 4, {1, 4}, false, [](CTestEditCtrl& e) { TypeKeys(e, L"X"); },
                  L"aXef"},
        RoundTrip{"inserted text", L"ab", 1, kNone, false,
                  [](CTestEditCtrl& e) { e.InsertText(L"1\r\n2", -1, TRUE, FALSE, TRUE, FALSE, TRUE); }, L"a1\n2b"},
        RoundTrip{"inserted text broken at the line length", Long(2000), 2000, kNone, false,
                  [](CTestEditCtrl& e) { e.InsertText(Long(100).c_str(), -1, TRUE, FALSE, TRUE, FALSE, TRUE); },
                  Long(2047) + L"\n" + Long(53)},
        RoundTrip{"column block", L"abc\ndef\nghi", 1, kNone, false,
                  [](CTestEditCtrl& e) { e.InsertColumnText(L"1\n2\n3\n4", 1, TRUE, FALSE, TRUE, FALSE); },
                  L"a1bc\nd2ef\ng3hi\n 4"},
        RoundTrip{"enter with indent", L"  ab", 3, kNone, false, [](CTestEditCtrl& e) { SendKey(e, VK_RETURN); },
                  L"  a\n  b"},
        RoundTrip{"tab", L"ab", 1, kNone, false, [](CTestEditCtrl& e) { SendKey(e, VK_TAB); }, L"a\tb"},
        RoundTrip{"delete", L"abc", 1, kNone, false, [](CTestEditCtrl& e) { SendKey(e, VK_DELETE); }, L"ac"},
        RoundTrip{"delete a line break", L"ab\ncd", 2, kNone, false, [](CTestEditCtrl& e) { SendKey(e, VK_DELETE); },
                  L"abcd"},
        RoundTrip{"backspace", L"abc", 2, kNone, false, [](CTestEditCtrl& e) { SendKey(e, VK_BACK); }, L"ac"},
        RoundTrip{"deleted selection", L"ab\ncd\nef", 1, {1, 7}, false,
                  [](CTestEditCtrl& e) { e.DeleteSelectionText(); }, L"af"},
        RoundTrip{"tab over a selection in one line", L"abcd", 1, {1, 3}, false,
                  [](CTestEditCtrl& e) { SendKey(e, VK_TAB); }, L"a\td"},
        RoundTrip{"block indent", L"ab\ncd\nef", 0, {0, 6}, false, [](CTestEditCtrl& e) { SendKey(e, VK_TAB); },
                  L"\tab\n\tcd\nef"},
        RoundTrip{"block unindent", L"    ab\n\tcd\nef", 0, {0, 10}, false,
                  [](CTestEditCtrl& e) { e.IndentSelection(FALSE); }, L"ab\ncd\nef"},
        RoundTrip{"block unindent of mixed blanks", L"\t  ab\n  \tcd\n  ef\ngh", 0, {0, 16}, false,
                  [](CTestEditCtrl& e) { e.IndentSelection(FALSE); }, L"  ab\ncd\nef\ngh"}));

// Line breaks taken out and put back by undo keep the ends the file gave them, also where
// that end is not the file's most common one, and a break made in a line too long for the
// control comes back as one: the text is written back byte for byte.
struct LineEndCase {
    const char* name;
    std::string file;
    std::pair<int, int> deleted;   // in the control's text: one character by Delete, more as a selection
    std::string edited;            // written after the deletion
};

std::ostream& operator<<(std::ostream& os, const LineEndCase& c)
{
    return os << c.name;
}

class UndoLineEnds : public testing::TestWithParam<LineEndCase> {};

TEST_P(UndoLineEnds, UndoneDeletionsWriteTheFileBack)
{
    const LineEndCase& c = GetParam();
    const Bytes file(c.file.begin(), c.file.end()), edited(c.edited.begin(), c.edited.end());
    EditFixture f;
    ASSERT_TRUE(LoadTextBytes(f.edit, file));
    f.edit.MoveCaretToOffset(c.deleted.first, TRUE, FALSE);
    if (c.deleted.second == c.deleted.first + 1) {
        SendKey(f.edit, VK_DELETE);
    } else {
        f.edit.SetSelection(c.deleted.first, c.deleted.second, TRUE, FALSE);
        f.edit.DeleteSelectionText();
    }
    ASSERT_EQ(edited, WrittenWithLineEnds(f.edit));
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(f.edit.UndoStep(TRUE, TRUE));
        EXPECT_EQ(file, WrittenWithLineEnds(f.edit));
        ASSERT_TRUE(f.edit.RedoStep(TRUE, TRUE));
        EXPECT_EQ(edited, WrittenWithLineEnds(f.edit));
    }
}

const std::string kLongLine(2100, 'q');   // shown as rows of 2047 and 53 characters

INSTANTIATE_TEST_SUITE_P(
    Files, UndoLineEnds,
    testing::Values(LineEndCase{"LF among CR LF", "a\r\nb\nc\r\nd", {3, 4}, "a\r\nbc\r\nd"},
                    LineEndCase{"CR LF among LF", "a\nb\r\nc\nd", {3, 4}, "a\nbc\nd"},
                    LineEndCase{"CR among LF", "a\nb\rc\nd", {3, 4}, "a\nbc\nd"},
                    LineEndCase{"three kinds in one selection", "a\rb\nc\r\nd\r\ne", {1, 6}, "ad\r\ne"},
                    LineEndCase{"across the break in a long line", "x\r\n" + kLongLine + "\r\ny", {2043, 2053},
                                "x\r\n" + std::string(2091, 'q') + "\r\ny"}));

TEST(EditUndo, TypingMergesWordsAndASpaceStartsANewAction)
{
    EditFixture f;
    TypeKeys(f.edit, L"one two");
    EXPECT_EQ(3, f.edit.GetUndoActionCount());
    f.edit.UndoStep(TRUE, TRUE);
    EXPECT_EQ(L"one ", f.Text());
    EXPECT_EQ(4, f.edit.GetCaretOffset());
    f.edit.UndoStep(TRUE, TRUE);
    EXPECT_EQ(L"one", f.Text());
    // Typing elsewhere does not continue the last action.
    f.edit.MoveCaretToOffset(0, TRUE, FALSE);
    TypeKeys(f.edit, L"x");
    f.edit.MoveCaretToOffset(4, TRUE, FALSE);
    TypeKeys(f.edit, L"y");
    EXPECT_EQ(L"xoney", f.Text());
    EXPECT_EQ(3, f.edit.GetUndoActionCount());
    f.edit.UndoStep(TRUE, TRUE);
    EXPECT_EQ(L"xone", f.Text());
}

TEST(EditUndo, NewTextEmptiesTheHistoryAndStepsAreRefused)
{
    EditFixture f;
    TypeKeys(f.edit, L"ab");
    ASSERT_TRUE(f.edit.HasUndoStep());
    f.SetText(L"new");
    EXPECT_EQ(0, f.edit.GetUndoActionCount());
    EXPECT_FALSE(f.edit.HasUndoStep());
    EXPECT_FALSE(f.edit.UndoStep(TRUE, FALSE));
    EXPECT_FALSE(f.edit.RedoStep(TRUE, FALSE));
    EXPECT_EQ(L"new", f.Text());
    EXPECT_EQ((std::vector<DWORD>{EDIT_FAIL_NOTHING_TO_UNDO, EDIT_FAIL_NOTHING_TO_REDO}), f.edit.m_failures);
}

struct IndentCase {
    const char* name;
    std::wstring text;
    std::pair<int, int> selection;
    BOOL indent;
    BOOL result;
    std::wstring expected;
    std::wstring undone = L"";   // empty: the text as it was
};

std::ostream& operator<<(std::ostream& os, const IndentCase& c)
{
    return os << c.name;
}

class BlockIndent : public testing::TestWithParam<IndentCase> {};

TEST_P(BlockIndent, ShiftsTheSelectedLinesAndUndoesThem)
{
    const IndentCase& c = GetParam();
    EditFixture f;
    f.SetText(c.text);
    f.edit.SetSelection(c.selection.first, c.selection.second, FALSE, FALSE);
    EXPECT_EQ(c.result, f.edit.IndentSelection(c.indent));
    EXPECT_EQ(c.expected, f.Text());
    if (!c.result) {
        EXPECT_EQ(std::vector<DWORD>{EDIT_FAIL_INDENT}, f.edit.m_failures);
        return;
    }
    f.edit.UndoStep(TRUE, FALSE);
    EXPECT_EQ(c.undone.empty() ? c.text : c.undone, f.Text());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockIndent,
    testing::Values(
        IndentCase{"three lines", L"ab\ncd\nef", {0, 7}, TRUE, TRUE, L"\tab\n\tcd\n\tef"},
        IndentCase{"a selection ending at a line start leaves that line", L"ab\ncd\nef", {1, 6}, TRUE, TRUE,
                   L"\tab\n\tcd\nef"},
        IndentCase{"backwards", L"ab\ncd\nef", {6, 1}, TRUE, TRUE, L"\tab\n\tcd\nef"},
        // Undone, an indent's worth of blanks goes from the line start, the line's own included.
        IndentCase{"the tab goes after a line's own blanks", L"  ab\ncd", {0, 6}, TRUE, TRUE, L"  \tab\n\tcd",
                   L"ab\ncd"},
        IndentCase{"within one line", L"abcd\nef", {1, 3}, TRUE, FALSE, L"abcd\nef"},
        IndentCase{"four spaces", L"    ab\n    cd", {0, 13}, FALSE, TRUE, L"ab\ncd"},
        IndentCase{"a tab counts to its stop", L"\t  ab\n  \tcd\n", {0, 12}, FALSE, TRUE, L"  ab\ncd\n"},
        IndentCase{"more blanks than an indent", L"      ab\nc", {0, 10}, FALSE, TRUE, L"  ab\nc"},
        IndentCase{"nothing to unindent", L"ab\ncd\nef", {0, 4}, FALSE, FALSE, L"ab\ncd\nef"}));

} // namespace
