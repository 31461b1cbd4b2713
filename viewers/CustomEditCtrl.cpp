// CCustomEditCtrl: tag colouring, element outlining, collapsed state across re-parses.
#include "viewers/CustomEditCtrl.h"

#include "viewers/XmlOutlineParser.h"

#include <algorithm>
#include <vector>

IMPLEMENT_DYNAMIC(CCustomEditCtrl, CCodeEditCtrl)

namespace {

constexpr COLORREF kTagBlue = 0xFF0000;
constexpr COLORREF kTagRed = 0x0000FF;
constexpr DWORD kDropFailure = 0x800000;   // a drop refused

} // namespace

CCustomEditCtrl::CCustomEditCtrl()
{
    m_bCopyAsRtf = TRUE;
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
