// CCodeEditCtrl caret movement: steps, rows, pages, line and text ends, words, indent
// stops, the column kept by vertical movement, and the insert and overwrite modes.
#include "editctrl/CodeEditCtrlInternal.h"

#include <algorithm>

void CCodeEditCtrl::GetCaretSize(CSize& size) const
{
    size = IsOverwriteMode() ? CSize(m_nMaxCharWidth, m_nRowHeight) : CSize(2, m_nRowHeight);
}

BOOL CCodeEditCtrl::ToggleOverwriteMode()
{
    if (m_bReadOnly) {
        NotifyOperationFailed(EDIT_FAIL_READ_ONLY_OVERWRITE);
        return FALSE;
    }
    SetOverwriteMode(!IsOverwriteMode());
    ::DestroyCaret();
    CSize size;
    GetCaretSize(size);
    CreateSolidCaret(size.cx, size.cy);
    SetSystemCaretPos();
    ShowCaret();
    return TRUE;
}

BOOL CCodeEditCtrl::MoveCaretLeft(BOOL bRedraw)
{
    if (m_nCaret <= 0) {
        NotifyOperationFailed(EDIT_FAIL_CARET_AT_START);
        return FALSE;
    }
    // A collapsed block or a symbol is passed over as one step.
    int step = m_bSymbolSubstitution ? GetSymbolLengthAt(m_strText, m_nCaret, FALSE) + 1 : 1;
    if (const CCodeOutlineNode* pNode = FindCollapsedNodeAt(m_nCaret - 1))
        step = m_nCaret - pNode->m_nStart;
    if (!MoveCaretToOffset(std::max(m_nCaret - step, 0), TRUE, bRedraw)) {
        NotifyOperationFailed(EDIT_FAIL_CARET_AT_START);
        return FALSE;
    }
    m_nDesiredColumn = GetColumnOfOffset(m_nCaret, TRUE);
    return TRUE;
}

BOOL CCodeEditCtrl::MoveCaretRight(BOOL bRedraw)
{
    if (m_nCaret >= m_strText.GetLength()) {
        NotifyOperationFailed(EDIT_FAIL_CARET_AT_END);
        return FALSE;
    }
    // A collapsed block or a symbol is passed over as one step.
    int step = m_bSymbolSubstitution ? GetSymbolLengthAt(m_strText, m_nCaret, TRUE) + 1 : 1;
    if (const CCodeOutlineNode* pNode = FindCollapsedNodeAt(m_nCaret))
        step = pNode->m_nEnd + 1 - m_nCaret;
    if (!MoveCaretToOffset(m_nCaret + step, TRUE, bRedraw)) {
        NotifyOperationFailed(EDIT_FAIL_CARET_AT_END);
        return FALSE;
    }
    m_nDesiredColumn = GetColumnOfOffset(m_nCaret, TRUE);
    return TRUE;
}

// The end of every vertical move: the caret on the offset found in the new row, at the
// remembered column when asked; refused when no offset was found.
BOOL CCodeEditCtrl::PlaceCaretOnRow(int nOffset, BOOL bKeepColumn, BOOL bRedraw, DWORD dwFailure)
{
    if (nOffset == -1) {
        NotifyOperationFailed(dwFailure);
        return FALSE;
    }
    if (!bKeepColumn || !MoveCaretToDesiredColumn(nOffset, bRedraw))
        MoveCaretToOffset(nOffset, TRUE, bRedraw);
    return TRUE;
}

BOOL CCodeEditCtrl::MoveCaretUp(BOOL bKeepColumn, BOOL bRedraw)
{
    if (m_nCaretRow == 0 || m_strText.IsEmpty()) {
        NotifyOperationFailed(EDIT_FAIL_NO_ROW_ABOVE);
        return FALSE;
    }
    CPoint point = m_ptCaret;
    if (point.y - m_nRowHeight < m_rectTextArea.top)
        ScrollLineUp(SB_VERT, bRedraw);
    else
        point.y -= m_nRowHeight;
    return PlaceCaretOnRow(PointToOffset(point, TRUE, FALSE), bKeepColumn, bRedraw, EDIT_FAIL_NO_ROW_ABOVE);
}

BOOL CCodeEditCtrl::MoveCaretDown(BOOL bKeepColumn, BOOL bRedraw)
{
    CPoint point = m_ptCaret;
    int lastVisibleRow = m_nLastRow - (m_bOutliningOn ? m_nHiddenRows : 0);
    if (point.y + m_nRowHeight < m_rectTextArea.bottom - m_nRowHeight || m_nCaretRow >= lastVisibleRow)
        point.y += m_nRowHeight;
    else
        ScrollLineDown(SB_VERT, bRedraw);
    return PlaceCaretOnRow(PointToOffset(point, TRUE, FALSE), bKeepColumn, bRedraw, EDIT_FAIL_NO_ROW_BELOW);
}

BOOL CCodeEditCtrl::MoveCaretToDesiredColumn(int nOffset, BOOL bRedraw)
{
    CPoint point, columnRow;
    OffsetToPoint(nOffset, point, &columnRow);
    if (columnRow.x >= m_nDesiredColumn)
        return FALSE;
    int lineEnd;
    int lineColumns = GetLineEndColumn(nOffset, lineEnd, TRUE);
    int target = lineEnd;
    if (lineColumns >= m_nDesiredColumn)
        target = std::max(GetOffsetOfColumn(m_nDesiredColumn, lineEnd, TRUE, TRUE), nOffset);
    MoveCaretToOffset(target, TRUE, bRedraw);
    return TRUE;
}

BOOL CCodeEditCtrl::MoveCaretHome(BOOL bRedraw)
{
    if (m_strText.IsEmpty()) {
        NotifyOperationFailed(EDIT_FAIL_HOME_IN_EMPTY_TEXT);
        return FALSE;
    }
    ScrollToStart(SB_HORZ, bRedraw);
    // First to the first non-blank character, from there to the line start.
    int target = GetCaretLineFirstNonBlank(TRUE);
    if (m_nCaret == target)
        target = GetCaretLineStart(TRUE);
    if (!MoveCaretToOffset(target, TRUE, bRedraw))
        return FALSE;
    m_nDesiredColumn = GetColumnOfOffset(m_nCaret, TRUE);
    return TRUE;
}

BOOL CCodeEditCtrl::MoveCaretEnd(BOOL bRedraw)
{
    if (!MoveCaretToOffset(GetLineEnd(m_nCaret, TRUE), TRUE, bRedraw))
        return FALSE;
    m_nDesiredColumn = GetColumnOfOffset(m_nCaret, TRUE);
    return TRUE;
}

BOOL CCodeEditCtrl::MoveCaretToTextStart(BOOL bRedraw)
{
    ScrollToStart(SB_VERT, FALSE);
    ScrollToStart(SB_HORZ, FALSE);
    if (bRedraw)
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    BOOL moved = MoveCaretToOffset(0, TRUE, FALSE);
    m_nDesiredColumn = 0;
    return moved;
}

BOOL CCodeEditCtrl::MoveCaretToTextEnd(BOOL bRedraw)
{
    if (m_strText.IsEmpty())
        return TRUE;
    return MoveCaretToOffset(m_strText.GetLength(), TRUE, bRedraw);
}

// The caret row is still on the first page of an unscrolled view: the top row; otherwise
// the view scrolls a page and the caret keeps its place in the window.
BOOL CCodeEditCtrl::MoveCaretPageUp(BOOL bRedraw)
{
    if (m_strText.IsEmpty()) {
        NotifyOperationFailed(EDIT_FAIL_PAGE_UP);
        return FALSE;
    }
    CPoint point = m_ptCaret;
    SCROLLINFO info{};
    GetScrollInfo(SB_VERT, &info, SIF_PAGE);
    if (m_nCaretRow < static_cast<int>(info.nPage) && m_nFirstVisibleRow == 0)
        point.y = m_rectTextArea.top;
    else
        ScrollPageUp(SB_VERT, bRedraw);
    return PlaceCaretOnRow(PointToOffset(point, TRUE, FALSE), TRUE, bRedraw, EDIT_FAIL_PAGE_UP);
}

BOOL CCodeEditCtrl::MoveCaretPageDown(BOOL bRedraw)
{
    CPoint point = m_ptCaret;
    int offset = ScrollPageDown(SB_VERT, bRedraw) ? PointToOffset(point, TRUE, FALSE) : m_strText.GetLength();
    return PlaceCaretOnRow(std::min(offset, m_strText.GetLength()), TRUE, bRedraw, EDIT_FAIL_PAGE_DOWN);
}

// Word movement sorts characters into words, spaces, special delimiters (runs of one
// character; each line break a stop of its own) and other punctuation.
bool CCodeEditCtrl::IsWordChar(wchar_t ch) const
{
    return !IsInSet(m_strWordDelimiters, ch);
}

bool CCodeEditCtrl::IsPunctuation(wchar_t ch) const
{
    return IsInSet(m_strWordDelimiters, ch) && !IsInSet(m_strSpecialDelimiters, ch) && ch != L' ';
}

BOOL CCodeEditCtrl::MoveCaretWordRight(BOOL bRedraw)
{
    const int length = m_strText.GetLength();
    if (m_nCaret >= length - 1) {
        NotifyOperationFailed(EDIT_FAIL_WORD_RIGHT);
        return FALSE;
    }
    const wchar_t* text = m_strText.GetString();
    // A collapsed block is a word of its own: passed over whole, and no run goes into one.
    auto inBlock = [&](int i) { return FindCollapsedNodeAt(i) != nullptr; };
    auto isWord = [&](int i) { return IsWordChar(text[i]) && !inBlock(i); };
    auto isPunct = [&](int i) { return IsPunctuation(text[i]) && !inBlock(i); };
    int c = m_nCaret;
    if (inBlock(c)) {
        while (const CCodeOutlineNode* pNode = c < length ? FindCollapsedNodeAt(c) : nullptr)
            c = pNode->m_nEnd + 1;
    } else if (isWord(c)) {
        while (c < length && isWord(c))
            ++c;
    } else if (IsInSet(m_strSpecialDelimiters, text[c])) {
        const wchar_t first = text[c];
        do
            ++c;
        while (c < length && text[c] == first && text[c] != L'\n' && !inBlock(c));
    } else if (isPunct(c)) {
        while (c < length && isPunct(c))
            ++c;
    }
    while (c < length && text[c] == L' ' && !inBlock(c))
        ++c;
    if (!MoveCaretToOffset(c, TRUE, bRedraw)) {
        NotifyOperationFailed(EDIT_FAIL_WORD_RIGHT);
        return FALSE;
    }
    m_nDesiredColumn = GetColumnOfOffset(m_nCaret, TRUE);
    return TRUE;
}

BOOL CCodeEditCtrl::MoveCaretWordLeft(BOOL bRedraw)
{
    const int length = m_strText.GetLength();
    if (m_nCaret <= 0) {
        NotifyOperationFailed(EDIT_FAIL_WORD_LEFT);
        return FALSE;
    }
    const wchar_t* text = m_strText.GetString();
    int c = std::min(m_nCaret, length) - 1;
    auto inBlock = [&](int i) { return FindCollapsedNodeAt(i) != nullptr; };
    BOOL atNewline = text[c] == L'\n' && !inBlock(c);
    while (c > 0 && text[c] == L' ' && !inBlock(c)) {
        --c;
        atNewline = FALSE;
    }
    int target = 0;
    if (c > 0) {
        const wchar_t first = text[c];
        auto isWord = [&](int i) { return IsWordChar(text[i]) && !inBlock(i); };
        auto isPunct = [&](int i) { return IsPunctuation(text[i]) && !inBlock(i); };
        if (inBlock(c)) {
            while (const CCodeOutlineNode* pNode = c >= 0 ? FindCollapsedNodeAt(c) : nullptr)
                c = pNode->m_nStart - 1;
        } else if (isWord(c)) {
            while (c >= 0 && isWord(c) && text[c] != L'\n')
                --c;
        } else if (IsInSet(m_strSpecialDelimiters, first)) {
            while (c >= 0 && text[c] == first && text[c] != L' ' && text[c] != L'\n' && !inBlock(c))
                --c;
        } else if (isPunct(c)) {
            while (c >= 0 && isPunct(c) && text[c] != L'\n')
                --c;
        } else {
            while (c >= 0 && text[c] == L' ' && !inBlock(c))
                --c;
        }
        // A line break right before the caret is a stop of its own.
        target = atNewline ? c : c + 1;
    }
    if (!MoveCaretToOffset(target, TRUE, bRedraw)) {
        NotifyOperationFailed(EDIT_FAIL_WORD_LEFT);
        return FALSE;
    }
    m_nDesiredColumn = GetColumnOfOffset(m_nCaret, TRUE);
    return TRUE;
}

BOOL CCodeEditCtrl::MoveCaretToPrevIndentStop()
{
    if (m_nCaretColumn == 0 || m_nIndentSize <= 0) {
        NotifyOperationFailed(EDIT_FAIL_INDENT_STOP);
        return FALSE;
    }
    int n = m_nCaretColumn % m_nIndentSize;
    if (n == 0)
        n = m_nIndentSize;
    // A tab passed over covers the rest of the distance.
    for (int i = 0; i < n; ++i) {
        if (!MoveCaretLeft(TRUE))
            break;
        if (GetCharAtOffset(m_nCaret) == L'\t')
            i += m_nTabSize;
    }
    return TRUE;
}
