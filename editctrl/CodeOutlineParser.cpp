// CCodeOutlineParser: block types, lexing, pairing and headers.
#include "editctrl/CodeOutlineParser.h"

#include <algorithm>
#include <cwctype>

IMPLEMENT_DYNAMIC(CCodeOutlineParser, CObject)

namespace {

const CString kWordDelimiters(L" \t\n,./?><;:\"'{[}]~`%^&*()-+=!");
const CString kBlanks(L" \t\n");

bool InSet(const CString& set, wchar_t ch)
{
    return set.Find(ch) >= 0;
}

} // namespace

CCodeOutlineParser::CCodeOutlineParser() : m_strDelimiters(L" \t\n,./?<>;:\"'{[}]~`%^&*()-+=!") {}

CCodeOutlineParser::~CCodeOutlineParser()
{
    RemoveAllBlockTypes();
}

void CCodeOutlineParser::SetDefaultBlockTypes()
{
    RemoveAllBlockTypes();
    AddEscapeSequence(L"\\\"");
    AddEscapeSequence(L"\\\\");
    AddBlockType(L"\"", L"\"", L"\"\"", FALSE, TRUE, nullptr);
    AddBlockType(L"//", L"\n", L"/**/", FALSE, TRUE, nullptr);
    AddBlockType(L"/*", L"*/", L"/**/", FALSE, FALSE, nullptr);
    const std::vector<CString> keywords{L"if",    L"else",  L"while", L"for",       L"do",    L"switch",  L"class",
                                        L"union", L"struct", L"namespace", L"catch", L"try", L"operator"};
    AddBlockType(L"{", L"}", L"...", TRUE, FALSE, &keywords);
}

void CCodeOutlineParser::AddBlockType(LPCWSTR lpszOpen, LPCWSTR lpszClose, LPCWSTR lpszReplacement, BOOL bNested,
                                      BOOL bIgnore, const std::vector<CString>* pKeywords)
{
    if (!lpszClose || !*lpszClose) {
        AddEscapeSequence(lpszOpen);
        return;
    }
    auto* pType = new BlockType;
    pType->m_strOpen = lpszOpen ? lpszOpen : L"";
    pType->m_strClose = lpszClose;
    pType->m_strReplacement = lpszReplacement ? lpszReplacement : L"...";
    pType->m_bNested = bNested;
    pType->m_bIgnore = bIgnore;
    if (pKeywords)
        pType->m_keywords = *pKeywords;
    AppendBlockType(pType);
}

int CCodeOutlineParser::AppendBlockType(BlockType* pType)
{
    m_blockTypes.push_back(pType);
    return static_cast<int>(m_blockTypes.size()) - 1;
}

void CCodeOutlineParser::AddEscapeSequence(LPCWSTR lpszText)
{
    m_escapes.emplace_back(lpszText ? lpszText : L"");
}

void CCodeOutlineParser::RemoveAllBlockTypes()
{
    for (BlockType* pType : m_blockTypes)
        delete pType;
    m_blockTypes.clear();
}

const BlockType* CCodeOutlineParser::GetBlockType(int nIndex) const
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_blockTypes.size()))
        return nullptr;
    return m_blockTypes[nIndex];
}

BOOL CCodeOutlineParser::IsBlockChar(wchar_t ch) const
{
    for (const CString& escape : m_escapes)
        if (InSet(escape, ch))
            return TRUE;
    for (const BlockType* pType : m_blockTypes)
        if (InSet(pType->m_strOpen, ch) || InSet(pType->m_strClose, ch))
            return TRUE;
    return FALSE;
}

BOOL CCodeOutlineParser::MatchAt(const CString& text, int nOffset, const CString& pattern, int& nLastOffset)
{
    const int length = text.GetLength();
    const int count = pattern.GetLength();
    int k = 0;
    if (nOffset >= 0) {
        for (; k < count && nOffset + k < length; ++k) {
            wchar_t a = text[nOffset + k], b = pattern[k];
            if (a != b && (m_bCaseSensitive || std::towlower(a) != std::towlower(b))) {
                nLastOffset = nOffset;
                return FALSE;
            }
        }
    }
    if (m_bWholeWords) {
        if (nOffset > 0 && nOffset <= length && !InSet(m_strDelimiters, text[nOffset - 1]))
            return FALSE;
        if (nOffset >= 0 && nOffset + k < length && !InSet(m_strDelimiters, text[nOffset + k]))
            return FALSE;
    }
    nLastOffset = nOffset + k - 1;
    return k == count && count > 0;
}

BOOL CCodeOutlineParser::SkipEscapeSequence(const CString& text, int& nOffset)
{
    for (const CString& escape : m_escapes) {
        int last;
        if (!escape.IsEmpty() && MatchAt(text, nOffset, escape, last)) {
            nOffset = last + 1;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CCodeOutlineParser::MatchBlockTypes(Lexeme& lexeme, const CString& text, int& nOffset, int nLast,
                                         BOOL bStopAtTagTypes)
{
    const int length = text.GetLength();
    for (int i = 0; i < static_cast<int>(m_blockTypes.size()); ++i) {
        const BlockType* pType = m_blockTypes[i];
        if (bStopAtTagTypes && pType->m_bTag)
            return FALSE;
        int matchEnd;
        if (pType->m_bNested) {
            int kind = MatchAt(text, nOffset, pType->m_strOpen, matchEnd)    ? LEXEME_OPEN
                       : MatchAt(text, nOffset, pType->m_strClose, matchEnd) ? LEXEME_CLOSE
                                                                             : LEXEME_EMPTY;
            if (kind != LEXEME_EMPTY) {
                lexeme = Lexeme{kind, i, nOffset, matchEnd, 0};
                nOffset = matchEnd + 1;
                return TRUE;
            }
            continue;
        }
        if (!MatchAt(text, nOffset, pType->m_strOpen, matchEnd))
            continue;
        const int openStart = nOffset;
        if (!pType->m_strClose.IsEmpty()) {
            // The close is looked for within the range only.
            for (int p = matchEnd + 1; p < length && p <= nLast;) {
                if (SkipEscapeSequence(text, p))
                    continue;
                int closeEnd;
                if (MatchAt(text, p, pType->m_strClose, closeEnd)) {
                    // A line end closing a block stays outside it.
                    nOffset = pType->m_strClose == L"\n" ? closeEnd : closeEnd + 1;
                    lexeme = Lexeme{LEXEME_BLOCK, i, openStart, nOffset - 1, 0};
                    return TRUE;
                }
                ++p;
            }
        }
        if (!pType->m_bIgnore) {
            // Never closed: the block runs to the end of the text.
            lexeme = Lexeme{LEXEME_BLOCK, i, openStart, length - 1, 0};
            nOffset = length;
            return TRUE;
        }
    }
    return FALSE;
}

void CCodeOutlineParser::GetNextLexeme(Lexeme& lexeme, const CString& text, int& nOffset, int nLast)
{
    const int length = text.GetLength();
    while (nOffset >= 0 && nOffset < length && nOffset <= nLast) {
        if (SkipEscapeSequence(text, nOffset))
            continue;
        if (MatchBlockTypes(lexeme, text, nOffset, nLast, FALSE))
            return;
        ++nOffset;
    }
    lexeme = Lexeme{LEXEME_END, -1, nOffset, nOffset, 0};
}

void CCodeOutlineParser::AddNodeForLexeme(int nKind, int nBlockType, int nOffset, int nEnd, long long /*nExtra*/,
                                          std::vector<CCodeOutlineNode*>& nodes)
{
    int flags = nKind == LEXEME_BLOCK ? OUTLINE_NODE_COMPLETE
                : nKind == LEXEME_OPEN ? OUTLINE_NODE_OPEN
                : nKind == LEXEME_CLOSE ? OUTLINE_NODE_CLOSE
                                        : 0;
    if (!flags)
        return;
    auto* pNode = new CCodeOutlineNode;
    pNode->m_nStart = nOffset;
    pNode->m_nEnd = nEnd;
    if (const BlockType* pType = GetBlockType(nBlockType))
        pNode->m_strReplacement = pType->m_strReplacement;
    pNode->m_nBlockType = nBlockType;
    pNode->m_nFlags = flags;
    nodes.push_back(pNode);
}

void CCodeOutlineParser::ParseRangeToNodes(const CString& text, int nFirst, int nLast,
                                           std::vector<CCodeOutlineNode*>& nodes)
{
    std::vector<Lexeme> stack(1);
    int offset = nFirst;
    for (;;) {
        Lexeme lexeme;
        GetNextLexeme(lexeme, text, offset, nLast);
        if (lexeme.m_nKind == LEXEME_END)
            break;
        if (lexeme.m_nKind == LEXEME_BLOCK) {
            AddNodeForLexeme(LEXEME_BLOCK, lexeme.m_nBlockType, lexeme.m_nOffset, lexeme.m_nEnd, lexeme.m_nExtra, nodes);
        } else if (lexeme.m_nKind == LEXEME_OPEN) {
            stack.push_back(lexeme);
        } else if (lexeme.m_nKind == LEXEME_CLOSE) {
            const Lexeme& top = stack.back();
            if (top.m_nKind == LEXEME_OPEN && top.m_nBlockType == lexeme.m_nBlockType) {
                AddNodeForLexeme(LEXEME_BLOCK, top.m_nBlockType, top.m_nOffset, lexeme.m_nEnd, top.m_nExtra, nodes);
                stack.pop_back();
            } else {
                stack.push_back(lexeme);
            }
        }
    }
    while (!stack.empty()) {
        const Lexeme& lexeme = stack.back();
        AddNodeForLexeme(lexeme.m_nKind, lexeme.m_nBlockType, lexeme.m_nOffset, lexeme.m_nEnd, lexeme.m_nExtra, nodes);
        stack.pop_back();
    }
}

BOOL CCodeOutlineParser::IsInsideNodes(int nOffset, const std::vector<CCodeOutlineNode*>& nodes) const
{
    for (const CCodeOutlineNode* pNode : nodes)
        if (pNode->m_nStart <= nOffset && nOffset <= pNode->m_nEnd)
            return TRUE;
    return FALSE;
}

void CCodeOutlineParser::SetBlockHeaders(const CString& text, int nRangeStart, int nRangeEnd,
                                         std::vector<CCodeOutlineNode*>& nodes)
{
    std::vector<CCodeOutlineNode*> handled;
    for (size_t i = 0; i < nodes.size(); ++i) {
        CCodeOutlineNode* pNode = nodes[i];
        const BlockType* pType = GetBlockType(pNode->m_nBlockType);
        if (pType && !pType->m_bIgnore) {
            int lower = nRangeStart;
            if (i > 0 && nodes[i - 1]->m_nEnd >= nRangeStart && nodes[i - 1]->m_nEnd < pNode->m_nStart)
                lower = nodes[i - 1]->m_nEnd;
            CString header;
            int headerLength = FindBlockHeader(text, pNode->m_nStart, lower, pType, handled, header);
            int start = TrimBlockStart(text, pNode->m_nStart, pNode->m_nStart - headerLength, handled);
            pNode->m_nHeaderLength = headerLength + start - pNode->m_nStart;
            pNode->m_nStart = start;
            int upper = nRangeEnd;
            if (i + 1 < nodes.size() && nodes[i + 1]->m_nStart > pNode->m_nEnd && nodes[i + 1]->m_nStart < nRangeEnd)
                upper = nodes[i + 1]->m_nStart;
            pNode->m_nEnd = AdjustBlockEnd(text, pNode->m_nEnd, upper);
        }
        handled.push_back(pNode);
    }
}

int CCodeOutlineParser::FindBlockHeader(const CString& text, int nStart, int nLowerLimit, const BlockType* pType,
                                        const std::vector<CCodeOutlineNode*>& handled, CString& header)
{
    header.Empty();
    if (!pType || pType->m_keywords.empty())
        return 0;
    const int limit = std::max(nStart - 256, nLowerLimit);
    for (int offset = nStart - 1; offset >= limit;) {
        CString word;
        int wordOffset = FindPreviousWord(text, offset, limit, CString(L";{}"), word);
        if (wordOffset < 0)
            break;
        if (!IsInsideNodes(wordOffset, handled)) {
            bool keyword = std::find(pType->m_keywords.begin(), pType->m_keywords.end(), word) != pType->m_keywords.end();
            if (keyword || IsFunctionHeader(text, word, wordOffset, nStart)) {
                header = word;
                return nStart - wordOffset;
            }
        }
        offset = wordOffset - 1;
    }
    return 0;
}

int CCodeOutlineParser::FindPreviousWord(const CString& text, int nOffset, int nLowerLimit, const CString& stops,
                                         CString& word)
{
    int i = std::min(nOffset, text.GetLength() - 1);
    const int lower = std::max(nLowerLimit, 0);
    for (; i >= lower && InSet(kWordDelimiters, text[i]); --i)
        if (InSet(stops, text[i]))
            return -1;
    const int last = i;
    while (i >= lower && !InSet(kWordDelimiters, text[i]) && !InSet(stops, text[i]))
        --i;
    if (i == last)
        return -1;
    word = text.Mid(i + 1, last - i);
    return i + 1;
}

BOOL CCodeOutlineParser::IsFunctionHeader(const CString& text, CString& word, int nWordOffset, int nBlockStart)
{
    const int length = std::min(text.GetLength(), nBlockStart);
    int p = nWordOffset + word.GetLength();
    while (p < length && InSet(kBlanks, text[p]))
        ++p;
    if (p >= length || text[p] != L'(')
        return FALSE;
    word += text.Mid(p, nBlockStart - p);
    return TRUE;
}

int CCodeOutlineParser::TrimBlockStart(const CString& text, int nStart, int nLowestStart,
                                       const std::vector<CCodeOutlineNode*>& handled)
{
    int i = std::min(nStart, text.GetLength()) - 1;
    while (i >= nLowestStart && i >= 0 && (InSet(kBlanks, text[i]) || IsInsideNodes(i, handled)))
        --i;
    return i >= nLowestStart && i >= 0 ? i + 1 : nStart;
}

int CCodeOutlineParser::AdjustBlockEnd(const CString& /*text*/, int nEnd, int /*nUpperLimit*/)
{
    return nEnd;
}

void CCodeOutlineParser::InsertNode(CCodeOutlineNode* pNode, CCodeOutlineNode* pParent,
                                    CODE_EDIT_OUTLINE_CHANGES* pChanges)
{
    const BlockType* pType = GetBlockType(pNode->m_nBlockType);
    if (pType && !pType->m_bNested)
        pParent->RemoveNodesInRange(pNode->GetHeaderStart(), pNode->m_nEnd, pChanges);
    pParent->AddChild(pNode, pChanges);
}

void CCodeOutlineParser::RemoveNode(CCodeOutlineNode* pNode, CCodeOutlineNode* pParent,
                                    CODE_EDIT_OUTLINE_CHANGES* pChanges, BOOL bKeepChildren)
{
    if (!pParent)
        return;
    const auto& children = pParent->GetChildren();
    auto it = std::find(children.begin(), children.end(), pNode);
    if (it != children.end())
        pParent->RemoveChild(static_cast<int>(it - children.begin()), pChanges, bKeepChildren);
}

CCodeOutlineNode* CCodeOutlineParser::FindPartnerNode(CCodeOutlineNode* pNode, CCodeOutlineNode* pParent)
{
    const bool open = pNode->m_nFlags == OUTLINE_NODE_OPEN;
    if (!open && pNode->m_nFlags != OUTLINE_NODE_CLOSE)
        return nullptr;
    for (CCodeOutlineNode* p = pParent; p; p = p->GetParent()) {
        const auto& children = p->GetChildren();
        const int count = static_cast<int>(children.size());
        // The nearest candidate: the first after an open, the last before a close.
        for (int k = 0; k < count; ++k) {
            CCodeOutlineNode* pChild = children[open ? k : count - 1 - k];
            if (pChild == pNode || pChild->m_nBlockType != pNode->m_nBlockType)
                continue;
            if (pChild->IsComplete() && pChild->m_nStart < pNode->m_nStart && pChild->m_nEnd > pNode->m_nEnd)
                return pChild;
            if (open && pChild->m_nFlags == OUTLINE_NODE_CLOSE && pChild->m_nStart > pNode->m_nStart)
                return pChild;
            if (!open && pChild->m_nFlags == OUTLINE_NODE_OPEN && pChild->m_nStart < pNode->m_nStart)
                return pChild;
        }
    }
    return nullptr;
}

BOOL CCodeOutlineParser::RepairIncompleteNode(CCodeOutlineNode* pNode, CCodeOutlineNode* pParent,
                                              CODE_EDIT_OUTLINE_CHANGES* pChanges)
{
    CCodeOutlineNode* pPartner = FindPartnerNode(pNode, pParent);
    if (!pPartner) {
        CCodeOutlineNode* pTop = pParent;
        while (pTop->GetParent())
            pTop = pTop->GetParent();
        pTop->AddChild(pNode, pChanges);
        return TRUE;
    }
    const bool nodeIsOpen = pNode->m_nFlags == OUTLINE_NODE_OPEN;
    CCodeOutlineNode* pOpen = nodeIsOpen ? pNode : pPartner;
    CCodeOutlineNode* pClose = nodeIsOpen ? pPartner : pNode;
    CCodeOutlineNode* pPartnerParent = pPartner->GetParent();
    RemoveNode(pPartner, pPartnerParent, pChanges, FALSE);

    auto* pBlock = new CCodeOutlineNode;
    pBlock->CopyFrom(*pOpen);
    pBlock->m_nFlags = OUTLINE_NODE_COMPLETE;
    pBlock->m_bCollapsed = FALSE;
    pBlock->m_nEnd = pClose->m_nEnd;
    InsertNode(pBlock, pPartnerParent, pChanges);

    if (pPartner->IsComplete()) {
        // The partner gave away one end; what is left of it is an open or a close alone.
        const BlockType* pType = GetBlockType(pPartner->m_nBlockType);
        auto* pRest = new CCodeOutlineNode;
        pRest->CopyFrom(*pPartner);
        pRest->m_bCollapsed = FALSE;
        pRest->ClearData();
        if (nodeIsOpen) {
            pRest->m_nFlags = OUTLINE_NODE_OPEN;
            pRest->m_nEnd = pRest->m_nStart + (pType ? pType->m_strOpen.GetLength() : 1) - 1;
        } else {
            pRest->m_nFlags = OUTLINE_NODE_CLOSE;
            pRest->m_nStart = pRest->m_nEnd - (pType ? pType->m_strClose.GetLength() : 1) + 1;
            pRest->m_nHeaderLength = 0;   // a close has no header
        }
        if (!RepairIncompleteNode(pRest, pPartnerParent, pChanges))
            delete pRest;
    }
    delete pNode;
    return TRUE;
}

CCodeOutlineNode* CCodeOutlineParser::ExtendParseRange(CCodeOutlineNode* pRoot, int& nFirst, int& nLast)
{
    int longestOpen = 1, longestClose = 1;
    for (const BlockType* pType : m_blockTypes) {
        longestOpen = std::max(longestOpen, pType->m_strOpen.GetLength());
        longestClose = std::max(longestClose, pType->m_strClose.GetLength());
    }
    nFirst -= longestOpen - 1;
    nLast += longestClose - 1;

    if (nLast < nFirst) {
        CCodeOutlineNode* pNode = pRoot->FindNodeAt(nFirst);
        while (pNode && pNode->m_nBlockType < 0)
            pNode = pNode->GetParent();
        if (!pNode || pNode == pRoot)
            return pRoot;
        nFirst = pNode->GetHeaderStart();
        nLast = pNode->m_nEnd;
        return pNode;
    }

    CCodeOutlineNode* pCurrent = pRoot;
    for (bool descended = true; descended;) {
        descended = false;
        for (CCodeOutlineNode* pChild : pCurrent->GetChildren()) {
            const int headerStart = pChild->GetHeaderStart();
            const int relation = pChild->GetRangeRelation(nFirst, nLast);
            if (relation == 1 || (headerStart >= nFirst && headerStart <= nLast)) {
                nFirst = std::min(nFirst, headerStart);
                nLast = std::max(nLast, pChild->m_nEnd);
            } else if (relation == 2) {
                if (pChild->m_nEnd > nLast) {
                    // The child encloses the range: look in it.
                    const BlockType* pType = GetBlockType(pChild->m_nBlockType);
                    if (!pType || !pType->m_bNested) {
                        nFirst = std::min(nFirst, headerStart);
                        nLast = std::max(nLast, pChild->m_nEnd);
                    }
                    pCurrent = pChild;
                    descended = true;
                    break;
                }
                nFirst = std::min(nFirst, headerStart);
            }
        }
    }
    if (pCurrent->GetParent()) {
        nFirst = std::min(nFirst, pCurrent->GetHeaderStart());
        nLast = std::max(nLast, pCurrent->m_nEnd);
    }
    return pCurrent;
}

void CCodeOutlineParser::ParseRange(const CString& text, int nStart, int nLength, CCodeOutlineNode* pRoot,
                                    CODE_EDIT_OUTLINE_CHANGES* pChanges)
{
    const int lastOffset = text.GetLength() - 1;
    int first = nStart, last = nStart + nLength - 1;
    CCodeOutlineNode* pEnclosing = ExtendParseRange(pRoot, first, last);
    first = std::max(first, 0);
    last = std::min(last, lastOffset);
    if (last < first)
        return;
    pChanges->Widen(first, last);

    std::vector<CCodeOutlineNode*> nodes;
    ParseRangeToNodes(text, first, last, nodes);
    int low = first, high = last;
    for (const CCodeOutlineNode* pNode : nodes) {
        low = std::min(low, pNode->m_nStart);
        high = std::max(high, pNode->m_nEnd);
    }
    if (low < first || high > last) {
        // A block reaches out of the range: parse again over all of it.
        for (CCodeOutlineNode* pNode : nodes)
            delete pNode;
        nodes.clear();
        first = low;
        last = high;
        pEnclosing = ExtendParseRange(pRoot, first, last);
        first = std::max(first, 0);
        last = std::min(last, lastOffset);
        if (last < first)
            return;
        pChanges->Widen(first, last);
        ParseRangeToNodes(text, first, last, nodes);
    }
    SetBlockHeaders(text, first, last, nodes);
    pRoot->RemoveNodesInRange(first, last, pChanges);

    auto inTree = [pRoot](const CCodeOutlineNode* pNode) {
        while (pNode && pNode != pRoot)
            pNode = pNode->GetParent();
        return pNode == pRoot;
    };
    for (CCodeOutlineNode* pNode : nodes) {
        const BlockType* pType = GetBlockType(pNode->m_nBlockType);
        if (!pType || pType->m_bIgnore) {
            delete pNode;
        } else if (pNode->IsComplete()) {
            InsertNode(pNode, pRoot, pChanges);
        } else {
            CCodeOutlineNode* pParent = pEnclosing;
            if (!inTree(pParent)) {
                int at = pNode->m_nFlags == OUTLINE_NODE_OPEN ? pNode->m_nStart : pNode->m_nEnd;
                pParent = pRoot->FindNodeAt(at);
                if (!pParent)
                    pParent = pRoot;
            }
            if (!RepairIncompleteNode(pNode, pParent, pChanges))
                delete pNode;
        }
    }
}
