// CCodeEditCtrl: configuration from a language-settings text (delimiters, escape
// sequences, colours, keywords, colour blocks, outline block types, hyperlink options),
// and the export of the selection as RTF and of text as HTML.
#include "editctrl/CodeEditCtrlInternal.h"

#include "editctrl/CodeEditUndo.h"
#include "editctrl/CodeLanguageSettings.h"
#include "editctrl/CodeOutlineParser.h"
#include "framework/base/File.h"
#include "framework/base/Module.h"

#include <algorithm>
#include <vector>

namespace {

// Settings files are small; anything larger is no settings file.
constexpr ULONGLONG kMaxSettingsFileBytes = 16 * 1024 * 1024;

// Every value of the repeated element, in order.
std::vector<CString> GetAllElements(CCodeSettingsText& text, LPCWSTR lpszName, BOOL bUnquote)
{
    std::vector<CString> values;
    CString value;
    while (text.GetElement(lpszName, value, bUnquote))
        values.push_back(value);
    return values;
}

}  // namespace

BOOL CCodeEditCtrl::LoadLanguageSettingsFromText(LPCWSTR lpszText)
{
    ClearSyntaxColoring();
    CCodeSettingsText settings(lpszText ? lpszText : L"");
    CString value;

    if (settings.GetElement(L"OPTIONS", value)) {
        CCodeSettingsText options(value);
        options.GetElement(L"WordDelimeters", m_strWordDelimiters, TRUE);
        options.GetElement(L"SpecialDelimiters", m_strSpecialDelimiters, TRUE);
        options.GetElement(L"IntelliSenseChars", m_strMemberAccessChars, TRUE);
        if (options.GetElement(L"EscapeSequences", value)) {
            CCodeSettingsText escapes(value);
            for (const CString& escape : GetAllElements(escapes, L"EscapeSequence", TRUE))
                AddColorEscapeSequence(escape);
        }
    }

    if (settings.GetElement(L"COLOR_DATA", value)) {
        CCodeSettingsText colors(value);
        colors.GetColor(L"EditTextColor", m_clrText);
        colors.GetColor(L"EditBackColor", m_clrBack);
        COLORREF color;
        if (colors.GetColor(L"SelTextColor", color))
            m_clrSelText = m_clrSelTextInactive = color;
        if (colors.GetColor(L"SelBackColor", color))
            m_clrSelBack = m_clrSelBackInactive = color;

        // Keyword groups: one colour for every keyword of the group; a group without a
        // colour colours nothing.
        CString group;
        while (colors.GetElement(L"KEYWORDS", group)) {
            CCodeSettingsText keywords(group);
            BOOL caseSensitive = keywords.GetBool(L"CaseSensitive", TRUE);
            COLORREF text, back = CODE_EDIT_DEFAULT_COLOR;
            if (!keywords.GetColor(L"Color", text))
                continue;
            keywords.GetColor(L"BackColor", back);
            for (const CString& keyword : GetAllElements(keywords, L"Keyword", FALSE))
                SetWordColor(keyword, text, back, caseSensitive);
        }

        if (colors.GetElement(L"WORDS", group)) {
            CCodeSettingsText words(group);
            CString word;
            while (words.GetElement(L"WORD", word)) {
                CCodeSettingsText entry(word);
                CString val;
                COLORREF text, back = CODE_EDIT_DEFAULT_COLOR;
                if (!entry.GetElement(L"Val", val) || !entry.GetColor(L"Color", text))
                    break;
                entry.GetColor(L"BackColor", back);
                SetWordColor(val, text, back, entry.GetBool(L"CaseSensitive", TRUE));
            }
        }

        if (colors.GetElement(L"BLOCKS", group)) {
            CCodeSettingsText blocks(group);
            CString block;
            while (blocks.GetElement(L"BLOCK", block)) {
                CCodeSettingsText entry(block);
                CString open, close;
                if (!entry.GetElement(L"Start", open, TRUE))
                    break;
                entry.GetElement(L"End", close, TRUE);
                COLORREF text = CODE_EDIT_DEFAULT_COLOR, back = CODE_EDIT_DEFAULT_COLOR;
                entry.GetColor(L"Color", text);
                entry.GetColor(L"BackColor", back);
                BOOL wholeText = entry.GetBool(L"WholeText", FALSE);
                BOOL caseSensitive = entry.GetBool(L"CaseSensitive", TRUE);
                BOOL wholeWord = entry.GetBool(L"WholeWord", FALSE);
                AddColorBlock(open, close, wholeText, text, back, caseSensitive, wholeWord);
            }
        }
    }

    BOOL result = TRUE;
    if (settings.GetElement(L"OUTLINE_DATA", value) && !LoadOutlineSettings(value))
        result = FALSE;
    if (settings.GetElement(L"HYPERLINKS", value) && !LoadHyperlinkSettings(value))
        result = FALSE;
    return result;
}

BOOL CCodeEditCtrl::LoadOutlineSettings(const CString& value)
{
    if (!m_pOutlineParser)
        return TRUE;
    // The old blocks were found with the old block types: they all go, and come back
    // when the caller outlines the text again.
    DeleteAllOutlineNodes();
    m_pOutlineParser->RemoveAllBlockTypes();

    CCodeSettingsText settings(value);
    CString group;
    if (settings.GetElement(L"EscapeSequences", group)) {
        CCodeSettingsText escapes(group);
        for (const CString& escape : GetAllElements(escapes, L"EscapeSequence", TRUE))
            m_pOutlineParser->AddEscapeSequence(escape);
    }
    if (settings.GetElement(L"BLOCKS", group)) {
        CCodeSettingsText blocks(group);
        CString block;
        while (blocks.GetElement(L"BLOCK", block)) {
            CCodeSettingsText entry(block);
            CString open, close, replacement, keywordGroup;
            if (!entry.GetElement(L"Start", open, TRUE) || !entry.GetElement(L"End", close, TRUE))
                break;
            if (!entry.GetElement(L"ReplaceString", replacement, TRUE))
                replacement = L"...";
            BOOL nested = entry.GetBool(L"AllowNestedBlocks", TRUE);
            BOOL ignore = entry.GetBool(L"Ignore", FALSE);
            std::vector<CString> keywords;
            if (entry.GetElement(L"KEYWORDS", keywordGroup)) {
                CCodeSettingsText list(keywordGroup);
                keywords = GetAllElements(list, L"Keyword", FALSE);
            }
            m_pOutlineParser->AddBlockType(open, close, replacement, nested, ignore, &keywords);
        }
    }
    m_pOutlineParser->SetDelimiters(m_strWordDelimiters);
    m_pOutlineParser->SetCaseSensitive(settings.GetBool(L"CaseSensitive", TRUE));
    m_pOutlineParser->SetWholeWords(settings.GetBool(L"WholeWords", FALSE));
    return TRUE;
}

void CCodeEditCtrl::DeleteAllOutlineNodes()
{
    m_outlineRoot.RemoveAllChildren();
    m_pHotOutlineNode = nullptr;
    if (m_nHiddenRows == 0)
        return;
    // Collapsed blocks hid rows: the rows come back.
    m_nHiddenRows = 0;
    SyncHiddenRows();
    if (m_hWnd) {
        UpdateLayoutAndScrollBars();
        Invalidate(FALSE);
    }
}

BOOL CCodeEditCtrl::LoadHyperlinkSettings(const CString& value)
{
    CCodeSettingsText settings(value);
    m_bHyperlinksOn = settings.GetBool(L"EnableHyperlinkSupport", FALSE);
    m_bHyperlinksColored = settings.GetBool(L"HighlightWithColor", TRUE);
    if (settings.GetColor(L"Color", m_clrHyperlink))
        m_clrHyperlinkPale = MakePaleColor(m_clrHyperlink);
    CString prefixes;
    if (settings.GetElement(L"URLPrefixes", prefixes)) {
        m_arrURLPrefixes.clear();
        RemoveAllHyperlinks();
        m_nCaretHyperlink = m_nHotHyperlink = -1;
        CCodeSettingsText list(prefixes);
        for (const CString& prefix : GetAllElements(list, L"URLPrefix", FALSE))
            m_arrURLPrefixes.push_back(prefix);
    }
    return TRUE;
}

BOOL CCodeEditCtrl::LoadLanguageSettingsFromFile(LPCWSTR lpszFileName)
{
    CString path(lpszFileName);
    // A plain name is looked for beside the program.
    if (path.FindOneOf(L"\\/:") < 0) {
        wchar_t module[MAX_PATH];
        DWORD n = ::GetModuleFileNameW(nullptr, module, MAX_PATH);
        if (n == 0 || n >= MAX_PATH)
            return FALSE;
        CString folder(module);
        path = folder.Left(folder.ReverseFind(L'\\') + 1) + path;
    }
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
        return FALSE;
    CString text;
    try {
        ULONGLONG length = file.GetLength();
        if (length > kMaxSettingsFileBytes)
            AfxThrowFileException(CFileException::invalidFile, -1, path);
        std::vector<char> bytes(static_cast<size_t>(length));
        UINT read = 0;
        while (read < bytes.size()) {
            UINT n = file.Read(bytes.data() + read, static_cast<UINT>(bytes.size()) - read);
            if (n == 0)
                break;
            read += n;
        }
        // The lines are joined without their line ends.
        int chars = read ? ::MultiByteToWideChar(::GetACP(), 0, bytes.data(), static_cast<int>(read), nullptr, 0) : 0;
        if (chars > 0) {
            ::MultiByteToWideChar(::GetACP(), 0, bytes.data(), static_cast<int>(read), text.GetBufferSetLength(chars),
                                  chars);
            text.ReleaseBuffer(chars);
        }
        text.Remove(L'\r');
        text.Remove(L'\n');
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
        return FALSE;
    }
    return LoadLanguageSettingsFromText(text);
}

// --- Export ---

void CCodeEditCtrl::EscapeHtmlText(CString& text)
{
    text.Replace(L" ", L"&nbsp;");
    text.Replace(L"<", L"&lt;");
    text.Replace(L">", L"&gt;");
}

void CCodeEditCtrl::EscapeRtfText(CString& text)
{
    text.Replace(L"\\", L"\\\\");
    text.Replace(L"{", L"\\{");
    text.Replace(L"}", L"\\}");
    text.Replace(L"\n", L"\\line\n");
}

BOOL CCodeEditCtrl::GetCaretLineText(CString& text)
{
    if (m_nCaret < 0 || m_nCaret > m_strText.GetLength())
        return FALSE;
    int start = GetLineStart(m_nCaret, FALSE);
    text = m_strText.Mid(start, GetLineEnd(start, FALSE) - start);
    return !text.IsEmpty();
}

void CCodeEditCtrl::BuildRtfText(CString& text)
{
    CString body;
    std::vector<COLORREF> table;
    BuildRtfBody(body, table);
    // The font size follows the font table: inside it, rich edit controls and other
    // readers take it for the start of a second font entry and lose the whole document.
    text = L"{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Courier New;}}\\fs20{\n\\colortbl;";
    for (COLORREF color : table)
        text.AppendFormat(L"\\red%d\\green%d\\blue%d;", GetRValue(color), GetGValue(color), GetBValue(color));
    text += L"}\n\\pard ";
    text += body;
    text += L"\n}";
    WipeEditString(body);
}

void CCodeEditCtrl::BuildRtfBody(CString& body, std::vector<COLORREF>& table)
{
    body.Empty();
    const int length = m_strText.GetLength();
    if (length == 0 || m_nSelStart < 0 || m_nSelEnd < 0 || m_nSelStart == m_nSelEnd)
        return;
    const int first = std::clamp(std::min(m_nSelStart, m_nSelEnd), 0, length - 1);
    const int last = std::clamp(std::max(m_nSelStart, m_nSelEnd) - 1, 0, length - 1);
    const COLORREF defText = GetEffectiveTextColor(), defBack = GetEffectiveBackColor();
    const COLORREF window = ::GetSysColor(COLOR_WINDOW);

    // The index of a colour in the table, added on first use; RTF counts from 1.
    auto indexOf = [&table](COLORREF color) {
        auto pos = std::find(table.begin(), table.end(), color);
        if (pos == table.end())
            pos = table.insert(table.end(), color);
        return static_cast<int>(pos - table.begin()) + 1;
    };
    CString pending;
    auto flush = [&]() {
        EscapeRtfText(pending);
        body += pending;
        WipeEditString(pending);
    };

    CBlockColorWalk blocks(*this, first, first, last);

    COLORREF lastText = defText, lastBack = defBack;
    BOOL highlighted = FALSE;
    int wordEnd = -1;
    COLORREF wordText = defText, wordBack = defBack;
    int column = GetColumnOfOffset(first, FALSE);
    for (int offset = first; offset <= last; ++offset) {
        const wchar_t ch = m_strText[offset];
        if (ch == L'\n' && IsRowBreakAt(offset))
            continue;   // a break between the rows of a long line: the line goes on
        COLORREF clrText = defText, clrBack = defBack;
        BOOL colored = blocks.At(offset, clrText, clrBack);
        if (ch != L'\n' && offset >= wordEnd)
            wordEnd = GetWordColorsFrom(offset, last, wordText, wordBack);
        if (GetCustomTextColors(offset, wordEnd, clrText, clrBack, colored))
            colored = TRUE;
        if (!colored && ch != L'\n') {
            clrText = wordText;
            clrBack = wordBack;
            AdjustCharColor(ch, offset, clrText, clrBack);
        }

        if (clrText != lastText || clrBack != lastBack) {
            flush();
            if (clrBack != window) {
                body.AppendFormat(L"\\highlight%d", indexOf(clrBack));
                highlighted = TRUE;
            } else if (highlighted) {
                // Back to the window colour: the highlight ends.
                body += L"\\highlight0";
                highlighted = FALSE;
            }
            body.AppendFormat(L"\\cf%d ", indexOf(clrText));
            lastText = clrText;
            lastBack = clrBack;
        }

        if (ch == L'\n') {
            flush();
            body += L"\\line\n";
            column = 0;
            continue;
        }
        if (ch == L'\t') {
            int spaces = m_nTabSize > 0 ? m_nTabSize - column % m_nTabSize : 1;
            pending += CString(L' ', spaces);
            column += spaces;
        } else {
            pending.AppendChar(ch);
            ++column;
        }
        if (pending.GetLength() >= m_nMaxLineLength - 1)
            flush();
    }
    flush();
}
