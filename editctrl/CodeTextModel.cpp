#include "editctrl/CodeTextModel.h"

#include <algorithm>
#include <cwchar>

CCodeTextModel::CCodeTextModel()
    : m_strWordDelimiters(L" \t\n,./?<>;:\"'{[}]~`%^&*()-+=!"),
      m_strSpecialDelimiters(L";.{}\n"),
      m_strBlankChars(L" \n\t")
{
}

wchar_t CCodeTextModel::GetCharAtOffset(int nOffset, BOOL bChecked) const
{
    if (bChecked && (nOffset < 0 || nOffset >= m_strText.GetLength()))
        return 0;
    return m_strText[nOffset];
}

int CCodeTextModel::GetLineStart(int nOffset, BOOL bSkipCollapsed) const
{
    const wchar_t* text = m_strText.GetString();
    int i = std::clamp(nOffset, 0, m_strText.GetLength());
    for (;;) {
        while (i > 0 && text[i - 1] != L'\n')
            --i;
        // A line feed inside a collapsed block belongs to the row holding the block.
        CollapsedBlock block;
        if (i == 0 || !bSkipCollapsed || !GetCollapsedBlockAt(i - 1, block))
            return i;
        i = block.nStart;
    }
}

int CCodeTextModel::GetLineEnd(int nOffset, BOOL bSkipCollapsed) const
{
    int from = std::max(nOffset, 0);
    for (;;) {
        int end = m_strText.Find(L'\n', from);
        if (end < 0)
            return m_strText.GetLength();
        CollapsedBlock block;
        if (!bSkipCollapsed || !GetCollapsedBlockAt(end, block))
            return end;
        from = block.nEnd + 1;
    }
}

int CCodeTextModel::GetFirstNonBlank(int nOffset, BOOL bSkipCollapsed) const
{
    int length = m_strText.GetLength();
    if (nOffset < 0)
        return 0;
    if (nOffset > length)
        return length - 1;
    int i = nOffset;
    CollapsedBlock block;
    while (i < length && m_strText[i] != L'\n' && IsInSet(m_strBlankChars, m_strText[i]) &&
           !(bSkipCollapsed && GetCollapsedBlockAt(i, block)))
        ++i;
    return i;
}

int CCodeTextModel::GetCaretLineFirstNonBlank(BOOL bSkipCollapsed) const
{
    return GetFirstNonBlank(GetCaretLineStart(bSkipCollapsed), bSkipCollapsed);
}

int CCodeTextModel::GetLineEndColumn(int nOffset, int& nLineEnd, BOOL bSkipCollapsed) const
{
    nLineEnd = GetLineEnd(nOffset, bSkipCollapsed);
    return GetColumnOfOffset(nLineEnd, bSkipCollapsed);
}

int CCodeTextModel::AdvanceColumn(int nColumn, wchar_t ch) const
{
    if (ch == L'\t' && m_bKeepTabs && m_nTabSize > 0)
        return (nColumn / m_nTabSize + 1) * m_nTabSize;
    return nColumn + 1;
}

int CCodeTextModel::GetColumnOfOffset(int nOffset, BOOL bSkipCollapsed) const
{
    int end = std::clamp(nOffset, 0, m_strText.GetLength());
    int start = GetLineStart(end, bSkipCollapsed);
    if (!m_bKeepTabs && !bSkipCollapsed)
        return end - start;
    // A collapsed block counts as its label.
    int column = 0;
    for (int i = start; i < end;) {
        CollapsedBlock block;
        if (bSkipCollapsed && GetCollapsedBlockAt(i, block)) {
            column += block.nLabelLength;
            i = block.nEnd + 1;
            continue;
        }
        column = AdvanceColumn(column, m_strText[i++]);
    }
    return column;
}

int CCodeTextModel::GetOffsetOfColumn(int nColumn, int nOffset, BOOL bLimit, BOOL bSkipCollapsed) const
{
    int start = GetLineStart(nOffset, bSkipCollapsed);
    if (!m_bKeepTabs && !bSkipCollapsed)
        return start + nColumn;   // unclamped: callers clamp
    int end = bLimit ? std::clamp(nOffset, start, m_strText.GetLength()) : GetLineEnd(start, bSkipCollapsed);
    int column = 0;
    for (int i = start; i < end;) {
        CollapsedBlock block;
        if (bSkipCollapsed && GetCollapsedBlockAt(i, block)) {
            column += block.nLabelLength;
            if (column > nColumn)
                return i;
            i = block.nEnd + 1;
            continue;
        }
        column = AdvanceColumn(column, m_strText[i]);
        if (column > nColumn)
            return i;
        ++i;
    }
    return std::min(end, m_strText.GetLength());
}

int CCodeTextModel::CountNewlines(int nFrom, int nTo) const
{
    const wchar_t* text = m_strText.GetString();
    int count = 0;
    for (int i = nFrom; i < nTo; ++i) {
        const wchar_t* next = std::wmemchr(text + i, L'\n', nTo - i);
        if (!next)
            break;
        ++count;
        i = static_cast<int>(next - text);
    }
    return count;
}

int CCodeTextModel::CountNewlinesBefore(int nOffset) const
{
    if (m_nMarkOffset > m_strText.GetLength())
        m_nMarkOffset = m_nMarkRow = 0;
    int count;
    if (nOffset >= m_nMarkOffset)
        count = m_nMarkRow + CountNewlines(m_nMarkOffset, nOffset);
    else if (m_nMarkOffset - nOffset < nOffset)
        count = m_nMarkRow - CountNewlines(nOffset, m_nMarkOffset);
    else
        count = CountNewlines(0, nOffset);
    m_nMarkOffset = nOffset;
    m_nMarkRow = count;
    return count;
}

int CCodeTextModel::CountVisibleNewlines(int nFrom, int nTo) const
{
    int count = 0;
    for (int i = nFrom; i < nTo;) {
        CollapsedBlock block;
        if (!FindCollapsedBlockInRange(i, nTo - 1, block))
            return count + CountNewlines(i, nTo);
        count += CountNewlines(i, std::min(block.nStart, nTo));
        i = std::max(i, block.nEnd + 1);
    }
    return count;
}

int CCodeTextModel::GetRowOfOffset(int nOffset, BOOL bFromStart, BOOL bSkipCollapsed) const
{
    int end = std::clamp(nOffset, 0, m_strText.GetLength());
    auto count = [&](int from) { return bSkipCollapsed ? CountVisibleNewlines(from, end) : CountNewlines(from, end); };
    if (!bFromStart && end >= m_nFirstVisibleOffset) {
        int row = m_nFirstVisibleRow + (bSkipCollapsed ? 0 : m_nHiddenRowsAbove);
        return row + count(m_nFirstVisibleOffset);
    }
    // Without collapsed blocks every row is visible.
    if (!bSkipCollapsed || !HasCollapsedBlocks())
        return CountNewlinesBefore(end);
    return count(0);
}

int CCodeTextModel::GetRowStartOffset(int nRow, BOOL bSkipCollapsed) const
{
    if (nRow < 0 || nRow > m_nLastRow)
        return -1;
    int row = 0, offset = 0;
    int firstRow = m_nFirstVisibleRow + (bSkipCollapsed ? 0 : m_nHiddenRowsAbove);
    if (nRow >= firstRow) {
        row = firstRow;
        offset = m_nFirstVisibleOffset;
    }
    const wchar_t* text = m_strText.GetString();
    int length = m_strText.GetLength();
    while (row < nRow) {
        const wchar_t* next = offset < length ? std::wmemchr(text + offset, L'\n', length - offset) : nullptr;
        if (!next)
            return -1;
        offset = static_cast<int>(next - text) + 1;
        CollapsedBlock block;
        if (bSkipCollapsed && GetCollapsedBlockAt(offset - 1, block)) {
            offset = block.nEnd + 1;
            continue;
        }
        ++row;
    }
    return offset;
}

int CCodeTextModel::GetVisibleRowOfRow(int nRow, BOOL bFromStart) const
{
    int firstAbsolute = m_nFirstVisibleRow + m_nHiddenRowsAbove;
    if (HasCollapsedBlocks()) {
        int offset = GetRowStartOffset(nRow, FALSE);
        return offset < 0 ? nRow : GetRowOfOffset(offset, bFromStart, TRUE);
    }
    if (!bFromStart && nRow >= firstAbsolute)
        return m_nFirstVisibleRow + (nRow - firstAbsolute);
    return nRow;
}

int CCodeTextModel::CountCharInString(const CString& text, wchar_t ch)
{
    int count = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        count += text[i] == ch;
    return count;
}

int CCodeTextModel::CountCharInRange(int nFirst, int nLast, wchar_t ch, BOOL bSkipCollapsed) const
{
    int first = std::max(nFirst, 0);
    int last = std::min(nLast, m_strText.GetLength() - 1);
    int count = 0;
    for (int i = first; i <= last; ++i) {
        CollapsedBlock block;
        if (bSkipCollapsed && GetCollapsedBlockAt(i, block))
            i = block.nEnd;
        else
            count += m_strText[i] == ch;
    }
    return count;
}

int CCodeTextModel::FindWordStartBefore(const CString& text, int nOffset, const CString& set)
{
    if (nOffset < 0 || nOffset >= text.GetLength())
        return -1;
    for (int i = nOffset; i >= 0; --i)
        if (IsInSet(set, text[i]))
            return i + 1;
    return -1;
}

void CCodeTextModel::FindPrevCharOfSet(const CString& set, int nLowerLimit, int& nOffset) const
{
    int length = m_strText.GetLength();
    do {
        --nOffset;
    } while (nOffset >= nLowerLimit && nOffset >= 0 && (nOffset >= length || !IsInSet(set, m_strText[nOffset])));
}

int CCodeTextModel::FindNextCharOfSet(const CString& text, int nOffset, const CString& set)
{
    for (int i = std::max(nOffset, 0); i < text.GetLength(); ++i)
        if (IsInSet(set, text[i]))
            return i;
    return -1;
}

int CCodeTextModel::SkipCharsOfSet(const CString& text, int nOffset, BOOL bForward, const CString& set)
{
    int length = text.GetLength();
    int i = nOffset;
    if (bForward) {
        while (i >= 0 && i < length && IsInSet(set, text[i]))
            ++i;
        return i;
    }
    while (i >= 0 && i < length && IsInSet(set, text[i]))
        --i;
    return i + 1;
}

void CCodeTextModel::NormalizeText(CString& text, std::vector<BYTE>* lineEnds) const
{
    text.Remove(L'\r');
    if (!m_bKeepTabs)
        text.Replace(L"\t", CString(L' ', m_nTabSize));
    if (lineEnds)
        lineEnds->clear();
    // Count the characters of each line; the one that would make a line
    // m_nMaxLineLength long moves to a new line.
    int column = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] == L'\n') {
            column = 0;
            if (lineEnds)
                lineEnds->push_back(CCodeLineEnds::kOfLine);
            continue;
        }
        if (++column == m_nMaxLineLength) {
            text.Insert(i, L'\n');
            column = 0;
            if (lineEnds)
                lineEnds->push_back(CCodeLineEnds::kNone);
        }
    }
}

CString CCodeTextModel::LineBreakTextAt(int nOffset) const
{
    CString text(L'\n');
    if (m_bAutoIndent) {
        int start = GetLineStart(nOffset, TRUE);
        int end = std::min(GetFirstNonBlank(start, TRUE), nOffset);
        if (end > start)
            text += m_strText.Mid(start, end - start);
    }
    return text;
}

CString CCodeTextModel::TabText(int) const
{
    if (!m_bKeepTabs || m_nTabSize <= 0)
        return CString(L' ', m_nIndentSize);
    CString text;
    if (m_nIndentSize / m_nTabSize > 0)
        text = CString(L'\t', m_nIndentSize / m_nTabSize);
    if (m_nIndentSize % m_nTabSize > 0)
        text += CString(L' ', m_nIndentSize % m_nTabSize);
    return text;
}

int CCodeTextModel::GetLineLength(int nOffset) const
{
    return GetLineEnd(nOffset, FALSE) - GetLineStart(nOffset, FALSE);
}

BOOL CCodeTextModel::IsRowBreakAt(int nOffset) const
{
    return nOffset >= 0 && nOffset < m_strText.GetLength() && m_strText[nOffset] == L'\n' &&
           m_lineEnds.EndOf(CountNewlinesBefore(nOffset)) == CCodeLineEnds::kNone;
}

int CCodeTextModel::GetFileLineStart(int nOffset, BOOL bSkipCollapsed) const
{
    int start = GetLineStart(nOffset, bSkipCollapsed);
    while (start > 0 && IsRowBreakAt(start - 1))
        start = GetLineStart(start - 1, bSkipCollapsed);
    return start;
}

int CCodeTextModel::GetFileLineEnd(int nOffset, BOOL bSkipCollapsed) const
{
    int end = GetLineEnd(nOffset, bSkipCollapsed);
    while (IsRowBreakAt(end))
        end = GetLineEnd(end + 1, bSkipCollapsed);
    return end;
}

CString CCodeTextModel::GetFileText(int nStart, int nEnd) const
{
    const int start = std::clamp(nStart, 0, m_strText.GetLength());
    const int end = std::clamp(nEnd, start, m_strText.GetLength());
    return m_lineEnds.Join(m_strText.GetString() + start, end - start, CountNewlinesBefore(start));
}

void CCodeTextModel::InsertRaw(int nOffset, const CString& text, const std::vector<BYTE>& lineEnds)
{
    int newlines = CountCharInString(text, L'\n');
    if (newlines)
        m_lineEnds.OnInsert(CountNewlinesBefore(nOffset), newlines, lineEnds);
    m_strText.Insert(nOffset, text);
    m_nLastRow += newlines;
    if (nOffset < m_nMarkOffset) {
        m_nMarkOffset += text.GetLength();
        m_nMarkRow += newlines;
    }
    // The first visible row keeps showing the same text.
    if (nOffset < m_nFirstVisibleOffset) {
        m_nFirstVisibleOffset += text.GetLength();
        m_nFirstVisibleRow += newlines;
    }
}

void CCodeTextModel::DeleteRaw(int nStart, int nEnd)
{
    if (nEnd <= nStart)
        return;
    int newlines = CountNewlines(nStart, nEnd);
    if (newlines)
        m_lineEnds.OnDelete(CountNewlinesBefore(nStart), newlines);
    if (nStart < m_nMarkOffset) {
        // A mark inside the deleted text moves to its start.
        m_nMarkRow -= nEnd <= m_nMarkOffset ? newlines : CountNewlines(nStart, m_nMarkOffset);
        m_nMarkOffset = nEnd <= m_nMarkOffset ? m_nMarkOffset - (nEnd - nStart) : nStart;
    }
    m_strText.Delete(nStart, nEnd - nStart);
    m_nLastRow -= newlines;
    if (nStart < m_nFirstVisibleOffset) {
        // The first visible row keeps its text, or starts at the line where the deleted
        // text was when that reached into it.
        int offset = nEnd >= m_nFirstVisibleOffset ? nStart : m_nFirstVisibleOffset - (nEnd - nStart);
        m_nFirstVisibleOffset = GetLineStart(offset, TRUE);
        m_nFirstVisibleRow = CountNewlinesBefore(m_nFirstVisibleOffset) - m_nHiddenRowsAbove;
    }
}

void CCodeTextModel::ReplaceCharRaw(int nOffset, wchar_t ch)
{
    if (nOffset < m_nMarkOffset)
        m_nMarkRow += (ch == L'\n') - (m_strText[nOffset] == L'\n');
    m_strText.SetAt(nOffset, ch);
}

void CCodeTextModel::SetTextRaw(const CString& text)
{
    m_strText = text;
    m_nLastRow = CountCharInString(text, L'\n');
    m_lineEnds.Reset(m_nLastRow);
    m_nMarkOffset = m_nMarkRow = 0;
    ResetViewStart();
}

void CCodeTextModel::ResetViewStart()
{
    m_nFirstVisibleRow = 0;
    m_nHiddenRowsAbove = 0;
    m_nFirstVisibleOffset = 0;
}
