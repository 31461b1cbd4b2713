// The text of the edit control and the arithmetic on it: one UTF-16 string whose lines
// end in "\n" alone, its row count, the caret and selection offsets, the cached start of
// the first visible row, and the rules that editing applies to inserted text (line
// breaks at the maximum line length, tab expansion, automatic indent). Knows no window.
//
// Vocabulary: an offset indexes the string (0 .. length); a row is a line, its index the
// number of "\n" before it; a column counts from the line start, a tab advancing to the
// next multiple of the tab size.
//
// Invariants (kept by InsertRaw, DeleteRaw and ReplaceCharRaw, the only writers):
// - m_nLastRow is the number of "\n" in m_strText, and m_lineEnds holds one end for each;
// - m_nFirstVisibleOffset is the start of row m_nFirstVisibleRow + m_nHiddenRowsAbove,
//   also after an edit above it;
// - the row mark counts the "\n" before its offset.
//
// bSkipCollapsed arguments: a collapsed outline block counts as part of the row that holds
// its start. No block is collapsed while outlining is off, and then the flag changes nothing.
#pragma once

#include "editctrl/CodeLineEnds.h"
#include "framework/base/String.h"

#include <vector>

class CCodeTextModel {
public:
    CCodeTextModel();
    virtual ~CCodeTextModel() = default;
    CCodeTextModel(const CCodeTextModel&) = default;
    CCodeTextModel& operator=(const CCodeTextModel&) = default;

    // A collapsed outline block as rows and columns see it: [nStart, nEnd] shown as a
    // label nLabelLength columns wide.
    struct CollapsedBlock {
        int nStart = -1;
        int nEnd = -1;
        int nLabelLength = 0;
    };
    // The collapsed block covering nOffset; none here (the control has the outline tree).
    virtual BOOL GetCollapsedBlockAt(int /*nOffset*/, CollapsedBlock& /*block*/) const { return FALSE; }
    // The first collapsed block overlapping [nFirst, nLast].
    virtual BOOL FindCollapsedBlockInRange(int /*nFirst*/, int /*nLast*/, CollapsedBlock& /*block*/) const
    {
        return FALSE;
    }
    virtual BOOL HasCollapsedBlocks() const { return FALSE; }

    // Text access
    const CString& GetTextBuffer() const { return m_strText; }
    int GetTextLength() const { return m_strText.GetLength(); }
    // The character at an offset; with bChecked, 0 for an offset outside the text.
    wchar_t GetCharAtOffset(int nOffset, BOOL bChecked = TRUE) const;
    int GetLineCount() const { return m_nLastRow + 1; }

    // Lines
    int GetLineStart(int nOffset, BOOL bSkipCollapsed) const;
    int GetLineEnd(int nOffset, BOOL bSkipCollapsed) const;
    // First offset at or after nOffset that is not a blank character, stopping at "\n"
    // and at the text end; 0 for -1, length - 1 beyond the text.
    int GetFirstNonBlank(int nOffset, BOOL bSkipCollapsed) const;
    int GetCaretLineStart(BOOL bSkipCollapsed) const { return GetLineStart(m_nCaret, bSkipCollapsed); }
    int GetCaretLineFirstNonBlank(BOOL bSkipCollapsed) const;
    // The line's end offset (out) and its length in columns (result).
    int GetLineEndColumn(int nOffset, int& nLineEnd, BOOL bSkipCollapsed) const;

    // Columns and rows
    int GetColumnOfOffset(int nOffset, BOOL bSkipCollapsed) const;
    // The offset in nOffset's line where column nColumn lies (a column inside a tab maps
    // to the tab), searching up to the line end, or up to nOffset itself with bLimit.
    int GetOffsetOfColumn(int nColumn, int nOffset, BOOL bLimit, BOOL bSkipCollapsed) const;
    // Absolute row of an offset (visible row with bSkipCollapsed). Counts from the first
    // visible row when the offset lies at or after it, unless bFromStart.
    int GetRowOfOffset(int nOffset, BOOL bFromStart, BOOL bSkipCollapsed) const;
    // Offset after the nRow-th "\n"; 0 for row 0; -1 when the text has fewer rows.
    int GetRowStartOffset(int nRow, BOOL bSkipCollapsed) const;
    // Number of visible rows before an absolute row.
    int GetVisibleRowOfRow(int nRow, BOOL bFromStart) const;

    // Character sets
    static int CountCharInString(const CString& text, wchar_t ch);
    // Occurrences of ch from nFirst to nLast, both included.
    int CountCharInRange(int nFirst, int nLast, wchar_t ch, BOOL bSkipCollapsed) const;
    // One past the nearest character of the set at or before nOffset; -1 when none or
    // when nOffset lies outside the text.
    static int FindWordStartBefore(const CString& text, int nOffset, const CString& set);
    // Steps nOffset back at least once, then on while it is not below nLowerLimit and
    // its character is not in the set.
    void FindPrevCharOfSet(const CString& set, int nLowerLimit, int& nOffset) const;
    // First offset at or after nOffset whose character is in the set; -1 when none.
    static int FindNextCharOfSet(const CString& text, int nOffset, const CString& set);
    // Forward: first offset from nOffset whose character is not in the set. Backward:
    // one past the first such offset going down from nOffset.
    static int SkipCharsOfSet(const CString& text, int nOffset, BOOL bForward, const CString& set);
    static bool IsInSet(const CString& set, wchar_t ch) { return set.Find(ch) >= 0; }

    // Rules for inserted text
    // Drops "\r", expands tabs when they are not kept, and breaks every line after
    // m_nMaxLineLength - 1 characters. `lineEnds`, when given, receives the end of each
    // "\n" of the result for InsertRaw: CCodeLineEnds::kNone for the breaks made here (the
    // line goes on in the file), CCodeLineEnds::kOfLine for the text's own (they end
    // as the line they go into).
    void NormalizeText(CString& text, std::vector<BYTE>* lineEnds = nullptr) const;
    // "\n" followed, with automatic indent, by the leading blanks of nOffset's line up to nOffset.
    CString LineBreakTextAt(int nOffset) const;
    // What Tab inserts: indent-size columns as tabs and spaces (only spaces when tabs
    // are not kept). nDistance, the caret's distance from its line start, does not matter.
    CString TabText(int nDistance) const;
    // Length of nOffset's line in characters.
    int GetLineLength(int nOffset) const;

    // Lines as the file holds them: a line too long for the control is shown as several
    // rows, joined by breaks the control made (CCodeLineEnds::kNone), but it stays one
    // line when it is copied, moved or indented.
    // Whether the "\n" at nOffset is such a break.
    BOOL IsRowBreakAt(int nOffset) const;
    // The start of nOffset's line in the file (the start of its first row) and its end
    // (the end of its last row).
    int GetFileLineStart(int nOffset, BOOL bSkipCollapsed) const;
    int GetFileLineEnd(int nOffset, BOOL bSkipCollapsed) const;
    // The text of [nStart, nEnd) without those breaks: its lines as the file holds them.
    CString GetFileText(int nStart, int nEnd) const;

    // The only writers of the text. They keep the row count and move the first visible
    // row's start with edits above it; the caret and the selection are the caller's. The
    // line breaks of an inserted text take `lineEnds` when it holds one end for each
    // (what undo kept of them), else the end of the line they go into.
    void InsertRaw(int nOffset, const CString& text, const std::vector<BYTE>& lineEnds = {});
    void DeleteRaw(int nStart, int nEnd);
    void ReplaceCharRaw(int nOffset, wchar_t ch);
    void SetTextRaw(const CString& text);
    // Puts the first visible row back to the top.
    void ResetViewStart();

    CString m_strText;
    int m_nLastRow = 0;                 // number of "\n"
    CCodeLineEnds m_lineEnds;           // the end each "\n" had in the file the text came from
    int m_nCaret = 0;
    int m_nSelStart = -1;               // anchor; -1 = no selection
    int m_nSelEnd = -1;                 // moving end; -1 = no selection
    int m_nFirstVisibleRow = 0;         // among visible rows
    int m_nHiddenRowsAbove = 0;         // rows hidden in collapsed blocks above it
    int m_nFirstVisibleOffset = 0;      // where the first visible row starts
    int m_nHiddenRows = 0;              // rows hidden in collapsed blocks
    int m_nIndentSize = 4;              // columns
    int m_nTabSize = 4;                 // columns
    int m_nMaxLineLength = 2048;        // lines hold at most this - 1 characters
    BOOL m_bAutoIndent = TRUE;
    BOOL m_bKeepTabs = TRUE;            // FALSE: inserted tabs become spaces
    CString m_strWordDelimiters;        // characters that end a word
    CString m_strSpecialDelimiters;     // delimiters that form runs of their own
    CString m_strBlankChars;            // skipped by smart Home and word selection

protected:
    int AdvanceColumn(int nColumn, wchar_t ch) const;
    int CountNewlines(int nFrom, int nTo) const;
    // The number of "\n" before nOffset, counted from the row mark (or from the text
    // start when that is nearer), which then moves to nOffset.
    int CountNewlinesBefore(int nOffset) const;
    // The same, passing over the line feeds inside collapsed blocks.
    int CountVisibleNewlines(int nFrom, int nTo) const;

private:
    // The row mark: m_nMarkRow "\n" lie before m_nMarkOffset. Kept by the writers like the
    // first visible row, so that rows counted "from the start" near the last one asked
    // for (the caret's, on every edit) cost a few lines, not the whole text.
    mutable int m_nMarkOffset = 0;
    mutable int m_nMarkRow = 0;
};
