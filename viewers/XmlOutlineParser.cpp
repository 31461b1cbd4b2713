// CXmlOutlineParser: tag lexing and the pairing of start, end and empty-element tags.
#include "viewers/XmlOutlineParser.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CXmlOutlineParser, CCodeOutlineParser)

namespace {

Lexeme Tag(int nType, int nOffset, int nEnd, long long nExtra = 0)
{
    return Lexeme{LEXEME_TAG, nType, nOffset, nEnd, nExtra};
}

bool IsTag(const Lexeme& lexeme, int nType)
{
    return lexeme.m_nKind == LEXEME_TAG && lexeme.m_nBlockType == nType;
}

} // namespace

void CXmlOutlineParser::ParseRange(const CString& text, int nStart, int nLength, CCodeOutlineNode* pRoot,
                                   CODE_EDIT_OUTLINE_CHANGES* pChanges)
{
    if (m_bTagMode && nStart >= 0 && nLength >= 0) {
        const int length = text.GetLength();
        int first = std::min(nStart, length);
        int last = nStart + nLength - 1;
        for (int i = first - 1; i >= 0 && text[i] != L'>'; --i)
            if (text[i] == L'<') {
                first = i;
                break;
            }
        for (int i = std::max(last + 1, first); i < length && text[i] != L'<'; ++i)
            if (text[i] == L'>') {
                last = i;
                break;
            }
        nStart = first;
        nLength = std::max(last - first + 1, nLength);
    }
    CCodeOutlineParser::ParseRange(text, nStart, nLength, pRoot, pChanges);
}

void CXmlOutlineParser::GetNextLexeme(Lexeme& lexeme, const CString& text, int& nOffset, int nLast)
{
    if (!m_bTagMode) {
        CCodeOutlineParser::GetNextLexeme(lexeme, text, nOffset, nLast);
        return;
    }
    const int length = text.GetLength();
    while (nOffset >= 0 && nOffset < length && nOffset <= nLast) {
        if (SkipEscapeSequence(text, nOffset))
            continue;
        // Element types are found by the tag lexemes below, never as strings.
        if (MatchBlockTypes(lexeme, text, nOffset, nLast, TRUE))
            return;
        int matchEnd;
        if (MatchAt(text, nOffset, CString(L"<"), matchEnd)) {
            m_bTagState = TRUE;
            lexeme = Tag(TAG_LEXEME_OPEN_BRACKET, nOffset, nOffset);
            nOffset = matchEnd + 1;
            return;
        }
        if (MatchAt(text, nOffset, CString(L">"), matchEnd)) {
            m_bTagState = FALSE;
            lexeme = Tag(TAG_LEXEME_CLOSE_BRACKET, nOffset, nOffset);
            nOffset = matchEnd + 1;
            return;
        }
        if (MatchAt(text, nOffset, CString(L"/"), matchEnd)) {
            lexeme = Tag(TAG_LEXEME_SLASH, nOffset, nOffset);
            nOffset = matchEnd + 1;
            return;
        }
        if (m_bTagState) {
            // A name follows "<" (or "</") at once; "<!--" and "<?" start no element.
            m_bTagState = FALSE;
            int end = nOffset;
            while (end < length && end <= nLast && m_strDelimiters.Find(text[end]) < 0)
                ++end;
            if (end > nOffset) {
                lexeme = Tag(TAG_LEXEME_NAME, nOffset, end - 1, PackName(nOffset, end - 1));
                nOffset = end;
                return;
            }
        }
        ++nOffset;
    }
    lexeme = Lexeme{LEXEME_END, -1, nOffset, nOffset, 0};
}

BOOL CXmlOutlineParser::IsBlockChar(wchar_t ch) const
{
    return (m_bTagMode && (ch == L'<' || ch == L'>' || ch == L'/')) || CCodeOutlineParser::IsBlockChar(ch);
}

void CXmlOutlineParser::AddNodeForLexeme(int nKind, int nBlockType, int nOffset, int nEnd, long long nExtra,
                                         std::vector<CCodeOutlineNode*>& nodes)
{
    if (nBlockType < 0 || nBlockType >= GetBlockTypeCount())
        return;
    CCodeOutlineParser::AddNodeForLexeme(nKind, nBlockType, nOffset, nEnd, nExtra, nodes);
}

CString CXmlOutlineParser::GetTagName(const Lexeme& lexeme, const CString& text, int nFirst, int nLast) const
{
    const long long first = static_cast<unsigned>(lexeme.m_nExtra & 0xFFFFFFFF);
    const long long last = lexeme.m_nExtra >> 32;
    if (last < first || last >= text.GetLength() || first < nFirst || last > nLast)
        return CString();
    return text.Mid(static_cast<int>(first), static_cast<int>(last - first + 1));
}

Lexeme CXmlOutlineParser::GetTagBlockType(const Lexeme& start, const Lexeme& end, const CString& name, int nKind)
{
    const CString label = L"<" + name + L">";
    int index = -1;
    for (int i = 0; i < GetBlockTypeCount() && index < 0; ++i)
        if (m_blockTypes[i]->m_strReplacement.CompareNoCase(label) == 0)
            index = i;
    if (index < 0 && GetBlockTypeCount() < m_nMaxBlockTypes) {
        auto* pType = new BlockType;
        pType->m_strOpen = pType->m_strClose = pType->m_strReplacement = label;
        pType->m_bNested = TRUE;
        pType->m_bTag = TRUE;
        index = AppendBlockType(pType);
    }
    return Lexeme{nKind, index, start.m_nOffset, end.m_nEnd, start.m_nExtra};
}

void CXmlOutlineParser::ParseRangeToNodes(const CString& text, int nFirst, int nLast,
                                          std::vector<CCodeOutlineNode*>& nodes)
{
    if (!m_bTagMode) {
        CCodeOutlineParser::ParseRangeToNodes(text, nFirst, nLast, nodes);
        return;
    }
    std::vector<Lexeme> stack(1);
    auto pop = [&stack]() {
        Lexeme top = stack.back();
        stack.pop_back();
        return top;
    };
    // A close pairs with an open of its type on the top, else waits on the stack.
    auto close = [&](const Lexeme& lexeme) {
        const Lexeme& top = stack.back();
        if (top.m_nKind == LEXEME_OPEN && top.m_nBlockType == lexeme.m_nBlockType && lexeme.m_nBlockType >= 0) {
            Lexeme open = pop();
            AddNodeForLexeme(LEXEME_BLOCK, open.m_nBlockType, open.m_nOffset, lexeme.m_nEnd, open.m_nExtra, nodes);
        } else {
            stack.push_back(lexeme);
        }
    };
    int offset = nFirst;
    for (;;) {
        Lexeme lexeme;
        GetNextLexeme(lexeme, text, offset, nLast);
        if (lexeme.m_nKind == LEXEME_END)
            break;
        const Lexeme top = stack.back();
        switch (lexeme.m_nKind) {
        case LEXEME_BLOCK:
            AddNodeForLexeme(LEXEME_BLOCK, lexeme.m_nBlockType, lexeme.m_nOffset, lexeme.m_nEnd, lexeme.m_nExtra, nodes);
            break;
        case LEXEME_OPEN:
            stack.push_back(lexeme);
            break;
        case LEXEME_CLOSE:
            close(lexeme);
            break;
        case LEXEME_TAG:
            switch (lexeme.m_nBlockType) {
            case TAG_LEXEME_OPEN_BRACKET:
                stack.push_back(lexeme);
                break;
            case TAG_LEXEME_SLASH:
                if (IsTag(top, TAG_LEXEME_OPEN_BRACKET)) {
                    pop();
                    stack.push_back(Tag(TAG_LEXEME_END_OPEN, top.m_nOffset, lexeme.m_nEnd));
                } else {
                    stack.push_back(lexeme);
                }
                break;
            case TAG_LEXEME_NAME:
                if (IsTag(top, TAG_LEXEME_OPEN_BRACKET)) {
                    pop();
                    stack.push_back(Tag(TAG_LEXEME_START_NAME, top.m_nOffset, lexeme.m_nEnd, lexeme.m_nExtra));
                } else if (IsTag(top, TAG_LEXEME_END_OPEN)) {
                    pop();
                    stack.push_back(Tag(TAG_LEXEME_END_NAME, top.m_nOffset, lexeme.m_nEnd, lexeme.m_nExtra));
                }
                break;   // a name anywhere else is no tag's
            case TAG_LEXEME_CLOSE_BRACKET:
                if (IsTag(top, TAG_LEXEME_SLASH)) {
                    pop();
                    Lexeme emptyClose = Tag(TAG_LEXEME_EMPTY_CLOSE, top.m_nOffset, lexeme.m_nEnd);
                    if (IsTag(stack.back(), TAG_LEXEME_START_NAME)) {
                        Lexeme start = pop();
                        CString name = GetTagName(start, text, nFirst, nLast);
                        stack.push_back(GetTagBlockType(start, emptyClose, name, LEXEME_BLOCK));
                    } else {
                        stack.push_back(emptyClose);
                    }
                } else if (IsTag(top, TAG_LEXEME_START_NAME)) {
                    pop();
                    stack.push_back(GetTagBlockType(top, lexeme, GetTagName(top, text, nFirst, nLast), LEXEME_OPEN));
                } else if (IsTag(top, TAG_LEXEME_END_NAME)) {
                    pop();
                    close(GetTagBlockType(top, lexeme, GetTagName(top, text, nFirst, nLast), LEXEME_CLOSE));
                }
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    // Empty elements still stacked become blocks; unpaired opens and closes go to the
    // base's repair.
    while (!stack.empty()) {
        Lexeme lexeme = pop();
        AddNodeForLexeme(lexeme.m_nKind, lexeme.m_nBlockType, lexeme.m_nOffset, lexeme.m_nEnd, lexeme.m_nExtra, nodes);
    }
}
