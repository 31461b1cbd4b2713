// The editing primitives on a real control: tables of edits with the text, caret,
// refusals and change notifications they leave behind, including the line-length limit.
#include "tests/editctrl/EditTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Edit = std::function<BOOL(CTestEditCtrl&)>;

struct EditCase {
    const char* name;
    std::wstring text;
    int caret;
    bool overwrite;
    Edit edit;
    BOOL result;
    std::wstring expected;
    int expectedCaret;
    std::vector<DWORD> failures;
    int changes;   // "MYMFC_ON_EDITCHANGE" received by the parent
};

std::ostream& operator<<(std::ostream& os, const EditCase& c)
{
    return os << c.name;
}

// Restores insert mode, which is shared by every control of the process.
struct OverwriteMode {
    explicit OverwriteMode(bool on) { g_overwriteMode = on; }
    ~OverwriteMode() { g_overwriteMode = FALSE; }
};

Edit Type(const std::wstring& chars)
{
    return [chars](CTestEditCtrl& e) {
        BOOL ok = TRUE;
        for (wchar_t ch : chars)
            ok = e.InsertChar(ch, TRUE) && ok;
        return ok;
    };
}

Edit Insert(const std::wstring& text, int offset = -1, BOOL noAutoBreak = TRUE)
{
    return [=](CTestEditCtrl& e) { return e.InsertText(text.c_str(), offset, TRUE, FALSE, TRUE, FALSE, noAutoBreak); };
}

Edit InsertColumn(const std::wstring& text, int offset)
{
    return [=](CTestEditCtrl& e) { return e.InsertColumnText(text.c_str(), offset, TRUE, FALSE, TRUE, FALSE); };
}

Edit Enter()
{
    return [](CTestEditCtrl& e) { return e.InsertNewLine(TRUE, FALSE, e.GetCaretOffset(), TRUE); };
}

Edit Tab()
{
    return [](CTestEditCtrl& e) { return e.InsertTab(TRUE); };
}

Edit Delete()
{
    return [](CTestEditCtrl& e) { return e.DeleteChar(TRUE, FALSE); };
}

const std::wstring k2046 = Repeat(L'x', 2046);
const std::wstring k2047 = Repeat(L'x', 2047);

class Primitives : public testing::TestWithParam<EditCase> {};

TEST_P(Primitives, LeaveTheExpectedTextCaretRefusalsAndNotifications)
{
    const EditCase& c = GetParam();
    EditFixture f;
    f.SetText(c.text);
    f.edit.MoveCaretToOffset(c.caret, TRUE, FALSE);
    f.host.m_nChanges = 0;
    OverwriteMode mode(c.overwrite);

    EXPECT_EQ(c.result, c.edit(f.edit));
    EXPECT_EQ(c.expected, f.Text());
    EXPECT_EQ(c.expectedCaret, f.edit.GetCaretOffset());
    EXPECT_EQ(c.failures, f.edit.m_failures);
    EXPECT_EQ(c.changes, f.host.m_nChanges);
    EXPECT_EQ(f.edit.CountCharInString(f.edit.GetTextBuffer(), L'\n') + 1, f.edit.GetLineCount());
    EXPECT_EQ(f.edit.GetRowOfOffset(f.edit.GetCaretOffset(), TRUE, FALSE), f.edit.GetCaretRow());
}

INSTANTIATE_TEST_SUITE_P(
    Typing, Primitives,
    testing::Values(
        EditCase{"three characters", L"", 0, false, Type(L"abc"), TRUE, L"abc", 3, {}, 3},
        EditCase{"in the middle", L"ab", 1, false, Type(L"x"), TRUE, L"axb", 2, {}, 1},
        EditCase{"overwrite replaces", L"ab", 0, true, Type(L"x"), TRUE, L"xb", 1, {}, 1},
        EditCase{"overwrite inserts at a line end", L"ab\ncd", 2, true, Type(L"x"), TRUE, L"abx\ncd", 3, {}, 1},
        EditCase{"overwrite appends at the text end", L"ab", 2, true, Type(L"x"), TRUE, L"abx", 3, {}, 1},
        EditCase{"overwrite newline only moves", L"ab\ncd", 1, true, Type(L"\n"), TRUE, L"ab\ncd", 3, {}, 0},
        EditCase{"newline inserts with indent", L"  ab", 3, false, Type(L"\n"), TRUE, L"  a\n  b", 6, {}, 1},
        EditCase{"in the middle of a full line", k2047, 1000, false, Type(L"y"), TRUE,
                 Repeat(L'x', 1000) + L"y\n" + Repeat(L'x', 1047), 1001, {}, 2},
        EditCase{"at the end of a full line", k2047, 2047, false, Type(L"y"), TRUE, k2047 + L"\ny", 2049, {}, 2}));

INSTANTIATE_TEST_SUITE_P(
    LineBreaksAndTabs, Primitives,
    testing::Values(
        EditCase{"enter inside the indent", L"    abc", 2, false, Enter(), TRUE, L"  \n    abc", 5, {}, 1},
        EditCase{"enter after the indent", L"    abc", 6, false, Enter(), TRUE, L"    ab\n    c", 11, {}, 1},
        EditCase{"enter without indent", L"abc", 1, false, Enter(), TRUE, L"a\nbc", 2, {}, 1},
        EditCase{"tab", L"ab", 1, false, Tab(), TRUE, L"a\tb", 2, {}, 1},
        EditCase{"tab into 2046 characters", k2046, 0, false, Tab(), TRUE, L"\t" + k2046, 1, {}, 1},
        EditCase{"tab into 2047 characters", k2047, 0, false, Tab(), FALSE, k2047, 0, {EDIT_FAIL_TAB_LINE_TOO_LONG}, 0},
        EditCase{"overwrite tab only moves", L"ab", 0, true, Tab(), TRUE, L"ab", 1, {}, 0}));

INSTANTIATE_TEST_SUITE_P(
    Deleting, Primitives,
    testing::Values(
        EditCase{"a character", L"ab", 0, false, Delete(), TRUE, L"b", 0, {}, 1},
        EditCase{"a line break", L"ab\ncd", 2, false, Delete(), TRUE, L"abcd", 2, {}, 1},
        EditCase{"at the text end", L"ab", 2, false, Delete(), FALSE, L"ab", 2, {EDIT_FAIL_DELETE_AT_END}, 0},
        EditCase{"joining lines too long", Repeat(L'a', 1500) + L"\n" + Repeat(L'b', 600), 1500, false, Delete(),
                 FALSE, Repeat(L'a', 1500) + L"\n" + Repeat(L'b', 600), 1500, {EDIT_FAIL_JOINED_LINE_TOO_LONG}, 0},
        EditCase{"joining lines just short enough", Repeat(L'a', 1446) + L"\n" + Repeat(L'b', 600), 1446, false,
                 Delete(), TRUE, Repeat(L'a', 1446) + Repeat(L'b', 600), 1446, {}, 1}));

INSTANTIATE_TEST_SUITE_P(
    InsertingText, Primitives,
    testing::Values(
        EditCase{"carriage returns dropped", L"", 0, false, Insert(L"a\r\nb"), TRUE, L"a\nb", 3, {}, 1},
        EditCase{"a long line in three", L"", 0, false, Insert(Repeat(L'x', 5000)), TRUE,
                 k2047 + L"\n" + k2047 + L"\n" + Repeat(L'x', 906), 5002, {}, 1},
        EditCase{"into a full line: broken once", k2047, 0, false, Insert(L"z"), TRUE,
                 L"z" + k2046 + L"\nx", 1, {}, 2},
        EditCase{"at another offset", L"ab\ncd", 0, false, Insert(L"XY", 4), TRUE, L"ab\ncXYd", 6, {}, 1},
        EditCase{"with the automatic break", L"abc", 3, false, Insert(Repeat(L'y', 2046), -1, FALSE), TRUE,
                 L"abc\n" + Repeat(L'y', 2046), 2050, {EDIT_FAIL_LINE_BROKEN_BEFORE_INSERT}, 1},
        EditCase{"column block", L"abc\ndef\nghi", 1, false, InsertColumn(L"X\nY", 1), TRUE, L"aXbc\ndYef\nghi", 1,
                 {}, 2},
        EditCase{"column block past the last line", L"abc\ndef", 5, false, InsertColumn(L"1\n2\n3\n", 5), TRUE,
                 L"abc\nd1ef\n 2\n 3", 5, {}, 3},
        EditCase{"column block into a short line", L"a\nbcd", 0, false, InsertColumn(L"X\r\nY", 0), TRUE,
                 L"X\nYa\nbcd", 3, {}, 1}));

TEST(EditPrimitives, DeleteWithASelectionDeletesOnlyTheSelection)
{
    EditFixture f;
    f.SetText(L"one\ntwo\nthree");
    f.edit.MoveCaretToOffset(12, TRUE, FALSE);
    f.edit.SetSelection(6, 2, TRUE, FALSE);   // made backwards
    f.host.m_nChanges = 0;
    EXPECT_TRUE(f.edit.DeleteChar(TRUE, FALSE));
    EXPECT_EQ(L"ono\nthree", f.Text());
    EXPECT_EQ(2, f.edit.GetCaretOffset());
    EXPECT_EQ(1, f.edit.GetLineCount() - 1);
    EXPECT_EQ(1, f.host.m_nChanges);
    int start = 0, end = 0;
    f.edit.GetSelectionRange(start, end);
    EXPECT_EQ(-1, start);
    EXPECT_EQ(-1, end);
    EXPECT_FALSE(f.edit.DeleteSelection(TRUE, FALSE));
    EXPECT_EQ(std::vector<DWORD>{EDIT_FAIL_NO_SELECTION}, f.edit.m_failures);
}

TEST(EditPrimitives, TabsNotKeptBecomeSpaces)
{
    EditFixture f;
    f.edit.m_bKeepTabs = FALSE;
    f.edit.InsertText(L"a\tb", 0, TRUE, FALSE, TRUE, FALSE, TRUE);
    EXPECT_EQ(L"a    b", f.Text());
    f.edit.MoveCaretToOffset(1, TRUE, FALSE);
    f.edit.InsertTab(TRUE);
    EXPECT_EQ(L"a        b", f.Text());
    EXPECT_EQ(5, f.edit.GetCaretOffset());
}

// A control whose veto hooks refuse, and which tries to move the caret while it is told
// of a change.
class CVetoEditCtrl : public CTestEditCtrl {
public:
    BOOL m_bVeto = FALSE;
    std::vector<BOOL> m_caretMovesDuringChange;
    BOOL MayInsertText(const CString&, int) override { return !m_bVeto; }
    BOOL MayDeleteText(int, const CString&) override { return !m_bVeto; }
    void OnTextChanged(int nOffset, const CString& text, BOOL bInserted) override
    {
        m_caretMovesDuringChange.push_back(MoveCaretToOffset(0, FALSE, FALSE));
        CTestEditCtrl::OnTextChanged(nOffset, text, bInserted);
    }
};

TEST(EditPrimitives, AVetoRefusesWithoutReportAndWithoutChange)
{
    CEditHostWnd host;
    ASSERT_TRUE(host.CreateHost());
    CVetoEditCtrl edit;
    ASSERT_TRUE(edit.CreateEditWindow(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 1));
    edit.SetWindowText(L"ab");
    edit.MoveCaretToOffset(1, TRUE, FALSE);
    host.m_nChanges = 0;
    edit.m_bVeto = TRUE;
    EXPECT_FALSE(edit.InsertChar(L'x', TRUE));
    EXPECT_FALSE(edit.InsertText(L"xy", 0, TRUE, FALSE, TRUE, FALSE, TRUE));
    EXPECT_FALSE(edit.InsertNewLine(TRUE, FALSE, 1, TRUE));
    EXPECT_FALSE(edit.InsertTab(TRUE));
    EXPECT_FALSE(edit.DeleteChar(TRUE, FALSE));
    EXPECT_EQ(L"ab", std::wstring(edit.GetTextBuffer().GetString()));
    EXPECT_EQ(1, edit.GetCaretOffset());
    EXPECT_TRUE(edit.m_failures.empty());
    EXPECT_EQ(0, host.m_nChanges);
    EXPECT_FALSE(edit.IsModified());
}

TEST(EditPrimitives, SetTextNotifiesOnceWithTextAndNeverWithNullAndSuspendsTheCaret)
{
    CEditHostWnd host;
    ASSERT_TRUE(host.CreateHost());
    CVetoEditCtrl edit;
    ASSERT_TRUE(edit.CreateEditWindow(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, 1));
    EXPECT_EQ(1, host.m_nChanges);   // creation inserts the empty text
    struct {
        LPCWSTR text;
        int changes;
    } cases[] = {{L"one\r\ntwo", 1}, {L"", 1}, {nullptr, 0}};
    for (const auto& c : cases) {
        host.m_nChanges = 0;
        edit.m_caretMovesDuringChange.clear();
        edit.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.text));
        EXPECT_EQ(c.changes, host.m_nChanges) << (c.text ? "text" : "null");
        EXPECT_EQ(std::vector<BOOL>(c.changes, FALSE), edit.m_caretMovesDuringChange);
        EXPECT_EQ(0, edit.GetCaretOffset());
    }
    edit.SetWindowText(L"one\r\ntwo");
    EXPECT_EQ(L"one\ntwo", std::wstring(edit.GetTextBuffer().GetString()));
    EXPECT_FALSE(edit.IsModified());
    edit.MoveCaretToOffset(3, TRUE, FALSE);
    edit.InsertChar(L'!', TRUE);
    EXPECT_TRUE(edit.IsModified());
}

} // namespace
