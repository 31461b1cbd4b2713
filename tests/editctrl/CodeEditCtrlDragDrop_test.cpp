// Drag and drop on a real control: drops from elsewhere through the control's registered
// OLE drop target, refusals, and the selection dragged with the system's drag loop driven
// by real mouse input.
#include "tests/editctrl/EditTestSupport.h"
#include "tests/support/Pointer.h"
#include "tests/support/WindowTest.h"

#include "editctrl/CodeEditCtrlDropTarget.h"
#include "framework/OleDragDrop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

HGLOBAL TextBlock(const std::wstring& text)
{
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    auto target = static_cast<wchar_t*>(::GlobalLock(block));
    std::copy(text.begin(), text.end(), target);
    target[text.size()] = 0;
    ::GlobalUnlock(block);
    return block;
}

// The screen point inside the cell of an offset.
POINTL ScreenPointOf(CTestEditCtrl& edit, int offset)
{
    CPoint point;
    edit.OffsetToPoint(offset, point);
    point.x += 2;
    point.y += edit.GetRowHeight() / 2;
    edit.ClientToScreen(&point);
    return {point.x, point.y};
}

struct DropFixture : EditFixture {
    COleDataSource& source = *new COleDataSource;
    IDropTarget* target = nullptr;
    explicit DropFixture(const std::wstring& dropped)
    {
        source.CacheGlobalData(CF_UNICODETEXT, TextBlock(dropped));
        target = edit.GetDropTarget()->GetInterface();
    }
    ~DropFixture() { source.InternalRelease(); }
    DWORD Enter(int offset, DWORD keys)
    {
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(S_OK, target->DragEnter(source.GetInterface(), keys, ScreenPointOf(edit, offset), &effect));
        return effect;
    }
    DWORD Drop(int offset, DWORD keys)
    {
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        EXPECT_EQ(S_OK, target->Drop(source.GetInterface(), keys, ScreenPointOf(edit, offset), &effect));
        return effect;
    }
};

TEST(EditDragDrop, TextDroppedFromElsewhereGoesWhereItIsDropped)
{
    DropFixture f(L"XY\r\nZ");
    f.SetText(L"hello world\nsecond line\nthird");
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_MOVE), f.Enter(6, MK_LBUTTON));
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(S_OK, f.target->DragOver(MK_LBUTTON | MK_CONTROL, ScreenPointOf(f.edit, 6), &effect));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), f.Drop(16, MK_LBUTTON | MK_CONTROL));
    EXPECT_EQ(L"hello world\nsecoXY\nZnd line\nthird", f.Text());
    EXPECT_TRUE(f.edit.IsModified());
    EXPECT_TRUE(f.edit.UndoStep(TRUE, TRUE));
    EXPECT_EQ(L"hello world\nsecond line\nthird", f.Text());
    EXPECT_TRUE(f.edit.m_failures.empty());
}

TEST(EditDragDrop, DropsAreRefusedOntoTheSelectionInReadOnlyModeAndForOtherData)
{
    DropFixture f(L"XY");
    f.SetText(L"hello world");
    f.edit.SetSelection(0, 5, FALSE, FALSE);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), f.Drop(2, MK_LBUTTON));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), f.Drop(5, MK_LBUTTON));   // its end counts
    EXPECT_EQ((std::vector<DWORD>{EDIT_FAIL_DROP, EDIT_FAIL_DROP}), f.edit.m_failures);
    EXPECT_EQ(L"hello world", f.Text());
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_MOVE), f.Drop(7, MK_LBUTTON));
    EXPECT_EQ(L"hello wXYorld", f.Text());

    f.edit.SetReadOnly(TRUE);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), f.Enter(3, MK_LBUTTON));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), f.Drop(3, MK_LBUTTON));
    EXPECT_EQ(L"hello wXYorld", f.Text());

    f.edit.SetReadOnly(FALSE);
    auto* other = new COleDataSource;
    other->CacheGlobalData(static_cast<CLIPFORMAT>(::RegisterClipboardFormatW(L"Quorvel test data")), TextBlock(L"Q"));
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(S_OK, f.target->DragEnter(other->GetInterface(), MK_LBUTTON, ScreenPointOf(f.edit, 3), &effect));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
    f.target->DragLeave();
    other->InternalRelease();
}

// Presses the left button at one point of the control and releases it at another, with
// the pointer moved there in steps, as a user drags. The pointer first stands still where
// the button goes down (tests/support/Pointer.h). Then the whole drag is put into the input
// queue before the press is dispatched: the drag loop that the press starts takes the
// moves and the release in that order, and the release carries its own point, so the text
// lands where the button came up. Before the press is dispatched the places the pointer
// left on the way have been reported too, so the control, which reads the pointer once
// the drag is over to tell a click from a drag, does not find it back where it started.
void DragWithTheMouse(EditFixture& f, int fromOffset, int toOffset)
{
    CTestEditCtrl& edit = f.edit;
    // On top, away from the corner where the windows of other tests on the same display
    // open, so that the presses reach this window.
    ::SetWindowPos(f.host.m_hWnd, HWND_TOPMOST, 640, 480, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    ::SetForegroundWindow(f.host.m_hWnd);
    PumpPending();
    const POINTL fromL = ScreenPointOf(edit, fromOffset), toL = ScreenPointOf(edit, toOffset);
    const POINT from{fromL.x, fromL.y}, to{toL.x, toL.y};
    ASSERT_TRUE(MovePointerTo(from)) << "the pointer could not be put where the drag starts";
    PumpPending();
    // A press at the place of the last one within the double-click time would be a
    // double-click: each drag's input is stamped past that time after the last drag's.
    static DWORD lastPress = 0;
    const DWORD time = lastPress = std::max(::GetTickCount(), lastPress + ::GetDoubleClickTime() + 1);
    const size_t drops = edit.m_drops.size();
    ASSERT_TRUE(SendPointerInput(from, MOUSEEVENTF_LEFTDOWN, time));
    for (int step = 1; step < 6; ++step)
        ASSERT_TRUE(SendPointerInput({from.x + (to.x - from.x) * step / 6, from.y + (to.y - from.y) * step / 6}, 0, time));
    ASSERT_TRUE(SendPointerInput(to, MOUSEEVENTF_LEFTUP, time));
    ASSERT_TRUE(WaitForPointerReports()) << "the display never reported the places the drag left";
    // The drag loop runs inside the press's dispatch and hands the drop to the control.
    ASSERT_TRUE(PumpUntil([&] { return edit.m_drops.size() > drops; }, 30000)) << "the drag never dropped";
    CPoint expected(to);
    edit.ScreenToClient(&expected);
    EXPECT_EQ(expected, edit.m_drops.back()) << "dropped where the button came up";
}

// Copying with Ctrl is decided by the drop target's answer to the key state (tested
// above): Wine takes the modifier state of pointer events from the X server, where no
// test should hold a key that other tests on the same display would see.
TEST(EditDragDrop, DraggingTheSelectionMovesIt)
{
    EditFixture f;
    f.SetText(L"one two three");
    f.edit.SetSelection(4, 7, FALSE, FALSE);
    DragWithTheMouse(f, 5, 12);
    EXPECT_EQ(L"one  thretwoe", f.Text());
    int start, end;
    f.edit.GetSelectionRange(start, end);
    EXPECT_EQ(9, start);
    EXPECT_EQ(12, end);

    // Back before the selection.
    f.SetText(L"one two three");
    f.edit.SetSelection(4, 7, FALSE, FALSE);
    DragWithTheMouse(f, 5, 1);
    EXPECT_EQ(L"otwone  three", f.Text());
    f.edit.GetSelectionRange(start, end);
    EXPECT_EQ(1, start);
    EXPECT_EQ(4, end);
}

TEST(EditDragDrop, AClickInsideTheSelectionRemovesItAndPlacesTheCaret)
{
    EditFixture f;
    f.SetText(L"one two three");
    f.edit.SetSelection(4, 7, FALSE, FALSE);
    DragWithTheMouse(f, 5, 5);
    EXPECT_EQ(L"one two three", f.Text());
    int start, end;
    f.edit.GetSelectionRange(start, end);
    EXPECT_EQ(-1, start);
    EXPECT_EQ(5, f.edit.GetCaretOffset());
}

// A line too long for the control, shown as rows of 2,047 characters, dragged with the
// mouse: it goes whole, is broken into rows again by the control's own breaks where it
// lands, and the file is written back byte for byte outside the move, also after undo and
// redo. Its lines: "\tone", the long line (a row from offset 5, the control's break, a
// row from offset 2053), "\ttwo" from offset 3007, "three" from offset 3012.
struct LongDragCase {
    const char* name;
    std::pair<int, int> selection;
    int from, to;                          // where the button goes down and comes up
    std::vector<std::string> lines;        // the file's lines after the move
    std::pair<int, int> selected;          // the text moved, selected where it landed
};

std::ostream& operator<<(std::ostream& os, const LongDragCase& c)
{
    return os << c.name;
}

const std::string kLong = LongIndentedLine();

const LongDragCase kLongDrags[] = {
    {"the whole line, below", {5, 3007}, 6, 3012, {"\tone", "\ttwo", kLong, "three"}, {10, 3012}},
    // 2,000 characters of it leave without the control's break and land as one row.
    {"from inside it, to before it", {1005, 3014}, 3009, 0,
     {kLong.substr(1000), "\ttwo", "th\tone", kLong.substr(0, 1000) + "ree"}, {0, 2008}},
};

class LongLineDrag : public testing::TestWithParam<std::tuple<LongDragCase, std::string>> {};

TEST_P(LongLineDrag, TheLineStaysOneAndTheFileIsWrittenBackOutsideTheMove)
{
    const LongDragCase& c = std::get<0>(GetParam());
    const std::string& eol = std::get<1>(GetParam());
    const std::string file = FileOfLines({"\tone", kLong, "\ttwo", "three"}, eol), moved = FileOfLines(c.lines, eol);
    EditFixture f;
    ASSERT_TRUE(LoadTextBytes(f.edit, Bytes(file.begin(), file.end())));
    ASSERT_EQ(L'\n', f.edit.GetTextBuffer()[2052]) << "the long line is not shown as rows";
    f.edit.SetSelection(c.selection.first, c.selection.second, FALSE, FALSE);
    DragWithTheMouse(f, c.from, c.to);
    EXPECT_EQ(moved, WrittenLines(f.edit));
    int start, end;
    f.edit.GetSelectionRange(start, end);
    EXPECT_EQ(c.selected, std::make_pair(start, end));
    // The drop and the selection taken away are a step each.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(f.edit.UndoStep(TRUE, TRUE));
        ASSERT_TRUE(f.edit.UndoStep(TRUE, TRUE));
        EXPECT_EQ(file, WrittenLines(f.edit)) << "undone, round " << round;
        ASSERT_TRUE(f.edit.RedoStep(TRUE, TRUE));
        ASSERT_TRUE(f.edit.RedoStep(TRUE, TRUE));
        EXPECT_EQ(moved, WrittenLines(f.edit)) << "redone, round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, LongLineDrag,
                         testing::Combine(testing::ValuesIn(kLongDrags),
                                          testing::Values(std::string("\n"), std::string("\r\n"))));

} // namespace
