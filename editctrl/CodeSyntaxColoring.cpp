#include "editctrl/CodeSyntaxColoring.h"

#include <algorithm>

namespace {

bool IsDelimiter(const CString& delimiters, const CString& text, int pos)
{
    return CCodeTextModel::IsInSet(delimiters, text[pos]);
}

// The first occurrence of `what` in `text` from `from` on. With bWholeWord an occurrence
// counts only between word delimiters (or the ends of the text).
int FindMatch(const CString& text, const CString& what, int from, BOOL bWholeWord, const CString& delimiters)
{
    for (;;) {
        int pos = text.Find(what, from);
        if (pos < 0 || !bWholeWord)
            return pos;
        int after = pos + what.GetLength();
        bool before = pos == 0 || IsDelimiter(delimiters, text, pos - 1);
        bool behind = after >= text.GetLength() || IsDelimiter(delimiters, text, after);
        if (before && behind)
            return pos;
        from = pos + 1;
    }
}

bool ContainsOneOf(const CString& text, const CString& set)
{
    return !set.IsEmpty() && text.FindOneOf(set) >= 0;
}

} // namespace

void CCodeSyntaxColoring::SetWordColor(const CString& word, COLORREF clrText, COLORREF clrBack, BOOL bCaseSensitive)
{
    CODE_EDIT_SYNTAX_COLOR entry;
    entry.m_clrText = clrText;
    entry.m_clrTextPale = MakePaleColor(clrText);
    entry.m_clrBack = clrBack;
    entry.m_bCaseSensitive = bCaseSensitive;
    CString key(word);
    if (!bCaseSensitive)
        key.MakeUpper();
    m_mapKeywords[key.GetString()] = entry;
}

CODE_EDIT_COLOR_BLOCK* CCodeSyntaxColoring::AddColorBlock(const CString& open, const CString& close, BOOL bWholeText,
                                                          COLORREF clrText, COLORREF clrBack, BOOL bCaseSensitive,
                                                          BOOL bWholeWord)
{
    if (open.GetLength() > m_nColorBlockLookAround || close.GetLength() > m_nColorBlockLookAround)
        return nullptr;
    if (bWholeText && (open.IsEmpty() || close.IsEmpty() || FindWholeTextBlock()))
        return nullptr;
    CODE_EDIT_COLOR_BLOCK block;
    block.m_strOpen = open;
    block.m_strClose = close;
    if (!bCaseSensitive) {
        block.m_strOpen.MakeUpper();
        block.m_strClose.MakeUpper();
    }
    block.SetColor(clrText);
    block.m_clrBack = clrBack;
    block.m_bWholeText = bWholeText;
    block.m_bCaseSensitive = bCaseSensitive;
    block.m_bWholeWord = bWholeWord;
    auto at = std::find_if(m_lstColorBlocks.begin(), m_lstColorBlocks.end(), [&](const CODE_EDIT_COLOR_BLOCK& b) {
        return b.m_strOpen.GetLength() <= open.GetLength();
    });
    return &*m_lstColorBlocks.insert(at, block);
}

void CCodeSyntaxColoring::ClearSyntaxColoring()
{
    m_mapKeywords.clear();
    m_lstColorBlocks.clear();
}

const CODE_EDIT_SYNTAX_COLOR* CCodeSyntaxColoring::FindWordColor(const CString& word) const
{
    if (word.IsEmpty())
        return nullptr;
    auto it = m_mapKeywords.find(word.GetString());
    if (it != m_mapKeywords.end())
        return &it->second;
    CString upper(word);
    upper.MakeUpper();
    it = m_mapKeywords.find(upper.GetString());
    if (it != m_mapKeywords.end() && !it->second.m_bCaseSensitive)
        return &it->second;
    return nullptr;
}

const CODE_EDIT_COLOR_BLOCK* CCodeSyntaxColoring::FindWholeTextBlock() const
{
    for (const auto& block : m_lstColorBlocks)
        if (block.m_bWholeText)
            return &block;
    return nullptr;
}

bool CCodeSyntaxColoring::IsEscapedNewline(const CString& text, int nPos) const
{
    return text[nPos] == L'\n' && nPos > 0 && CCodeTextModel::IsInSet(m_strEscapeChars, text[nPos - 1]) &&
           !MatchEscapeSequence(text, nPos - 1, FALSE);
}

void CCodeSyntaxColoring::BuildColorAreas(const CCodeTextModel& model, CCodeColorAreas& areas, int a, int b,
                                          const CODE_EDIT_COLOR_BLOCK* pSkip) const
{
    if (b < a)
        return;
    areas.clear();
    a = std::max(a, 0);
    b = std::min(b, model.GetTextLength() - 1);
    if (b < a)
        return;
    const CString& delimiters = model.m_strWordDelimiters;
    const CString text = model.GetTextBuffer().Mid(a, b - a + 1);
    CString upper;
    bool haveUpper = false;
    // Case-insensitive blocks hold upper-cased strings and search the upper-cased text.
    auto searched = [&](const CODE_EDIT_COLOR_BLOCK& block) -> const CString& {
        if (block.m_bCaseSensitive)
            return text;
        if (!haveUpper) {
            upper = text;
            upper.MakeUpper();
            haveUpper = true;
        }
        return upper;
    };

    int p = 0;
    while (p < text.GetLength()) {
        const CODE_EDIT_COLOR_BLOCK* found = nullptr;
        int start = -1;
        for (const auto& block : m_lstColorBlocks) {
            if ((pSkip && block == *pSkip) || block.m_strOpen.IsEmpty())
                continue;
            BOOL whole = block.m_bWholeWord && !ContainsOneOf(block.m_strOpen, delimiters);
            int pos = FindMatch(searched(block), block.m_strOpen, p, whole, delimiters);
            if (pos >= 0 && (start < 0 || pos < start)) {
                found = &block;
                start = pos;
            }
        }
        if (!found)
            break;

        const CString& in = searched(*found);
        int close = -1, closeLength = 0;
        if (!found->m_strClose.IsEmpty()) {
            BOOL whole = found->m_bWholeWord && !ContainsOneOf(found->m_strClose, delimiters);
            int from = start + std::max(found->m_strOpen.GetLength(), 1);
            while ((close = FindMatch(in, found->m_strClose, from, whole, delimiters)) >= 0 && IsEscapedNewline(in, close))
                from = close + 1;
            if (close >= 0)
                closeLength = found->m_strClose.GetLength();
        }
        if (!found->m_bWholeText) {
            // A block that may not span lines ends at its line's end; an escaped line end
            // continues it.
            int newline = in.Find(L'\n', start);
            while (newline >= 0 && IsEscapedNewline(in, newline))
                newline = in.Find(L'\n', newline + 1);
            if (newline >= 0 && (close < 0 || newline < close)) {
                close = newline;
                closeLength = 1;
            }
        }
        int end = close < 0 ? text.GetLength() - 1 : close + std::max(closeLength, 1) - 1;

        CODE_EDIT_COLOR_AREA area;
        area.m_nStart = a + start;
        area.m_nEnd = a + end;
        area.m_clrText = found->m_clrText;
        area.m_clrTextPale = found->m_clrTextPale;
        area.m_clrBack = found->m_clrBack;
        areas.push_back(area);
        p = std::max(end + 1, p + 1);
    }
}

BOOL CCodeSyntaxColoring::FindOpenWholeTextBlock(const CCodeTextModel& model, int nOffset,
                                                 CODE_EDIT_COLOR_BLOCK& block) const
{
    const CODE_EDIT_COLOR_BLOCK* whole = FindWholeTextBlock();
    if (!whole || whole->m_strOpen.IsEmpty() || whole->m_strClose.IsEmpty())
        return FALSE;
    const CString& text = model.GetTextBuffer();
    const CString& open = whole->m_strOpen;
    const CString& close = whole->m_strClose;
    int openLength = open.GetLength(), closeLength = close.GetLength();

    // Backwards from nOffset: a close met first means the block is closed before it.
    int i = std::min(nOffset, text.GetLength()) - 1;
    while (i >= 0) {
        wchar_t ch = text[i];
        int first = i - closeLength + 1;
        if (ch == close[closeLength - 1] && first >= 1 && text.Mid(first, closeLength) == close)
            return FALSE;

        int openAt = -1;
        if (ch == open[openLength - 1]) {
            if (openLength == 1)
                openAt = i;
            else if (openLength == 2) {
                // In "*/*" the first two characters are a close, not "/*".
                if (i >= 1 && text[i - 1] == open[0] && !(i >= 2 && text[i - 2] == open[1]))
                    openAt = i - 1;
            } else if (i - openLength + 1 >= 1 && text.Mid(i - openLength + 1, openLength) == open)
                openAt = i - openLength + 1;
        }
        if (openAt >= 0) {
            // An open inside a string or a line comment of its line is no open.
            CCodeColorAreas areas;
            BuildColorAreas(model, areas, model.GetLineStart(openAt, TRUE), openAt + 2, whole);
            auto inside = std::find_if(areas.begin(), areas.end(), [openAt](const CODE_EDIT_COLOR_AREA& area) {
                return area.m_nStart < openAt && openAt < area.m_nEnd;
            });
            if (inside == areas.end()) {
                block = *whole;
                return TRUE;
            }
            i = inside->m_nStart - 2;
            continue;
        }
        --i;
    }
    return FALSE;
}

int CCodeSyntaxColoring::FindWholeTextBlockEnd(const CString& text, int nOffset, const CODE_EDIT_COLOR_BLOCK& block)
{
    int pos = text.Find(block.m_strClose, std::max(nOffset, 0));
    return pos < 0 ? text.GetLength() : pos + block.m_strClose.GetLength();
}

BOOL CCodeSyntaxColoring::MatchEscapeSequence(const CString& text, int nPos, BOOL bForward) const
{
    if (nPos < 0 || nPos >= text.GetLength())
        return FALSE;
    for (const CString& sequence : m_arrEscapeSequences) {
        int n = sequence.GetLength();
        if (n == 0)
            continue;
        int first = bForward ? nPos : nPos - n + 1;
        if (first >= 0 && first + n <= text.GetLength() && text.Mid(first, n) == sequence)
            return TRUE;
    }
    return FALSE;
}

BOOL CCodeSyntaxColoring::IsNearColorBlockDelimiter(const CString& text, int nOffset) const
{
    int from = std::clamp(nOffset - m_nColorBlockLookAround, 0, text.GetLength());
    int to = std::clamp(nOffset + m_nColorBlockLookAround, from, text.GetLength());
    const CString window = text.Mid(from, to - from);
    for (const auto& block : m_lstColorBlocks) {
        if (!block.m_strOpen.IsEmpty() && window.Find(block.m_strOpen) >= 0)
            return TRUE;
        if (!block.m_strClose.IsEmpty() && window.Find(block.m_strClose) >= 0)
            return TRUE;
    }
    return FALSE;
}

BOOL CCodeSyntaxColoring::FindEnclosingPair(const CString& text, int nOffset, wchar_t chOpen, wchar_t chClose,
                                            int& nOpenOffset, int& nCloseOffset)
{
    int length = text.GetLength();
    if (nOffset < 0 || nOffset >= length)
        return FALSE;
    int before = nOffset;
    while (before >= 0 && text[before] != chOpen && text[before] != chClose)
        --before;
    int after = nOffset;
    while (after < length && text[after] != chOpen && text[after] != chClose)
        ++after;
    if (before < 0 || after >= length || text[before] != chOpen || text[after] != chClose)
        return FALSE;
    nOpenOffset = before;
    nCloseOffset = after;
    return TRUE;
}
