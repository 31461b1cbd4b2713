// The program's edit control: element blocks in a real control that stay collapsed when
// their text is parsed again, tag colouring, the silent failure codes and member-access
// tokens.
#include "viewers/CustomEditCtrl.h"

#include "framework/gdi/Font.h"
#include "tests/support/WindowTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct CustomFixture {
    CWnd host;
    CFont font;
    CCustomEditCtrl edit;

    explicit CustomFixture(const wchar_t* text)
    {
        EXPECT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                  500, 400, nullptr, nullptr));
        LOGFONTW logFont{};
        logFont.lfHeight = -16;
        lstrcpyW(logFont.lfFaceName, L"Tahoma");
        font.CreateFontIndirect(&logFont);
        EXPECT_TRUE(edit.CreateEditWindow(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &host, 100));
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

} // namespace
