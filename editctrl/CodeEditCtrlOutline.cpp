// CCodeEditCtrl outlining: the tree following edits, re-parsing, collapsing and
// expanding, the count of hidden rows, and collapsed blocks as rows and columns see them.
#include "editctrl/CodeEditCtrlInternal.h"

#include "editctrl/CodeOutlineParser.h"

#include <algorithm>

CCodeOutlineParser* CCodeEditCtrl::MakeOutlineParser()
{
    return new CCodeOutlineParser;
}

// --- Collapsed blocks for the row and column arithmetic ---

BOOL CCodeEditCtrl::HasCollapsedBlocks() const
{
    return m_bOutliningOn && !m_outlineRoot.GetChildren().empty();
}

BOOL CCodeEditCtrl::GetCollapsedBlockAt(int nOffset, CollapsedBlock& block) const
{
    if (!HasCollapsedBlocks())
        return FALSE;
    const CCodeOutlineNode* pNode = const_cast<CCodeOutlineNode&>(m_outlineRoot).FindCollapsedNodeAt(nOffset);
    if (!pNode)
        return FALSE;
    block = CollapsedBlock{pNode->m_nStart, pNode->m_nEnd, pNode->m_strReplacement.GetLength()};
    return TRUE;
}

BOOL CCodeEditCtrl::FindCollapsedBlockInRange(int nFirst, int nLast, CollapsedBlock& block) const
{
    if (!HasCollapsedBlocks())
        return FALSE;
    const CCodeOutlineNode* pNode =
        const_cast<CCodeOutlineNode&>(m_outlineRoot).FindCollapsedNodeInRange(nFirst, nLast, TRUE);
    if (!pNode)
        return FALSE;
    block = CollapsedBlock{pNode->m_nStart, pNode->m_nEnd, pNode->m_strReplacement.GetLength()};
    return TRUE;
}

CCodeOutlineNode* CCodeEditCtrl::FindCollapsedNodeAt(int nOffset)
{
    return m_bOutliningOn ? m_outlineRoot.FindCollapsedNodeAt(nOffset) : nullptr;
}

CCodeOutlineNode* CCodeEditCtrl::FindCollapsedNodeInRange(int nFirst, int nLast, BOOL bForward)
{
    return m_bOutliningOn ? m_outlineRoot.FindCollapsedNodeInRange(nFirst, nLast, bForward) : nullptr;
}

// Labels are measured where they are drawn, in client coordinates, so the point is taken
// as it is.
CCodeOutlineNode* CCodeEditCtrl::FindCollapsedNodeAtPoint(int x, int y, int nOffset)
{
    if (!m_bOutliningOn || nOffset < 0)
        return nullptr;
    return m_outlineRoot.FindCollapsedNodeAtPoint(x, y, GetLineStart(nOffset, TRUE), GetLineEnd(nOffset, TRUE));
}

void CCodeEditCtrl::AdvanceToNextVisibleRow(int& nRow, int& nVisibleRow, int& nOffset) const
{
    int from = nOffset;
    for (;;) {
        int newline = from >= 0 ? m_strText.Find(L'\n', from) : -1;
        if (newline < 0) {
            nOffset = -1;
            break;
        }
        CollapsedBlock block;
        if (!GetCollapsedBlockAt(newline, block)) {
            nOffset = newline + 1;
            break;
        }
        ++nRow;
        from = newline + 1;
    }
    ++nRow;
    ++nVisibleRow;
}

// --- The tree following the text ---

void CCodeEditCtrl::InsertTextWithOutline(int nOffset, const CString& text, const std::vector<BYTE>& lineEnds)
{
    InsertRaw(nOffset, text, lineEnds);
    OnOutlineTextInserted(nOffset, nOffset + text.GetLength());
    ReparseOutlineRange(nOffset, text.GetLength(), FALSE);
    SyncHiddenRows();
}

void CCodeEditCtrl::DeleteTextWithOutline(int nStart, int nEnd)
{
    OnOutlineTextDeleted(nStart, nEnd);
    DeleteRaw(nStart, nEnd);
    ReparseOutlineRange(nStart, 0, FALSE);
    SyncHiddenRows();
}

// The tree follows every edit, also while outlining is off: its offsets would go stale.
void CCodeEditCtrl::OnOutlineTextInserted(int nStart, int nEnd)
{
    if (m_outlineRoot.GetChildren().empty())
        return;
    m_outlineRoot.UpdateTreeOnInsert(nStart, nEnd - nStart);
}

void CCodeEditCtrl::OnOutlineTextDeleted(int nStart, int nEnd)
{
    if (m_outlineRoot.GetChildren().empty() || nEnd <= nStart)
        return;
    CODE_EDIT_OUTLINE_CHANGES changes(nStart, nEnd + 1);
    // Blocks lying wholly in the deleted characters go; the others follow.
    m_outlineRoot.RemoveNodesInRange(nStart, nEnd - 1, &changes);
    m_outlineRoot.UpdateTreeOnDelete(nStart, nEnd);
    ApplyOutlineChanges(&changes, FALSE);
}

void CCodeEditCtrl::ReparseOutlineRange(int nStart, int nLength, BOOL bRedraw)
{
    if (!m_bOutliningOn || !m_bOutlineParsingOn || !m_bAutoOutlining || !m_pOutlineParser)
        return;
    if (nStart < 0 || nLength < 0 || nStart + nLength > m_strText.GetLength())
        return;
    // One typed character changes the blocks only when it can open, close or escape one.
    if (nLength == 1 && !m_pOutlineParser->IsBlockChar(m_strText[nStart]))
        return;
    CODE_EDIT_OUTLINE_CHANGES changes(nStart, nStart + nLength + 1);
    m_pOutlineParser->ParseRange(m_strText, nStart, nLength, &m_outlineRoot, &changes);
    UpdateHiddenRows(&changes);
    ApplyOutlineChanges(&changes, bRedraw);
}

void CCodeEditCtrl::OutlineRange(int nStart, int nEnd)
{
    int start = nStart == -1 ? 0 : nStart;
    int end = nEnd == -1 ? m_strText.GetLength() - 1 : nEnd;
    ReparseOutlineRange(start, end - start + 1, TRUE);
}

void CCodeEditCtrl::ApplyOutlineChanges(CODE_EDIT_OUTLINE_CHANGES* pChanges, BOOL bRedraw)
{
    for (CCodeOutlineNode* pNode : pChanges->m_lstInserted) {
        pChanges->Widen(pNode->GetHeaderStart(), pNode->m_nEnd);
        OutlineHookA(pNode);
    }
    for (CCodeOutlineNode* pNode : pChanges->m_lstRemoved) {
        pChanges->Widen(pNode->GetHeaderStart(), pNode->m_nEnd);
        OutlineHookB(pNode);
    }
    if (m_pHotOutlineNode) {
        const CCodeOutlineNode* pTop = m_pHotOutlineNode;
        while (pTop->GetParent())
            pTop = pTop->GetParent();
        if (pTop != &m_outlineRoot)
            m_pHotOutlineNode = nullptr;   // about to be deleted
    }
    pChanges->DeleteRemoved();
    if (!m_hWnd)
        return;
    int start = std::clamp(pChanges->m_nStart, 0, m_strText.GetLength());
    if (bRedraw) {
        RedrawFromOffsetRow(start);
    } else {
        CPoint point;
        OffsetToPoint(start, point);
        CRect client;
        GetClientRect(&client);
        client.top = std::max<int>(client.top, point.y);
        InvalidateRect(client, FALSE);
    }
}

void CCodeEditCtrl::UpdateHiddenRows(const CODE_EDIT_OUTLINE_CHANGES* pChanges)
{
    if (pChanges && pChanges->m_lstRemoved.empty() && pChanges->m_lstInserted.empty())
        return;
    SyncHiddenRows();
    RecalcLayout();
}

// The total is counted from the outermost collapsed blocks rather than adjusted by the
// blocks a change touched: text typed into a collapsed block changes its line count
// without any node being removed or inserted.
void CCodeEditCtrl::SyncHiddenRows()
{
    if (m_outlineRoot.GetChildren().empty() && m_nHiddenRows == 0 && m_nHiddenRowsAbove == 0)
        return;   // nothing is or was hidden: the text model kept the first visible row
    const int length = m_strText.GetLength();
    std::vector<CCodeOutlineNode*> collapsed;
    m_outlineRoot.CollectNodesByState(collapsed, TRUE, TRUE);
    int hidden = 0;
    for (const CCodeOutlineNode* pNode : collapsed)
        hidden += CountNewlines(std::clamp(pNode->m_nStart, 0, length), std::clamp(pNode->m_nEnd + 1, 0, length));
    m_nHiddenRows = hidden;
    m_nFirstVisibleOffset = GetLineStart(m_nFirstVisibleOffset, TRUE);
    m_nFirstVisibleRow = GetRowOfOffset(m_nFirstVisibleOffset, TRUE, TRUE);
    m_nHiddenRowsAbove = GetRowOfOffset(m_nFirstVisibleOffset, TRUE, FALSE) - m_nFirstVisibleRow;
}

// --- Collapsing and expanding ---

void CCodeEditCtrl::SetOutliningOn(BOOL bOn)
{
    if ((bOn != FALSE) == (m_bOutliningOn != FALSE))
        return;
    m_bOutliningOn = bOn;
    m_outlineCache.Invalidate();
    SyncHiddenRows();
    if (!m_hWnd)
        return;
    RecalcLayout();
    SyncScrollPos(SB_VERT, m_nFirstVisibleRow);
    RedrawWindow(nullptr, nullptr, kRedrawNow);
    MoveCaretToOffset(m_nCaret, FALSE, FALSE);
}

void CCodeEditCtrl::ShowOutlineMargin(BOOL bShow, int nWidth)
{
    m_bOutlineMarginShown = bShow;
    m_nOutlineMarginWidth = nWidth;
    if (!m_hWnd)
        return;
    RecalcLayout();
    MoveCaretToOffset(m_nCaret, TRUE, FALSE);
    RedrawWindow(nullptr, nullptr, kRedrawNow);
}

BOOL CCodeEditCtrl::ToggleOutlineNode(CCodeOutlineNode* pNode)
{
    if (!pNode || !pNode->IsComplete())
        return FALSE;
    ClearSelection(FALSE, TRUE, FALSE);
    pNode->SetCollapsed(!pNode->IsCollapsed());
    SyncHiddenRows();
    if (m_hWnd) {
        RecalcLayout();
        SyncScrollPos(SB_VERT, m_nFirstVisibleRow);
        RedrawFromOffsetRow(std::max(pNode->GetHeaderStart(), 0));
    }
    MoveCaretToOffset(GetLineStart(pNode->m_nStart, TRUE), TRUE, TRUE);
    return TRUE;
}

BOOL CCodeEditCtrl::ToggleOutlineAt(int nOffset)
{
    if (nOffset < 0)
        return FALSE;
    int lineStart = GetLineStart(nOffset, TRUE);
    int lineEnd = GetLineEnd(nOffset, TRUE);
    std::vector<CCodeOutlineNode*> nodes;
    m_outlineRoot.CollectNodesInRange(lineStart, lineEnd, nodes, FALSE, TRUE);
    CCodeOutlineNode* pTarget = nullptr;
    if (m_pHotOutlineNode && m_pHotOutlineNode->m_nStart >= lineStart &&
        std::find(nodes.begin(), nodes.end(), m_pHotOutlineNode) != nodes.end())
        pTarget = m_pHotOutlineNode;
    for (size_t i = 0; !pTarget && i < nodes.size(); ++i)
        if (nodes[i]->IsComplete() && nodes[i]->m_nStart >= lineStart)
            pTarget = nodes[i];
    return pTarget ? ToggleOutlineNode(pTarget) : FALSE;
}

void CCodeEditCtrl::ExpandCollapsedOnLine(int nLine)
{
    if (!m_bOutliningOn)
        return;
    int start = GetRowStartOffset(nLine - 1, FALSE);
    if (start < 0)
        return;
    int end = GetLineEnd(start, FALSE);
    std::vector<CCodeOutlineNode*> nodes;
    m_outlineRoot.CollectNodesInRange(start, end, nodes, FALSE, TRUE);
    int from = start;
    for (CCodeOutlineNode* pNode : nodes) {
        if (pNode->IsCollapsed()) {
            from = std::min(from, pNode->m_nStart);
            pNode->SetCollapsed(FALSE);
        }
    }
    SyncHiddenRows();
    if (m_hWnd) {
        RecalcLayout();
        SyncScrollPos(SB_VERT, m_nFirstVisibleRow);
        RedrawFromOffsetRow(from);
    }
}

BOOL CCodeEditCtrl::GetCollapsedBlockTextAtPoint(CPoint point, CString& text, BOOL bTrim)
{
    CPoint at = point;
    int offset = PointToOffset(at, FALSE, FALSE);
    if (offset < 0 || offset >= m_strText.GetLength())
        return FALSE;
    CCodeOutlineNode* pNode = FindCollapsedNodeAtPoint(point.x, point.y, offset);
    if (!pNode)
        return FALSE;
    int start = std::clamp(pNode->m_nStart, 0, m_strText.GetLength());
    int count = std::clamp(pNode->m_nEnd - start + 1, 0, m_nMaxToolTipLength);
    text = m_strText.Mid(start, std::min(count, m_strText.GetLength() - start));
    if (bTrim)
        TrimLeadingBlankLines(text);
    return TRUE;
}
