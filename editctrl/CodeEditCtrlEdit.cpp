// CCodeEditCtrl editing primitives: every change of the text goes through these. Each
// normalises what it inserts, keeps lines below the maximum line length, asks the veto
// hooks, repaints as little as it can, moves the caret and ends with OnTextChanged.
//
// Each change is recorded in the undo list before or right after it is made; recording
// marks the text modified.
#include "editctrl/CodeEditCtrlInternal.h"

#include "editctrl/CodeEditUndo.h"

#include <algorithm>
#include <vector>

BOOL CCodeEditCtrl::NormalizeInsertedText(CString& text, std::vector<BYTE>* lineEnds)
{
    NormalizeText(text, lineEnds);
    return TRUE;
}

CString& CCodeEditCtrl::MakeLineBreakText(CString& text, int nOffset)
{
    return text = LineBreakTextAt(nOffset);
}

// After a change of the line count: the layout, and when the line-number margin had to
// change its width, the caret re-placed and the whole window redrawn (TRUE).
BOOL CCodeEditCtrl::RelayoutForLineCount()
{
    RecalcLayout();
    if (!UpdateLineNumberMarginWidth(nullptr))
        return FALSE;
    UpdateLayoutAndScrollBars();
    MoveCaretToOffset(m_nCaret, TRUE, FALSE);
    RedrawWindow(nullptr, nullptr, kRedrawNow);
    return TRUE;
}

BOOL CCodeEditCtrl::InsertLineBreak(BOOL bLink, int nOffset, BOOL bMoveCaret)
{
    CString text;
    MakeLineBreakText(text, nOffset);
    if (!MayInsertText(text, nOffset))
        return FALSE;
    RecordTextChange(text, EDIT_UNDO_INSERT, nOffset, TRUE, bLink);
    InsertTextWithOutline(nOffset, text);
    OnTextChanged(nOffset, text, TRUE);
    if (bMoveCaret) {
        if (m_bAutoIndent) {
            MoveCaretToOffset(nOffset + text.GetLength(), TRUE, TRUE);
        } else {
            MoveCaretDown(TRUE, TRUE);
            MoveCaretHome(TRUE);
        }
    }
    return TRUE;
}

void CCodeEditCtrl::AfterLineBreak(int row, BOOL atLineStart, BOOL bRedraw)
{
    // Markers on the line move down with it when it is broken at its start.
    OnLinesInserted(atLineStart ? row : row + 1, 1);
    SetModified(TRUE);
    if (!RelayoutForLineCount() && bRedraw)
        RedrawWindow(nullptr, nullptr, kRedrawNow);
}

BOOL CCodeEditCtrl::InsertNewLine(BOOL bRedraw, BOOL bLink, int nOffset, BOOL bMoveCaret)
{
    int row = GetRowOfOffset(nOffset, TRUE, FALSE);
    BOOL atLineStart = nOffset == GetLineStart(nOffset, TRUE);
    if (!InsertLineBreak(bLink, nOffset, bMoveCaret))
        return FALSE;
    AfterLineBreak(row, atLineStart, bRedraw);
    return TRUE;
}

BOOL CCodeEditCtrl::InsertRowBreak(BOOL bRedraw, BOOL bLink, int nOffset)
{
    const CString text(L'\n');
    if (!MayInsertText(text, nOffset))
        return FALSE;
    int row = GetRowOfOffset(nOffset, TRUE, FALSE);
    BOOL atLineStart = nOffset == GetLineStart(nOffset, TRUE);
    RecordTextChange(text, EDIT_UNDO_INSERT, nOffset, TRUE, bLink);
    InsertTextWithOutline(nOffset, text, {CCodeLineEnds::kNone});
    OnTextChanged(nOffset, text, TRUE);
    AfterLineBreak(row, atLineStart, bRedraw);
    return TRUE;
}

BOOL CCodeEditCtrl::InsertChar(wchar_t ch, BOOL bRedraw)
{
    if (!MayInsertText(CString(ch), m_nCaret))
        return FALSE;
    if (ch == L'\n') {
        if (IsOverwriteMode()) {
            MoveCaretHome(bRedraw);
            return MoveCaretDown(TRUE, bRedraw);
        }
        return InsertNewLine(bRedraw, FALSE, m_nCaret, TRUE);
    }

    // A line that cannot take one more character is broken at the caret first: the
    // character goes at the end of the row before the break, or, typed at the row's
    // end, at the start of the new row.
    int lineEnd;
    int lineLength = m_bKeepTabs ? GetLineEndColumn(m_nCaret, lineEnd, FALSE) : GetLineLength(m_nCaret);
    if (lineLength >= m_nMaxLineLength - 1) {
        int old = m_nCaret;
        BOOL atLineEnd = old == GetLineEnd(old, FALSE);
        if (m_hWnd)
            HideCaret();
        if (InsertRowBreak(bRedraw, FALSE, old))
            MoveCaretToOffset(atLineEnd ? old + 1 : old, TRUE, bRedraw);
        if (m_hWnd)
            ShowCaret();
    }

    int length = m_strText.GetLength();
    BOOL replace = IsOverwriteMode() && m_nCaret < length && m_strText[m_nCaret] != L'\n';
    RecordTypedChar(ch, EDIT_UNDO_INSERT, m_nCaret, !replace);
    BOOL nearBefore = IsNearColorBlockDelimiter(m_nCaret);
    if (replace) {
        ReplaceCharRaw(m_nCaret, ch);
        ReparseOutlineRange(m_nCaret, 1, FALSE);
    } else {
        InsertTextWithOutline(m_nCaret, CString(ch));
    }
    OnTextChanged(m_nCaret, CString(ch), TRUE);
    RecalcLayout();
    if (bRedraw) {
        if (!nearBefore && !IsNearColorBlockDelimiter(m_nCaret))
            RedrawOffsetRow(m_nCaret);
        else
            RedrawWindow(m_rectTextArea, nullptr, kRedrawNow);
    }
    MoveCaretRight(bRedraw);
    return TRUE;
}

BOOL CCodeEditCtrl::InsertText(LPCWSTR lpszText, int nOffset, BOOL bRedraw, BOOL bWithoutUndo, BOOL bShiftMarkers, BOOL bLink,
                               BOOL bNoAutoLineBreak)
{
    int position = nOffset < 0 ? m_nCaret : std::min(nOffset, m_strText.GetLength());
    CString text(lpszText);
    // The breaks the control makes are no line ends of the text: they are written as nothing.
    std::vector<BYTE> lineEnds;
    if (!NormalizeInsertedText(text, &lineEnds))
        return FALSE;
    int n = text.GetLength();

    if (!bNoAutoLineBreak) {
        int length = m_strText.GetLength();
        int lineStart = GetLineStart(m_nCaret, FALSE);
        bool betweenTwoNewlines = m_nCaret < length - 1 && m_strText[m_nCaret] == L'\n' && m_strText[m_nCaret + 1] == L'\n';
        if (m_nCaret != 0 && m_nCaret != lineStart && length > 0 && (m_nCaret - lineStart) + n >= m_nMaxLineLength &&
            !betweenTwoNewlines) {
            NotifyOperationFailed(EDIT_FAIL_LINE_BROKEN_BEFORE_INSERT);
            text.Insert(0, L'\n');
            lineEnds.insert(lineEnds.begin(), CCodeLineEnds::kNone);
        }
    }
    if (!MayInsertText(text, position))
        return FALSE;

    OnTextInserted(position, text, bShiftMarkers);
    InsertTextWithOutline(position, text, lineEnds);
    int end = position + text.GetLength();
    int lineLength = GetLineLength(end);
    // Linked to the line break below when there is one.
    if (bWithoutUndo)
        ClearUndoList();
    else
        RecordTextChange(text, EDIT_UNDO_INSERT, position, TRUE, bLink || lineLength >= m_nMaxLineLength);

    // An over-long line holding the insertion's end is broken once, after its first
    // m_nMaxLineLength - 1 characters.
    int extra = 0;
    if (lineLength >= m_nMaxLineLength) {
        int breakAt = GetLineStart(end, FALSE) + m_nMaxLineLength - 1;
        if (InsertRowBreak(FALSE, bLink, breakAt) && breakAt < end)
            extra = 1;
    }

    RecalcLayout();
    if (UpdateLineNumberMarginWidth(nullptr))
        UpdateLayoutAndScrollBars();
    MoveCaretToOffset(end + extra, TRUE, bRedraw);
    if (bRedraw)
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    OnTextChanged(position, text, TRUE);
    return TRUE;
}

BOOL CCodeEditCtrl::InsertColumnText(LPCWSTR lpszText, int nOffset, BOOL bRedraw, BOOL bWithoutUndo,
                                     BOOL bShiftMarkers, BOOL bLink)
{
    int position = nOffset < 0 ? m_nCaret : std::min(nOffset, m_strText.GetLength());
    if (GetLineEnd(position, TRUE) - GetLineStart(position, TRUE) < 2)
        return InsertText(lpszText, position, bRedraw, bWithoutUndo, bShiftMarkers, bLink, TRUE);
    CString text(lpszText);
    if (text.IsEmpty())
        return TRUE;
    NormalizeInsertedText(text, nullptr);

    // One piece per row; the "\n" that ends the last row starts none.
    std::vector<CString> pieces;
    for (int start = 0;;) {
        int newline = text.Find(L'\n', start);
        if (newline < 0) {
            pieces.push_back(text.Mid(start));
            break;
        }
        pieces.push_back(text.Mid(start, newline - start));
        start = newline + 1;
        if (start == text.GetLength())
            break;
    }

    int column = GetColumnOfOffset(position, TRUE);
    int lineStart = GetLineStart(position, TRUE);
    BOOL pastLastLine = FALSE;
    BOOL recorded = FALSE;
    for (const CString& piece : pieces) {
        int at;
        CString inserted = piece;
        if (lineStart >= 0) {
            at = GetOffsetOfColumn(column, GetLineEnd(lineStart, TRUE), TRUE, TRUE);
        } else {
            // Rows below the text end become new lines, padded to the block's column.
            at = m_strText.GetLength();
            inserted = CString(L'\n') + CString(L' ', column) + piece;
            pastLastLine = TRUE;
        }
        if (!inserted.IsEmpty() && MayInsertText(inserted, at)) {
            // Each piece is an insertion of its own, linked to the next so that one step
            // undoes the block.
            if (!bWithoutUndo)
                recorded |= RecordTextChange(inserted, EDIT_UNDO_INSERT, at, TRUE, TRUE);
            InsertTextWithOutline(at, inserted);
            OnTextChanged(at, inserted, TRUE);
        }
        int lineEnd = lineStart >= 0 ? GetLineEnd(lineStart, TRUE) : m_strText.GetLength();
        lineStart = lineEnd < m_strText.GetLength() ? lineEnd + 1 : -1;
    }

    if (bWithoutUndo)
        ClearUndoList();
    else if (recorded)
        m_undo.SetLastActionLinked(bLink);
    if (pastLastLine)
        RelayoutForLineCount();
    if (bRedraw)
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    return TRUE;
}

BOOL CCodeEditCtrl::InsertTab(BOOL bRedraw)
{
    int lineStart = GetLineStart(m_nCaret, TRUE);
    int lineEnd = GetLineEnd(m_nCaret, TRUE);
    CString text;
    MakeTabText(text, m_nCaret - lineStart);
    if ((lineEnd - lineStart) + text.GetLength() > m_nMaxLineLength - 1) {
        NotifyOperationFailed(EDIT_FAIL_TAB_LINE_TOO_LONG);
        return FALSE;
    }
    if (IsOverwriteMode()) {
        // Over the text, as far as the line end.
        int target = GetOffsetOfColumn(m_nCaretColumn + text.GetLength(), m_nCaret, FALSE, TRUE);
        MoveCaretToOffset(target, TRUE, TRUE);
        return TRUE;
    }
    if (!MayInsertText(text, m_nCaret))
        return FALSE;
    int old = m_nCaret;
    InsertTextWithOutline(old, text);
    for (int i = 0; i < text.GetLength(); ++i) {
        RecalcLayout();
        MoveCaretRight(bRedraw);
    }
    OnTextChanged(old, text, TRUE);
    RecordTextChange(text, EDIT_UNDO_INSERT, old, FALSE, FALSE);
    if (bRedraw)
        RedrawOffsetRow(m_nCaret);
    return TRUE;
}

BOOL CCodeEditCtrl::DeleteChar(BOOL bRedraw, BOOL bLink)
{
    if (m_nSelStart >= 0 && m_nSelEnd >= 0) {
        DeleteSelection(bRedraw, FALSE, FALSE);
        m_nDesiredColumn = GetColumnOfOffset(m_nCaret, TRUE);
        return TRUE;
    }
    int length = m_strText.GetLength();
    BOOL newline = m_nCaret < length && m_strText[m_nCaret] == L'\n';
    if (newline) {
        int end1, end2;
        int joined = GetLineEndColumn(m_nCaret, end1, FALSE) + GetLineEndColumn(m_nCaret + 1, end2, FALSE);
        if (joined > m_nMaxLineLength - 2) {
            NotifyOperationFailed(EDIT_FAIL_JOINED_LINE_TOO_LONG);
            return FALSE;
        }
    }
    CString text = m_nCaret < length ? CString(m_strText[m_nCaret]) : CString();
    if (!MayDeleteText(m_nCaret, text))
        return FALSE;
    if (text.IsEmpty()) {
        NotifyOperationFailed(EDIT_FAIL_DELETE_AT_END);
        return FALSE;
    }

    RecordTextChange(text, EDIT_UNDO_DELETE, m_nCaret, FALSE, bLink);
    BOOL nearBefore = IsNearColorBlockDelimiter(m_nCaret);
    if (newline)
        OnTextDeleting(m_nCaret, m_nCaret + 1, text);
    DeleteTextWithOutline(m_nCaret, m_nCaret + 1);
    OnTextChanged(m_nCaret, text, FALSE);

    BOOL redrawn = newline && RelayoutForLineCount();
    if (bRedraw && !redrawn) {
        if (nearBefore || IsNearColorBlockDelimiter(m_nCaret))
            RedrawWindow(nullptr, nullptr, kRedrawNow);
        else if (newline)
            RedrawFromOffsetRow(m_nCaret);
        else
            RedrawOffsetRow(m_nCaret);
    }
    m_nDesiredColumn = GetColumnOfOffset(m_nCaret, TRUE);
    return TRUE;
}
