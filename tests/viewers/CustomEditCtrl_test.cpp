// The program's edit control: element blocks in a real control that stay collapsed when
// their text is parsed again, tag colouring, the silent failure codes, member-access
// tokens and tooltips.
#include "viewers/CustomEditCtrl.h"

#include "editctrl/CodeMarkers.h"
#include "framework/gdi/DC.h"

#include "framework/gdi/Font.h"
#include "tests/support/WindowTest.h"

#include <gtest/gtest.h>

#include <list>
#include <string>

namespace {

struct CustomFixture {
    CWnd host;
    CFont font;
    CCustomEditCtrl edit;

    explicit CustomFixture(const wchar_t* text)
    {
        RequireWindow(host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                    500, 400, nullptr, nullptr),
                      "The host window");
        LOGFONTW logFont{};
        logFont.lfHeight = -16;
        lstrcpyW(logFont.lfFaceName, L"Tahoma");
        font.CreateFontIndirect(&logFont);
        RequireWindow(edit.CreateEditWindow(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &host, 100),
                      "The edit control");
        edit.SetFont(font);
        edit.SetOutliningOn(TRUE);
        edit.SetOutlineParsingOn(TRUE);
        edit.SetAutoOutlining(TRUE);
        edit.SetTagOutlining(TRUE);
        edit.SetWindowText(text);
        PumpPending();
    }
};

TEST(CustomEditCtrl, CollapsedElementStaysCollapsedWhenParsedAgain)
{
    // <a> spans all; <b> [7, 16] holds two line feeds.
    CustomFixture f(L"<a>\nzz\n<b>\nq\n</b>\n</a>");
    CCodeOutlineNode* pB = f.edit.GetOutlineRoot()->FindNodeAt(12);
    ASSERT_NE(nullptr, pB);
    ASSERT_EQ(CString(L"<b>"), pB->m_strReplacement);
    ASSERT_TRUE(f.edit.ToggleOutlineNode(pB));
    EXPECT_EQ(2, f.edit.GetHiddenRowCount());

    // A deletion in <a> parses <a> again: <b> comes back as a new node, still collapsed.
    f.edit.SetSelection(4, 5, FALSE, FALSE);
    ASSERT_TRUE(f.edit.DeleteSelection(FALSE, FALSE, FALSE));
    CCodeOutlineNode* pNew = f.edit.FindCollapsedNodeAt(10);
    ASSERT_NE(nullptr, pNew);
    EXPECT_EQ(6, pNew->m_nStart);
    EXPECT_EQ(CString(L"<b>"), pNew->m_strReplacement);
    EXPECT_EQ(2, f.edit.GetHiddenRowCount());
    EXPECT_TRUE(f.edit.GetOutlineRoot()->Check());
}

TEST(CustomEditCtrl, TypedElementFolds)
{
    CustomFixture f(L"");
    for (wchar_t ch : std::wstring(L"<p>\nx\n</p>")) {
        if (ch == L'\n')
            f.edit.SendMessage(WM_KEYDOWN, VK_RETURN, 1);
        else
            f.edit.SendMessage(WM_CHAR, ch, 1);
    }
    ASSERT_EQ(L"<p>\nx\n</p>", std::wstring(f.edit.GetTextBuffer().GetString()));
    const auto& blocks = f.edit.GetOutlineRoot()->GetChildren();
    ASSERT_EQ(1u, blocks.size());
    EXPECT_EQ(0, blocks[0]->m_nStart);
    EXPECT_EQ(9, blocks[0]->m_nEnd);
    EXPECT_EQ(CString(L"<p>"), blocks[0]->m_strReplacement);
}

TEST(CustomEditCtrl, TagColouring)
{
    CustomFixture f(L"<a href=\"x\">t</a><%= y %>");
    const COLORREF text = f.edit.GetEffectiveTextColor(), back = f.edit.GetEffectiveBackColor();
    const COLORREF scheme = 0x00AA00, schemeBack = 0xEEEEEE;
    struct Case {
        int offset;
        COLORREF inText, inBack;
        COLORREF outText, outBack;
    };
    const Case cases[] = {
        {0, text, back, 0xFF0000, back},              // "<"
        {1, text, back, 0x0000FF, back},              // tag name: red
        {7, text, back, 0xFF0000, back},              // "="
        {8, scheme, back, scheme, back},              // already coloured by the scheme
        {12, scheme, schemeBack, text, back},         // between tags: scheme colours dropped
        {20, scheme, schemeBack, scheme, schemeBack}, // inside "<% %>"
    };
    const CString& buffer = f.edit.GetTextBuffer();
    for (const Case& c : cases) {
        COLORREF clrText = c.inText, clrBack = c.inBack;
        f.edit.AdjustCharColor(buffer[c.offset], c.offset, clrText, clrBack);
        EXPECT_EQ(c.inText, clrText) << "unchanged while tag colouring is off, offset " << c.offset;
        f.edit.m_bTagColoring = TRUE;
        f.edit.AdjustCharColor(buffer[c.offset], c.offset, clrText, clrBack);
        f.edit.m_bTagColoring = FALSE;
        EXPECT_EQ(c.outText, clrText) << "offset " << c.offset;
        EXPECT_EQ(c.outBack, clrBack) << "offset " << c.offset;
    }
}

TEST(CustomEditCtrl, SilentFailuresAndMemberAccessTokens)
{
    EXPECT_FALSE(CCustomEditCtrl::BeepsFor(0x100000));
    EXPECT_FALSE(CCustomEditCtrl::BeepsFor(0x400000));
    EXPECT_FALSE(CCustomEditCtrl::BeepsFor(0x800000));
    EXPECT_TRUE(CCustomEditCtrl::BeepsFor(0x40020000));
    EXPECT_TRUE(CCustomEditCtrl::BeepsFor(0x1));

    struct Case {
        const wchar_t* text;
        int offset;
        bool found;
        const wchar_t* token;
        int after;
    };
    const Case cases[] = {
        {L"a.b", 1, true, L".", 0},      {L"p -\n> q", 4, true, L"->", 1}, {L"a::b", 2, true, L"::", 0},
        {L"a > b", 2, false, L"", 2},    {L"ab", 1, false, L"", 1},        {L"a.b", 5, false, L"", 5},
    };
    CCustomEditCtrl edit;
    for (const Case& c : cases) {
        int offset = c.offset;
        CString token;
        EXPECT_EQ(c.found, edit.MatchMemberAccessToken(CString(c.text), offset, token) != FALSE) << c.offset;
        EXPECT_EQ(CString(c.token), token);
        EXPECT_EQ(c.after, offset);
    }
}

TEST(CustomEditCtrl, DoubleClickInSidebarTogglesLineMarkAndColour)
{
    CustomFixture f(L"one\ntwo\nthree");
    const int rowHeight = f.edit.GetRowHeight();
    const LPARAM row1 = MAKELPARAM(1, rowHeight + rowHeight / 2);
    auto doubleClick = [&] {
        f.edit.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, row1);
        f.edit.SendMessage(WM_LBUTTONUP, 0, row1);
        f.edit.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, row1);
        f.edit.SendMessage(WM_LBUTTONUP, 0, row1);
    };
    CCodeEditMarker* pMarker = nullptr;
    doubleClick();
    EXPECT_FALSE(f.edit.FindMarkerAtLine(1, pMarker, CUSTOM_MARKER_LINE_MARK)) << "marking is off by default";

    EXPECT_FALSE(f.edit.SetToggleMarksByDblClick(TRUE));
    doubleClick();
    ASSERT_TRUE(f.edit.FindMarkerAtLine(1, pMarker, CUSTOM_MARKER_LINE_MARK));
    COLORREF text = 1, back = 1;
    ASSERT_TRUE(f.edit.GetLineColorMarkerColors(1, text, back));
    EXPECT_EQ(0u, text);
    EXPECT_EQ(0x7F7FFFu, back);
    EXPECT_FALSE(f.edit.FindMarkerAtLine(0, pMarker, CUSTOM_MARKER_LINE_MARK));

    doubleClick();
    EXPECT_FALSE(f.edit.FindMarkerAtLine(1, pMarker, CUSTOM_MARKER_LINE_MARK));
    EXPECT_FALSE(f.edit.GetLineColorMarkerColors(1, text, back));
    EXPECT_TRUE(f.edit.GetMarkers().empty());
}

TEST(CustomEditCtrl, LineMarkIsADarkRedDotInTheSidebar)
{
    CustomFixture f(L"one\ntwo");
    f.edit.ToggleLineMark(0);
    CRect client;
    f.edit.GetClientRect(&client);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, client.Width(), client.Height());
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    f.edit.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    const int middle = f.edit.GetRowHeight() / 2;
    EXPECT_EQ(0x00007Fu, ::GetPixel(memory, 2, middle) & 0xFFFFFF) << "the dot on row 0";
    EXPECT_NE(0x00007Fu, ::GetPixel(memory, 2, f.edit.GetRowHeight() + middle) & 0xFFFFFF) << "none on row 1";
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
}

TEST(CustomEditCtrl, FixedMarkersStayOnTheirLine)
{
    CustomFixture f(L"a\nb\nc\nd");
    auto add = [&](UINT type, int line) {
        auto* pMarker = new CCodeEditMarker;
        pMarker->m_unType = type;
        ASSERT_NE(nullptr, f.edit.AddMarker(pMarker, line, FALSE));
    };
    add(CUSTOM_MARKER_LINE_MARK, 2);
    add(CUSTOM_MARKER_FIXED, 2);
    add(CUSTOM_MARKER_FIXED, 1);
    // A new line above both: the ordinary marker follows its line, the fixed one stays.
    f.edit.InsertText(L"x\n", 0, FALSE, FALSE, TRUE, FALSE, FALSE);
    CCodeEditMarker* pMarker = nullptr;
    EXPECT_TRUE(f.edit.FindMarkerAtLine(3, pMarker, CUSTOM_MARKER_LINE_MARK));
    EXPECT_TRUE(f.edit.FindMarkerAtLine(2, pMarker, CUSTOM_MARKER_FIXED));
    // Deleting line 1 ("a\n" now): the fixed marker there does not die with it.
    f.edit.SetSelection(2, 4, FALSE, FALSE);
    ASSERT_TRUE(f.edit.DeleteSelection(FALSE, FALSE, FALSE));
    EXPECT_TRUE(f.edit.FindMarkerAtLine(1, pMarker, CUSTOM_MARKER_FIXED));
    EXPECT_TRUE(f.edit.FindMarkerAtLine(2, pMarker, CUSTOM_MARKER_LINE_MARK));
    EXPECT_EQ(3u, f.edit.GetMarkers().size());
}

TEST(CustomEditCtrl, FindHistoryKeepsEachTextOnceMostRecentLast)
{
    CustomFixture f(L"alpha beta alpha");
    g_EditFindHistory.clear();
    EXPECT_TRUE(f.edit.SearchAndSelect(L"alpha", TRUE, FALSE, FALSE));
    EXPECT_FALSE(f.edit.SearchAndSelect(L"gamma", TRUE, FALSE, FALSE));
    EXPECT_TRUE(f.edit.SearchAndSelect(L"alpha", TRUE, FALSE, FALSE));
    const std::list<CString> expected{L"gamma", L"alpha"};
    EXPECT_EQ(expected, g_EditFindHistory);
    int start, end;
    f.edit.GetSelectionRange(start, end);
    EXPECT_EQ(11, std::min(start, end)) << "the second search goes on to the next match";
}

TEST(CustomEditCtrl, ToolTipsOnlyForTableWords)
{
    CustomFixture f(L"plain words");
    CString text = L"plain";
    EXPECT_FALSE(f.edit.AcceptToolTipText(text)) << "a plain word gets no tooltip";
    f.edit.GetToolTipTable()[L"plain"] = L"A word of the table";
    EXPECT_TRUE(f.edit.AcceptToolTipText(text));
    EXPECT_EQ(CString(L"A word of the table"), text);
}

// The text of a collapsed block shows as it is where the last mouse move left the pointer.
TEST(CustomEditCtrl, TheCollapsedBlockUnderThePointerShowsItsText)
{
    CustomFixture f(L"<a>\nzz\n<b>\nq\n</b>\n</a>");
    CCodeOutlineNode* pB = f.edit.GetOutlineRoot()->FindNodeAt(12);
    ASSERT_NE(nullptr, pB);
    ASSERT_TRUE(f.edit.ToggleOutlineNode(pB));
    // Painting places the block's label.
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 400, 300);
    ::ReleaseDC(nullptr, screen);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    f.edit.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    const CRect& rect = pB->m_rectLabel;
    const CPoint label((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    CString block;
    ASSERT_TRUE(f.edit.GetCollapsedBlockTextAtPoint(label, block, FALSE));
    f.edit.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(label.x, label.y));
    CString text = block;
    EXPECT_TRUE(f.edit.AcceptToolTipText(text));
    EXPECT_EQ(block, text);
}

} // namespace
