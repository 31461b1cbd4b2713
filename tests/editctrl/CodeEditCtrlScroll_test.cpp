// Scrolling of the control through its messages: scroll-bar codes, the thumb, the
// wheel, the horizontal bar, and Ctrl+Up/Down keeping the caret in view.
#include "tests/editctrl/EditTestSupport.h"
#include "tests/support/ThreadKeys.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

SCROLLINFO BarInfo(CTestEditCtrl& edit, int bar)
{
    SCROLLINFO info{};
    edit.GetScrollInfo(bar, &info);
    return info;
}

struct BarCase {
    const char* name;
    int start;        // first visible row before the message
    UINT code;
    int expected;     // as a function of the page below: -1 means page - 1 further
};

std::ostream& operator<<(std::ostream& os, const BarCase& c)
{
    return os << c.name;
}

class VerticalBar : public testing::TestWithParam<BarCase> {};

TEST_P(VerticalBar, MovesTheFirstVisibleRowAndItsOffset)
{
    const BarCase& c = GetParam();
    EditFixture f(300, 200);
    f.SetText(NumberedLines(100));
    const int page = static_cast<int>(BarInfo(f.edit, SB_VERT).nPage);
    ASSERT_GT(page, 3);
    f.edit.ScrollTo(SB_VERT, SB_THUMBPOSITION, c.start);
    int expected = c.expected == -1 ? c.start + page - 1 : c.expected == -2 ? c.start + 1 - page : c.expected;
    expected = std::clamp(expected, 0, BarInfo(f.edit, SB_VERT).nMax - 1);

    f.edit.SendMessage(WM_VSCROLL, MAKEWPARAM(c.code, 0), reinterpret_cast<LPARAM>(f.edit.GetScrollBarCtrl(SB_VERT)->m_hWnd));
    EXPECT_EQ(expected, f.edit.GetFirstVisibleRow());
    EXPECT_EQ(expected, f.edit.GetScrollPos(SB_VERT));
    EXPECT_EQ(f.edit.GetRowStartOffset(std::min(expected, 100), FALSE), f.edit.m_nFirstVisibleOffset);
}

// The range reaches a page past the text; the bottom and the thumb stop at the empty
// row after the final line break.
INSTANTIATE_TEST_SUITE_P(Codes, VerticalBar,
                         testing::Values(BarCase{"line down", 0, SB_LINEDOWN, 1},
                                         BarCase{"line up", 5, SB_LINEUP, 4},
                                         BarCase{"line up at the top", 0, SB_LINEUP, 0},
                                         BarCase{"page down: a page less one row", 0, SB_PAGEDOWN, -1},
                                         BarCase{"page up", 30, SB_PAGEUP, -2},
                                         BarCase{"page up near the top", 2, SB_PAGEUP, 0},
                                         BarCase{"top", 40, SB_TOP, 0},
                                         BarCase{"bottom: the empty last row", 0, SB_BOTTOM, 100},
                                         BarCase{"page down near the end", 95, SB_PAGEDOWN, 100}));

TEST(EditScroll, TheVerticalRangeIsTheRowsPlusAPageAndStopsPastTheLastRow)
{
    EditFixture f(300, 200);
    // Without a final line break the last row counts; with one, the empty row after it.
    f.SetText(L"a\nb\n");
    SCROLLINFO info = BarInfo(f.edit, SB_VERT);
    EXPECT_EQ(2 + static_cast<int>(info.nPage), info.nMax);
    EXPECT_TRUE(f.edit.ScrollTo(SB_VERT, SB_LINEDOWN, 0));
    EXPECT_TRUE(f.edit.ScrollTo(SB_VERT, SB_LINEDOWN, 0));
    EXPECT_EQ(4, f.edit.m_nFirstVisibleOffset);   // the empty last row at the top
    EXPECT_FALSE(f.edit.ScrollTo(SB_VERT, SB_LINEDOWN, 0));
    EXPECT_EQ(2, f.edit.GetFirstVisibleRow());
}

// The bars are set without their own repaint, and repainted (invalidated) exactly when
// their thumb moves.
TEST(EditScroll, ABarIsRepaintedWhenItsThumbMovesAndOnlyThen)
{
    EditFixture f(300, 200);
    f.SetText(NumberedLines(5000));
    // Only a shown window keeps an update region.
    f.host.ShowWindow(SW_SHOWNOACTIVATE);
    HWND bar = f.edit.GetScrollBarCtrl(SB_VERT)->m_hWnd;
    auto invalid = [&] { return ::GetUpdateRect(bar, nullptr, FALSE) != FALSE; };
    f.edit.MoveCaretToOffset(f.edit.GetTextLength(), TRUE, FALSE);
    ::ValidateRect(bar, nullptr);
    // One row more of 5000, and the view one row further, leave the thumb where it was.
    f.edit.InsertText(L"one more\n", f.edit.GetTextLength(), FALSE, FALSE, FALSE, FALSE, TRUE);
    SCROLLINFO info = BarInfo(f.edit, SB_VERT);
    EXPECT_EQ(5001 + static_cast<int>(info.nPage), info.nMax);
    EXPECT_FALSE(invalid());
    // Scrolled to the middle, the thumb moves.
    EXPECT_TRUE(f.edit.ScrollTo(SB_VERT, SB_THUMBPOSITION, 2500));
    EXPECT_EQ(2500, BarInfo(f.edit, SB_VERT).nPos);
    EXPECT_TRUE(invalid());
    ::ValidateRect(bar, nullptr);
    // Most of the text deleted, the range shrinks and the thumb grows.
    f.edit.SetSelection(0, f.edit.GetTextLength() - 20, FALSE, FALSE);
    f.edit.DeleteChar(FALSE, FALSE);
    EXPECT_LT(BarInfo(f.edit, SB_VERT).nMax, 100);
    EXPECT_TRUE(invalid());
}

TEST(EditScroll, TheThumbPositionComesFromTheBar)
{
    EditFixture f(300, 200);
    f.SetText(NumberedLines(100));
    HWND bar = f.edit.GetScrollBarCtrl(SB_VERT)->m_hWnd;
    f.edit.SetScrollPos(SB_VERT, 37, TRUE);
    // The message's own 16-bit position is not used.
    f.edit.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(37, f.edit.GetFirstVisibleRow());
    EXPECT_EQ(f.edit.GetRowStartOffset(37, FALSE), f.edit.m_nFirstVisibleOffset);
}

TEST(EditScroll, TheCaretPointFollowsTheScrolledText)
{
    EditFixture f(300, 200);
    f.SetText(NumberedLines(100));
    const int rowHeight = f.edit.GetRowHeight();
    f.edit.MoveCaretToOffset(f.edit.GetRowStartOffset(3, FALSE), TRUE, FALSE);
    ASSERT_EQ(3 * rowHeight, f.edit.m_ptCaret.y);
    HWND bar = f.edit.GetScrollBarCtrl(SB_VERT)->m_hWnd;
    f.edit.SendMessage(WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(2 * rowHeight, f.edit.m_ptCaret.y);
    EXPECT_EQ(f.edit.GetRowStartOffset(3, FALSE), f.edit.GetCaretOffset());
}

TEST(EditScroll, TheWheelScrollsRowsByNotches)
{
    EditFixture f(300, 200);
    f.SetText(NumberedLines(100));
    EXPECT_EQ(TRUE, f.edit.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0));
    EXPECT_EQ(1, f.edit.GetFirstVisibleRow());
    f.edit.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-3 * WHEEL_DELTA)), 0);
    EXPECT_EQ(4, f.edit.GetFirstVisibleRow());
    EXPECT_EQ(4, f.edit.GetScrollPos(SB_VERT));
    EXPECT_EQ(f.edit.GetRowStartOffset(4, FALSE), f.edit.m_nFirstVisibleOffset);
    f.edit.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 2 * WHEEL_DELTA), 0);
    EXPECT_EQ(2, f.edit.GetFirstVisibleRow());
    f.edit.m_nRowsPerWheelNotch = 3;
    f.edit.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(5, f.edit.GetFirstVisibleRow());
}

TEST(EditScroll, TheWheelLeavesATextShorterThanAPage)
{
    EditFixture f(300, 200);
    f.SetText(NumberedLines(3));
    EXPECT_EQ(FALSE, f.edit.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0));
    EXPECT_EQ(0, f.edit.GetFirstVisibleRow());
}

TEST(EditScroll, TheHorizontalBarScrollsColumns)
{
    EditFixture f(300, 200);
    f.SetText(Repeat(L'x', 500));
    HWND bar = f.edit.GetScrollBarCtrl(SB_HORZ)->m_hWnd;
    f.edit.SendMessage(WM_HSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar));
    f.edit.SendMessage(WM_HSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(2, f.edit.GetFirstVisibleColumn());
    EXPECT_EQ(2, f.edit.GetScrollPos(SB_HORZ));
    f.edit.SendMessage(WM_HSCROLL, SB_LINEUP, reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(1, f.edit.GetFirstVisibleColumn());
    // The range is the maximum line length.
    EXPECT_EQ(2048, BarInfo(f.edit, SB_HORZ).nMax);
}

TEST(EditScroll, CtrlDownAndUpScrollOneRowKeepingTheCaretInView)
{
    EditFixture f(300, 200);
    f.SetText(NumberedLines(100));
    const int page = static_cast<int>(BarInfo(f.edit, SB_VERT).nPage);
    f.edit.MoveCaretToOffset(f.edit.GetRowStartOffset(0, FALSE) + 2, TRUE, FALSE);
    CThreadKeysDown ctrl({VK_CONTROL});
    // The caret on the top row is carried down with it, keeping its column.
    SendKey(f.edit, VK_DOWN);
    EXPECT_EQ(1, f.edit.GetFirstVisibleRow());
    EXPECT_EQ(1, f.edit.GetCaretRow());
    EXPECT_EQ(2, f.edit.GetCaretColumn());
    // A caret in the middle stays on its row.
    f.edit.MoveCaretToOffset(f.edit.GetRowStartOffset(5, FALSE), TRUE, FALSE);
    SendKey(f.edit, VK_DOWN);
    EXPECT_EQ(2, f.edit.GetFirstVisibleRow());
    EXPECT_EQ(5, f.edit.GetCaretRow());
    // Going up, a caret that would sink into the last two rows moves up a row.
    f.edit.MoveCaretToOffset(f.edit.GetRowStartOffset(2 + page - 2, FALSE), FALSE, FALSE);
    SendKey(f.edit, VK_UP);
    EXPECT_EQ(1, f.edit.GetFirstVisibleRow());
    EXPECT_EQ(2 + page - 3, f.edit.GetCaretRow());
}

} // namespace
