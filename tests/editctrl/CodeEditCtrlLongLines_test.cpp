// A line too long for the control, which shows it as rows of 2,047 characters, cut, copied
// and pasted, block indented and unindented, as a user does it, with undo and redo. It
// stays one line: the clipboard holds it whole (text and RTF), where it lands it is broken
// into rows again by breaks the control records as its own, an indent goes at its start
// only, and the file is written back byte for byte outside the edit. (Dragging it: see
// CodeEditCtrlDragDrop_test.cpp.)
#include "tests/editctrl/EditTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

const std::string kLong = LongIndentedLine();

// The file's lines. In the control's text the long line is a row of 2,047 characters
// from kLongStart, the control's break, and a row of 953 from kSecondRow.
const std::vector<std::string> kLines = {"\tone", kLong, "\ttwo", "three"};
constexpr int kLongStart = 5;
constexpr int kSecondRow = 2053;
constexpr int kTwoStart = 3007;     // the line after it
constexpr int kThreeStart = 3012;

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// The caret placed at the start of a line, found by its text.
void CaretTo(CTestEditCtrl& edit, const wchar_t* line)
{
    edit.ClearSelection(FALSE, TRUE, FALSE);
    const int at = edit.GetTextBuffer().Find(line);
    ASSERT_GE(at, 0);
    edit.MoveCaretToOffset(at, TRUE, FALSE);
}

int LongestRow(const std::wstring& text)
{
    int longest = 0, row = 0;
    for (wchar_t ch : text) {
        row = ch == L'\n' ? 0 : row + 1;
        longest = std::max(longest, row);
    }
    return longest;
}

struct MoveCase {
    const char* name;
    std::pair<int, int> selection;                   // in the control's text
    std::function<void(CTestEditCtrl&)> edit;        // what the user does with it
    std::vector<std::string> edited;                 // the file's lines after it
    int steps;                                       // the undo steps it takes
    const char* clipboard = nullptr;                 // what cut or copy put there (CR LF line ends)
    std::vector<std::string> file = kLines;          // the file's lines before
};

std::ostream& operator<<(std::ostream& os, const MoveCase& c)
{
    return os << c.name;
}

void CutAndPasteAbove(CTestEditCtrl& e)
{
    ASSERT_TRUE(e.CutSelection());
    CaretTo(e, L"three");
    ASSERT_TRUE(e.PasteFromClipboard(-1));
}

void CopyAndPasteAbove(CTestEditCtrl& e)
{
    ASSERT_TRUE(e.CopySelection());
    CaretTo(e, L"three");
    ASSERT_TRUE(e.PasteFromClipboard(-1));
}

const std::string kLongWithEnd = kLong + "\r\n";
const std::string kFirstRow = kLong.substr(0, 2047);

const MoveCase kMoves[] = {
    {"cut and pasted", {kLongStart, kTwoStart}, CutAndPasteAbove, {"\tone", "\ttwo", kLong, "three"}, 2,
     kLongWithEnd.c_str()},
    {"copied and pasted", {kLongStart, kTwoStart}, CopyAndPasteAbove, {"\tone", kLong, "\ttwo", kLong, "three"}, 1,
     kLongWithEnd.c_str()},
    {"its first row cut without the rest of the line", {kLongStart, kSecondRow}, CutAndPasteAbove,
     {"\tone", kLong.substr(2047), "\ttwo", kFirstRow + "three"}, 2, kFirstRow.c_str()},
    {"block indented", {0, kThreeStart}, [](CTestEditCtrl& e) { SendKey(e, VK_TAB); },
     {"\t\tone", "\t" + kLong, "\t\ttwo", "three"}, 1},
    {"block indented from its second row", {kSecondRow + 10, kThreeStart}, [](CTestEditCtrl& e) { SendKey(e, VK_TAB); },
     {"\tone", "\t" + kLong, "\t\ttwo", "three"}, 1},
    {"block unindented", {0, kThreeStart}, [](CTestEditCtrl& e) { ASSERT_TRUE(e.IndentSelection(FALSE)); },
     {"one", kLong.substr(1), "two", "three"}, 1},
    {"block unindented from its second row", {kSecondRow + 10, kThreeStart},
     [](CTestEditCtrl& e) { ASSERT_TRUE(e.IndentSelection(FALSE)); }, {"\tone", kLong.substr(1), "two", "three"}, 1},
    // Its second row starts with blanks, but the line itself with none: nothing to unindent.
    {"block unindent of it without an indent", {4, 3004},
     [](CTestEditCtrl& e) {
         ASSERT_FALSE(e.IndentSelection(FALSE));
         EXPECT_EQ(std::vector<DWORD>{EDIT_FAIL_INDENT}, e.m_failures);
     },
     {"one", kLong.substr(1), "two", "three"}, 0, nullptr, {"one", kLong.substr(1), "two", "three"}},
};

class LongLineMoves : public testing::TestWithParam<std::tuple<MoveCase, std::string>> {
protected:
    void SetUp() override { EmptyTheClipboard(); }
};

TEST_P(LongLineMoves, TheLineStaysOneAndTheFileIsWrittenBackOutsideTheEdit)
{
    const MoveCase& c = std::get<0>(GetParam());
    const std::string& eol = std::get<1>(GetParam());
    const std::string file = FileOfLines(c.file, eol), edited = FileOfLines(c.edited, eol);
    EditFixture f;
    f.edit.SetCopyAsRtf(TRUE);   // as the secure editor copies
    ASSERT_TRUE(LoadTextBytes(f.edit, Bytes(file.begin(), file.end())));
    ASSERT_EQ(2047, LongestRow(f.Text())) << "the long line is not shown as rows";
    f.edit.SetSelection(c.selection.first, c.selection.second, FALSE, FALSE);

    c.edit(f.edit);
    EXPECT_EQ(edited, WrittenLines(f.edit));
    if (c.clipboard) {
        EXPECT_EQ(Wide(c.clipboard), ClipboardText(CF_UNICODETEXT));
        // The RTF form breaks the lines where the text does, and nowhere else.
        const std::string rtf = ClipboardBytes(::RegisterClipboardFormatW(L"Rich Text Format"));
        size_t breaks = 0;
        for (size_t at = rtf.find("\\line"); at != std::string::npos; at = rtf.find("\\line", at + 1))
            ++breaks;
        EXPECT_EQ(std::string(c.clipboard).find("\r\n") != std::string::npos ? 1u : 0u, breaks) << rtf;
        // Where it landed, the line is in rows again.
        EXPECT_EQ(2047, LongestRow(f.Text()));
    }
    for (int round = 0; round < 2; ++round) {
        for (int step = 0; step < c.steps; ++step)
            ASSERT_TRUE(f.edit.UndoStep(TRUE, TRUE));
        EXPECT_EQ(file, WrittenLines(f.edit)) << "undone, round " << round;
        for (int step = 0; step < c.steps; ++step)
            ASSERT_TRUE(f.edit.RedoStep(TRUE, TRUE));
        EXPECT_EQ(edited, WrittenLines(f.edit)) << "redone, round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LongLineMoves,
                         testing::Combine(testing::ValuesIn(kMoves), testing::Values(std::string("\n"),
                                                                                      std::string("\r\n"))));

} // namespace
