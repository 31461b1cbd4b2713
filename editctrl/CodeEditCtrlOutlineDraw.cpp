// CCodeEditCtrl outline drawing: collapsed-block labels and the outline margin with its
// plus and minus boxes and the lines joining a block's first and last row.
#include "editctrl/CodeEditCtrlInternal.h"

#include <algorithm>
#include <map>

namespace {

// A pen and a brush selected into a device context for the scope.
class CScopedPenBrush {
public:
    CScopedPenBrush(CDC* pDC, COLORREF clrPen, COLORREF clrBrush)
        : m_pDC(pDC), m_hPen(::CreatePen(PS_SOLID, 1, clrPen)), m_hBrush(::CreateSolidBrush(clrBrush))
    {
        m_hOldPen = pDC->SelectObject(m_hPen);
        m_hOldBrush = pDC->SelectObject(m_hBrush);
    }
    ~CScopedPenBrush()
    {
        m_pDC->SelectObject(m_hOldPen);
        m_pDC->SelectObject(m_hOldBrush);
        ::DeleteObject(m_hPen);
        ::DeleteObject(m_hBrush);
    }
    CScopedPenBrush(const CScopedPenBrush&) = delete;
    CScopedPenBrush& operator=(const CScopedPenBrush&) = delete;

private:
    CDC* m_pDC;
    HPEN m_hPen;
    HBRUSH m_hBrush;
    HGDIOBJ m_hOldPen;
    HGDIOBJ m_hOldBrush;
};

void Line(CDC* pDC, int x1, int y1, int x2, int y2)
{
    ::MoveToEx(pDC->GetSafeHdc(), x1, y1, nullptr);
    ::LineTo(pDC->GetSafeHdc(), x2, y2);
}

} // namespace

int CCodeEditCtrl::MeasureCollapsedLabel(CDC* pDC, const CCodeOutlineNode* pNode)
{
    const CString& label = pNode->m_strReplacement;
    return GetTextExtent(pDC, label, label.GetLength()).cx + 2;
}

int CCodeEditCtrl::MeasureSkippingCollapsed(CDC* pDC, int nFrom, int nTo)
{
    const wchar_t* text = m_strText.GetString();
    int width = 0;
    for (int from = nFrom; from < nTo;) {
        const CCodeOutlineNode* pNode = FindCollapsedNodeInRange(from, nTo - 1, TRUE);
        if (!pNode)
            return width + GetTextExtent(pDC, text + from, nTo - from).cx;
        if (pNode->m_nStart > from)
            width += GetTextExtent(pDC, text + from, pNode->m_nStart - from).cx;
        if (pNode->m_nStart < from || pNode->m_nEnd >= nTo)
            break;   // an offset inside a block stands at the block's start
        width += MeasureCollapsedLabel(pDC, pNode);
        from = pNode->m_nEnd + 1;
    }
    return width;
}

CSize CCodeEditCtrl::MeasureCollapsedBlock(CDC* pDC, int x, int y, CCodeOutlineNode* pNode)
{
    const CString& label = pNode->m_strReplacement;
    CSize size = GetTextExtent(pDC, label, label.GetLength());
    pNode->m_rectLabel = CRect(x - 1, y, x + size.cx + 1, y + size.cy);
    return CSize(size.cx + 2, size.cy);
}

void CCodeEditCtrl::DrawCollapsedBlock(CDC* pDC, CCodeOutlineNode* pNode, COLORREF clrFrame, COLORREF clrBack)
{
    CScopedPenBrush tools(pDC, clrFrame, clrBack);
    CRect box = pNode->m_rectLabel;
    box.bottom += 1;
    if (!pDC->IsPrinting())
        ::Rectangle(pDC->GetSafeHdc(), box.left, box.top, box.right, box.bottom);
    COLORREF oldColor = pDC->SetTextColor(clrFrame);
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    box.DeflateRect(1, 0);
    pDC->DrawText(pNode->m_strReplacement, box, DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    pDC->SetBkMode(oldMode);
    pDC->SetTextColor(oldColor);
}

void CCodeEditCtrl::DrawOutlineMargin(CDC* pDC, const CRect& rect)
{
    FillOutlineMargin(pDC, rect);
    if (!m_bOutlineMarginShown || !m_bOutliningOn || m_outlineRoot.GetChildren().empty() || m_nRowHeight <= 0)
        return;
    const int length = m_strText.GetLength();
    CPoint topLeft(m_rectTextArea.left + 1, m_rectTextArea.top);
    CPoint bottomRight(m_rectTextArea.right - 1, m_rectTextArea.bottom - 1);
    int first = std::max(PointToOffset(topLeft, FALSE, TRUE), 0);
    int last = PointToOffset(bottomRight, FALSE, TRUE);
    if (last < 0)
        last = length;
    const int lastRow = GetRowOfOffset(last, FALSE, TRUE);

    // The blocks in view in tree order; none from inside a collapsed block.
    std::vector<CCodeOutlineNode*> nodes;
    auto collect = [&](auto& self, const CCodeOutlineNode* pParent) -> void {
        for (CCodeOutlineNode* pChild : pParent->GetChildren()) {
            if (pChild->GetRangeRelation(first, last) == 0)
                continue;
            nodes.push_back(pChild);
            if (!pChild->IsCollapsed())
                self(self, pChild);
        }
    };
    collect(collect, &m_outlineRoot);

    std::map<int, int> ends;   // row -> blocks ending there that began on an earlier row
    size_t next = 0;
    int offset = GetLineStart(first, TRUE);
    for (int row = GetRowOfOffset(offset, FALSE, TRUE); row <= lastRow && offset <= length; ++row) {
        const int lineStart = offset;
        const int lineEnd = GetLineEnd(offset, TRUE);
        CCodeOutlineNode* pBox = nullptr;
        if (m_pHotOutlineNode && m_pHotOutlineNode->m_nStart >= lineStart && m_pHotOutlineNode->m_nStart <= lineEnd)
            pBox = m_pHotOutlineNode;
        BOOL above = !ends.empty(), below = FALSE, endMark = FALSE;
        for (; next < nodes.size(); ++next) {
            CCodeOutlineNode* pNode = nodes[next];
            if (!pNode->IsComplete())
                continue;
            if (pNode->m_nStart > lineEnd)
                break;
            if (pNode->m_nStart < lineStart)
                above = TRUE;
            else if (!pBox)
                pBox = pNode;
            if (pNode->m_nEnd <= lineEnd) {
                endMark = TRUE;
            } else {
                int endRow = row + CountVisibleNewlines(lineEnd, std::min(pNode->m_nEnd, last));
                ++ends[endRow];
                below = TRUE;
            }
        }
        if (ends.erase(row))
            endMark = TRUE;
        if (!ends.empty())
            below = TRUE;
        int top = (row - m_nFirstVisibleRow) * m_nRowHeight;
        DrawOutlineNodeBox(pDC, CRect(rect.left, top, rect.right, top + m_nRowHeight), pBox, above, below, endMark);
        offset = lineEnd + 1;
    }
}

void CCodeEditCtrl::DrawOutlineNodeBox(CDC* pDC, const CRect& rect, CCodeOutlineNode* pNode, BOOL bLineAbove,
                                       BOOL bLineBelow, BOOL bEndMark)
{
    CScopedPenBrush tools(pDC, OrDefault(m_clrCollapsedFrame, kCollapsedFrameColor),
                          OrDefault(m_clrOutline, GetEffectiveBackColor()));
    int oldMode = pDC->SetBkMode(TRANSPARENT);
    const int cx = (rect.left + rect.right) / 2;
    const int cy = (rect.top + rect.bottom) / 2;
    if (pNode) {
        ::Rectangle(pDC->GetSafeHdc(), cx - 4, cy - 4, cx + 5, cy + 5);
        Line(pDC, cx - 2, cy, cx + 3, cy);
        if (pNode->IsCollapsed())
            Line(pDC, cx, cy - 2, cx, cy + 3);
        if (bLineAbove)
            Line(pDC, cx, rect.top, cx, cy - 4);
        if (bLineBelow)
            Line(pDC, cx, rect.bottom, cx, cy + 4);
    } else {
        if (bLineAbove) {
            Line(pDC, cx, rect.top, cx, cy);
            if (bEndMark)
                Line(pDC, cx, cy, cx + 5, cy);
        }
        if (bLineBelow)
            Line(pDC, cx, rect.bottom, cx, cy);
    }
    pDC->SetBkMode(oldMode);
}
