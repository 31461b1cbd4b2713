// Outlining on a real control: blocks parsed from the text, collapsing and the hidden
// rows, caret steps and columns over a collapsed block, the tree after edits with and
// without re-parsing, undo across collapsed blocks, and the label and margin on screen.
#include "tests/editctrl/EditTestSupport.h"
#include "tests/editctrl/OutlineDump.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Rows: 0 "int main() {", 1 "  if (a) {", 2 "    b();", 3 "    c();", 4 "  }", 5 "  d();", 6 "}".
// Blocks: main [10, 53] with a 6-character header, if [21, 44] with one of 6.
const wchar_t kCode[] = L"int main() {\n  if (a) {\n    b();\n    c();\n  }\n  d();\n}\n";

CPoint Centre(const CRect& rect)
{
    return CPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

struct OutlineFixture : EditFixture {
    explicit OutlineFixture(const std::wstring& text) : EditFixture(400, 300)
    {
        edit.SetOutliningOn(TRUE);
        edit.SetOutlineParsingOn(TRUE);
        edit.SetAutoOutlining(TRUE);
        SetText(text);
    }
    std::string Tree()
    {
        CString reason;
        EXPECT_TRUE(edit.GetOutlineRoot()->Check(&reason)) << reason.GetString();
        return DumpOutline(*edit.GetOutlineRoot());
    }
    CCodeOutlineNode* Inner() { return edit.GetOutlineRoot()->FindNodeAt(30); }
    void Insert(const wchar_t* text, int offset) { edit.InsertText(text, offset, FALSE, FALSE, FALSE, FALSE, TRUE); }
    void Delete(int start, int end)
    {
        edit.SetSelection(start, end, FALSE, FALSE);
        edit.DeleteSelection(FALSE, FALSE, FALSE);
    }
};

TEST(EditOutline, CollapsingHidesTheBlockRowsAndExpandingShowsThem)
{
    OutlineFixture f(kCode);
    ASSERT_EQ("10-53/6(21-44/6)", f.Tree());
    CCodeOutlineNode* pInner = f.Inner();
    ASSERT_TRUE(pInner && pInner->m_nStart == 21);
    const int rowsBefore = f.edit.GetRowOfOffset(54, TRUE, TRUE);

    ASSERT_TRUE(f.edit.ToggleOutlineNode(pInner));
    EXPECT_EQ("10-53/6(21-44/6+)", f.Tree());
    EXPECT_EQ(3, f.edit.GetHiddenRowCount());
    EXPECT_EQ(rowsBefore - 3, f.edit.GetRowOfOffset(54, TRUE, TRUE));
    EXPECT_EQ(2, f.edit.GetRowOfOffset(48, TRUE, TRUE));   // "  d();" moved up
    EXPECT_EQ(8, f.edit.GetLineCount());                   // the text has all its lines
    EXPECT_EQ(13, f.edit.GetCaretOffset());                // at the block's line start
    int row = 1, visibleRow = 1, offset = 13;
    f.edit.AdvanceToNextVisibleRow(row, visibleRow, offset);   // the line-number walk
    EXPECT_EQ(5, row);
    EXPECT_EQ(2, visibleRow);
    EXPECT_EQ(46, offset);
    EXPECT_EQ(8 + 3, f.edit.GetColumnOfOffset(45, TRUE));  // "  if (a)" and "..."

    // The outer block hides its own line feeds; the inner one counts no more.
    ASSERT_TRUE(f.edit.ToggleOutlineNode(f.edit.GetOutlineRoot()->GetChildren()[0]));
    EXPECT_EQ(6, f.edit.GetHiddenRowCount());
    ASSERT_TRUE(f.edit.ToggleOutlineNode(f.edit.GetOutlineRoot()->GetChildren()[0]));
    EXPECT_EQ(3, f.edit.GetHiddenRowCount());
    ASSERT_TRUE(f.edit.ToggleOutlineNode(pInner));
    EXPECT_EQ(0, f.edit.GetHiddenRowCount());
    EXPECT_EQ(rowsBefore, f.edit.GetRowOfOffset(54, TRUE, TRUE));

    // Outlining off shows every row, the collapsed state kept for later.
    f.edit.ToggleOutlineNode(pInner);
    f.edit.SetOutliningOn(FALSE);
    EXPECT_EQ(4, f.edit.GetRowOfOffset(42, TRUE, TRUE));
    EXPECT_EQ(nullptr, f.edit.FindCollapsedNodeAt(30));
    f.edit.SetOutliningOn(TRUE);
    EXPECT_EQ(pInner, f.edit.FindCollapsedNodeAt(30));
    f.edit.ExpandCollapsedOnLine(2);
    EXPECT_FALSE(pInner->IsCollapsed());
    EXPECT_EQ(0, f.edit.GetHiddenRowCount());
}

TEST(EditOutline, CaretStepsOverACollapsedBlock)
{
    OutlineFixture f(kCode);
    f.edit.ToggleOutlineNode(f.Inner());
    f.edit.MoveCaretToOffset(21, TRUE, FALSE);
    ASSERT_TRUE(f.edit.MoveCaretRight(FALSE));
    EXPECT_EQ(45, f.edit.GetCaretOffset());
    ASSERT_TRUE(f.edit.MoveCaretLeft(FALSE));
    EXPECT_EQ(21, f.edit.GetCaretOffset());
    f.edit.MoveCaretEnd(FALSE);
    EXPECT_EQ(45, f.edit.GetCaretOffset());
    ASSERT_TRUE(f.edit.MoveCaretWordLeft(FALSE));   // the block is one word
    EXPECT_EQ(21, f.edit.GetCaretOffset());
    ASSERT_TRUE(f.edit.MoveCaretWordLeft(FALSE));   // then ")"
    EXPECT_EQ(20, f.edit.GetCaretOffset());
    ASSERT_TRUE(f.edit.MoveCaretWordRight(FALSE));
    EXPECT_EQ(21, f.edit.GetCaretOffset());
    ASSERT_TRUE(f.edit.MoveCaretWordRight(FALSE));
    EXPECT_EQ(45, f.edit.GetCaretOffset());

    // Down from the block's row lands on the row after it and keeps the column after
    // the label (11) where it can: "  d();" is shorter; up again it is reached.
    f.edit.MoveCaretToOffset(15, TRUE, FALSE);
    ASSERT_TRUE(f.edit.MoveCaretDown(TRUE, FALSE));
    EXPECT_EQ(52, f.edit.GetCaretOffset());
    ASSERT_TRUE(f.edit.MoveCaretUp(TRUE, FALSE));
    EXPECT_EQ(45, f.edit.GetCaretOffset());

    // A point right of the label is past the block.
    CPoint point;
    f.edit.OffsetToPoint(45, point);
    CPoint below(point.x + 2, point.y + f.edit.GetRowHeight() / 2);
    EXPECT_EQ(45, f.edit.PointToOffset(below, FALSE, FALSE));
}

TEST(EditOutline, ScrollingPassesACollapsedBlockAsOneRow)
{
    OutlineFixture f(L"{\n" + NumberedLines(40) + L"}\nafter\n" + NumberedLines(40));
    f.edit.ToggleOutlineNode(f.edit.GetOutlineRoot()->GetChildren()[0]);
    ASSERT_EQ(41, f.edit.GetHiddenRowCount());
    ASSERT_TRUE(f.edit.ScrollTo(SB_VERT, SB_THUMBPOSITION, 1));
    EXPECT_EQ(1, f.edit.GetFirstVisibleRow());
    const int after = f.edit.GetTextBuffer().Find(L"after");
    CPoint point;
    f.edit.OffsetToPoint(after, point);
    EXPECT_EQ(f.edit.GetTextArea().top, point.y);   // "after" is the top row
    CPoint top(f.edit.GetTextArea().left + 1, f.edit.GetTextArea().top + 1);
    EXPECT_EQ(after, f.edit.PointToOffset(top, FALSE, FALSE));
    ASSERT_TRUE(f.edit.ScrollTo(SB_VERT, SB_THUMBPOSITION, 0));
    EXPECT_EQ(0, f.edit.GetRowOfOffset(0, FALSE, TRUE));
}

TEST(EditOutline, ReparsingFollowsBlockCharactersOnly)
{
    OutlineFixture f(kCode);
    CCodeOutlineNode* pInner = f.Inner();
    f.edit.ToggleOutlineNode(pInner);

    // A letter opens or closes nothing: the tree only moves, the collapsed block stays.
    f.edit.MoveCaretToOffset(51, FALSE, FALSE);
    ASSERT_TRUE(f.edit.InsertChar(L'x', FALSE));
    EXPECT_EQ("10-54/6(21-44/6+)", f.Tree());
    EXPECT_EQ(pInner, f.Inner());

    // A quote can: the enclosing block is parsed again into new nodes.
    ASSERT_TRUE(f.edit.InsertChar(L'"', FALSE));
    EXPECT_EQ("10-55/6(21-44/6)", f.Tree());
    EXPECT_EQ(0, f.edit.GetHiddenRowCount());

    // A new text brings its own blocks only.
    f.SetText(L"{}");
    EXPECT_EQ("0-1", f.Tree());
}

TEST(EditOutline, AnOpenInsideABlockTakesItsClose)
{
    OutlineFixture f(L"{\nab\n}");
    ASSERT_EQ("0-5", f.Tree());
    f.Insert(L"{", 3);
    EXPECT_EQ("0-0o 3-6", f.Tree());
    ASSERT_TRUE(f.edit.UndoStep(TRUE, FALSE));
    EXPECT_EQ("0-5", f.Tree());
    ASSERT_TRUE(f.edit.RedoStep(TRUE, FALSE));
    EXPECT_EQ("0-0o 3-6", f.Tree());
}

TEST(EditOutline, DeletingABlockRemovesItsNodeAndInsideOnlyMovesItsEnd)
{
    OutlineFixture f(L"x {ab} y");
    ASSERT_EQ("2-5", f.Tree());
    f.Delete(3, 4);
    EXPECT_EQ("2-4", f.Tree());
    f.Delete(2, 5);
    EXPECT_EQ("", f.Tree());
}

TEST(EditOutline, TheHeaderFollowsEditsWithoutReparsing)
{
    OutlineFixture f(L"if (x) {}");
    ASSERT_EQ("6-8/6", f.Tree());
    f.edit.SetAutoOutlining(FALSE);
    f.Insert(L"z", 1);   // inside the header: it grows
    EXPECT_EQ("7-9/7", f.Tree());
    f.Insert(L"q", 0);   // at its first character: it moves
    EXPECT_EQ("8-10/7", f.Tree());
    f.Delete(4, 7);      // "f (" between keyword and brace
    EXPECT_EQ("5-7/4", f.Tree());
    EXPECT_EQ(L"qizf) {}", f.Text());
}

TEST(EditOutline, UndoAcrossACollapsedBlock)
{
    OutlineFixture f(kCode);
    f.edit.ToggleOutlineNode(f.Inner());
    f.Insert(L"xy", 0);
    EXPECT_EQ("12-55/6(23-46/6+)", f.Tree());
    EXPECT_EQ(3, f.edit.GetHiddenRowCount());
    ASSERT_TRUE(f.edit.UndoStep(TRUE, FALSE));
    EXPECT_EQ(kCode, f.Text());
    EXPECT_EQ("10-53/6(21-44/6+)", f.Tree());
    ASSERT_TRUE(f.edit.RedoStep(TRUE, FALSE));
    EXPECT_EQ("12-55/6(23-46/6+)", f.Tree());
    ASSERT_TRUE(f.edit.UndoStep(TRUE, FALSE));

    // Deleting the collapsed block shows its rows again; undo brings the block back.
    f.Delete(21, 45);
    EXPECT_EQ("10-29/6", f.Tree());
    EXPECT_EQ(0, f.edit.GetHiddenRowCount());
    ASSERT_TRUE(f.edit.UndoStep(TRUE, FALSE));
    EXPECT_EQ(kCode, f.Text());
    EXPECT_EQ("10-53/6(21-44/6)", f.Tree());
}

TEST(EditOutline, LabelAndMarginOnScreenAndTheirClicks)
{
    OutlineFixture f(kCode);
    f.edit.ShowOutlineMargin(TRUE, 20);
    CCodeOutlineNode* pInner = f.Inner();
    f.edit.ToggleOutlineNode(pInner);
    const int row = f.edit.GetRowHeight();
    const COLORREF grey = 0x808080;
    {
        CPainted painted(f.edit);
        const CRect label = pInner->m_rectLabel;
        ASSERT_FALSE(label.IsRectEmpty());
        EXPECT_EQ(row, label.top);   // on the block's row
        EXPECT_GT(painted.Count(label, grey), 10);
        // Boxes in the margin on rows 0 and 1; beside row 2 only the line of the outer block.
        const int cx = f.edit.GetTextArea().left - 10;
        auto leftOfCentre = [&](int r) { return CRect(cx - 4, r * row + row / 2 - 4, cx, r * row + row / 2 + 5); };
        EXPECT_GT(painted.Count(leftOfCentre(0), grey), 10);
        EXPECT_GT(painted.Count(leftOfCentre(1), grey), 10);
        EXPECT_EQ(0, painted.Count(leftOfCentre(2), grey));
        EXPECT_GT(painted.Count(CRect(cx, 2 * row, cx + 1, 3 * row), grey), row / 2);

        // Its tooltip text is the block's text.
        CString text;
        ASSERT_TRUE(f.edit.GetCollapsedBlockTextAtPoint(Centre(label), text, FALSE));
        EXPECT_EQ(CString(L" {\n    b();\n    c();\n  }"), text);

        // A double-click on the label expands the block.
        f.edit.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(Centre(label).x, Centre(label).y));
        EXPECT_FALSE(pInner->IsCollapsed());
    }
    // A click on the box in the outline margin collapses the row's block.
    const int x = f.edit.GetTextArea().left - 10;
    f.edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, row / 2));
    f.edit.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, row / 2));
    EXPECT_TRUE(f.edit.GetOutlineRoot()->GetChildren()[0]->IsCollapsed());
    EXPECT_EQ(6, f.edit.GetHiddenRowCount());
}

TEST(EditOutline, TooltipTextStopsAt512Characters)
{
    OutlineFixture f(L"x {" + std::wstring(600, L'a') + L"}");
    CCodeOutlineNode* pBlock = f.edit.GetOutlineRoot()->GetChildren()[0];
    f.edit.ToggleOutlineNode(pBlock);
    CPainted painted(f.edit);
    CString text;
    ASSERT_TRUE(f.edit.GetCollapsedBlockTextAtPoint(Centre(pBlock->m_rectLabel), text, TRUE));
    EXPECT_EQ(512, text.GetLength());
    EXPECT_EQ(L'{', text[0]);
}

} // namespace
