// Markers on a real control: the list's order, toggling, the refused types, finding and
// removing with the veto hooks, lines moving with edits (typing, deleting, undo), going to
// a marker, and the bookmark and marker colours as painted.
#include "tests/editctrl/EditTestSupport.h"
#include "tests/support/WindowTest.h"

#include "editctrl/CodeMarkers.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The markers' lines, in list order.
std::vector<int> Lines(const CCodeEditCtrl& edit)
{
    std::vector<int> lines;
    for (const CCodeEditMarker* p : edit.GetMarkers())
        lines.push_back(p->m_nLine);
    return lines;
}

// The list is sorted by priority (highest first), line, then type.
bool IsSorted(const CCodeEditCtrl& edit)
{
    const CCodeEditMarker* prev = nullptr;
    for (const CCodeEditMarker* p : edit.GetMarkers()) {
        if (prev && (prev->m_nPriority < p->m_nPriority ||
                     (prev->m_nPriority == p->m_nPriority &&
                      (prev->m_nLine > p->m_nLine || (prev->m_nLine == p->m_nLine && prev->m_unType > p->m_unType)))))
            return false;
        prev = p;
    }
    return true;
}

TEST(EditMarkers, ToggleAddsThenRemovesAndTheListStaysSorted)
{
    EditFixture f;
    f.SetText(NumberedLines(20));
    EXPECT_TRUE(f.edit.ToggleLineMarker(5, CODE_MARKER_BOOKMARK, 0, TRUE, 0));
    EXPECT_TRUE(f.edit.HasMarkers(CODE_MARKER_BOOKMARK));
    EXPECT_FALSE(f.edit.ToggleLineMarker(5, CODE_MARKER_BOOKMARK, 0, TRUE, 0));
    EXPECT_FALSE(f.edit.HasMarkers(CODE_MARKER_BOOKMARK));

    // Line -1 is the caret's row, for adding and for removing.
    f.edit.MoveCaretToOffset(f.edit.GetRowStartOffset(3, FALSE) + 2, TRUE, FALSE);
    EXPECT_TRUE(f.edit.ToggleLineMarker(-1, CODE_MARKER_BOOKMARK, 7, TRUE, 0));
    EXPECT_EQ(std::vector<int>{3}, Lines(f.edit));
    EXPECT_FALSE(f.edit.ToggleLineMarker(-1, CODE_MARKER_BOOKMARK, 7, TRUE, 0));
    EXPECT_TRUE(f.edit.GetMarkers().empty());

    // Priorities 2 and 5 on one line: 5 first; then lines, then types.
    f.edit.ToggleLineMarker(8, 0x10000, 0, FALSE, 2);
    f.edit.ToggleLineMarker(8, 0x20000, 0, FALSE, 5);
    f.edit.ToggleLineMarker(2, CODE_MARKER_BOOKMARK, 0, FALSE, 2);
    f.edit.AddLineColorMarker(8, -1, 0x00FF00, FALSE, 0, 0, 2);
    f.edit.ToggleLineMarker(1, 0x40000, 0, FALSE, 5);
    ASSERT_TRUE(IsSorted(f.edit));
    std::vector<UINT> types;
    for (const CCodeEditMarker* p : f.edit.GetMarkers())
        types.push_back(p->m_unType);
    EXPECT_EQ((std::vector<UINT>{0x40000, 0x20000, CODE_MARKER_BOOKMARK, CODE_MARKER_LINE_COLOR, 0x10000}), types);
}

TEST(EditMarkers, ReservedTypesAreRefused)
{
    EditFixture f;
    f.SetText(NumberedLines(5));
    auto marker = std::make_unique<CCodeEditMarker>();
    marker->m_unType = 0x20;
    EXPECT_EQ(nullptr, f.edit.AddMarker(marker.get(), 1, TRUE));   // still ours
    EXPECT_FALSE(f.edit.ToggleLineMarker(1, 0x8001, 0, TRUE, 0));
    EXPECT_EQ(nullptr, f.edit.AddLineColorMarker(1, -1, -1, TRUE, 0, 0x100, 0));
    EXPECT_TRUE(f.edit.GetMarkers().empty());
}

TEST(EditMarkers, FindingByLineRangeAndData)
{
    EditFixture f;
    f.SetText(NumberedLines(30));
    f.edit.ToggleLineMarker(5, CODE_MARKER_BOOKMARK, 11, FALSE, 0);
    f.edit.ToggleLineMarker(9, CODE_MARKER_BOOKMARK | 0x10000, 22, FALSE, 0);
    CCodeLineColorMarker* color = f.edit.AddLineColorMarker(10, -1, 0xFF, FALSE, 3, 0x20000, 0);
    ASSERT_NE(nullptr, color);
    EXPECT_EQ(static_cast<UINT>(0x20000 | CODE_MARKER_LINE_COLOR), color->m_unType);

    CCodeEditMarker* found = nullptr;
    EXPECT_TRUE(f.edit.FindMarkerAtLine(12, found, CODE_MARKER_LINE_COLOR));
    EXPECT_EQ(color, found);
    EXPECT_FALSE(f.edit.FindMarkerAtLine(12, found, CODE_MARKER_BOOKMARK));
    EXPECT_TRUE(f.edit.FindMarkerAtLine(9, found, 0x10000));

    std::vector<CCodeEditMarker*> inRange;
    EXPECT_EQ(3, f.edit.GetMarkersInRange(5, inRange, static_cast<UINT>(-1), 11));
    EXPECT_EQ(1, f.edit.GetMarkersInRange(13, inRange, static_cast<UINT>(-1)));
    EXPECT_EQ(4u, inRange.size());   // appended

    EXPECT_EQ(9, f.edit.FindMarkerByData(22)->m_nLine);
    EXPECT_EQ(nullptr, f.edit.FindMarkerByData(33));
    std::vector<CCodeEditMarker*> byData;
    EXPECT_EQ(1, f.edit.GetMarkersByData(byData, 11));
}

// A control whose hooks refuse to let markers of one type go, move or be removed.
class CVetoEditCtrl : public CTestEditCtrl {
public:
    UINT m_unKeepType = 0;
    int m_nRemoveAsked = 0;
    BOOL MayDeleteMarker(CCodeEditMarker* p) override { return !(p->m_unType & m_unKeepType); }
    BOOL MayMoveMarker(CCodeEditMarker* p) override { return !(p->m_unType & m_unKeepType); }
    BOOL MayRemoveMarker(CCodeEditMarker* p) override
    {
        ++m_nRemoveAsked;
        return !(p->m_unType & m_unKeepType);
    }
};

struct VetoFixture {
    CEditHostWnd host;
    CVetoEditCtrl edit;
    VetoFixture()
    {
        RequireWindow(host.CreateHost(500, 300), "The edit control's host window");
        RequireWindow(edit.CreateEditWindow(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 200), &host, 100),
                      "The edit control");
        edit.SetWindowText(NumberedLines(20).c_str());
    }
};

TEST(EditMarkers, RemovalsAskTheHooksAsTheyShould)
{
    VetoFixture f;
    f.edit.m_unKeepType = 0x10000;
    f.edit.ToggleLineMarker(4, CODE_MARKER_BOOKMARK, 0, FALSE, 0);
    f.edit.ToggleLineMarker(4, 0x10000, 0, FALSE, 0);
    f.edit.ToggleLineMarker(6, 0x10000, 0, FALSE, 0);

    // Removing a line's markers respects the veto ...
    EXPECT_TRUE(f.edit.RemoveLineMarkers(4, static_cast<UINT>(-1), TRUE));
    EXPECT_EQ((std::vector<int>{4, 6}), Lines(f.edit));
    EXPECT_FALSE(f.edit.RemoveLineMarkers(4, 0x10000, TRUE));
    // ... removing by type only tells the hook.
    f.edit.m_nRemoveAsked = 0;
    f.edit.RemoveMarkersOfType(0x10000, TRUE);
    EXPECT_EQ(2, f.edit.m_nRemoveAsked);
    EXPECT_TRUE(f.edit.GetMarkers().empty());

    f.edit.ToggleLineMarker(1, CODE_MARKER_BOOKMARK, 0, FALSE, 0);
    f.edit.ToggleLineMarker(2, 0x10000, 0, FALSE, 0);
    f.edit.RemoveMarkersOfType(static_cast<UINT>(-1), TRUE);
    EXPECT_TRUE(f.edit.GetMarkers().empty());
}

TEST(EditMarkers, VetoedMarkersStayWhenTheirLinesMoveOrGo)
{
    VetoFixture f;
    f.edit.m_unKeepType = 0x10000;
    f.edit.ToggleLineMarker(5, CODE_MARKER_BOOKMARK, 0, FALSE, 0);
    f.edit.ToggleLineMarker(5, 0x10000, 0, FALSE, 0);
    f.edit.ToggleLineMarker(8, CODE_MARKER_BOOKMARK, 0, FALSE, 0);
    f.edit.ToggleLineMarker(8, 0x10000, 0, FALSE, 0);
    // Delete line 5 whole.
    int start = f.edit.GetRowStartOffset(5, FALSE);
    f.edit.SetSelection(start, f.edit.GetRowStartOffset(6, FALSE), FALSE, FALSE);
    ASSERT_TRUE(f.edit.DeleteSelection(TRUE, FALSE, FALSE));
    std::vector<std::pair<int, UINT>> left;
    for (const CCodeEditMarker* p : f.edit.GetMarkers())
        left.emplace_back(p->m_nLine, p->m_unType);
    EXPECT_EQ((std::vector<std::pair<int, UINT>>{{5, 0x10000}, {7, CODE_MARKER_BOOKMARK}, {8, 0x10000}}), left);
}

// Edits and where a bookmark on line 7 of 20 numbered lines ("line 7") ends up; -1: gone.
struct MoveCase {
    const char* name;
    std::function<void(CTestEditCtrl&)> edit;
    int line;
};

std::ostream& operator<<(std::ostream& os, const MoveCase& c)
{
    return os << c.name;
}

int Row(CTestEditCtrl& e, int row)
{
    return e.GetRowStartOffset(row, FALSE);
}

const MoveCase kMoveCases[] = {
    {"TwoLineBreaksInsertedAbove",
     [](CTestEditCtrl& e) { e.InsertText(L"a\nb\n", Row(e, 3) + 2, TRUE, FALSE, TRUE, FALSE, TRUE); }, 9},
    {"LineBreaksInsertedWithoutShifting",
     [](CTestEditCtrl& e) { e.InsertText(L"a\nb\n", Row(e, 3), TRUE, FALSE, FALSE, FALSE, TRUE); }, 7},
    {"TextInsertedAtTheLineStart",
     [](CTestEditCtrl& e) { e.InsertText(L"x\n", Row(e, 7), TRUE, FALSE, TRUE, FALSE, TRUE); }, 8},
    {"TextInsertedInsideTheLine",
     [](CTestEditCtrl& e) { e.InsertText(L"x\n", Row(e, 7) + 2, TRUE, FALSE, TRUE, FALSE, TRUE); }, 7},
    {"EnterAtTheLineStart",
     [](CTestEditCtrl& e) {
         e.MoveCaretToOffset(Row(e, 7), TRUE, FALSE);
         SendKey(e, VK_RETURN);
     },
     8},
    {"EnterInTheMiddleOfTheLine",
     [](CTestEditCtrl& e) {
         e.MoveCaretToOffset(Row(e, 7) + 3, TRUE, FALSE);
         SendKey(e, VK_RETURN);
     },
     7},
    {"EnterBelow",
     [](CTestEditCtrl& e) {
         e.MoveCaretToOffset(Row(e, 9), TRUE, FALSE);
         SendKey(e, VK_RETURN);
     },
     7},
    {"LineAboveDeleted",
     [](CTestEditCtrl& e) {
         e.SetSelection(Row(e, 2), Row(e, 3), FALSE, FALSE);
         e.DeleteSelection(TRUE, FALSE, FALSE);
     },
     6},
    {"LinesAboveJoinedByDelete",
     [](CTestEditCtrl& e) {
         e.MoveCaretToOffset(Row(e, 3) - 1, TRUE, FALSE);
         SendKey(e, VK_DELETE);
     },
     6},
    {"OwnLineJoinedToTheOneAboveByBackspace",
     [](CTestEditCtrl& e) {
         e.MoveCaretToOffset(Row(e, 7), TRUE, FALSE);
         SendKey(e, VK_BACK);
     },
     6},
    {"OwnLineDeletedWhole",
     [](CTestEditCtrl& e) {
         e.SetSelection(Row(e, 7), Row(e, 8), FALSE, FALSE);
         e.DeleteSelection(TRUE, FALSE, FALSE);
     },
     -1},
    {"SelectionFromAboveIntoTheLine",
     [](CTestEditCtrl& e) {
         e.SetSelection(Row(e, 5) + 2, Row(e, 7) + 2, FALSE, FALSE);
         e.DeleteSelection(TRUE, FALSE, FALSE);
     },
     5},
    {"UndoOfALineDeletionAbove",
     [](CTestEditCtrl& e) {
         e.SetSelection(Row(e, 2), Row(e, 4), FALSE, FALSE);
         e.DeleteSelection(TRUE, FALSE, FALSE);
         e.UndoStep(TRUE, TRUE);
     },
     7},
    {"TypingOnTheLine",
     [](CTestEditCtrl& e) {
         e.MoveCaretToOffset(Row(e, 7), TRUE, FALSE);
         TypeKeys(e, L"abc");
     },
     7},
};

class MarkersFollowEdits : public testing::TestWithParam<MoveCase> {};

TEST_P(MarkersFollowEdits, TheBookmarkEndsOnTheExpectedLine)
{
    const MoveCase& c = GetParam();
    EditFixture f;
    f.SetText(NumberedLines(20));
    ASSERT_TRUE(f.edit.ToggleLineMarker(7, CODE_MARKER_BOOKMARK, 0, FALSE, 0));
    ASSERT_TRUE(f.edit.ToggleLineMarker(1, CODE_MARKER_BOOKMARK, 0, FALSE, 0));
    c.edit(f.edit);
    std::vector<int> expected{1};
    if (c.line >= 0)
        expected.push_back(c.line);
    EXPECT_EQ(expected, Lines(f.edit));
}

INSTANTIATE_TEST_SUITE_P(EditMarkers, MarkersFollowEdits, testing::ValuesIn(kMoveCases),
                         [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST(EditMarkers, ALineColourMarkerShrinksWithDeletedRows)
{
    EditFixture f;
    f.SetText(NumberedLines(30));
    CCodeLineColorMarker* color = f.edit.AddLineColorMarker(10, -1, 0xFF, FALSE, 3, 0, 0);
    // Rows 12 to 20 deleted whole: rows 10 and 11 remain coloured.
    f.edit.SetSelection(f.edit.GetRowStartOffset(12, FALSE), f.edit.GetRowStartOffset(21, FALSE), FALSE, FALSE);
    f.edit.DeleteSelection(TRUE, FALSE, FALSE);
    EXPECT_EQ(10, color->m_nLine);
    EXPECT_EQ(1, color->m_nFurtherRows);
    // Rows 8 to 10 deleted whole: row 11 moves up to row 8 and stays coloured.
    f.edit.SetSelection(f.edit.GetRowStartOffset(8, FALSE), f.edit.GetRowStartOffset(11, FALSE), FALSE, FALSE);
    f.edit.DeleteSelection(TRUE, FALSE, FALSE);
    EXPECT_EQ(8, color->m_nLine);
    EXPECT_EQ(0, color->m_nFurtherRows);
    COLORREF text, back;
    EXPECT_TRUE(f.edit.GetLineColorMarkerColors(8, text, back));
    EXPECT_EQ(0xFFu, back);
    EXPECT_FALSE(f.edit.GetLineColorMarkerColors(9, text, back));
}

TEST(EditMarkers, GoToMarkerPutsTheCaretAtItsLineWhileTheLineExists)
{
    EditFixture f;
    f.SetText(NumberedLines(10));
    f.edit.ToggleLineMarker(6, CODE_MARKER_BOOKMARK, 1, FALSE, 0);
    f.edit.ToggleLineMarker(40, CODE_MARKER_BOOKMARK, 2, FALSE, 0);
    EXPECT_TRUE(f.edit.GoToMarker(f.edit.FindMarkerByData(1)));
    EXPECT_EQ(f.edit.GetRowStartOffset(6, FALSE), f.edit.GetCaretOffset());
    EXPECT_EQ(6, f.edit.GetCaretRow());
    EXPECT_FALSE(f.edit.GoToMarker(f.edit.FindMarkerByData(2)));
    EXPECT_EQ(6, f.edit.GetCaretRow());
}

TEST(EditMarkers, BookmarksAndMarkerColoursArePainted)
{
    EditFixture f(400, 200);
    f.SetText(L"zero\none\ntwo\nthree\nfour");
    const int h = f.edit.GetRowHeight();
    const CRect area = f.edit.GetTextArea();
    f.edit.ToggleLineMarker(1, CODE_MARKER_BOOKMARK, 0, TRUE, 0);
    f.edit.AddLineColorMarker(2, -1, RGB(0, 200, 0), TRUE, 0, 0, 0);
    f.edit.AddLineColorMarker(3, -1, RGB(200, 0, 0), FALSE, 0, 0, 0);
    auto hilite = std::make_unique<CCodeHiliteMarker>();
    hilite->m_nStart = 1;   // "er" of "zero"
    hilite->m_nEnd = 3;
    hilite->m_clrBack = RGB(0, 0, 200);
    f.edit.InsertMarker(hilite.release(), TRUE);

    CPainted painted(f.edit);
    const COLORREF sidebar = ::GetSysColor(COLOR_3DLIGHT);
    const COLORREF back = f.edit.GetEffectiveBackColor();
    EXPECT_EQ(RGB(0, 255, 255), painted.At(2, h + h / 2));   // the bookmark
    EXPECT_EQ(sidebar, painted.At(2, h / 2));
    // The filled row reaches the right edge; the other coloured row stops after its text.
    EXPECT_EQ(RGB(0, 200, 0), painted.At(area.right - 3, 2 * h + h / 2));
    EXPECT_GT(painted.Count(CRect(area.left, 3 * h, area.right, 4 * h), RGB(200, 0, 0)), 0);
    EXPECT_EQ(back, painted.At(area.right - 3, 3 * h + h / 2));
    EXPECT_GT(painted.Count(CRect(area.left, 0, area.right, h), RGB(0, 0, 200)), 0);
    EXPECT_EQ(0, painted.Count(CRect(area.left, h, area.right, 2 * h), RGB(0, 0, 200)));

    // The second look: a framed cell (in a 4-pixel sidebar only the frame shows).
    f.edit.SetMarkerDrawingOption(TRUE);
    CPainted framed(f.edit);
    EXPECT_EQ(RGB(0x35, 0x55, 0x90), framed.At(2, h + h / 2));
    EXPECT_EQ(sidebar, framed.At(0, h + h / 2));
}

} // namespace
