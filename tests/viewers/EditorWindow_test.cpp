// The secure text editor window: the scheme of each language (its colours as the window
// paints them, and its foldable blocks), the text handed over in memory, the menu, the
// find commands and keys, printing, closing, and what is wiped on close. Save and Save
// Decrypted As: EditorWindowFile_test.cpp.
#include "viewers/EditorWindow.h"

#include "core/FileCipher.h"
#include "core/FileKeys.h"
#include "editctrl/CodeOutlineNode.h"
#include "framework/CommonDialogs.h"
#include "framework/WinApp.h"
#include "framework/base/MessageBox.h"
#include "res/Resource.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowTest.h"
#include "tests/viewers/EditorTestSupport.h"
#include "viewers/CustomEditCtrl.h"
#include "viewers/EditorSchemes.h"
#include "editctrl/CodeLanguageSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The edit control's client area painted into a bitmap through WM_PRINTCLIENT.
class CPaintedControl {
public:
    explicit CPaintedControl(CWnd& control)
    {
        control.GetClientRect(&m_rect);
        HDC screen = ::GetDC(nullptr);
        m_hDC = ::CreateCompatibleDC(screen);
        m_hBitmap = ::CreateCompatibleBitmap(screen, m_rect.Width(), m_rect.Height());
        ::ReleaseDC(nullptr, screen);
        m_hOld = ::SelectObject(m_hDC, m_hBitmap);
        control.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_hDC), PRF_CLIENT);
    }
    ~CPaintedControl()
    {
        ::SelectObject(m_hDC, m_hOld);
        ::DeleteObject(m_hBitmap);
        ::DeleteDC(m_hDC);
    }
    // Whether a pixel of the colour lies in the rectangle.
    bool HasColor(const CRect& rect, COLORREF color) const
    {
        for (int y = std::max(0L, rect.top); y < std::min(rect.bottom, m_rect.bottom); ++y)
            for (int x = std::max(0L, rect.left); x < std::min(rect.right, m_rect.right); ++x)
                if ((::GetPixel(m_hDC, x, y) & 0xFFFFFF) == color)
                    return true;
        return false;
    }

private:
    CRect m_rect;
    HDC m_hDC;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOld;
};

// The cell of the characters [offset, offset + count) on the control.
CRect TextCell(CCustomEditCtrl& edit, int offset, int count)
{
    CPoint start, end;
    edit.OffsetToPoint(offset, start);
    edit.OffsetToPoint(offset + count, end);
    return CRect(start.x, start.y, std::max(end.x, start.x + 1), start.y + edit.GetRowHeight());
}

struct SchemeCase {
    const wchar_t* name;
    UINT scheme;
    const char* text;
    const char* word;       // coloured by the scheme
    COLORREF color;
    int blocks;             // foldable blocks at the top of the tree
    const wchar_t* label;   // the first block's label
};

std::ostream& operator<<(std::ostream& out, const SchemeCase& c)
{
    return out << Utf8(c.name);
}

constexpr COLORREF kBlue = 0xFF0000, kDarkBlue = 0x800000, kDarkMagenta = 0x800080, kDarkGreen = 0x008000;

const SchemeCase kSchemeCases[] = {
    {L"main.cpp", IDR_SCHEME_CPP, "int main()\n{\n  return 0;\n}\n", "return", kBlue, 1, L"..."},
    {L"Page.HTML", IDR_SCHEME_HTML, "<html>\n<body>\n</body>\n</html>\n", "body", kDarkMagenta, 1, L"<html>"},
    {L"tool.bas", IDR_SCHEME_BASIC, "Sub Main()\n  Dim x As Integer\nEnd Sub\n", "Dim", kBlue, 1, L"Sub ... End Sub"},
    {L"unit.pas", IDR_SCHEME_PASCAL, "begin\n  x := 1;\nend.\n", "begin", kBlue, 1, L"begin ... end"},
    {L"boot.asm", IDR_SCHEME_ASM, "Go PROC\n  mov eax, 1\nGo ENDP\n", "mov", kDarkBlue, 1, L"PROC ... ENDP"},
    {L"prog.cs", IDR_SCHEME_CSHARP, "class A\n{\n  int x;\n}\n", "class", kBlue, 1, L"..."},
    {L"app.js", IDR_SCHEME_JAVASCRIPT, "function f()\n{\n  return 1;\n}\n", "function", kBlue, 1, L"..."},
    {L"query.sql", IDR_SCHEME_SQL, "SELECT a\n/* two\n lines */\nFROM t;\n", "lines", kDarkGreen, 1, L"/**/"},
    {L"data.xml", IDR_SCHEME_XML, "<a>\n <b x=\"1\"/>\n</a>\n", "\"1\"", kDarkBlue, 1, L"<a>"},
};

class EditorScheme : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(EditorScheme, ColoursAndFoldsItsLanguage)
{
    const SchemeCase& c = GetParam();
    CEditorWindow* pEditor = OpenEditor(c.text, c.name);
    CCustomEditCtrl& edit = *pEditor->GetEditCtrl();
    EXPECT_EQ(c.scheme, pEditor->GetSchemeId());
    CString title;
    pEditor->GetWindowText(title);
    EXPECT_EQ(L"Secure File: [" + CString(c.name) + L"]", title);

    const int offset = static_cast<int>(std::string(c.text).find(c.word));
    ASSERT_GE(offset, 0);
    {
        CPaintedControl painted(edit);
        EXPECT_TRUE(painted.HasColor(TextCell(edit, offset, static_cast<int>(strlen(c.word))), c.color))
            << "\"" << c.word << "\" is not painted in 0x" << std::hex << c.color;
    }
    const auto& blocks = edit.GetOutlineRoot()->GetChildren();
    ASSERT_EQ(static_cast<size_t>(c.blocks), blocks.size());
    EXPECT_EQ(CString(c.label), blocks[0]->m_strReplacement);
    EXPECT_TRUE(blocks[0]->IsComplete());
    EXPECT_TRUE(edit.GetOutlineRoot()->Check());
    pEditor->DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(NineSchemes, EditorScheme, ::testing::ValuesIn(kSchemeCases));

// Every scheme resource holds the keyword groups its language is given, with their
// colours (the lists are ours; their sizes are fixed).
TEST(EditorSchemes, KeywordGroupsHaveTheirCounts)
{
    struct Row {
        UINT id;
        std::vector<int> counts;
    };
    const Row rows[] = {
        {IDR_SCHEME_HTML, {45}},           {IDR_SCHEME_CPP, {94, 308, 25, 7}}, {IDR_SCHEME_BASIC, {120, 126, 79}},
        {IDR_SCHEME_PASCAL, {112, 15}},    {IDR_SCHEME_ASM, {142, 108, 70}},  {IDR_SCHEME_CSHARP, {107}},
        {IDR_SCHEME_JAVASCRIPT, {96, 178}}, {IDR_SCHEME_SQL, {133}},           {IDR_SCHEME_XML, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        CCodeSettingsText settings(LoadEditorSchemeText(row.id));
        CString colorData, group, keyword;
        ASSERT_TRUE(settings.GetElement(L"COLOR_DATA", colorData));
        CCodeSettingsText colors(colorData);
        std::vector<int> counts;
        while (colors.GetElement(L"KEYWORDS", group)) {
            CCodeSettingsText keywords(group);
            int n = 0;
            while (keywords.GetElement(L"Keyword", keyword))
                ++n;
            counts.push_back(n);
        }
        EXPECT_EQ(row.counts, counts);
    }
}

TEST(EditorSchemes, ChosenByExtensionInAnyCase)
{
    EXPECT_EQ(static_cast<UINT>(IDR_SCHEME_HTML), FindEditorScheme(L"C:\\x\\Page.HTML").nResourceId);
    EXPECT_TRUE(FindEditorScheme(L"Page.HTML").bTags);
    EXPECT_TRUE(FindEditorScheme(L"a.xml").bTags);
    EXPECT_FALSE(FindEditorScheme(L"a.h").bTags);
    EXPECT_EQ(static_cast<UINT>(IDR_SCHEME_CPP), FindEditorScheme(L"a.h").nResourceId);
    EXPECT_EQ(0u, FindEditorScheme(L"notes.txt").nResourceId);
    EXPECT_EQ(0u, FindEditorScheme(L"noextension").nResourceId);
}

// XML: elements fold (tag lexemes arise), and an apostrophe string is coloured only up
// to its closing apostrophe, not to the line end.
TEST(EditorWindow, XmlFoldsElementsAndColoursApostropheStringsAsPairs)
{
    CEditorWindow* pEditor = OpenEditor("<r>\n <e a='v'>t</e>\n</r>\n", L"d.xml");
    CCustomEditCtrl& edit = *pEditor->GetEditCtrl();
    const auto& blocks = edit.GetOutlineRoot()->GetChildren();
    ASSERT_EQ(1u, blocks.size());
    ASSERT_EQ(1u, blocks[0]->GetChildren().size());
    EXPECT_EQ(CString(L"<e>"), blocks[0]->GetChildren()[0]->m_strReplacement);
    {
        CPaintedControl painted(edit);
        const int quote = static_cast<int>(std::string("<r>\n <e a='v'>t</e>").find("'v'"));
        EXPECT_TRUE(painted.HasColor(TextCell(edit, quote, 3), kDarkBlue));
        EXPECT_FALSE(painted.HasColor(TextCell(edit, quote + 3, 1), kDarkBlue)) << "\">\" after the string";
    }
    pEditor->DestroyWindow();
}

TEST(EditorWindow, PlainTextGetsNoSchemeAndATextBufferIsDroppedOnceLoaded)
{
    CEditorWindow* pEditor = OpenEditor("just text", L"notes.txt");
    EXPECT_EQ(0u, pEditor->GetSchemeId());
    EXPECT_FALSE(pEditor->HasTextBuffer());
    EXPECT_EQ(CString(L"just text"), pEditor->GetEditCtrl()->GetTextBuffer());
    EXPECT_FALSE(pEditor->IsModified());
    pEditor->DestroyWindow();
}

// The text is drawn in "Courier New", whose characters are all one width, so that
// columns line up. Wine has no "Courier New": the test prefix (cmake/wine-prefix) stands
// Liberation Mono, of the same metrics, in for it, as the program's own prefix does.
TEST(EditorWindow, TextIsDrawnInCourierNewWithOneWidthForEveryCharacter)
{
    CEditorWindow* pEditor = OpenEditor("int x;\n", L"main.cpp");
    HFONT font = reinterpret_cast<HFONT>(pEditor->GetEditCtrl()->SendMessage(WM_GETFONT));
    ASSERT_NE(nullptr, font);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    ::GetTextFaceW(dc, LF_FACESIZE, face);
    SIZE narrow{}, wide{};
    ::GetTextExtentPoint32W(dc, L"iiii", 4, &narrow);
    ::GetTextExtentPoint32W(dc, L"WWWW", 4, &wide);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    // The face drawn with, by its own name in the font file.
    std::wstring drawn;
    if (const UINT size = ::GetOutlineTextMetricsW(dc, 0, nullptr)) {
        std::vector<BYTE> buffer(size);
        auto* outline = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
        if (::GetOutlineTextMetricsW(dc, size, outline))
            drawn = reinterpret_cast<const wchar_t*>(buffer.data() + reinterpret_cast<UINT_PTR>(outline->otmpFaceName));
    }
    ::SelectObject(dc, oldFont);
    ::DeleteDC(dc);
    pEditor->DestroyWindow();

    EXPECT_STREQ(L"Courier New", face);
    EXPECT_EQ(L"Liberation Mono", drawn);
    EXPECT_EQ(0, metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) << "the bit is set for a proportional face";
    EXPECT_GT(narrow.cx, 0);
    EXPECT_EQ(narrow.cx, wide.cx) << "iiii and WWWW";
}

TEST(EditorWindow, LargeTextIsNotOutlined)
{
    for (size_t size : {size_t(100000), size_t(100001)}) {
        // Short lines of filler between the braces, the whole exactly `size` bytes.
        std::string filler;
        while (filler.size() < size - 4)
            filler += "xxxxxxxxx\n";
        std::string text = "{\n" + filler.substr(0, size - 4) + "\n}";
        CEditorWindow* pEditor = OpenEditor(text, L"big.cpp");
        EXPECT_EQ(size == 100000 ? 1u : 0u, pEditor->GetEditCtrl()->GetOutlineRoot()->GetChildren().size()) << size;
        pEditor->DestroyWindow();
    }
}

TEST(EditorWindow, FindSeedsFromTheSelectionAndSearchesOnF3)
{
    CEditorWindow* pEditor = OpenEditor("alpha\tbeta gamma\nalpha\tbeta", L"f.txt");
    CCustomEditCtrl& edit = *pEditor->GetEditCtrl();
    g_editorFindText = L"before";
    edit.SetSelection(0, 10, FALSE, FALSE);
    ASSERT_TRUE(PressKey(*pEditor, edit.m_hWnd, 'F', true));
    CString box;
    pEditor->GetFindEdit().GetWindowText(box);
    EXPECT_EQ(CString(L"alpha beta"), box) << "the tab became a space";
    // A two-line selection keeps the find text.
    edit.SetSelection(0, 20, FALSE, FALSE);
    pEditor->GetFindEdit().SetWindowText(L"gamma");
    ASSERT_TRUE(PressKey(*pEditor, edit.m_hWnd, VK_F3, false));
    int start, end;
    edit.GetSelectionRange(start, end);
    EXPECT_EQ(11, std::min(start, end));
    EXPECT_EQ(CString(L"gamma"), g_EditFindHistory.back());
    g_editorFindText = L"kept";
    edit.SetSelection(0, 20, FALSE, FALSE);
    CString seed = g_editorFindText;
    pEditor->GetFindSeed(seed);
    EXPECT_EQ(CString(L"kept"), seed);
    pEditor->DestroyWindow();
}

TEST(EditorWindow, EditKeysAndUndo)
{
    CEditorWindow* pEditor = OpenEditor("one two", L"k.txt");
    CCustomEditCtrl& edit = *pEditor->GetEditCtrl();
    ASSERT_TRUE(PressKey(*pEditor, edit.m_hWnd, 'A', true));
    int start, end;
    edit.GetSelectionRange(start, end);
    EXPECT_EQ(7, std::max(start, end) - std::min(start, end));
    ASSERT_TRUE(PressKey(*pEditor, edit.m_hWnd, 'X', true));
    EXPECT_TRUE(edit.GetTextBuffer().IsEmpty());
    EXPECT_TRUE(pEditor->IsModified());
    ASSERT_TRUE(PressKey(*pEditor, edit.m_hWnd, 'Z', true));
    EXPECT_EQ(CString(L"one two"), edit.GetTextBuffer());
    ASSERT_TRUE(PressKey(*pEditor, edit.m_hWnd, 'Y', true));
    EXPECT_TRUE(edit.GetTextBuffer().IsEmpty());
    ASSERT_TRUE(PressKey(*pEditor, edit.m_hWnd, 'V', true));
    EXPECT_EQ(CString(L"one two"), edit.GetTextBuffer());
    // In the find box the Ctrl keys are the box's own: the editor's text stays unselected.
    edit.SetSelection(-1, -1, FALSE, FALSE);
    PressKey(*pEditor, pEditor->GetFindEdit().m_hWnd, 'A', true);
    edit.GetSelectionRange(start, end);
    EXPECT_EQ(start, end);
    AfxSetMessageBoxHandler([](HWND, const CString&, const CString&, UINT) { return IDNO; });
    pEditor->SendMessage(WM_COMMAND, IDCANCEL);
    AfxSetMessageBoxHandler(nullptr);
}

// The items of a menu as "caption=command" ("-" a separator), a pop-up's items after it,
// each indented with a tab.
std::vector<std::string> MenuItems(HMENU menu, const std::string& indent = "")
{
    std::vector<std::string> items;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        wchar_t text[100] = {};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_SUBMENU | MIIM_ID;
        info.dwTypeData = text;
        info.cch = 100;
        ::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        if (info.fType & MFT_SEPARATOR) {
            items.push_back(indent + "-");
        } else if (info.hSubMenu) {
            items.push_back(indent + Utf8(text));
            for (const std::string& item : MenuItems(info.hSubMenu, indent + "\t"))
                items.push_back(item);
        } else {
            items.push_back(indent + Utf8(text) + "=" + std::to_string(info.wID));
        }
    }
    return items;
}

// The window's menu holds the editor's commands and no others, and the keys are those of
// its key table: Ctrl+H and Ctrl+G open nothing, Up and Down leave the find box's text.
TEST(EditorWindow, MenuAndKeysAreTheEditorsOwn)
{
    CEditorWindow* pEditor = OpenEditor("one two\nthree\n", L"menu.txt");
    const std::vector<std::string> expected = {
        "&File",
        "\t&Save\tCtrl+S=32773",
        "\tSave Decrypted &As...=32774",
        "\t-",
        "\t&Print...\tCtrl+P=32775",
        "\t-",
        "\tE&xit=32778",
        "&Edit",
        "\t&Undo\tCtrl+Z=57643",
        "\tRedo\tCtrl+Y=57644",
        "\t-",
        "\tCu&t\tCtrl+X=57635",
        "\t&Copy\tCtrl+C=57634",
        "\t&Paste\tCtrl+V=57637",
        "\t-",
        "\tFind\tF3=57636",
        "\t-",
        "\tSelect All\tCtrl+A=57642",
    };
    EXPECT_EQ(expected, MenuItems(::GetMenu(pEditor->m_hWnd)));

    CCustomEditCtrl& edit = *pEditor->GetEditCtrl();
    int dialogs = 0;
    AfxSetDoModalHandler([&dialogs](CDialog&) -> INT_PTR {
        ++dialogs;
        return IDCANCEL;
    });
    g_EditFindHistory = {L"older search", L"newer search"};
    CEdit& find = pEditor->GetFindEdit();
    struct Key {
        HWND target;
        WPARAM key;
        bool ctrl;
    };
    const Key keys[] = {{edit.m_hWnd, 'H', true}, {edit.m_hWnd, 'G', true}, {find.m_hWnd, VK_UP, false},
                        {find.m_hWnd, VK_DOWN, false}};
    for (const Key& key : keys) {
        SCOPED_TRACE(key.key);
        find.SetWindowText(L"typed");
        edit.SetSelection(0, 3, FALSE, FALSE);
        PressKey(*pEditor, key.target, key.key, key.ctrl);
        PumpPending();
        EXPECT_EQ(0, dialogs);
        CString box;
        find.GetWindowText(box);
        EXPECT_EQ(CString(L"typed"), box);
        EXPECT_EQ(CString(L"one two\nthree\n"), edit.GetTextBuffer());
        EXPECT_FALSE(pEditor->IsModified());
    }
    AfxSetDoModalHandler({});
    g_EditFindHistory.clear();
    pEditor->DestroyWindow();
}

// Copying puts decrypted text on the clipboard; closing the window takes it off again,
// and the text the control held is overwritten.
TEST(EditorWindow, ClosingWipesItsClipboardCopy)
{
    CEditorWindow* pEditor = OpenEditor("secret words", L"s.txt");
    CCustomEditCtrl& edit = *pEditor->GetEditCtrl();
    edit.SetSelection(0, 6, FALSE, FALSE);
    ASSERT_TRUE(PressKey(*pEditor, edit.m_hWnd, 'C', true));
    ASSERT_TRUE(::IsClipboardFormatAvailable(CF_UNICODETEXT));
    pEditor->SendMessage(WM_COMMAND, IDCANCEL);
    PumpPending();
    EXPECT_FALSE(::IsClipboardFormatAvailable(CF_UNICODETEXT));
}

// The find texts come from the decrypted text (Ctrl+F seeds them from the selection):
// they stay while an editor window is open and are overwritten when the last one closes.
TEST(EditorWindow, FindTextsAreWipedWithTheLastWindow)
{
    CEditorWindow* pFirst = OpenEditor("secret words inside", L"one.txt");
    CEditorWindow* pSecond = OpenEditor("other text", L"two.txt");
    CCustomEditCtrl& edit = *pFirst->GetEditCtrl();
    edit.SetSelection(0, 12, FALSE, FALSE);
    ASSERT_TRUE(PressKey(*pFirst, edit.m_hWnd, 'F', true));
    ASSERT_EQ("secret words", Utf8(g_editorFindText.GetString()));
    ASSERT_FALSE(g_EditFindHistory.empty());
    EXPECT_EQ("secret words", Utf8(g_EditFindHistory.back().GetString()));
    // The find text's own characters, which must not outlive the windows.
    const wchar_t* characters = g_editorFindText.GetString();
    const int length = g_editorFindText.GetLength();

    pSecond->SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_EQ("secret words", Utf8(g_editorFindText.GetString())) << "a window is still open";
    EXPECT_FALSE(g_EditFindHistory.empty());
    pFirst->SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_TRUE(g_editorFindText.IsEmpty());
    EXPECT_TRUE(g_EditFindHistory.empty());
    ASSERT_EQ(characters, g_editorFindText.GetString()) << "the string kept its buffer";
    EXPECT_EQ(std::wstring(static_cast<size_t>(length), L'\0'), std::wstring(characters, static_cast<size_t>(length)));
}

// Print warns that the text goes to the spooler: No prints nothing; once accepted, the
// window does not ask again and goes straight to the print dialog.
TEST(EditorWindow, PrintAsksOncePerWindowBeforeTheTextGoesToTheSpooler)
{
    CEditorWindow* pEditor = OpenEditor("page text", L"p.txt");
    int asked = 0, dialogs = 0;
    AfxSetMessageBoxHandler([&](HWND, const CString& text, const CString&, UINT) {
        ++asked;
        EXPECT_NE(-1, text.Find(L"spooler"));
        return asked == 1 ? IDNO : IDYES;
    });
    AfxSetDoModalHandler([&](CDialog& dialog) -> INT_PTR {
        if (dynamic_cast<CPrintDialog*>(&dialog))
            ++dialogs;
        return IDCANCEL;
    });
    const int expected[][2] = {{1, 0}, {2, 1}, {2, 2}};
    for (const auto& counts : expected) {
        pEditor->SendMessage(WM_COMMAND, ID_EDITOR_PRINT);
        EXPECT_EQ(counts[0], asked);
        EXPECT_EQ(counts[1], dialogs);
    }
    AfxSetDoModalHandler({});
    AfxSetMessageBoxHandler(nullptr);
    pEditor->DestroyWindow();
}

// Closing keeps the window's rectangle under "EditorSize"; the next window opens there.
// A damaged value leaves the window where the system puts it.
TEST(EditorWindow, ReopensWhereTheLastWindowWasClosed)
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QuorvelTests");
    CWinApp app(L"EditorPlacementTest");
    app.SetRegistryKey(L"QuorvelTests");
    auto rectOf = [](CEditorWindow* pEditor) {
        CRect rect;
        pEditor->GetWindowRect(&rect);
        pEditor->SendMessage(WM_COMMAND, IDCANCEL);
        return rect;
    };
    const CRect unplaced = rectOf(OpenEditor("x", L"a.txt"));
    CEditorWindow* pEditor = OpenEditor("x", L"a.txt");
    pEditor->MoveWindow(40, 50, 640, 400);
    rectOf(pEditor);
    EXPECT_EQ(CString(L"40,50,680,450,1,0"), app.GetProfileString(L"EditorSize", L"WindowPlacement"));
    EXPECT_EQ(CRect(40, 50, 680, 450), rectOf(OpenEditor("x", L"a.txt")));
    for (const wchar_t* damaged : {L"1,2,3", L"300,300,100,100,1,0", L"a,b,c,d,e,f"}) {
        app.WriteProfileString(L"EditorSize", L"WindowPlacement", damaged);
        EXPECT_EQ(unplaced, rectOf(OpenEditor("x", L"a.txt"))) << Utf8(damaged);
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QuorvelTests");
}

// When the program ends, every editor window closes as its close box would: a changed
// text is asked about, and Cancel keeps that window (and the program) open.
TEST(EditorWindow, CloseAllAsksAboutChangedTextsAndStopsOnCancel)
{
    CEditorWindow* pPlain = OpenEditor("untouched", L"u.txt");
    CEditorWindow* pChanged = OpenEditor("changed", L"c.txt");
    pChanged->GetEditCtrl()->InsertText(L"more ", 0, TRUE, FALSE, TRUE, FALSE, FALSE);
    const HWND plain = pPlain->m_hWnd, changed = pChanged->m_hWnd;
    int asked = 0;
    UINT answer = IDCANCEL;
    AfxSetMessageBoxHandler([&](HWND, const CString&, const CString&, UINT) {
        ++asked;
        return static_cast<int>(answer);
    });
    EXPECT_FALSE(CEditorWindow::CloseAll());
    EXPECT_FALSE(::IsWindow(plain));
    EXPECT_TRUE(::IsWindow(changed));
    EXPECT_EQ(1, asked);
    answer = IDNO;
    EXPECT_TRUE(CEditorWindow::CloseAll());
    EXPECT_FALSE(::IsWindow(changed));
    EXPECT_EQ(2, asked);
    EXPECT_TRUE(CEditorWindow::CloseAll()) << "none left";
    AfxSetMessageBoxHandler(nullptr);
}

} // namespace
