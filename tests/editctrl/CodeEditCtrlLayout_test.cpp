// The control's geometry: the text messages, offsets to points and back, the caret kept
// in view by scrolling, the scroll range, and the line-number margin's width.
#include "tests/editctrl/EditTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TEST(EditLayout, GetTextCopiesWhatFitsAndTheLengthMessageCountsCharacters)
{
    EditFixture f;
    f.SetText(L"abcdef");
    wchar_t buffer[8] = {L'?', L'?', L'?', L'?', L'?', L'?', L'?', L'?'};
    EXPECT_EQ(3, f.edit.SendMessage(WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)));
    EXPECT_EQ(std::wstring(L"abc"), std::wstring(buffer));
    EXPECT_EQ(L'?', buffer[4]);
    EXPECT_EQ(0, f.edit.SendMessage(WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)));
    EXPECT_EQ(6, f.edit.GetWindowTextLength());
    CString text;
    f.edit.GetWindowText(text);
    EXPECT_EQ(L"abcdef", std::wstring(text.GetString()));
}

TEST(EditLayout, ABorderRequestedAtCreationIsDrawnByTheControlInsideItsWindow)
{
    EditFixture f(200, 100, WS_BORDER);
    EXPECT_EQ(0u, f.edit.GetStyle() & WS_BORDER);
    CRect window, client;
    f.edit.GetWindowRect(&window);
    f.edit.GetClientRect(&client);
    EXPECT_EQ(window.Width() - 2, client.Width());
    EXPECT_EQ(window.Height() - 2, client.Height());
    EXPECT_EQ(static_cast<LRESULT>(DLGC_WANTALLKEYS), f.edit.SendMessage(WM_GETDLGCODE));
}

TEST(EditLayout, EveryOffsetMapsToAPointAndBack)
{
    EditFixture f;
    f.SetText(L"int a;\n\tb = 10;\n\nlast");
    const int length = f.edit.GetTextLength();
    for (int offset = 0; offset <= length; ++offset) {
        CPoint point, columnRow;
        f.edit.OffsetToPoint(offset, point, &columnRow);
        EXPECT_EQ(f.edit.GetRowOfOffset(offset, TRUE, FALSE), columnRow.y);
        EXPECT_EQ(f.edit.GetColumnOfOffset(offset, FALSE), columnRow.x);
        EXPECT_EQ(columnRow.y * f.edit.GetRowHeight(), point.y);
        // A click on the left part of the character at the offset (or at a line end) finds it.
        CPoint click(point.x + 1, point.y + 1);
        EXPECT_EQ(offset, f.edit.PointToOffset(click, TRUE, FALSE)) << "offset " << offset;
        EXPECT_EQ(point.y, click.y);
    }
    // Right of a line end: the line end; below the last row: the text end.
    CPoint right(f.edit.GetTextArea().right - 2, 1);
    EXPECT_EQ(6, f.edit.PointToOffset(right, FALSE, FALSE));
    CPoint below(f.edit.GetTextArea().left + 5, 7 * f.edit.GetRowHeight() + 1);
    EXPECT_EQ(length, f.edit.PointToOffset(below, TRUE, FALSE));
    EXPECT_EQ(3 * f.edit.GetRowHeight(), below.y);
    CPoint outside(f.edit.GetTextArea().left - 1, 1);
    EXPECT_EQ(-1, f.edit.PointToOffset(outside, FALSE, FALSE));
}

TEST(EditLayout, ATabEndsAtTheNextTabStop)
{
    EditFixture f;
    f.SetText(L"a\tb\n\tc");
    CPoint afterTab, afterLeadingTab;
    f.edit.OffsetToPoint(2, afterTab);
    f.edit.OffsetToPoint(5, afterLeadingTab);
    const int left = f.edit.GetTextArea().left;
    ASSERT_GT(f.edit.m_nTabWidth, 0);
    EXPECT_EQ(left + f.edit.m_nTabWidth, afterTab.x);
    EXPECT_EQ(left + f.edit.m_nTabWidth, afterLeadingTab.x);
}

TEST(EditLayout, TheCaretLeavingOnTheLeftKeepsTwoColumnsAndOnTheRightJumps)
{
    EditFixture f(300, 120);
    f.SetText(Repeat(L'm', 300));
    const int mcw = f.edit.m_nMaxCharWidth;
    const CRect area = f.edit.GetTextArea();
    ASSERT_GT(mcw, 0);

    // Right: the overshoot plus 15 percent of the visible columns.
    CPoint before;
    f.edit.OffsetToPoint(200, before);
    int expected = (before.x - area.right) / mcw + std::max(1, (area.Width() / mcw) * 15 / 100);
    f.edit.MoveCaretToOffset(200, TRUE, FALSE);
    EXPECT_EQ(expected, f.edit.m_nHScroll);
    EXPECT_EQ(expected, f.edit.GetScrollPos(SB_HORZ));
    EXPECT_TRUE(area.PtInRect(f.edit.m_ptCaret));

    // Left: two columns stay visible left of the caret.
    int scroll = f.edit.m_nHScroll;
    f.edit.OffsetToPoint(50, before);
    expected = scroll + (before.x - (area.left + 1)) / mcw - 2;
    f.edit.MoveCaretToOffset(50, TRUE, FALSE);
    EXPECT_EQ(expected, f.edit.m_nHScroll);
    EXPECT_TRUE(area.PtInRect(f.edit.m_ptCaret));
    EXPECT_GE(f.edit.m_ptCaret.x, area.left + mcw);
}

TEST(EditLayout, TheCaretMovingBelowTheViewScrollsItDown)
{
    EditFixture f(300, 120);
    std::wstring text;
    for (int i = 0; i < 40; ++i)
        text += L"line " + std::to_wstring(i) + L"\n";
    f.SetText(text);
    const int rowHeight = f.edit.GetRowHeight();
    const int visible = f.edit.GetTextArea().Height() / rowHeight;
    int row20 = f.edit.GetRowStartOffset(20, FALSE);
    f.edit.MoveCaretToOffset(row20, TRUE, FALSE);
    int first = f.edit.GetScrollPos(SB_VERT);
    EXPECT_GT(first, 0);
    EXPECT_EQ(first, f.edit.m_nFirstVisibleRow);
    EXPECT_EQ(f.edit.GetRowStartOffset(first, FALSE), f.edit.m_nFirstVisibleOffset);
    // The caret row is the last but one that fits whole.
    const int bottom = f.edit.GetTextArea().bottom;
    EXPECT_EQ((20 - first) * rowHeight, f.edit.m_ptCaret.y);
    EXPECT_GE(f.edit.m_ptCaret.y, bottom - 2 * rowHeight);
    EXPECT_LT(f.edit.m_ptCaret.y, bottom - rowHeight);
    EXPECT_LT(20 - first, visible);
    // Back to the top: the view follows.
    f.edit.MoveCaretToOffset(0, TRUE, FALSE);
    EXPECT_EQ(0, f.edit.m_nFirstVisibleRow);
    EXPECT_EQ(0, f.edit.m_nFirstVisibleOffset);
}

TEST(EditLayout, ScrollingDownStopsOneRowPastTheLast)
{
    EditFixture f(300, 200);
    f.SetText(L"a\nb");
    EXPECT_FALSE(f.edit.ScrollTo(SB_VERT, SB_LINEUP, 0));
    EXPECT_TRUE(f.edit.ScrollTo(SB_VERT, SB_LINEDOWN, 0));
    EXPECT_EQ(2, f.edit.m_nFirstVisibleOffset);
    EXPECT_TRUE(f.edit.ScrollTo(SB_VERT, SB_LINEDOWN, 0));   // past the last row: no text shows
    EXPECT_EQ(3, f.edit.m_nFirstVisibleOffset);
    EXPECT_FALSE(f.edit.ScrollTo(SB_VERT, SB_LINEDOWN, 0));
    EXPECT_EQ(2, f.edit.m_nFirstVisibleRow);
    EXPECT_TRUE(f.edit.ScrollTo(SB_VERT, SB_TOP, 0));
    EXPECT_EQ(0, f.edit.m_nFirstVisibleOffset);

    SCROLLINFO info{};
    f.edit.GetScrollInfo(SB_VERT, &info);
    EXPECT_EQ(2 + static_cast<int>(info.nPage), info.nMax);   // the rows plus a page
}

TEST(EditLayout, TheLineNumberMarginWidensWithTheLineCount)
{
    EditFixture f;
    f.edit.ShowLineNumberMargin(TRUE, 10);
    f.SetText(L"a");
    const int sidebar = 4;
    int narrow = f.edit.GetTextArea().left - sidebar;
    std::wstring many;
    for (int i = 0; i < 10000; ++i)
        many += L"x\n";
    f.SetText(many);
    int wide = f.edit.GetTextArea().left - sidebar;
    EXPECT_GT(wide, narrow);
    EXPECT_GE(narrow, 10);
    // The configured width is the least width.
    f.edit.ShowLineNumberMargin(TRUE, 200);
    EXPECT_EQ(200 + sidebar, f.edit.GetTextArea().left);
}

} // namespace
