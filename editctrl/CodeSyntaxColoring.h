// Syntax colouring tables of the edit control and the searches that paint them: keyword
// colours, coloured blocks (strings, comments; at most one may span lines), escape
// sequences, the colour areas of a stretch of text, and symbol and hyperlink records.
// Knows no window: colours come out as stored, -1 meaning the control's default.
//
// Invariants: the block list is ordered by open-string length, longest first (among
// equal lengths the newest first); a case-insensitive block stores its strings and a
// case-insensitive keyword its word upper-cased; at most one block has bWholeText.
#pragma once

#include "editctrl/CodeTextModel.h"
#include "editctrl/EditColors.h"

#include <list>
#include <string>
#include <unordered_map>
#include <vector>

// Colour of a keyword.
struct CODE_EDIT_SYNTAX_COLOR {
    COLORREF m_clrText = CODE_EDIT_DEFAULT_COLOR;
    COLORREF m_clrTextPale = CODE_EDIT_DEFAULT_COLOR;
    COLORREF m_clrBack = CODE_EDIT_DEFAULT_COLOR;
    BOOL m_bCaseSensitive = TRUE;

    // On a dark background a colour without its own back colour is drawn pale.
    COLORREF GetTextColor(BOOL bDarkBack) const
    {
        return bDarkBack && m_clrBack == CODE_EDIT_DEFAULT_COLOR ? m_clrTextPale : m_clrText;
    }
};

// A coloured block: from an open string to a close string (or to the line end).
struct CODE_EDIT_COLOR_BLOCK {
    virtual ~CODE_EDIT_COLOR_BLOCK() = default;
    // Equal when both strings and the whole-text flags are equal.
    virtual bool operator==(const CODE_EDIT_COLOR_BLOCK& other) const
    {
        return m_bWholeText == other.m_bWholeText && m_strOpen == other.m_strOpen && m_strClose == other.m_strClose;
    }

    void SetColor(COLORREF color)
    {
        m_clrText = color;
        m_clrTextPale = MakePaleColor(color);
    }
    COLORREF GetTextColor(BOOL bDarkBack) const
    {
        return bDarkBack && m_clrBack == CODE_EDIT_DEFAULT_COLOR ? m_clrTextPale : m_clrText;
    }

    CString m_strOpen;
    CString m_strClose;
    COLORREF m_clrText = CODE_EDIT_DEFAULT_COLOR;
    COLORREF m_clrTextPale = CODE_EDIT_DEFAULT_COLOR;
    COLORREF m_clrBack = CODE_EDIT_DEFAULT_COLOR;
    BOOL m_bWholeText = FALSE;   // may span lines (a comment between "/*" and "*/")
    int m_nReserved = 0;
    BOOL m_bCaseSensitive = TRUE;
    BOOL m_bWholeWord = FALSE;
};

// A stretch of text coloured by a block, made while painting. nEnd is included.
struct CODE_EDIT_COLOR_AREA {
    int m_nStart = 0;
    int m_nEnd = 0;
    COLORREF m_clrText = CODE_EDIT_DEFAULT_COLOR;
    COLORREF m_clrTextPale = CODE_EDIT_DEFAULT_COLOR;
    COLORREF m_clrBack = CODE_EDIT_DEFAULT_COLOR;

    COLORREF GetTextColor(BOOL bDarkBack) const
    {
        return bDarkBack && m_clrBack == CODE_EDIT_DEFAULT_COLOR ? m_clrTextPale : m_clrText;
    }
};
using CCodeColorAreas = std::vector<CODE_EDIT_COLOR_AREA>;

// A text drawn as an image: the character sequence (or one key character) it replaces.
struct CODE_EDIT_SYM_DEF {
    CString m_strName;
    CString m_strSequence;
    int m_nImage = -1;          // index in the symbol image list
    int m_nReserved1 = 0;
    int m_nReserved2 = 1;
    wchar_t m_chKey = 0;
};

// A hyperlink found in the visible text.
struct CODE_EDIT_HYPERLINK_DEF {
    CString m_strURL;
    int m_nOffset = -1;
};

class CCodeSyntaxColoring {
public:
    CCodeSyntaxColoring() : m_strEscapeChars(L"\\") {}

    // Tables
    // Stores the word's colours (replacing an entry), upper-cased when not case-sensitive.
    void SetWordColor(const CString& word, COLORREF clrText, COLORREF clrBack, BOOL bCaseSensitive);
    // Null when refused: an open or close string longer than the look-around, or a
    // second block spanning lines, or one without both strings.
    CODE_EDIT_COLOR_BLOCK* AddColorBlock(const CString& open, const CString& close, BOOL bWholeText,
                                         COLORREF clrText, COLORREF clrBack, BOOL bCaseSensitive, BOOL bWholeWord);
    void AddColorEscapeSequence(const CString& text) { m_arrEscapeSequences.push_back(text); }
    // Empties the keywords and the blocks; escape sequences stay.
    void ClearSyntaxColoring();
    // The keyword entry of a word: its own case first, then upper-cased for entries that
    // are not case-sensitive. Null when none.
    const CODE_EDIT_SYNTAX_COLOR* FindWordColor(const CString& word) const;

    // Searches over the model's text
    // The areas that blocks colour in text[a..b] (b included), in order; pSkip is left out.
    void BuildColorAreas(const CCodeTextModel& model, CCodeColorAreas& areas, int a, int b,
                         const CODE_EDIT_COLOR_BLOCK* pSkip) const;
    // Whether nOffset lies inside a block spanning lines that opened before it.
    BOOL FindOpenWholeTextBlock(const CCodeTextModel& model, int nOffset, CODE_EDIT_COLOR_BLOCK& block) const;
    // The offset after the block's close string from nOffset on; the text length when none.
    static int FindWholeTextBlockEnd(const CString& text, int nOffset, const CODE_EDIT_COLOR_BLOCK& block);
    // Whether an escape sequence starts (bForward) or ends at nPos.
    BOOL MatchEscapeSequence(const CString& text, int nPos, BOOL bForward) const;
    // Whether a block's open or close string lies within the look-around of nOffset.
    BOOL IsNearColorBlockDelimiter(const CString& text, int nOffset) const;
    // The nearest of the two characters at or before nOffset must be chOpen, the nearest
    // at or after it chClose.
    static BOOL FindEnclosingPair(const CString& text, int nOffset, wchar_t chOpen, wchar_t chClose,
                                  int& nOpenOffset, int& nCloseOffset);

    std::unordered_map<std::wstring, CODE_EDIT_SYNTAX_COLOR> m_mapKeywords;
    std::list<CODE_EDIT_COLOR_BLOCK> m_lstColorBlocks;
    std::vector<CString> m_arrEscapeSequences;
    CString m_strEscapeChars;
    int m_nColorBlockLookAround = 4;   // longest open or close string

private:
    const CODE_EDIT_COLOR_BLOCK* FindWholeTextBlock() const;
    // A "\n" at nPos preceded by an escape character that no escape sequence ends at.
    bool IsEscapedNewline(const CString& text, int nPos) const;
};
