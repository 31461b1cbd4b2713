// CCodeEditCtrl caret movements that the editing primitives use: one step right, one
// row down keeping the column, and smart Home.
#include "editctrl/CodeEditCtrlInternal.h"

#include <algorithm>

void CCodeEditCtrl::GetCaretSize(CSize& size) const
{
    size = IsOverwriteMode() ? CSize(m_nMaxCharWidth, m_nRowHeight) : CSize(2, m_nRowHeight);
}

BOOL CCodeEditCtrl::MoveCaretRight(BOOL bRedraw)
{
    if (m_nCaret >= m_strText.GetLength()) {
        NotifyOperationFailed(EDIT_FAIL_CARET_AT_END);
        return FALSE;
    }
    // A symbol is passed over as one step.
    int step = m_bSymbolSubstitution ? GetSymbolLengthAt(m_strText, m_nCaret, TRUE) + 1 : 1;
    if (!MoveCaretToOffset(m_nCaret + step, TRUE, bRedraw)) {
        NotifyOperationFailed(EDIT_FAIL_CARET_AT_END);
        return FALSE;
    }
    m_nDesiredColumn = GetColumnOfOffset(m_nCaret, TRUE);
    return TRUE;
}

BOOL CCodeEditCtrl::MoveCaretDown(BOOL bKeepColumn, BOOL bRedraw)
{
    CPoint point = m_ptCaret;
    int lastVisibleRow = m_nLastRow - (m_bOutliningOn ? m_nHiddenRows : 0);
    if (point.y + m_nRowHeight < m_rectTextArea.bottom - m_nRowHeight || m_nCaretRow >= lastVisibleRow)
        point.y += m_nRowHeight;
    else
        ScrollLineDown(SB_VERT, bRedraw);
    int offset = PointToOffset(point, TRUE, FALSE);
    if (offset == -1) {
        NotifyOperationFailed(EDIT_FAIL_NO_ROW_BELOW);
        return FALSE;
    }
    if (!bKeepColumn || !MoveCaretToDesiredColumn(offset, bRedraw))
        MoveCaretToOffset(offset, TRUE, bRedraw);
    return TRUE;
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
