// Lines split and joined in the control as a user does it (Enter, Enter over a selection,
// a paste of several lines) in a file of mixed line ends: the line split keeps its own end
// for both its halves, every other line is written back byte for byte, and undo and redo
// give back each form of the file.
#include "tests/editctrl/EditTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace {

// As a user meets it: three lines end in CR LF, the others in LF, so that LF is the most
// common end; the second line is indented.
const std::string kMixed = "one\r\n  two\r\nthree\r\nfour\nfive\nsix\nseven\n";

// The caret after the first `text` in the control's text, `back` characters before its end.
void CaretAfter(CTestEditCtrl& edit, const wchar_t* text, int back = 0)
{
    const int at = edit.GetTextBuffer().Find(text);
    ASSERT_GE(at, 0);
    edit.MoveCaretToOffset(at + static_cast<int>(wcslen(text)) - back, TRUE, FALSE);
}

void Enter(CTestEditCtrl& edit)
{
    SendKey(edit, VK_RETURN);
}

struct SplitCase {
    const char* name;
    std::function<void(CTestEditCtrl&)> edit;   // what the user does
    std::string edited;                          // the file written after it
    int steps = 1;                               // the undo steps it takes
    std::string file = kMixed;
};

std::ostream& operator<<(std::ostream& os, const SplitCase& c)
{
    return os << c.name;
}

const std::string kLongLine(3000, 'q');   // shown as rows of 2,047 and 953 characters

const SplitCase kSplits[] = {
    {"Enter at the end of a CR LF line",
     [](CTestEditCtrl& e) {
         CaretAfter(e, L"three");
         Enter(e);
     },
     "one\r\n  two\r\nthree\r\n\r\nfour\nfive\nsix\nseven\n"},
    // The new line starts with the indent of the line it came from.
    {"Enter at the end of an indented CR LF line",
     [](CTestEditCtrl& e) {
         CaretAfter(e, L"two");
         Enter(e);
     },
     "one\r\n  two\r\n  \r\nthree\r\nfour\nfive\nsix\nseven\n"},
    {"Enter inside a CR LF line",
     [](CTestEditCtrl& e) {
         CaretAfter(e, L"three", 2);
         Enter(e);
     },
     "one\r\n  two\r\nthr\r\nee\r\nfour\nfive\nsix\nseven\n"},
    {"Enter at the start of a CR LF line",
     [](CTestEditCtrl& e) {
         CaretAfter(e, L"three", 5);
         Enter(e);
     },
     "one\r\n  two\r\n\r\nthree\r\nfour\nfive\nsix\nseven\n"},
    {"Enter at the end of an LF line",
     [](CTestEditCtrl& e) {
         CaretAfter(e, L"five");
         Enter(e);
     },
     "one\r\n  two\r\nthree\r\nfour\nfive\n\nsix\nseven\n"},
    // The last line has no end: the new break takes the most common one.
    {"Enter at the end of the last line",
     [](CTestEditCtrl& e) {
         CaretAfter(e, L"eight");
         Enter(e);
     },
     kMixed + "eight\n", 1, kMixed + "eight"},
    // From inside a CR LF line to inside an LF line: the joined line ends as the LF line
    // did, and so do both its halves.
    {"Enter over a selection across a line end",
     [](CTestEditCtrl& e) {
         CaretAfter(e, L"four", 2);
         const int end = e.GetCaretOffset();
         e.SetSelection(end - 5, end, TRUE, FALSE);
         Enter(e);
     },
     "one\r\n  two\r\nthr\nur\nfive\nsix\nseven\n"},
    {"two lines pasted at the end of a CR LF line",
     [](CTestEditCtrl& e) {
         PutOnClipboard(CF_UNICODETEXT, L"x\r\ny");
         CaretAfter(e, L"three");
         ASSERT_TRUE(e.PasteFromClipboard(-1));
     },
     "one\r\n  two\r\nthreex\r\ny\r\nfour\nfive\nsix\nseven\n"},
    // A CR LF line too long for the control, split in its first row: both halves end in
    // CR LF, and the second is one line again when written.
    {"Enter in a long CR LF line",
     [](CTestEditCtrl& e) {
         CaretAfter(e, L"a\n", -1);
         Enter(e);
     },
     "a\nq\r\n" + kLongLine.substr(1) + "\r\nb\nc\n", 1, "a\n" + kLongLine + "\r\nb\nc\n"},
};

class SplitLines : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitLines, TheSplitLineKeepsItsEndAndTheOthersTheirBytes)
{
    const SplitCase& c = GetParam();
    EditFixture f;
    ASSERT_TRUE(LoadTextBytes(f.edit, Bytes(c.file.begin(), c.file.end())));
    c.edit(f.edit);
    EXPECT_EQ(c.edited, WrittenLines(f.edit));
    for (int round = 0; round < 2; ++round) {
        for (int step = 0; step < c.steps; ++step)
            ASSERT_TRUE(f.edit.UndoStep(TRUE, TRUE));
        EXPECT_EQ(c.file, WrittenLines(f.edit)) << "undone, round " << round;
        for (int step = 0; step < c.steps; ++step)
            ASSERT_TRUE(f.edit.RedoStep(TRUE, TRUE));
        EXPECT_EQ(c.edited, WrittenLines(f.edit)) << "redone, round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SplitLines, testing::ValuesIn(kSplits));

} // namespace
