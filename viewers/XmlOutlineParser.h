// CXmlOutlineParser: the outline parser with a tag mode in which every XML or HTML element
// becomes a foldable block, one block type per element name ("<name>", found without case).
//
// In tag mode the lexer also yields tag punctuation ("<", ">", "/") and tag names, and the
// pairing step builds start tags, end tags and empty-element tags from them. Element block
// types accumulate in the table (at most 512 block types in all) until the types are
// removed. With tag mode off the parser is its base exactly.
#pragma once

#include "editctrl/CodeOutlineParser.h"

// Pseudo block types of the tag lexemes (kind LEXEME_TAG).
enum : int {
    TAG_LEXEME_OPEN_BRACKET = -3,    // "<"
    TAG_LEXEME_CLOSE_BRACKET = -4,   // ">"
    TAG_LEXEME_SLASH = -5,           // "/"
    TAG_LEXEME_NAME = -6,            // a tag name; extra: its first and last offset
    TAG_LEXEME_START_NAME = -7,      // "<" + name
    TAG_LEXEME_END_OPEN = -8,        // "</"
    TAG_LEXEME_END_NAME = -9,        // "</" + name
    TAG_LEXEME_EMPTY_CLOSE = -10,    // "/>"
};

class CXmlOutlineParser : public CCodeOutlineParser {
    DECLARE_DYNAMIC(CXmlOutlineParser)
public:
    CXmlOutlineParser() = default;
    ~CXmlOutlineParser() override = default;

    // In tag mode the range first grows to the whole tags it touches: a tag typed
    // character by character is seen whole when its ">" comes.
    void ParseRange(const CString& text, int nStart, int nLength, CCodeOutlineNode* pRoot,
                    CODE_EDIT_OUTLINE_CHANGES* pChanges) override;
    void GetNextLexeme(Lexeme& lexeme, const CString& text, int& nOffset, int nLast) override;
    // Lexemes of pseudo types make no node.
    void AddNodeForLexeme(int nKind, int nBlockType, int nOffset, int nEnd, long long nExtra,
                          std::vector<CCodeOutlineNode*>& nodes) override;
    void ParseRangeToNodes(const CString& text, int nFirst, int nLast, std::vector<CCodeOutlineNode*>& nodes) override;

    // In tag mode also the tag punctuation: a typed ">" can finish an element.
    BOOL IsBlockChar(wchar_t ch) const override;

    void SetTagOutlining(BOOL bOn) { m_bTagMode = bOn; }
    BOOL GetTagOutlining() const { return m_bTagMode; }

    // The name a name lexeme (or one built from it) carries; empty when its offsets are
    // not inside the text and the range [nFirst, nLast].
    CString GetTagName(const Lexeme& lexeme, const CString& text, int nFirst, int nLast) const;
    // The lexeme of an element from start to end of the given kind, of the element's block
    // type (added when new and the table has room; -1 when it is full).
    Lexeme GetTagBlockType(const Lexeme& start, const Lexeme& end, const CString& name, int nKind);

    static long long PackName(int nFirst, int nLast) { return (static_cast<long long>(nLast) << 32) | static_cast<unsigned>(nFirst); }

private:
    int m_nMaxBlockTypes = 512;
    BOOL m_bTagState = FALSE;   // right after "<" (or "</"): a name may follow; kept between calls
    BOOL m_bTagMode = FALSE;
};
