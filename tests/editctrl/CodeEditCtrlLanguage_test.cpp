// Language settings applied to a real control, and its exports: RTF of the selection
// (read back by the system's rich edit control, and from the clipboard), HTML and RTF
// escaping, the caret's line.
#include "tests/editctrl/EditTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ThreadKeys.h"

#include "editctrl/CodeOutlineParser.h"
#include "framework/base/MessageBox.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <richedit.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

std::wstring S(const CString& text)
{
    return std::wstring(text.GetString());
}

const wchar_t kSettings[] =
    L"<OPTIONS><WordDelimeters>\" \\t\\n,;LTGT()\"</WordDelimeters>"
    L"<SpecialDelimiters>\";.{}\\n\"</SpecialDelimiters>"
    L"<EscapeSequences><EscapeSequence>\"\\\"\"</EscapeSequence></EscapeSequences></OPTIONS>"
    L"<COLOR_DATA><EditTextColor>102030</EditTextColor><SelBackColor>\"yellow\"</SelBackColor>"
    L"<KEYWORDS><CaseSensitive>TRUE</CaseSensitive><Color>0000ff</Color><Keyword>int</Keyword>"
    L"<Keyword>char</Keyword></KEYWORDS>"
    L"<KEYWORDS><Keyword>skipped</Keyword></KEYWORDS>"
    L"<KEYWORDS><CaseSensitive>false</CaseSensitive><Color>\"darkred\"</Color><BackColor>\"yellow\"</BackColor>"
    L"<Keyword>Select</Keyword></KEYWORDS>"
    L"<WORDS><WORD><Val>LT</Val><Color>\"blue\"</Color></WORD><WORD><Val>nocolor</Val></WORD>"
    L"<WORD><Val>after</Val><Color>\"red\"</Color></WORD></WORDS>"
    L"<BLOCKS><BLOCK><Start>\"/*\"</Start><End>\"*/\"</End><Color>\"darkgreen\"</Color>"
    L"<WholeText>TRUE</WholeText></BLOCK>"
    L"<BLOCK><Start>\"LT!--\"</Start><End>\"--GT\"</End><WholeText>TRUE</WholeText></BLOCK>"
    L"<BLOCK><Start>\"'''''\"</Start><End>\"'\"</End></BLOCK>"
    L"<BLOCK><Start>\"\"\"</Start><End>\"\"\"</End><Color>\"red\"</Color></BLOCK></BLOCKS></COLOR_DATA>"
    L"<HYPERLINKS><HighlightWithColor>FALSE</HighlightWithColor><Color>00ff00</Color>"
    L"<URLPrefixes><URLPrefix>news://</URLPrefix></URLPrefixes></HYPERLINKS>";

COLORREF WordText(CTestEditCtrl& edit, const wchar_t* word)
{
    COLORREF text = 0xABCDEF, back = 0xABCDEF;
    return edit.GetWordColors(word, text, back, 0) ? text : 0xABCDEF;
}

TEST(EditLanguage, ASettingsTextConfiguresTheControl)
{
    EditFixture f;
    f.edit.SetWordColor(L"old", 0xFF, CODE_EDIT_DEFAULT_COLOR, TRUE);
    ASSERT_TRUE(f.edit.LoadLanguageSettingsFromText(kSettings));

    EXPECT_EQ(L" \t\n,;<>()", S(f.edit.m_strWordDelimiters));
    EXPECT_EQ(L";.{}\n", S(f.edit.m_strSpecialDelimiters));
    EXPECT_EQ(0x302010u, f.edit.GetEffectiveTextColor());
    EXPECT_EQ(0xABCDEFu, WordText(f.edit, L"old"));      // the old table is gone
    EXPECT_EQ(0xFF0000u, WordText(f.edit, L"int"));
    EXPECT_EQ(0xABCDEFu, WordText(f.edit, L"Int"));      // case-sensitive group
    EXPECT_EQ(0xABCDEFu, WordText(f.edit, L"skipped"));  // a group without a colour
    EXPECT_EQ(0x000080u, WordText(f.edit, L"SELECT"));
    EXPECT_EQ(0x000080u, WordText(f.edit, L"select"));
    EXPECT_EQ(0xABCDEFu, WordText(f.edit, L"<"));        // WORD values are taken as written
    EXPECT_EQ(0xFF0000u, WordText(f.edit, L"LT"));
    EXPECT_EQ(0xABCDEFu, WordText(f.edit, L"after"));    // the list ended at the WORD without a colour

    // Blocks: the comment spans lines; the second block spanning lines and the one with a
    // five-character start are refused.
    f.SetText(L"a /* b\nc */ \"s\" <!-- d");
    CODE_EDIT_COLOR_BLOCK block;
    ASSERT_TRUE(f.edit.FindOpenWholeTextBlock(7, block));
    EXPECT_EQ(L"/*", S(block.m_strOpen));
    EXPECT_EQ(0x008000u, block.m_clrText);
    EXPECT_FALSE(f.edit.FindOpenWholeTextBlock(21, block));
    CCodeColorAreas areas;
    f.edit.BuildColorAreas(areas, 0, f.edit.GetTextLength() - 1, nullptr, FALSE);
    ASSERT_EQ(2u, areas.size());
    EXPECT_EQ(12, areas[1].m_nStart);
    EXPECT_EQ(0x0000FFu, areas[1].m_clrText);

    // Hyperlinks: a HYPERLINKS element without EnableHyperlinkSupport switches them off;
    // the prefixes are replaced.
    EXPECT_FALSE(f.edit.m_bHyperlinksOn);
    EXPECT_EQ(0x00FF00u, f.edit.m_clrHyperlink);
    f.SetText(L"news://a http://b");
    CString url;
    int offset;
    EXPECT_TRUE(f.edit.FindHyperlinkInRange(0, 8, url, offset));
    EXPECT_FALSE(f.edit.FindHyperlinkInRange(9, 17, url, offset));

    // A text without those elements leaves options, colours and hyperlinks as they are.
    ASSERT_TRUE(f.edit.LoadLanguageSettingsFromText(L"<COLOR_DATA></COLOR_DATA>"));
    EXPECT_EQ(L" \t\n,;<>()", S(f.edit.m_strWordDelimiters));
    EXPECT_EQ(0x302010u, f.edit.GetEffectiveTextColor());
    EXPECT_EQ(0xABCDEFu, WordText(f.edit, L"int"));
    ASSERT_TRUE(f.edit.LoadLanguageSettingsFromText(L"<HYPERLINKS><EnableHyperlinkSupport>true"
                                                    L"</EnableHyperlinkSupport></HYPERLINKS>"));
    EXPECT_TRUE(f.edit.m_bHyperlinksOn);
    EXPECT_TRUE(f.edit.m_bHyperlinksColored);
}

TEST(EditLanguage, SettingsFilesAreReadWithTheirLinesJoined)
{
    EditFixture f;
    std::wstring path = TestFolder() + L"\\c.xml";
    std::string text = "<COLOR_DATA>\r\n<KEYWORDS>\r\n<Color>\"red\"</Color>\r\n<Keyword>wh\r\nile</Keyword>\r\n"
                       "</KEYWORDS>\r\n</COLOR_DATA>\r\n";
    WriteFileBytes(path, Bytes(text.begin(), text.end()));
    ASSERT_TRUE(f.edit.LoadLanguageSettingsFromFile(path.c_str()));
    EXPECT_EQ(0x0000FFu, WordText(f.edit, L"while"));
    EXPECT_FALSE(f.edit.LoadLanguageSettingsFromFile((TestFolder() + L"\\missing.xml").c_str()));
    EXPECT_FALSE(f.edit.LoadLanguageSettingsFromFile(L"no-such-settings-beside-the-program.xml"));
}

TEST(EditExport, HtmlAndRtfEscaping)
{
    EditFixture f;
    struct {
        const wchar_t* text;
        const wchar_t* html;
        const wchar_t* rtf;
    } cases[] = {
        {L"a <b> & c", L"a&nbsp;&lt;b&gt;&nbsp;&&nbsp;c", L"a <b> & c"},
        {L"{x}\\y\nz", L"{x}\\y\nz", L"\\{x\\}\\\\y\\line\nz"},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        CString html(c.text), rtf(c.text);
        f.edit.EscapeHtmlText(html);
        f.edit.EscapeRtfText(rtf);
        EXPECT_EQ(c.html, S(html));
        EXPECT_EQ(c.rtf, S(rtf));
    }
}

TEST(EditExport, PlainTextInDefaultColoursHasAnEmptyColourTable)
{
    EditFixture f;
    f.SetText(L"xa{b}\n\tc\\d");
    f.edit.SetSelection(1, -1, FALSE, FALSE);
    CString rtf;
    f.edit.BuildRtfText(rtf);
    EXPECT_EQ(L"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Courier New;}}\\fs20{\n\\colortbl;}\n"
              L"\\pard a\\{b\\}\\line\n    c\\\\d\n}",
              S(rtf));
    // Without a selection there is nothing to describe.
    f.edit.SetSelection(-1, -1, FALSE, FALSE);
    f.edit.BuildRtfText(rtf);
    EXPECT_EQ(L"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Courier New;}}\\fs20{\n\\colortbl;}\n\\pard \n}", S(rtf));
}

// A rich edit control of the system that reads RTF.
class CRichEditReader {
public:
    explicit CRichEditReader(const std::string& rtf)
    {
        m_hLib = ::LoadLibraryW(L"riched20.dll");
        m_hWnd = ::CreateWindowExW(0, RICHEDIT_CLASSW, L"", WS_POPUP | ES_MULTILINE, 0, 0, 300, 200, nullptr, nullptr,
                                   nullptr, nullptr);
        m_rtf = rtf;
        EDITSTREAM stream{};
        stream.dwCookie = reinterpret_cast<DWORD_PTR>(this);
        stream.pfnCallback = &CRichEditReader::ReadMore;
        ::SendMessageW(m_hWnd, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    }
    ~CRichEditReader()
    {
        ::DestroyWindow(m_hWnd);
        ::FreeLibrary(m_hLib);
    }
    CRichEditReader(const CRichEditReader&) = delete;
    CRichEditReader& operator=(const CRichEditReader&) = delete;

    bool Ok() const { return m_hWnd != nullptr && ::GetWindowTextLengthW(m_hWnd) > 0; }
    int LineCount() const { return static_cast<int>(::SendMessageW(m_hWnd, EM_GETLINECOUNT, 0, 0)); }
    // The text, every kind of line end as "\n".
    std::wstring Text() const
    {
        wchar_t buffer[1024] = {};
        ::GetWindowTextW(m_hWnd, buffer, 1024);
        std::wstring text;
        for (const wchar_t* p = buffer; *p; ++p) {
            if (*p == L'\r' && p[1] == L'\n')
                continue;
            text += *p == L'\r' || *p == L'\v' ? L'\n' : *p;
        }
        return text;
    }
    COLORREF ColorAt(int offset) const
    {
        ::SendMessageW(m_hWnd, EM_SETSEL, offset, offset + 1);
        CHARFORMAT2W format{};
        format.cbSize = sizeof format;
        format.dwMask = CFM_COLOR;
        ::SendMessageW(m_hWnd, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        return format.crTextColor;
    }

private:
    static DWORD CALLBACK ReadMore(DWORD_PTR cookie, LPBYTE buffer, LONG count, LONG* read)
    {
        auto self = reinterpret_cast<CRichEditReader*>(cookie);
        LONG n = std::min<LONG>(count, static_cast<LONG>(self->m_rtf.size() - self->m_nRead));
        std::copy_n(self->m_rtf.data() + self->m_nRead, n, buffer);
        self->m_nRead += static_cast<size_t>(n);
        *read = n;
        return 0;
    }

    HMODULE m_hLib;
    HWND m_hWnd;
    std::string m_rtf;
    size_t m_nRead = 0;
};

std::string Ansi(const CString& text)
{
    std::string bytes;
    for (int i = 0; i < text.GetLength(); ++i)
        bytes += static_cast<char>(text[i] < 0x80 ? text[i] : '?');
    return bytes;
}

TEST(EditExport, TheRtfOfAColouredSelectionReadsBackWithItsColours)
{
    EditFixture f;
    ASSERT_TRUE(f.edit.LoadLanguageSettingsFromText(kSettings));
    f.edit.SetTextColor(0x000000);
    const std::wstring text = L"int x = \"s{}\";\n/* c\\d\n*/ char\ty";
    f.SetText(text);
    f.edit.SetSelection(0, -1, FALSE, FALSE);
    CString rtf;
    f.edit.BuildRtfText(rtf);

    CRichEditReader reader(Ansi(rtf));
    ASSERT_TRUE(reader.Ok()) << Ansi(rtf);
    std::wstring expected = text;
    expected.replace(expected.find(L'\t'), 1, L" ");   // "*/ char" ends at column 7, one short of a stop
    // The rich edit control gives a line break inside a paragraph as a space in its text;
    // its rows show the breaks.
    std::replace(expected.begin(), expected.end(), L'\n', L' ');
    EXPECT_EQ(expected, reader.Text().substr(0, expected.size()));
    EXPECT_EQ(3, reader.LineCount());
    EXPECT_EQ(0xFF0000u, reader.ColorAt(0));    // int
    EXPECT_EQ(0x000000u, reader.ColorAt(4));    // x
    EXPECT_EQ(0x0000FFu, reader.ColorAt(9));    // the string
    EXPECT_EQ(0x0000FFu, reader.ColorAt(11));
    EXPECT_EQ(0x008000u, reader.ColorAt(16));   // the comment, over two lines
    EXPECT_EQ(0x008000u, reader.ColorAt(23));
    EXPECT_EQ(0xFF0000u, reader.ColorAt(26));   // char
    EXPECT_EQ(0x000000u, reader.ColorAt(30));   // y

    // A back colour ends where the default back colour comes again.
    f.SetText(L"a Select b");
    f.edit.SetSelection(0, -1, FALSE, FALSE);
    f.edit.BuildRtfText(rtf);
    EXPECT_NE(-1, rtf.Find(L"\\highlight1\\cf2 Select\\highlight0\\cf3  b")) << Ansi(rtf);
    CRichEditReader highlighted(Ansi(rtf));
    ASSERT_TRUE(highlighted.Ok());
    EXPECT_EQ(0x000080u, highlighted.ColorAt(3));

    // A selection starting inside the comment takes its colour from the start.
    f.SetText(text);
    f.edit.SetSelection(19, 29, FALSE, FALSE);
    f.edit.BuildRtfText(rtf);
    CRichEditReader inside(Ansi(rtf));
    ASSERT_TRUE(inside.Ok());
    EXPECT_EQ(L"\\d */ char", inside.Text().substr(0, 10));
    EXPECT_EQ(0x008000u, inside.ColorAt(0));
    EXPECT_EQ(0xFF0000u, inside.ColorAt(6));
}

TEST(EditExport, CopyPutsTheRtfOfTheSelectionOnTheClipboardWhenAsked)
{
    EditFixture f;
    const UINT rtfFormat = ::RegisterClipboardFormatW(L"Rich Text Format");
    f.SetText(L"one {two}\nthree");
    f.edit.SetSelection(4, -1, FALSE, FALSE);
    ASSERT_TRUE(f.edit.CopySelection());
    EXPECT_FALSE(ClipboardHas(rtfFormat));

    f.edit.SetCopyAsRtf(TRUE);
    ASSERT_TRUE(f.edit.CopySelection());
    std::string rtf = ClipboardBytes(rtfFormat);
    EXPECT_NE(std::string::npos, rtf.find("\\pard \\{two\\}\\line\r\nthree\r\n}")) << rtf;
    EXPECT_EQ(L"{two}\r\nthree", ClipboardText(CF_UNICODETEXT));

    // The caret's line, copied without a selection, goes without RTF.
    f.edit.m_bCopyCurrentLine = TRUE;
    f.edit.SetSelection(-1, -1, FALSE, FALSE);
    f.edit.MoveCaretToOffset(2, TRUE, FALSE);
    ASSERT_TRUE(f.edit.CopySelection());
    EXPECT_EQ(L"one {two}\r\n", ClipboardText(CF_UNICODETEXT));
    EXPECT_FALSE(ClipboardHas(rtfFormat));

    // 120,000 characters go with RTF, one more without.
    for (int length : {120000, 120001}) {
        std::wstring big;
        while (static_cast<int>(big.size()) < length)
            big += std::wstring(1999, L'r') + L"\n";
        big.resize(static_cast<size_t>(length));
        f.SetText(big);
        f.edit.SetSelection(0, -1, FALSE, FALSE);
        ASSERT_TRUE(f.edit.CopySelection());
        EXPECT_EQ(length == 120000, ClipboardHas(rtfFormat)) << length;
    }
}

TEST(EditHyperlinks, CtrlClickAsksBeforeTheLinkIsOpenedAndTheTooltipNamesIt)
{
    EditFixture f;
    f.SetText(L"see http://x.org/a now");
    CPainted painted(f.edit);   // painting finds the links
    ASSERT_EQ(1u, f.edit.GetHyperlinks().size());
    CString tip;
    EXPECT_FALSE(f.edit.GetHyperlinkToolTipText(tip));
    f.edit.m_nHotHyperlink = 0;
    EXPECT_TRUE(f.edit.GetHyperlinkToolTipText(tip));
    EXPECT_EQ(L"http://x.org/a\nCTRL + click to follow the link", S(tip));
    f.edit.m_nHotHyperlink = -1;

    std::vector<CString> questions;
    AfxSetMessageBoxHandler([&](HWND, const CString& text, const CString&, UINT) {
        questions.push_back(text);
        return IDNO;
    });
    // The click decides by what it carries: its point, and Ctrl as it was when the button
    // went down (MK_CONTROL), not as the keys stand when the click is handled.
    const struct {
        const char* what;
        int offset;
        UINT flags;
        bool ctrlDownNow;
        bool asks;
    } cases[] = {
        {"Ctrl+click on the link", 8, MK_LBUTTON | MK_CONTROL, false, true},
        {"a click on the link, Ctrl pressed after it", 8, MK_LBUTTON, true, false},
        {"Ctrl+click beside the link", 1, MK_LBUTTON | MK_CONTROL, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        questions.clear();
        f.edit.MoveCaretToOffset(0, TRUE, FALSE);
        const CPoint point = PointAt(f.edit, c.offset);
        CPoint snapped = point;
        const int under = f.edit.PointToOffset(snapped, TRUE, FALSE);
        {
            CThreadKeysDown keys(c.ctrlDownNow ? std::vector<BYTE>{VK_CONTROL} : std::vector<BYTE>{});
            f.edit.SendMessage(WM_LBUTTONDOWN, c.flags, At(point));
        }
        f.edit.SendMessage(WM_LBUTTONUP, 0, At(point));
        ASSERT_EQ(c.asks ? 1u : 0u, questions.size());
        if (c.asks) {
            EXPECT_NE(std::wstring::npos, S(questions[0]).find(L"\n\nhttp://x.org/a"));
            EXPECT_EQ(-1, f.edit.m_nHotHyperlink);
            EXPECT_EQ(0, f.edit.GetCaretOffset());   // the click did nothing else
        } else {
            EXPECT_EQ(under, f.edit.GetCaretOffset());   // an ordinary click
        }
        EXPECT_EQ(L"see http://x.org/a now", f.Text());
    }
    AfxSetMessageBoxHandler({});
}

TEST(EditToolTips, TheLinkOrTheWordUnderTheMouseWhileSwitchedOn)
{
    EditFixture f;
    f.SetText(L"alpha http://x.org/a");
    CPainted painted(f.edit);   // painting finds the links
    ASSERT_NE(nullptr, f.edit.GetToolTipWindow());
    auto ask = [&f]() {
        NMTTDISPINFOW info{};
        info.hdr.hwndFrom = f.edit.GetToolTipWindow();
        info.hdr.idFrom = 100;
        info.hdr.code = TTN_NEEDTEXTW;
        LRESULT answer = f.edit.SendMessage(WM_NOTIFY, 100, reinterpret_cast<LPARAM>(&info));
        return std::make_pair(answer, std::wstring(info.lpszText ? info.lpszText : L""));
    };
    // The tooltip names what lies where the last mouse move left the pointer.
    f.edit.SendMessage(WM_MOUSEMOVE, 0, At(PointAt(f.edit, 1)));

    EXPECT_EQ(0, ask().first);   // switched off
    f.edit.SetToolTipsOn(TRUE);
    EXPECT_EQ(std::make_pair(LRESULT{1}, std::wstring(L"alpha")), ask());
    // Hidden by the user, the same text does not come back.
    f.edit.HideToolTip();
    EXPECT_EQ(0, ask().first);
    // A move over no word forgets the text, so the tooltip comes back over the word.
    const CRect& area = f.edit.GetTextArea();
    f.edit.SendMessage(WM_MOUSEMOVE, 0, At(CPoint(area.right - 5, area.bottom - 5)));
    f.edit.SendMessage(WM_MOUSEMOVE, 0, At(PointAt(f.edit, 1)));
    EXPECT_EQ(std::make_pair(LRESULT{1}, std::wstring(L"alpha")), ask());
    // Over the link, the link (the move makes it the one under the pointer).
    f.edit.SendMessage(WM_MOUSEMOVE, 0, At(PointAt(f.edit, 9)));
    EXPECT_EQ(0, f.edit.m_nHotHyperlink);
    EXPECT_EQ(std::make_pair(LRESULT{1}, std::wstring(L"http://x.org/a\nCTRL + click to follow the link")), ask());
    f.edit.SetToolTipsOn(FALSE);
    EXPECT_EQ(0, ask().first);
    EXPECT_TRUE(g_editToolTipText.IsEmpty());
}

TEST(EditExport, TheCaretLineWithoutItsLineFeed)
{
    EditFixture f;
    f.SetText(L"first\n\nthird");
    CString line;
    f.edit.MoveCaretToOffset(3, TRUE, FALSE);
    EXPECT_TRUE(f.edit.GetCaretLineText(line));
    EXPECT_EQ(L"first", S(line));
    f.edit.MoveCaretToOffset(6, TRUE, FALSE);
    EXPECT_FALSE(f.edit.GetCaretLineText(line));
    f.edit.MoveCaretToOffset(13, TRUE, FALSE);
    EXPECT_TRUE(f.edit.GetCaretLineText(line));
    EXPECT_EQ(L"third", S(line));
}

} // namespace

namespace {

// Outline settings: escape, an element comment with a label, strings ignored with an
// empty label, begin/end with a keyword, then a block without End, which ends the list.
const wchar_t kOutlineSettings[] =
    L"<OUTLINE_DATA><CaseSensitive>FALSE</CaseSensitive><WholeWords>TRUE</WholeWords>"
    L"<EscapeSequences><EscapeSequence>\"\\\\\"</EscapeSequence></EscapeSequences><BLOCKS>"
    L"<BLOCK><Start>\"LT!--\"</Start><End>\"--GT\"</End><ReplaceString>\"Comment\"</ReplaceString>"
    L"<AllowNestedBlocks>FALSE</AllowNestedBlocks></BLOCK>"
    L"<BLOCK><Start>\"\"\"</Start><End>\"\"\"</End><ReplaceString>\"\"</ReplaceString><Ignore>TRUE</Ignore></BLOCK>"
    L"<BLOCK><Start>\"begin\"</Start><End>\"end\"</End><KEYWORDS><Keyword>procedure</Keyword></KEYWORDS></BLOCK>"
    L"<BLOCK><Start>\"never\"</Start></BLOCK>"
    L"<BLOCK><Start>\"{\"</Start><End>\"}\"</End></BLOCK>"
    L"</BLOCKS></OUTLINE_DATA>";

} // namespace

TEST(EditLanguage, OutlineDataReplacesTheBlockTypesAndDropsEveryNode)
{
    EditFixture f;
    f.edit.SetOutliningOn(TRUE);
    f.edit.SetOutlineParsingOn(TRUE);
    f.edit.SetAutoOutlining(TRUE);
    f.SetText(L"{\n a\n}\n");
    f.edit.OutlineRange(-1, -1);
    ASSERT_EQ(1u, f.edit.GetOutlineRoot()->GetChildren().size());
    ASSERT_TRUE(f.edit.ToggleOutlineNode(f.edit.GetOutlineRoot()->GetChildren()[0]));
    ASSERT_EQ(2, f.edit.GetHiddenRowCount());

    ASSERT_TRUE(f.edit.LoadLanguageSettingsFromText(kOutlineSettings));
    EXPECT_TRUE(f.edit.GetOutlineRoot()->GetChildren().empty()) << "nodes come back only with a new outline";
    EXPECT_EQ(0, f.edit.GetHiddenRowCount());
    const CCodeOutlineParser* pParser = f.edit.GetOutlineParser();
    ASSERT_EQ(3, pParser->GetBlockTypeCount());
    EXPECT_EQ(CString(L"<!--"), pParser->GetBlockType(0)->m_strOpen);
    EXPECT_EQ(CString(L"Comment"), pParser->GetBlockType(0)->m_strReplacement);
    EXPECT_FALSE(pParser->GetBlockType(0)->m_bNested);
    EXPECT_TRUE(pParser->GetBlockType(1)->m_strReplacement.IsEmpty());
    EXPECT_TRUE(pParser->GetBlockType(1)->m_bIgnore);
    EXPECT_EQ(std::vector<CString>{L"procedure"}, pParser->GetBlockType(2)->m_keywords);
    EXPECT_EQ(f.edit.m_strWordDelimiters, pParser->GetDelimiters());

    // Any case, whole words: BEGIN..END folds, "beginning" does not open a block.
    f.SetText(L"<!-- a\n-->\nBEGIN\n beginning\nEnd\n");
    f.edit.OutlineRange(-1, -1);
    const auto& blocks = f.edit.GetOutlineRoot()->GetChildren();
    ASSERT_EQ(2u, blocks.size());
    EXPECT_EQ(CString(L"Comment"), blocks[0]->m_strReplacement);
    EXPECT_EQ(11, blocks[1]->m_nStart);
    EXPECT_TRUE(blocks[1]->IsComplete());
}

TEST(EditLanguage, WipeTextLeavesNeitherTextNorUndoSteps)
{
    EditFixture f;
    f.SetText(L"secret");
    f.edit.InsertText(L"more ", 0, FALSE, FALSE, TRUE, FALSE, FALSE);
    ASSERT_TRUE(f.edit.HasUndoStep());
    f.edit.WipeText();
    EXPECT_TRUE(f.edit.GetTextBuffer().IsEmpty());
    EXPECT_FALSE(f.edit.HasUndoStep());
    EXPECT_FALSE(f.edit.HasRedoStep());
}
