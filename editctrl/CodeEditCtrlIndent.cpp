// CCodeEditCtrl block indent and unindent: the selected lines shifted by one indent
// stop as one undo action that keeps, line by line, what was inserted or removed.
//
// A line too long for the control is shown as several rows; it is still one line here: it
// is shifted at its start, and the rows after its first are left as they are (an indent
// put there, or blanks taken from there, would land in the middle of the line).
#include "editctrl/CodeEditCtrlInternal.h"

#include "editctrl/CodeEditUndo.h"

#include <algorithm>

namespace {

// A blank that ends a line ("\n" with the default blanks and indent characters).
bool IsLineSeparator(const CString& blanks, const CString& indentChars, wchar_t ch)
{
    return CCodeTextModel::IsInSet(blanks, ch) && !CCodeTextModel::IsInSet(indentChars, ch);
}

} // namespace

BOOL CCodeEditCtrl::CanIndentSelection(BOOL bIndent)
{
    int length = m_strText.GetLength();
    if (m_bColumnMode || m_nSelStart < 0 || m_nSelEnd < 0)
        return FALSE;
    int low = std::min(m_nSelStart, m_nSelEnd);
    int high = std::min(std::max(m_nSelStart, m_nSelEnd), length);
    if (low >= length)
        return FALSE;
    auto separator = [&](int i) { return IsLineSeparator(m_strBlankChars, m_strIndentChars, m_strText[i]); };
    auto startsIndented = [&](int lineStart) {
        return lineStart < length && IsInSet(m_strIndentChars, m_strText[lineStart]);
    };

    if (bIndent) {
        if (high >= length)
            return TRUE;
        for (int i = low; i < high; ++i)
            if (separator(i))
                return TRUE;
        return FALSE;
    }
    BOOL hasSeparator = FALSE;
    for (int i = low; i < high; ++i) {
        if (!separator(i))
            continue;
        hasSeparator = TRUE;
        // A line that starts right where the selection ends is not taken in, and a row of
        // a long line after its first starts no line.
        if (i + 1 < high && !IsRowBreakAt(i) && startsIndented(i + 1))
            return TRUE;
    }
    if (hasSeparator)
        return startsIndented(GetFileLineStart(low, FALSE));
    return high >= length && startsIndented(GetFileLineStart(low, FALSE));
}

BOOL CCodeEditCtrl::IndentSelection(BOOL bIndent)
{
    if (!CanIndentSelection(bIndent)) {
        NotifyOperationFailed(EDIT_FAIL_INDENT);
        return FALSE;
    }
    // A selection that ends at a line start does not take in that line.
    auto lastTaken = [this](int low, int high) {
        return high > low && GetLineStart(high, FALSE) == high ? high - 1 : high;
    };
    int low = std::min(m_nSelStart, m_nSelEnd);
    int high = lastTaken(low, std::max(m_nSelStart, m_nSelEnd));

    auto data = new CODE_EDIT_UNDO_INDENT_DATA;
    if (!IndentLines(low, high, bIndent, m_bColumnMode, TRUE, data->m_arrTexts, FALSE)) {
        delete data;
        NotifyOperationFailed(EDIT_FAIL_INDENT);
        return FALSE;
    }
    // Kept so that undo and redo shift the same lines: the range is taken from the lower
    // to the higher end, whichever way the selection ran.
    low = std::min(m_nSelStart, m_nSelEnd);
    high = lastTaken(low, std::max(m_nSelStart, m_nSelEnd));
    data->m_nSelStart = m_nSelStart <= m_nSelEnd ? low : high;
    data->m_nSelEnd = m_nSelStart <= m_nSelEnd ? high : low;
    data->m_bIndent = bIndent ? 1 : 0;
    SetCurrentOperation(bIndent ? EDIT_OP_INDENT : EDIT_OP_UNINDENT);
    AddCustomUndoAction(data, EDIT_UNDO_CUSTOM, TRUE);
    return TRUE;
}

BOOL CCodeEditCtrl::IndentLines(int nFirst, int nLast, BOOL bIndent, BOOL bColumnMode, BOOL bUpdateSelection,
                                std::vector<CString>& texts, BOOL bFromUndo)
{
    if (bColumnMode)
        return FALSE;
    CString tab;
    MakeTabText(tab, 0);
    const int first = GetFileLineStart(nFirst, TRUE);
    int rangeEnd = GetLineEnd(nLast, TRUE);

    // Row by row; a row that goes on a long line keeps an empty entry, so that undo and
    // redo find each row's text at its place.
    for (size_t i = 0, p = first;; ++i) {
        const int lineStart = static_cast<int>(p);
        if (texts.size() <= i && !(bIndent && bFromUndo))
            texts.resize(i + 1);
        if (lineStart > 0 && IsRowBreakAt(lineStart - 1)) {
            if (!(bIndent && bFromUndo))
                texts[i].Empty();
        } else if (!bIndent) {
            int f = GetFirstNonBlank(lineStart, FALSE);
            int count = 0;
            if (!m_bKeepTabs) {
                count = std::min(m_nIndentSize, f - lineStart);
            } else {
                // One indent's worth of columns, a tab costing the columns up to its stop.
                int column = 0;
                while (lineStart + count < f) {
                    int cost = m_strText[lineStart + count] == L'\t' && m_nTabSize > 0
                                   ? m_nTabSize - column % m_nTabSize
                                   : 1;
                    if (column + cost > m_nIndentSize)
                        break;
                    column += cost;
                    ++count;
                }
            }
            CString removed = m_strText.Mid(lineStart, count);
            if (m_bKeepTabs) {
                for (int k = 0; k < count; ++k) {
                    CString one(m_strText[lineStart]);
                    MayDeleteText(lineStart, one);
                    DeleteTextWithOutline(lineStart, lineStart + 1);
                    OnTextChanged(lineStart, one, FALSE);
                }
            } else if (count > 0) {
                MayDeleteText(lineStart, removed);
                DeleteTextWithOutline(lineStart, lineStart + count);
                OnTextChanged(lineStart, removed, FALSE);
            }
            texts[i] = removed;
            rangeEnd -= count;
        } else {
            CString inserted = bFromUndo ? (i < texts.size() ? texts[i] : CString()) : tab;
            if (!bFromUndo)
                texts[i] = tab;
            if (!inserted.IsEmpty()) {
                // A new indent goes before the first letter; what undo and redo put back
                // was taken from the line start and goes back there, so that the
                // line's blanks come back in their order.
                int at = bFromUndo ? lineStart : GetFirstNonBlank(lineStart, FALSE);
                MayInsertText(inserted, at);
                InsertTextWithOutline(at, inserted);
                OnTextChanged(at, inserted, TRUE);
                rangeEnd += inserted.GetLength();
            }
        }
        int newline = m_strText.Find(L'\n', lineStart);
        if (newline < 0 || newline >= rangeEnd)
            break;
        p = newline + 1;
    }

    int target = m_nCaret;
    if (bUpdateSelection) {
        int pastEnd = std::min(rangeEnd + 1, m_strText.GetLength());
        if (m_nSelEnd < m_nSelStart) {
            m_nSelStart = pastEnd;
            m_nSelEnd = first;
            target = first;
        } else {
            m_nSelStart = first;
            m_nSelEnd = pastEnd;
            target = pastEnd;
        }
    }
    RecalcLayout();
    if (first < m_nFirstVisibleOffset) {
        ScrollTo(SB_VERT, SB_THUMBPOSITION, GetRowOfOffset(first, TRUE, TRUE));
        if (bUpdateSelection)
            MoveCaretToOffset(target, TRUE, FALSE);
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    } else {
        if (bUpdateSelection)
            MoveCaretToOffset(target, TRUE, FALSE);
        RedrawFromOffsetRow(first);
    }
    return TRUE;
}
