// Selection, clipboard and mouse on a real control: what copy and cut put on the
// clipboard (read back), what paste takes from it, double-click words, click and drag
// selection with autoscroll, and the right button.
#include "tests/editctrl/EditTestSupport.h"

#include "tests/support/WindowTest.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

std::pair<int, int> Selection(CTestEditCtrl& edit)
{
    std::pair<int, int> selection;
    edit.GetSelectionRange(selection.first, selection.second);
    return selection;
}

const std::pair<int, int> kNone{-1, -1};

class EditClipboard : public testing::Test {
protected:
    void SetUp() override { EmptyTheClipboard(); }
    EditFixture f;
};

TEST_F(EditClipboard, CopyWritesCrLfLineEnds)
{
    f.SetText(L"a\nb\nc");
    f.edit.SetSelection(0, 3, FALSE, FALSE);
    EXPECT_TRUE(f.edit.CopySelection());
    EXPECT_EQ(L"a\r\nb", ClipboardText(CF_UNICODETEXT));
    EXPECT_FALSE(ClipboardHas(g_editCodeTextFormat));
    EXPECT_EQ(L"a\nb\nc", f.Text());
}

TEST_F(EditClipboard, CopyWithoutASelectionOrWithAnEmptyOneIsRefused)
{
    f.SetText(L"abc");
    PutOnClipboard(CF_UNICODETEXT, L"kept");
    EXPECT_FALSE(f.edit.CopySelection());
    f.edit.SetSelection(1, 1, FALSE, FALSE);
    EXPECT_FALSE(f.edit.CopySelection());
    EXPECT_EQ((std::vector<DWORD>{EDIT_FAIL_COPY, EDIT_FAIL_COPY}), f.edit.m_failures);
    EXPECT_EQ(L"kept", ClipboardText(CF_UNICODETEXT));
}

TEST_F(EditClipboard, CopyFlagsCopyTheLineOrTheWholeTextWithoutASelection)
{
    f.SetText(L"ab\ncd");
    f.edit.MoveCaretToOffset(4, TRUE, FALSE);
    f.edit.m_bCopyCurrentLine = TRUE;
    EXPECT_TRUE(f.edit.CopySelection());
    EXPECT_EQ(L"cd\r\n", ClipboardText(CF_UNICODETEXT));
    f.edit.m_bCopyCurrentLine = FALSE;
    f.edit.m_bCopyWholeText = TRUE;
    EXPECT_TRUE(f.edit.CopySelection());
    EXPECT_EQ(L"ab\r\ncd", ClipboardText(CF_UNICODETEXT));
}

// A line too long for the control goes whole, not as the rows it is shown in (cut, copy
// and paste of a selection: CodeEditCtrlLongLines_test.cpp).
TEST_F(EditClipboard, CopyFlagsCopyALongLineWhole)
{
    const std::string file = "a\r\n" + std::string(3000, 'q') + "\r\nb";
    ASSERT_TRUE(LoadTextBytes(f.edit, Bytes(file.begin(), file.end())));
    const std::wstring line(3000, L'q');
    f.edit.MoveCaretToOffset(2 + 2047 + 1 + 10, TRUE, FALSE);   // in the line's second row
    f.edit.m_bCopyCurrentLine = TRUE;
    EXPECT_TRUE(f.edit.CopySelection());
    EXPECT_EQ(line + L"\r\n", ClipboardText(CF_UNICODETEXT));
    f.edit.m_bCopyCurrentLine = FALSE;
    f.edit.m_bCopyWholeText = TRUE;
    EXPECT_TRUE(f.edit.CopySelection());
    EXPECT_EQ(L"a\r\n" + line + L"\r\nb", ClipboardText(CF_UNICODETEXT));
}

TEST_F(EditClipboard, CutMovesTheSelectionToTheClipboardAndUndoBringsItBack)
{
    f.SetText(L"one two three");
    f.edit.SetSelection(4, 8, FALSE, FALSE);
    EXPECT_TRUE(f.edit.CutSelection());
    EXPECT_EQ(L"two ", ClipboardText(CF_UNICODETEXT));
    EXPECT_EQ(L"one three", f.Text());
    EXPECT_EQ(4, f.edit.GetCaretOffset());
    EXPECT_EQ(kNone, Selection(f.edit));
    f.edit.UndoStep(TRUE, FALSE);
    EXPECT_EQ(L"one two three", f.Text());

    f.edit.SetReadOnly(TRUE);
    f.edit.SetSelection(0, 3, FALSE, FALSE);
    EXPECT_FALSE(f.edit.CutSelection());
    EXPECT_EQ(std::vector<DWORD>{EDIT_FAIL_COPY}, f.edit.m_failures);
    EXPECT_EQ(L"one two three", f.Text());
}

TEST_F(EditClipboard, PasteDropsCarriageReturnsAndReplacesTheSelectionInOneStep)
{
    f.SetText(L"abcdef");
    PutOnClipboard(CF_UNICODETEXT, L"x\r\ny");
    f.edit.SetSelection(1, 4, FALSE, FALSE);
    EXPECT_TRUE(f.edit.IsPasteAllowed());
    EXPECT_TRUE(f.edit.PasteFromClipboard(-1));
    EXPECT_EQ(L"ax\nyef", f.Text());
    EXPECT_EQ(4, f.edit.GetCaretOffset());
    EXPECT_TRUE(f.edit.m_failures.empty());
    f.edit.UndoStep(TRUE, FALSE);
    EXPECT_EQ(L"abcdef", f.Text());
    f.edit.RedoStep(TRUE, FALSE);
    EXPECT_EQ(L"ax\nyef", f.Text());

    // Without a selection the missing selection is reported and the paste goes on.
    f.edit.MoveCaretToOffset(0, TRUE, FALSE);
    EXPECT_TRUE(f.edit.PasteFromClipboard(-1));
    EXPECT_EQ(L"x\nyax\nyef", f.Text());
    EXPECT_EQ(std::vector<DWORD>{EDIT_FAIL_NO_SELECTION}, f.edit.m_failures);
}

TEST_F(EditClipboard, PasteIsRefusedReadOnlyOrWithNothingToPaste)
{
    f.SetText(L"abc");
    f.edit.SetReadOnly(TRUE);
    PutOnClipboard(CF_UNICODETEXT, L"x");
    EXPECT_FALSE(f.edit.IsPasteAllowed());
    EXPECT_FALSE(f.edit.PasteFromClipboard(-1));
    f.edit.SetReadOnly(FALSE);
    EmptyTheClipboard();
    EXPECT_FALSE(f.edit.IsPasteAllowed());
    EXPECT_FALSE(f.edit.PasteFromClipboard(-1));
    EXPECT_EQ((std::vector<DWORD>{EDIT_FAIL_READ_ONLY_PASTE, EDIT_FAIL_CLIPBOARD_PASTE}), f.edit.m_failures);
    EXPECT_EQ(L"abc", f.Text());
    EXPECT_FALSE(f.edit.IsModified());
}

TEST_F(EditClipboard, AColumnBlockGoesAsCodeTextAndIsPastedAsOne)
{
    f.SetText(L"abcd\nefgh\nijkl");
    // The block of columns 1 and 2 of the first two rows.
    CPoint start, end;
    f.edit.OffsetToPoint(1, start);
    f.edit.OffsetToPoint(8, end);
    end.y += f.edit.GetRowHeight();
    f.edit.m_bColumnMode = TRUE;
    f.edit.m_ptColumnStart = start;
    f.edit.m_ptColumnEnd = end;
    f.edit.SetSelection(1, 8, TRUE, FALSE);
    EXPECT_TRUE(f.edit.CopySelection());
    EXPECT_EQ(L"bc\r\nfg\r\n", ClipboardText(g_editCodeTextFormat));
    EXPECT_EQ(L"bc\r\nfg\r\n", ClipboardText(CF_UNICODETEXT));

    // "CODE_TEXT" is taken before the plain text.
    f.edit.ClearSelection(FALSE, TRUE, FALSE);
    f.edit.MoveCaretToOffset(11, TRUE, FALSE);
    EXPECT_TRUE(f.edit.PasteFromClipboard(-1));
    EXPECT_EQ(L"abcd\nefgh\nibcjkl\n fg", f.Text());
}

TEST_F(EditClipboard, ClipboardBlocksInTheAnsiCodePage)
{
    HGLOBAL block = CCodeEditCtrl::MakeClipboardBlock(L"\u00e9\n\u20ac", 3, TRUE, TRUE);
    ASSERT_TRUE(block);
    std::string bytes(static_cast<const char*>(::GlobalLock(block)), ::GlobalSize(block));
    ::GlobalUnlock(block);
    ::GlobalFree(block);
    EXPECT_EQ(std::string("\xE9\r\n\x80", 5), bytes.substr(0, 5));   // code page 1252
    EXPECT_EQ('\0', bytes.at(4));
}

TEST_F(EditClipboard, SelectAllPutsTheCaretAtTheStart)
{
    f.SetText(L"ab\ncd");
    f.edit.MoveCaretToOffset(4, TRUE, FALSE);
    EXPECT_TRUE(f.edit.SelectByAction(EDIT_SELECT_ALL));
    EXPECT_EQ(0, f.edit.GetCaretOffset());
    EXPECT_EQ(std::make_pair(5, 0), Selection(f.edit));
    EXPECT_TRUE(f.edit.CopySelection());
    EXPECT_EQ(L"ab\r\ncd", ClipboardText(CF_UNICODETEXT));
}

struct DoubleClickCase {
    const char* name;
    std::wstring text;
    int offset;
    std::pair<int, int> selection;
};

std::ostream& operator<<(std::ostream& os, const DoubleClickCase& c)
{
    return os << c.name;
}

class DoubleClick : public testing::TestWithParam<DoubleClickCase> {};

TEST_P(DoubleClick, SelectsTheWordUnderTheMouse)
{
    const DoubleClickCase& c = GetParam();
    EditFixture f;
    f.SetText(c.text);
    f.edit.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(PointAt(f.edit, c.offset)));
    EXPECT_EQ(c.selection, Selection(f.edit));
    EXPECT_EQ(c.selection.second, f.edit.GetCaretOffset());
}

INSTANTIATE_TEST_SUITE_P(Cases, DoubleClick,
                         testing::Values(DoubleClickCase{"a word", L"ab cd", 4, {3, 5}},
                                         DoubleClickCase{"the first word", L"ab cd", 0, {0, 2}},
                                         DoubleClickCase{"one space", L"ab cd", 2, {2, 2}},
                                         DoubleClickCase{"two spaces", L"ab  cd", 2, {2, 4}},
                                         DoubleClickCase{"a delimiter alone", L"f(x)", 1, {2, 1}},
                                         DoubleClickCase{"a line end", L"ab\ncd", 2, {2, 2}}));

TEST(EditWords, WordBoundsAndTrimmedBlankLines)
{
    EditFixture f;
    f.SetText(L"  one(two  ");
    auto wordAt = [&](int offset) {
        CString word;
        return f.edit.GetWordAtOffset(offset, word) ? std::wstring(word.GetString()) : std::wstring(L"(none)");
    };
    EXPECT_EQ(L"one", wordAt(3));
    EXPECT_EQ(L"two", wordAt(10));      // blanks after a word lead back to it
    EXPECT_EQ(L"(none)", wordAt(5));    // "(" is no word
    EXPECT_EQ(L"(none)", wordAt(1));    // only blanks before
    CString word;
    EXPECT_TRUE(f.edit.GetWordAtPoint(PointAt(f.edit, 7), word));
    EXPECT_EQ(L"two", std::wstring(word.GetString()));

    CString text(L" \n\t\n  body\n");
    f.edit.TrimLeadingBlankLines(text);
    EXPECT_EQ(L"  body\n", std::wstring(text.GetString()));
    CString blank(L" \n");
    f.edit.TrimLeadingBlankLines(blank);
    EXPECT_EQ(L" \n", std::wstring(blank.GetString()));   // nothing would remain
}

TEST(EditMouse, ClickPlacesTheCaretAndDraggingSelects)
{
    EditFixture f;
    f.SetText(L"one two\nthree");
    f.edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(PointAt(f.edit, 4)));
    EXPECT_EQ(4, f.edit.GetCaretOffset());
    EXPECT_EQ(f.edit.m_hWnd, ::GetCapture());
    f.edit.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(PointAt(f.edit, 10)));
    EXPECT_EQ(std::make_pair(4, 10), Selection(f.edit));
    EXPECT_EQ(10, f.edit.GetCaretOffset());
    f.edit.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(PointAt(f.edit, 1)));
    EXPECT_EQ(std::make_pair(4, 1), Selection(f.edit));
    f.edit.SendMessage(WM_LBUTTONUP, 0, At(PointAt(f.edit, 1)));
    EXPECT_EQ(nullptr, ::GetCapture());
    EXPECT_EQ(std::make_pair(4, 1), Selection(f.edit));

    // A click elsewhere removes it; a click without a drag leaves no selection.
    f.edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(PointAt(f.edit, 12)));
    EXPECT_EQ(kNone, Selection(f.edit));
    f.edit.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(PointAt(f.edit, 12)));
    f.edit.SendMessage(WM_LBUTTONUP, 0, At(PointAt(f.edit, 12)));
    EXPECT_EQ(kNone, Selection(f.edit));
    EXPECT_EQ(12, f.edit.GetCaretOffset());
    // The caret's column is kept for the next vertical move.
    EXPECT_EQ(4, f.edit.m_nDesiredColumn);
}

TEST(EditMouse, ADragInColumnModeSelectsABlock)
{
    EditFixture f;
    f.SetText(L"abcd\nefgh\nijkl");
    f.edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(PointAt(f.edit, 1)));
    f.edit.m_bColumnMode = TRUE;   // no user action of the control enters it; a subclass may
    f.edit.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(PointAt(f.edit, 1)));
    f.edit.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(PointAt(f.edit, 8)));
    f.edit.SendMessage(WM_LBUTTONUP, 0, At(PointAt(f.edit, 8)));
    EmptyTheClipboard();
    EXPECT_TRUE(f.edit.CopySelection());
    EXPECT_EQ(L"bc\r\nfg\r\n", ClipboardText(g_editCodeTextFormat));
    // Far right of the text the block follows the mouse past the line ends (from a new
    // start: a press inside the block would drag it).
    f.edit.SetSelection(-1, -1, FALSE, FALSE);
    f.edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(PointAt(f.edit, 1)));
    f.edit.m_bColumnMode = TRUE;
    f.edit.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(PointAt(f.edit, 1)));
    CPoint beyond = PointAt(f.edit, 9);
    beyond.x = f.edit.GetTextArea().right - 5;
    ASSERT_GT(beyond.x, PointAt(f.edit, 9).x + f.edit.m_nMaxCharWidth);
    f.edit.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(beyond));
    CPoint end = f.edit.m_ptColumnEnd;
    EXPECT_EQ(beyond.x + f.edit.GetFirstVisibleColumn() * f.edit.m_nMaxCharWidth, end.x);
    EXPECT_EQ(2 * f.edit.GetRowHeight(), end.y);
}

TEST(EditMouse, DraggingOutsideTheTextAreaScrollsOnATimerTowardsThePointer)
{
    EditFixture f(300, 200);
    f.SetText(NumberedLines(100));
    f.edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(PointAt(f.edit, 0)));
    // Each tick carries the drag on where the last move left the pointer: below the text
    // area the view scrolls down, and once the pointer went above it, back up. (Wherever
    // the display's own pointer stands, it is not both below and above.)
    const CRect& area = f.edit.GetTextArea();
    f.edit.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(CPoint(20, area.bottom + 5)));
    EXPECT_TRUE(PumpUntil([&] { return f.edit.GetFirstVisibleRow() >= 3; }, 30000)) << "the view never scrolled down";
    std::pair<int, int> selection = Selection(f.edit);
    EXPECT_EQ(0, selection.first);
    EXPECT_EQ(f.edit.GetCaretOffset(), selection.second);
    EXPECT_GT(f.edit.GetCaretRow(), f.edit.GetFirstVisibleRow());
    f.edit.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(CPoint(20, area.top - 5)));
    EXPECT_TRUE(PumpUntil([&] { return f.edit.GetFirstVisibleRow() == 0; }, 30000)) << "the view never scrolled up";
    f.edit.SendMessage(WM_LBUTTONUP, 0, At(CPoint(20, area.top - 5)));
    EXPECT_FALSE(::KillTimer(f.edit.m_hWnd, 1)) << "the timer stopped with the button";
}

TEST(EditMouse, TheRightButtonKeepsAClickedSelectionAndElseMovesTheCaret)
{
    EditFixture f;
    f.SetText(L"one two three");
    f.edit.SetSelection(4, 7, FALSE, FALSE);
    f.edit.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(PointAt(f.edit, 5)));
    EXPECT_EQ(std::make_pair(4, 7), Selection(f.edit));
    EXPECT_EQ(7, f.edit.GetCaretOffset());
    f.edit.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(PointAt(f.edit, 10)));
    EXPECT_EQ(kNone, Selection(f.edit));
    EXPECT_EQ(10, f.edit.GetCaretOffset());
}

TEST(EditMouse, TheSystemCaretComesWithTheFocus)
{
    EditFixture f;
    f.SetText(L"one two");
    f.host.ShowWindow(SW_SHOW);
    f.edit.MoveCaretToOffset(4, TRUE, FALSE);
    f.edit.SetFocus();
    PumpPending();
    CPoint caret;
    ASSERT_TRUE(::GetCaretPos(&caret));
    CPoint expected;
    f.edit.OffsetToPoint(4, expected);
    EXPECT_EQ(expected, caret);
    ::SetFocus(f.host.m_hWnd);
    PumpPending();
    EXPECT_FALSE(::GetCaretPos(&caret) && ::GetFocus() == f.edit.m_hWnd);
}

} // namespace
