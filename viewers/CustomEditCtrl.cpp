// CCustomEditCtrl: tag colouring, element outlining, collapsed state across re-parses.
#include "viewers/CustomEditCtrl.h"

#include "editctrl/CodeEditUndo.h"
#include "editctrl/CodeMarkers.h"
#include "framework/gdi/DC.h"
#include "viewers/XmlOutlineParser.h"

#include <algorithm>
#include <vector>

IMPLEMENT_DYNAMIC(CCustomEditCtrl, CCodeEditCtrl)

std::list<CString> g_EditFindHistory;

BEGIN_MESSAGE_MAP(CCustomEditCtrl, CCodeEditCtrl)
    ON_WM_CREATE()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

namespace {

constexpr COLORREF kTagBlue = 0xFF0000;
constexpr COLORREF kTagRed = 0x0000FF;
constexpr DWORD kDropFailure = 0x800000;   // a drop refused
constexpr COLORREF kMarkDarkRed = 0x00007F;
constexpr COLORREF kMarkYellow = 0x00FFFF;
constexpr COLORREF kMarkLineBack = 0x7F7FFF;

// An ellipse in the rectangle with a solid brush and a 1-pixel pen; the DC's brush and
// pen come back afterwards.
void DrawDot(CDC* pDC, const CRect& rect, COLORREF fill, COLORREF outline)
{
    HDC hDC = pDC->GetSafeHdc();
    HBRUSH brush = ::CreateSolidBrush(fill);
    HPEN pen = ::CreatePen(PS_SOLID, 1, outline);
    HGDIOBJ oldBrush = ::SelectObject(hDC, brush);
    HGDIOBJ oldPen = ::SelectObject(hDC, pen);
    ::Ellipse(hDC, rect.left, rect.top, rect.right, rect.bottom);
    ::SelectObject(hDC, oldPen);
    ::SelectObject(hDC, oldBrush);
    ::DeleteObject(pen);
    ::DeleteObject(brush);
}

} // namespace

CCustomEditCtrl::CCustomEditCtrl()
{
    m_bCopyAsRtf = TRUE;
    SetMarkerDrawingOption(TRUE);
}

int CCustomEditCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    return CCodeEditCtrl::OnCreate(lpCreateStruct) == -1 ? -1 : 0;
}

BOOL CCustomEditCtrl::SearchAndSelect(LPCWSTR lpszText, BOOL bForward, BOOL bMatchCase, BOOL bWholeWord)
{
    // No copy of the text but the history's own: it may be decrypted text.
    const wchar_t* text = lpszText ? lpszText : L"";
    auto& history = g_EditFindHistory;
    for (auto it = history.begin(); it != history.end();) {
        if (it->Compare(text) == 0) {
            WipeEditString(*it);
            it = history.erase(it);
        } else {
            ++it;
        }
    }
    history.emplace_back(text);
    return CCodeEditCtrl::SearchAndSelect(lpszText, bForward, bMatchCase, bWholeWord);
}

BOOL CCustomEditCtrl::ToggleLineMark(int nRow)
{
    BOOL added = ToggleLineMarker(nRow, CUSTOM_MARKER_LINE_MARK, 0, FALSE, 0);
    // The mark's row, as the toggle resolved it (-1: the caret's).
    const int row = nRow == -1 ? GetCaretRow() : nRow;
    if (added)
        AddLineColorMarker(row, 0, kMarkLineBack, TRUE, 0, CUSTOM_MARKER_MARK_COLOR, 2);
    else
        RemoveLineMarkers(row, CUSTOM_MARKER_MARK_COLOR, TRUE);
    return added;
}

void CCustomEditCtrl::ClearLineMarks()
{
    RemoveMarkersOfType(CUSTOM_MARKER_LINE_MARK | CUSTOM_MARKER_MARK_COLOR, TRUE);
}

BOOL CCustomEditCtrl::SetToggleMarksByDblClick(BOOL bOn)
{
    BOOL old = m_bToggleMarksByDblClick;
    m_bToggleMarksByDblClick = bOn;
    return old;
}

void CCustomEditCtrl::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (m_bToggleMarksByDblClick && point.x < m_nSidebarWidth)
        ToggleLineMark(-1);
    CCodeEditCtrl::OnLButtonDblClk(nFlags, point);
}

BOOL CCustomEditCtrl::IsMarkerAdjustable(CCodeEditMarker* pMarker)
{
    return pMarker && !(pMarker->m_unType & CUSTOM_MARKER_FIXED);
}

void CCustomEditCtrl::DrawMarker(CDC* pDC, const CRect& rect, CCodeEditMarker* pMarker)
{
    if (pMarker->m_unType & CUSTOM_MARKER_LINE_MARK) {
        CRect dot = rect;
        dot.DeflateRect(1, 1);
        const int height = dot.Height();
        dot.left = dot.left + dot.Width() / 2 - height / 2;
        dot.right = dot.left + height;
        DrawDot(pDC, dot, kMarkDarkRed, kMarkDarkRed);
    } else if (pMarker->m_unType & CUSTOM_MARKER_YELLOW_DOT) {
        DrawDot(pDC, rect, kMarkYellow, kMarkDarkRed);
    } else {
        CCodeEditCtrl::DrawMarker(pDC, rect, pMarker);
    }
}

BOOL CCustomEditCtrl::AcceptToolTipText(CString& text)
{
    // The text was found where the last mouse message left the pointer.
    const CPoint point = m_ptMouse;
    CString own;
    BOOL found = m_bHyperlinksOn && GetHyperlinkToolTipText(own);
    if (!found && IsOutliningOn() && GetCollapsedBlockTextAtPoint(point, own, FALSE)) {
        own = own.Left(m_nMaxToolTipLength);
        found = TRUE;
    }
    if (found && own == text)
        return TRUE;
    auto entry = m_mapToolTips.find(text);
    if (entry == m_mapToolTips.end())
        return FALSE;
    text = entry->second;
    return TRUE;
}

CCodeOutlineParser* CCustomEditCtrl::MakeOutlineParser()
{
    return new CXmlOutlineParser;
}

void CCustomEditCtrl::SetTagOutlining(BOOL bOn)
{
    if (auto* pParser = dynamic_cast<CXmlOutlineParser*>(GetOutlineParser()))
        pParser->SetTagOutlining(bOn);
}

void CCustomEditCtrl::AdjustCharColor(wchar_t ch, int nOffset, COLORREF& clrText, COLORREF& clrBack)
{
    if (!m_bTagColoring)
        return;
    if (ch == L'<' || ch == L'>' || ch == L'/') {
        clrText = kTagBlue;
        return;
    }
    int open, close;
    if (!FindEnclosingPair(nOffset, L'<', L'>', open, close)) {
        clrText = GetEffectiveTextColor();
        clrBack = GetEffectiveBackColor();
        return;
    }
    const CString& text = GetTextBuffer();
    if (open + 1 < text.GetLength() && text[open + 1] == L'%' && close > 0 && text[close - 1] == L'%')
        return;   // a server script keeps the scheme's colours
    if (clrText == GetEffectiveTextColor())
        clrText = ch == L'=' ? kTagBlue : kTagRed;
}

void CCustomEditCtrl::ApplyOutlineChanges(CODE_EDIT_OUTLINE_CHANGES* pChanges, BOOL bRedraw)
{
    std::vector<CCodeOutlineNode*> inserted, removed;
    for (CCodeOutlineNode* pNode : pChanges->m_lstInserted) {
        inserted.push_back(pNode);
        pNode->CollectDescendants(inserted, TRUE);
    }
    for (CCodeOutlineNode* pNode : pChanges->m_lstRemoved) {
        removed.push_back(pNode);
        pNode->CollectDescendants(removed, TRUE);
    }
    std::vector<CCodeOutlineNode*> keep;
    for (CCodeOutlineNode* pNew : inserted)
        for (const CCodeOutlineNode* pOld : removed)
            if (pOld->IsCollapsed() && pOld->m_nStart == pNew->m_nStart && pOld->m_nEnd == pNew->m_nEnd &&
                pOld->m_nBlockType == pNew->m_nBlockType) {
                keep.push_back(pNew);
                break;
            }
    CCodeEditCtrl::ApplyOutlineChanges(pChanges, bRedraw);
    for (CCodeOutlineNode* pNode : keep)
        pNode->SetCollapsed(TRUE);
    if (!keep.empty())
        UpdateHiddenRows(nullptr);
}

BOOL CCustomEditCtrl::BeepsFor(DWORD dwCode)
{
    return dwCode != EDIT_FAIL_NO_SELECTION && dwCode != EDIT_FAIL_INDENT && dwCode != kDropFailure;
}

void CCustomEditCtrl::NotifyOperationFailed(DWORD dwCode)
{
    if (BeepsFor(dwCode))
        ::MessageBeep(0xFFFFFFFF);
}

BOOL CCustomEditCtrl::MatchMemberAccessToken(const CString& text, int& nOffset, CString& token)
{
    if (nOffset < 0 || nOffset >= text.GetLength())
        return FALSE;
    const wchar_t ch = text[nOffset];
    int first = -1;
    if (ch == L'.') {
        token = L".";
        first = nOffset;
    } else if (ch == L'>' || ch == L':') {
        const wchar_t partner = ch == L'>' ? L'-' : L':';
        int i = nOffset - 1;
        while (i >= 0 && (text[i] == L' ' || text[i] == L'\n' || text[i] == L'\t'))
            --i;
        if (i < 0 || text[i] != partner)
            return FALSE;
        token = ch == L'>' ? L"->" : L"::";
        first = i;
    } else {
        return FALSE;
    }
    nOffset = first - 1;
    return TRUE;
}
