// The keyboard on a real control: tables of key presses (with Shift and Ctrl held in the
// thread's key state, which the control reads) and the text, caret, selection and
// refusals they leave behind; the mouse cursor the control shows.
#include "tests/editctrl/EditTestSupport.h"

#include "tests/support/ThreadKeys.h"
#include "tests/support/WindowTest.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct Press {
    UINT vk;
    bool ctrl = false;
    bool shift = false;
};

Press Ctrl(UINT vk) { return Press{vk, true, false}; }
Press Shift(UINT vk) { return Press{vk, false, true}; }
Press CtrlShift(UINT vk) { return Press{vk, true, true}; }

void PressKeys(CTestEditCtrl& edit, const std::vector<Press>& presses)
{
    for (const Press& press : presses) {
        std::vector<BYTE> held;
        if (press.ctrl)
            held.push_back(VK_CONTROL);
        if (press.shift)
            held.push_back(VK_SHIFT);
        CThreadKeysDown keys(held);
        SendKey(edit, press.vk);
    }
}

struct KeyCase {
    const char* name;
    std::wstring text;
    int caret;
    std::pair<int, int> selection;   // (-1, -1): none
    std::vector<Press> presses;
    std::wstring expectedText;       // empty: unchanged
    int expectedCaret;
    std::pair<int, int> expectedSelection;
    std::vector<DWORD> failures;
};

std::ostream& operator<<(std::ostream& os, const KeyCase& c)
{
    return os << c.name;
}

const std::pair<int, int> kNone{-1, -1};

class Keys : public testing::TestWithParam<KeyCase> {};

TEST_P(Keys, LeaveTheExpectedTextCaretSelectionAndRefusals)
{
    const KeyCase& c = GetParam();
    EditFixture f;
    f.SetText(c.text);
    f.edit.MoveCaretToOffset(c.caret, TRUE, FALSE);
    if (c.selection != kNone)
        f.edit.SetSelection(c.selection.first, c.selection.second, TRUE, FALSE);

    PressKeys(f.edit, c.presses);
    EXPECT_EQ(c.expectedText.empty() ? c.text : c.expectedText, f.Text());
    EXPECT_EQ(c.expectedCaret, f.edit.GetCaretOffset());
    std::pair<int, int> selection;
    f.edit.GetSelectionRange(selection.first, selection.second);
    EXPECT_EQ(c.expectedSelection, selection);
    EXPECT_EQ(c.failures, f.edit.m_failures);
    EXPECT_EQ(f.edit.GetRowOfOffset(f.edit.GetCaretOffset(), TRUE, FALSE), f.edit.GetCaretRow());
    EXPECT_EQ(f.edit.GetColumnOfOffset(f.edit.GetCaretOffset(), FALSE), f.edit.GetCaretColumn());
}

const std::wstring kWords = L"one.two three";   // word, ".", word, space, word

INSTANTIATE_TEST_SUITE_P(
    Movement, Keys,
    testing::Values(
        KeyCase{"left at the start", L"ab", 0, kNone, {{VK_LEFT}}, L"", 0, kNone, {EDIT_FAIL_CARET_AT_START}},
        KeyCase{"right at the end", L"ab", 2, kNone, {{VK_RIGHT}}, L"", 2, kNone, {EDIT_FAIL_CARET_AT_END}},
        KeyCase{"left and right", L"abc", 1, kNone, {{VK_RIGHT}, {VK_RIGHT}, {VK_LEFT}}, L"", 2, kNone, {}},
        KeyCase{"up on the first row", L"ab\ncd", 1, kNone, {{VK_UP}}, L"", 1, kNone, {EDIT_FAIL_NO_ROW_ABOVE}},
        KeyCase{"down, then down on the last row to the text end", L"ab\ncd", 1, kNone, {{VK_DOWN}, {VK_DOWN}}, L"",
                5, kNone, {}},
        KeyCase{"up returns to the remembered column", L"abcdef\nab\nabcdef", 14, kNone, {{VK_RIGHT}, {VK_UP}, {VK_UP}}, L"", 5,
                kNone, {}},
        KeyCase{"down remembers the column it reached", L"abcdef\nab\nabcdef", 5, kNone, {{VK_DOWN}, {VK_DOWN}}, L"",
                12, kNone, {}},
        KeyCase{"home: first letter, line start, first letter", L"    abc", 7, kNone, {{VK_HOME}, {VK_HOME}, {VK_HOME}},
                L"", 4, kNone, {}},
        KeyCase{"home twice", L"    abc", 7, kNone, {{VK_HOME}, {VK_HOME}}, L"", 0, kNone, {}},
        KeyCase{"end", L"ab\ncd", 0, kNone, {{VK_END}}, L"", 2, kNone, {}},
        KeyCase{"ctrl end and ctrl home", L"ab\ncd", 1, kNone, {Ctrl(VK_END)}, L"", 5, kNone, {}},
        KeyCase{"ctrl home", L"ab\ncd", 4, kNone, {Ctrl(VK_HOME)}, L"", 0, kNone, {}},
        KeyCase{"word right stops at the dot", kWords, 0, kNone, {Ctrl(VK_RIGHT)}, L"", 3, kNone, {}},
        KeyCase{"word right: dot, second word, third word", kWords, 0, kNone,
                {Ctrl(VK_RIGHT), Ctrl(VK_RIGHT), Ctrl(VK_RIGHT)}, L"", 8, kNone, {}},
        KeyCase{"word right on the last character", kWords, 12, kNone, {Ctrl(VK_RIGHT)}, L"", 12, kNone,
                {EDIT_FAIL_WORD_RIGHT}},
        KeyCase{"word left: third word", kWords, 13, kNone, {Ctrl(VK_LEFT)}, L"", 8, kNone, {}},
        KeyCase{"word left: second word, dot, first word", kWords, 8, kNone,
                {Ctrl(VK_LEFT), Ctrl(VK_LEFT), Ctrl(VK_LEFT)}, L"", 0, kNone, {}},
        KeyCase{"word left: the line break is a stop", L"ab\ncd", 3, kNone, {Ctrl(VK_LEFT)}, L"", 2, kNone, {}},
        KeyCase{"word left at the start", L"ab", 0, kNone, {Ctrl(VK_LEFT)}, L"", 0, kNone, {EDIT_FAIL_WORD_LEFT}},
        KeyCase{"shift tab at column 6", L"abcdefghij", 6, kNone, {Shift(VK_TAB)}, L"", 4, kNone, {}},
        KeyCase{"shift tab at column 8", L"abcdefghij", 8, kNone, {Shift(VK_TAB)}, L"", 4, kNone, {}},
        KeyCase{"shift tab at column 0", L"ab", 0, kNone, {Shift(VK_TAB)}, L"", 0, kNone, {EDIT_FAIL_INDENT_STOP}}));

INSTANTIATE_TEST_SUITE_P(
    Selection, Keys,
    testing::Values(
        KeyCase{"left goes to the lower end", L"abcdef", 4, {1, 4}, {{VK_LEFT}}, L"", 1, kNone, {}},
        KeyCase{"right goes to the higher end", L"abcdef", 1, {4, 1}, {{VK_RIGHT}}, L"", 4, kNone, {}},
        KeyCase{"shift right twice", L"abcdef", 1, kNone, {Shift(VK_RIGHT), Shift(VK_RIGHT)}, L"", 3, {1, 3}, {}},
        KeyCase{"shift left back over the anchor", L"abcdef", 2, kNone, {Shift(VK_RIGHT), Shift(VK_LEFT), Shift(VK_LEFT)},
                L"", 1, {2, 1}, {}},
        KeyCase{"shift right at the end", L"abc", 3, {1, 3}, {Shift(VK_RIGHT)}, L"", 3, {1, 3}, {EDIT_FAIL_SELECT}},
        KeyCase{"shift down", L"ab\ncd", 1, kNone, {Shift(VK_DOWN)}, L"", 4, {1, 4}, {}},
        KeyCase{"shift end", L"ab\ncd", 0, kNone, {Shift(VK_END)}, L"", 2, {0, 2}, {}},
        KeyCase{"ctrl shift right", kWords, 0, kNone, {CtrlShift(VK_RIGHT)}, L"", 3, {0, 3}, {}},
        KeyCase{"ctrl shift end", L"ab\ncd", 1, kNone, {CtrlShift(VK_END)}, L"", 5, {1, 5}, {}},
        KeyCase{"escape keeps the caret", L"abcdef", 4, {1, 4}, {{VK_ESCAPE}}, L"", 4, kNone, {}}));

INSTANTIATE_TEST_SUITE_P(
    Editing, Keys,
    testing::Values(
        KeyCase{"backspace", L"abc", 2, kNone, {{VK_BACK}}, L"ac", 1, kNone, {}},
        KeyCase{"backspace at the start", L"abc", 0, kNone, {{VK_BACK}}, L"", 0, kNone, {}},
        KeyCase{"backspace joins lines", L"ab\ncd", 3, kNone, {{VK_BACK}}, L"abcd", 2, kNone, {}},
        KeyCase{"backspace deletes the selection", L"abcdef", 4, {1, 4}, {{VK_BACK}}, L"aef", 1, kNone, {}},
        KeyCase{"ctrl backspace deletes the word before", L"one two", 7, kNone, {Ctrl(VK_BACK)}, L"one ", 4, kNone, {}},
        KeyCase{"delete", L"abc", 0, kNone, {{VK_DELETE}}, L"bc", 0, kNone, {}},
        KeyCase{"delete at the end", L"abc", 3, kNone, {{VK_DELETE}}, L"", 3, kNone, {EDIT_FAIL_DELETE_AT_END}},
        KeyCase{"ctrl delete deletes up to the next word", L"one two", 0, kNone, {Ctrl(VK_DELETE)}, L"two", 0, kNone,
                {}},
        KeyCase{"enter", L"abc", 1, kNone, {{VK_RETURN}}, L"a\nbc", 2, kNone, {}},
        KeyCase{"enter replaces the selection", L"abcd", 3, {1, 3}, {{VK_RETURN}}, L"a\nd", 2, kNone, {}},
        KeyCase{"tab", L"ab", 1, kNone, {{VK_TAB}}, L"a\tb", 2, kNone, {}},
        KeyCase{"tab over a selection in one line", L"abcd", 3, {1, 3}, {{VK_TAB}}, L"a\td", 2, kNone,
                {EDIT_FAIL_INDENT}},
        KeyCase{"tab indents the selected lines", L"ab\ncd\nef", 4, {1, 4}, {{VK_TAB}}, L"\tab\n\tcd\nef", 8, {0, 8},
                {}},
        KeyCase{"shift tab unindents them", L"\tab\n    cd\nef", 6, {1, 6}, {Shift(VK_TAB)}, L"ab\ncd\nef", 6, {0, 6},
                {}},
        KeyCase{"ctrl tab does nothing", L"ab", 1, kNone, {Ctrl(VK_TAB)}, L"", 1, kNone, {}}));

TEST(EditKeys, ReadOnlyKeysOnlyPage)
{
    EditFixture f(300, 200);
    f.SetText(NumberedLines(100));
    f.edit.SetReadOnly(TRUE);
    f.edit.MoveCaretToOffset(3, TRUE, FALSE);
    PressKeys(f.edit, {{VK_RIGHT}, {VK_DOWN}, {VK_DELETE}, {VK_RETURN}});
    EXPECT_EQ(NumberedLines(100), f.Text());
    EXPECT_EQ(3, f.edit.GetCaretOffset());
    EXPECT_EQ(-1, f.edit.m_nLastKey);

    SCROLLINFO info{};
    f.edit.GetScrollInfo(SB_VERT, &info);
    const int page = static_cast<int>(info.nPage);
    PressKeys(f.edit, {{VK_TAB}});
    EXPECT_EQ(page - 1, f.edit.GetFirstVisibleRow());
    EXPECT_EQ(page - 1, f.edit.GetCaretRow());
    PressKeys(f.edit, {Shift(VK_TAB)});
    EXPECT_EQ(0, f.edit.GetFirstVisibleRow());
    EXPECT_EQ(0, f.edit.GetCaretRow());
    EXPECT_EQ(3, f.edit.GetCaretColumn());
}

TEST(EditKeys, PageDownAndUpMoveTheViewAndTheCaretByAPage)
{
    EditFixture f(300, 200);
    f.SetText(NumberedLines(100));
    SCROLLINFO info{};
    f.edit.GetScrollInfo(SB_VERT, &info);
    const int page = static_cast<int>(info.nPage);
    f.edit.MoveCaretToOffset(f.edit.GetRowStartOffset(2, FALSE) + 3, TRUE, FALSE);
    PressKeys(f.edit, {{VK_NEXT}, {VK_NEXT}});
    EXPECT_EQ(2 * (page - 1), f.edit.GetFirstVisibleRow());
    EXPECT_EQ(2 + 2 * (page - 1), f.edit.GetCaretRow());
    EXPECT_EQ(3, f.edit.GetCaretColumn());
    PressKeys(f.edit, {{VK_PRIOR}});
    EXPECT_EQ(page - 1, f.edit.GetFirstVisibleRow());
    EXPECT_EQ(2 + page - 1, f.edit.GetCaretRow());
    // In an unscrolled view the first page goes to the top row.
    f.edit.ScrollToStart(SB_VERT, FALSE);
    f.edit.MoveCaretToOffset(f.edit.GetRowStartOffset(2, FALSE) + 3, TRUE, FALSE);
    PressKeys(f.edit, {{VK_PRIOR}});
    EXPECT_EQ(3, f.edit.GetCaretOffset());
    // Where no page is left the caret goes to the text end.
    f.edit.MoveCaretToOffset(f.edit.GetTextLength() - 3, TRUE, FALSE);
    f.edit.ScrollTo(SB_VERT, SB_THUMBPOSITION, 100);
    PressKeys(f.edit, {{VK_NEXT}});
    EXPECT_EQ(f.edit.GetTextLength(), f.edit.GetCaretOffset());
}

TEST(EditKeys, InsertSwitchesEveryControlToOverwriteAndReadOnlyRefuses)
{
    EditFixture f, g;
    CSize insertCaret;
    f.edit.GetCaretSize(insertCaret);
    EXPECT_EQ(2, insertCaret.cx);
    SendKey(f.edit, VK_INSERT);
    EXPECT_TRUE(g.edit.IsOverwriteMode());
    CSize overwriteCaret;
    g.edit.GetCaretSize(overwriteCaret);
    EXPECT_EQ(g.edit.m_nMaxCharWidth, overwriteCaret.cx);
    EXPECT_EQ(g.edit.GetRowHeight(), overwriteCaret.cy);
    g.SetText(L"abc");
    TypeKeys(g.edit, L"x");
    EXPECT_EQ(L"xbc", g.Text());
    SendKey(g.edit, VK_INSERT);
    EXPECT_FALSE(f.edit.IsOverwriteMode());

    f.edit.SetReadOnly(TRUE);
    SendKey(f.edit, VK_INSERT);
    EXPECT_FALSE(f.edit.IsOverwriteMode());
    EXPECT_FALSE(f.edit.ToggleOverwriteMode());
    EXPECT_FALSE(f.edit.IsOverwriteMode());
    EXPECT_EQ(std::vector<DWORD>{EDIT_FAIL_READ_ONLY_OVERWRITE}, f.edit.m_failures);
}

TEST(EditKeys, TypingInsertsPrintableCharactersOnly)
{
    EditFixture f;
    f.SetText(L"ad");
    f.edit.MoveCaretToOffset(1, TRUE, FALSE);
    TypeKeys(f.edit, L"bc");
    for (wchar_t control : {L'\t', L'\r', L'\b', L'\x1b', L'\x03'})
        f.edit.SendMessage(WM_CHAR, control, 1);
    EXPECT_EQ(L"abcd", f.Text());
    EXPECT_EQ(3, f.edit.GetCaretOffset());
    // Over a selection the character replaces it.
    f.edit.SetSelection(0, 2, FALSE, FALSE);
    TypeKeys(f.edit, L"X");
    EXPECT_EQ(L"Xcd", f.Text());
    f.edit.SetReadOnly(TRUE);
    TypeKeys(f.edit, L"y");
    EXPECT_EQ(L"Xcd", f.Text());
}

} // namespace

namespace {

// The cursor the control sets when the system asks over its client area, after a move
// brought the pointer to `client`.
HCURSOR CursorOver(EditFixture& f, CPoint client)
{
    f.edit.SendMessage(WM_MOUSEMOVE, 0, At(client));
    ::SetCursor(nullptr);
    f.edit.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(f.edit.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return ::GetCursor();
}

TEST(EditKeys, TheMouseCursorIsAnIBeamOverTheTextAndInReadOnlyOnlyNearIt)
{
    EditFixture f;
    f.SetText(L"ab\ncd");
    const HCURSOR ibeam = ::LoadCursorW(nullptr, IDC_IBEAM);
    CPoint inText(f.edit.GetTextArea().left + 3, 3);
    CPoint farRight(f.edit.GetTextArea().right - 20, 3);
    EXPECT_EQ(ibeam, CursorOver(f, inText));
    EXPECT_EQ(ibeam, CursorOver(f, farRight));
    f.edit.SetReadOnly(TRUE);
    EXPECT_EQ(ibeam, CursorOver(f, inText));
    EXPECT_NE(ibeam, CursorOver(f, farRight));
}

// With Ctrl down (as the thread's key state says, which the system's question about the
// cursor goes by) the cursor is a hand over a link, from the move that brings the
// pointer there: the system asks for the cursor before it hands over the move.
TEST(EditKeys, WithCtrlDownTheCursorIsAHandOverALink)
{
    EditFixture f;
    f.SetText(L"see http://x.org/a now");
    CPainted painted(f.edit);   // painting finds the links
    const HCURSOR hand = ::LoadCursorW(nullptr, IDC_HAND), ibeam = ::LoadCursorW(nullptr, IDC_IBEAM);
    const CPoint link = PointAt(f.edit, 9), plain = PointAt(f.edit, 1);
    {
        CThreadKeysDown ctrl({VK_CONTROL});
        EXPECT_EQ(hand, CursorOver(f, link));
        EXPECT_EQ(0, f.edit.m_nHotHyperlink);
        EXPECT_EQ(ibeam, CursorOver(f, plain));
        EXPECT_EQ(-1, f.edit.m_nHotHyperlink);

        ::SetCursor(nullptr);
        f.edit.SendMessage(WM_MOUSEMOVE, MK_CONTROL, At(link));
        EXPECT_EQ(hand, ::GetCursor()) << "the move itself";
        // Over a scroll bar the last move's point is stale: the control leaves the cursor
        // to the default.
        ::SetCursor(nullptr);
        f.edit.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(f.edit.GetScrollBarCtrl(SB_VERT)->m_hWnd),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_EQ(::LoadCursorW(nullptr, IDC_ARROW), ::GetCursor());
    }
    EXPECT_EQ(ibeam, CursorOver(f, link)) << "Ctrl up";
    EXPECT_EQ(0, f.edit.m_nHotHyperlink);
}

} // namespace
