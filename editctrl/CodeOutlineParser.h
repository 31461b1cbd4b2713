// CCodeOutlineParser: finds the foldable blocks of a text (strings, comments, brace
// blocks, whatever block types are added) and merges them into the edit control's outline
// tree. Knows no window.
//
// A parse lexes a character range into opens, closes and complete blocks, pairs them into
// nodes, finds each block's header (a keyword or function head before it), takes the old
// nodes of the range out of the tree and puts the new ones in, recording both in a
// CODE_EDIT_OUTLINE_CHANGES. An open without close (or a close without open) is paired
// with a partner outside the range when there is one.
#pragma once

#include "editctrl/CodeOutlineNode.h"
#include "framework/base/Object.h"
#include "framework/base/String.h"

#include <vector>

struct BlockType {
    CString m_strOpen;
    CString m_strClose;           // "\n": the block ends before the line end
    CString m_strReplacement;     // shown for the collapsed block
    BOOL m_bNested = FALSE;       // opens and closes pair up separately and may nest
    BOOL m_bIgnore = FALSE;       // skipped over, never a node
    std::vector<CString> m_keywords;   // words that may head the block
    BOOL m_bTag = FALSE;          // an element type added by the XML parser
};

enum : int {
    LEXEME_EMPTY = 0,
    LEXEME_BLOCK = 1,
    LEXEME_OPEN = 2,
    LEXEME_CLOSE = 3,
    LEXEME_TAG = 4,
    LEXEME_END = -1,
};

struct Lexeme {
    int m_nKind = LEXEME_EMPTY;
    int m_nBlockType = -1;        // index into the block types; negative: a pseudo type
    int m_nOffset = -1;           // first character
    int m_nEnd = -1;              // last character
    long long m_nExtra = 0;       // free value (64 bits: two offsets fit in it)
};

class CCodeOutlineParser : public CObject {
    DECLARE_DYNAMIC(CCodeOutlineParser)
public:
    CCodeOutlineParser();
    ~CCodeOutlineParser() override;
    CCodeOutlineParser(const CCodeOutlineParser&) = delete;
    CCodeOutlineParser& operator=(const CCodeOutlineParser&) = delete;

    // Re-parses [nStart, nStart + nLength) (widened to the blocks it touches) into the
    // tree below pRoot.
    virtual void ParseRange(const CString& text, int nStart, int nLength, CCodeOutlineNode* pRoot,
                            CODE_EDIT_OUTLINE_CHANGES* pChanges);
    // Strings, "//" and "/* */" comments and brace blocks with their keywords.
    virtual void SetDefaultBlockTypes();
    // An empty close makes the open an escape sequence instead.
    virtual void AddBlockType(LPCWSTR lpszOpen, LPCWSTR lpszClose, LPCWSTR lpszReplacement, BOOL bNested,
                              BOOL bIgnore, const std::vector<CString>* pKeywords);
    virtual void AddEscapeSequence(LPCWSTR lpszText);
    virtual void RemoveAllBlockTypes();
    // The next lexeme at or after nOffset (moved past it), LEXEME_END at nLast or the text end.
    virtual void GetNextLexeme(Lexeme& lexeme, const CString& text, int& nOffset, int nLast);
    virtual void AddNodeForLexeme(int nKind, int nBlockType, int nOffset, int nEnd, long long nExtra,
                                  std::vector<CCodeOutlineNode*>& nodes);
    virtual void ParseRangeToNodes(const CString& text, int nFirst, int nLast, std::vector<CCodeOutlineNode*>& nodes);
    // Compares pattern with the text at nOffset; nLastOffset gets the last matched offset.
    virtual BOOL MatchAt(const CString& text, int nOffset, const CString& pattern, int& nLastOffset);
    virtual void SetBlockHeaders(const CString& text, int nRangeStart, int nRangeEnd,
                                 std::vector<CCodeOutlineNode*>& nodes);
    // Length from the header's first character to the block start; 0 without header.
    virtual int FindBlockHeader(const CString& text, int nStart, int nLowerLimit, const BlockType* pType,
                                const std::vector<CCodeOutlineNode*>& handled, CString& header);
    virtual int TrimBlockStart(const CString& text, int nStart, int nLowestStart,
                               const std::vector<CCodeOutlineNode*>& handled);
    virtual int AdjustBlockEnd(const CString& text, int nEnd, int nUpperLimit);
    // The first offset of the word before nOffset, or -1.
    virtual int FindPreviousWord(const CString& text, int nOffset, int nLowerLimit, const CString& stops,
                                 CString& word);
    virtual BOOL IsFunctionHeader(const CString& text, CString& word, int nWordOffset, int nBlockStart);
    virtual BOOL RepairIncompleteNode(CCodeOutlineNode* pNode, CCodeOutlineNode* pParent,
                                      CODE_EDIT_OUTLINE_CHANGES* pChanges);
    virtual CCodeOutlineNode* FindPartnerNode(CCodeOutlineNode* pNode, CCodeOutlineNode* pParent);
    // Widens [nFirst, nLast] to whole blocks; returns the innermost node enclosing it.
    virtual CCodeOutlineNode* ExtendParseRange(CCodeOutlineNode* pRoot, int& nFirst, int& nLast);

    const BlockType* GetBlockType(int nIndex) const;
    int GetBlockTypeCount() const { return static_cast<int>(m_blockTypes.size()); }
    // TRUE when the character occurs in an escape sequence or an open or close text.
    virtual BOOL IsBlockChar(wchar_t ch) const;
    BOOL SkipEscapeSequence(const CString& text, int& nOffset);
    void InsertNode(CCodeOutlineNode* pNode, CCodeOutlineNode* pParent, CODE_EDIT_OUTLINE_CHANGES* pChanges);
    void RemoveNode(CCodeOutlineNode* pNode, CCodeOutlineNode* pParent, CODE_EDIT_OUTLINE_CHANGES* pChanges,
                    BOOL bKeepChildren);

    void SetDelimiters(const CString& delimiters) { m_strDelimiters = delimiters; }
    const CString& GetDelimiters() const { return m_strDelimiters; }
    void SetCaseSensitive(BOOL bOn) { m_bCaseSensitive = bOn; }
    void SetWholeWords(BOOL bOn) { m_bWholeWords = bOn; }

protected:
    // Appends a block type the table takes over; returns its index.
    int AppendBlockType(BlockType* pType);
    // Tries the block types in order at nOffset (stopping at the first tag type when
    // asked); TRUE with the lexeme when one matched.
    BOOL MatchBlockTypes(Lexeme& lexeme, const CString& text, int& nOffset, int nLast, BOOL bStopAtTagTypes);
    BOOL IsInsideNodes(int nOffset, const std::vector<CCodeOutlineNode*>& nodes) const;

    std::vector<BlockType*> m_blockTypes;
    std::vector<CString> m_escapes;
    CString m_strDelimiters;
    BOOL m_bCaseSensitive = TRUE;
    BOOL m_bWholeWords = FALSE;
};
