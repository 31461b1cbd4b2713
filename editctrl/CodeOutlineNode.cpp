// The outline tree: nodes, the change record, following edits, and the collapsed-node cache.
#include "editctrl/CodeOutlineNode.h"

#include "editctrl/CodeEditCtrl.h"
#include "framework/base/Archive.h"

#include <algorithm>

IMPLEMENT_SERIAL(CCodeOutlineBaseNode, CObject, 1)
IMPLEMENT_SERIAL(CCodeOutlineNode, CCodeOutlineBaseNode, 1)

void CCodeOutlineBaseNode::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nStart << m_nEnd << m_nHeaderLength << m_bCollapsed << m_strReplacement << m_nBlockType << m_nFlags;
    } else {
        ar >> m_nStart >> m_nEnd >> m_nHeaderLength >> m_bCollapsed >> m_strReplacement >> m_nBlockType >> m_nFlags;
        m_rectLabel.SetRectEmpty();
    }
    SerializeData(ar);
}

void CCodeOutlineBaseNode::SerializeData(CArchive& ar)
{
    if (ar.IsStoring())
        ar.WriteObject(m_pData);
    else
        m_pData = ar.ReadObject(RUNTIME_CLASS(CObject));
}

void CCodeOutlineNode::Serialize(CArchive& ar)
{
    CCodeOutlineBaseNode::Serialize(ar);
    SerializeChildren(ar);
}

void CCodeOutlineNode::SerializeChildren(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << static_cast<UINT>(m_children.size());
        for (const CCodeOutlineNode* pChild : m_children)
            ar.WriteObject(pChild);
        return;
    }
    RemoveAllChildren();
    UINT count = 0;
    ar >> count;
    for (UINT i = 0; i < count; ++i) {
        // A child that fails to load throws; the children read so far stay below this node.
        auto* pChild = static_cast<CCodeOutlineNode*>(ar.ReadObject(RUNTIME_CLASS(CCodeOutlineNode)));
        if (!pChild)
            continue;
        pChild->m_pParent = this;
        m_children.push_back(pChild);
        pChild->SetControlOfTree(m_pControl);
    }
    InvalidateCache();
}

void CCodeOutlineNode::SetControlOfTree(CCodeEditCtrl* pControl)
{
    m_pControl = pControl;
    for (CCodeOutlineNode* pChild : m_children)
        pChild->SetControlOfTree(pControl);
}

// --- The change record ---

CODE_EDIT_OUTLINE_CHANGES::~CODE_EDIT_OUTLINE_CHANGES()
{
    if (m_bDeleteRemoved)
        DeleteRemoved();
    if (m_bDeleteInserted)
        for (CCodeOutlineNode* pNode : m_lstInserted)
            delete pNode;
}

void CODE_EDIT_OUTLINE_CHANGES::Widen(int nFirst, int nLast)
{
    m_nStart = std::min(m_nStart, nFirst);
    m_nEnd = std::max(m_nEnd, nLast);
}

void CODE_EDIT_OUTLINE_CHANGES::RecordInserted(CCodeOutlineNode* pNode)
{
    if (std::find(m_lstInserted.begin(), m_lstInserted.end(), pNode) == m_lstInserted.end())
        m_lstInserted.push_back(pNode);
}

void CODE_EDIT_OUTLINE_CHANGES::RecordRemoved(CCodeOutlineNode* pNode)
{
    ForgetInserted(pNode);
    if (std::find(m_lstRemoved.begin(), m_lstRemoved.end(), pNode) == m_lstRemoved.end())
        m_lstRemoved.push_back(pNode);
}

void CODE_EDIT_OUTLINE_CHANGES::ForgetInserted(CCodeOutlineNode* pNode)
{
    m_lstInserted.erase(std::remove(m_lstInserted.begin(), m_lstInserted.end(), pNode), m_lstInserted.end());
}

void CODE_EDIT_OUTLINE_CHANGES::DeleteRemoved()
{
    // A removed node that went back into a tree belongs to that tree.
    std::vector<CCodeOutlineNode*> removed;
    removed.swap(m_lstRemoved);
    for (CCodeOutlineNode* pNode : removed)
        if (!pNode->GetParent())
            delete pNode;
}

// --- One node ---

void CCodeOutlineBaseNode::CopyFrom(const CCodeOutlineBaseNode& other)
{
    m_nStart = other.m_nStart;
    m_nEnd = other.m_nEnd;
    m_nHeaderLength = other.m_nHeaderLength;
    m_bCollapsed = other.m_bCollapsed;
    m_strReplacement = other.m_strReplacement;
    m_rectLabel.SetRectEmpty();
    m_nBlockType = other.m_nBlockType;
    m_nFlags = other.m_nFlags;
    SetData(other.m_pData);
}

void CCodeOutlineBaseNode::Offset(int nDelta)
{
    m_nStart += nDelta;
    m_nEnd += nDelta;
}

int CCodeOutlineBaseNode::GetRangeRelation(int nFirst, int nLast) const
{
    if (nLast < m_nStart || m_nEnd < nFirst)
        return 0;
    if (nFirst <= m_nStart && m_nEnd <= nLast)
        return 1;
    return 2;
}

void CCodeOutlineBaseNode::UpdateOnInsert(int nOffset, int nLength)
{
    if (!HasRange() || nOffset > m_nEnd)
        return;
    if (m_nStart < nOffset) {
        m_nEnd += nLength;
        return;
    }
    // Typed into the header or right at the block start: the header grows; typed at the
    // header's first character: the header moves on unchanged.
    if (GetHeaderStart() < nOffset)
        m_nHeaderLength += nLength;
    Offset(nLength);
}

// [nFirst, nEnd) is about to be deleted.
void CCodeOutlineBaseNode::UpdateOnDelete(int nFirst, int nEnd)
{
    if (!HasRange() || nFirst > m_nEnd || nEnd <= nFirst)
        return;
    const int count = nEnd - nFirst;
    if (nEnd < m_nStart) {
        // Before the block: the header loses what was deleted of it.
        if (GetHeaderStart() < nEnd) {
            if (nFirst < GetHeaderStart())
                m_nHeaderLength = m_nStart - nEnd;
            else
                m_nHeaderLength = std::max(0, m_nHeaderLength - count);
        }
        Offset(-count);
    } else if (m_nStart < nFirst) {
        // From inside the block: its end goes back, or to the last character kept when
        // the deletion takes the end itself.
        m_nEnd = m_nEnd < nEnd ? nFirst - 1 : m_nEnd - count;
    } else {
        // Over the block start: the deleted part of the header and of the block go.
        m_nHeaderLength = std::max(0, m_nHeaderLength - (m_nStart - nFirst));
        m_nStart = nFirst;
        m_nEnd = std::max(m_nEnd - count, m_nStart);
    }
}

void CCodeOutlineBaseNode::SetCollapsed(BOOL bCollapsed)
{
    if (IsComplete())
        m_bCollapsed = bCollapsed ? TRUE : FALSE;
}

// --- Tree node ---

CCodeOutlineNode::~CCodeOutlineNode()
{
    RemoveAllChildren();
}

void CCodeOutlineNode::InvalidateCache() const
{
    if (m_pControl)
        m_pControl->GetOutlineCacheManager().Invalidate();
}

void CCodeOutlineNode::SetCollapsed(BOOL bCollapsed)
{
    CCodeOutlineBaseNode::SetCollapsed(bCollapsed);
    InvalidateCache();
}

void CCodeOutlineNode::RemoveAllChildren()
{
    std::vector<CCodeOutlineNode*> children;
    children.swap(m_children);
    for (CCodeOutlineNode* pChild : children)
        delete pChild;
    InvalidateCache();
}

CCodeOutlineNode* CCodeOutlineNode::AddChildCopy(const CCodeOutlineBaseNode& node, CODE_EDIT_OUTLINE_CHANGES* pChanges)
{
    auto* pCopy = new CCodeOutlineNode;
    pCopy->Assign(node);
    AddChild(pCopy, pChanges);
    return pCopy;
}

void CCodeOutlineNode::AddChild(CCodeOutlineNode* pNode, CODE_EDIT_OUTLINE_CHANGES* pChanges)
{
    pNode->m_pControl = m_pControl;
    pNode->m_pParent = nullptr;
    for (size_t i = 0; i < m_children.size();) {
        CCodeOutlineNode* pChild = m_children[i];
        if (pChild->m_nStart > pNode->m_nEnd) {
            m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(i), pNode);
            pNode->m_pParent = this;
            if (pChanges)
                pChanges->RecordInserted(pNode);
            break;
        }
        if (pChild->GetRangeRelation(pNode->m_nStart, pNode->m_nEnd) == 1) {
            // The new node encloses the child: the child moves below it. It stays in the
            // tree, so it is no insertion of this change; what moving it removes is.
            m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(i));
            pChild->m_pParent = nullptr;
            CODE_EDIT_OUTLINE_CHANGES moved;
            moved.m_bDeleteRemoved = FALSE;
            if (pChanges)
                pChanges->ForgetInserted(pChild);
            pNode->AddChild(pChild, &moved);
            if (pChanges)
                for (CCodeOutlineNode* pRemoved : moved.m_lstRemoved)
                    pChanges->RecordRemoved(pRemoved);
            else
                moved.m_bDeleteRemoved = TRUE;
            continue;
        }
        if (pNode->GetRangeRelation(pChild->m_nStart, pChild->m_nEnd) == 1) {
            pChild->AddChild(pNode, pChanges);
            break;
        }
        if (pChild->GetRangeRelation(pNode->m_nStart, pNode->m_nEnd) == 2) {
            RemoveChild(static_cast<int>(i), pChanges, FALSE);
            i = 0;
            continue;
        }
        ++i;
    }
    if (!pNode->m_pParent) {
        m_children.push_back(pNode);
        pNode->m_pParent = this;
        if (pChanges)
            pChanges->RecordInserted(pNode);
    }
    InvalidateCache();
}

void CCodeOutlineNode::RemoveChild(int nIndex, CODE_EDIT_OUTLINE_CHANGES* pChanges, BOOL bKeepChildren)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_children.size()))
        return;
    CCodeOutlineNode* pChild = m_children[nIndex];
    m_children.erase(m_children.begin() + nIndex);
    if (pChanges)
        pChanges->RecordRemoved(pChild);
    if (!bKeepChildren) {
        CCodeOutlineNode* pTarget = pChild->m_pParent ? pChild->m_pParent : this;
        std::vector<CCodeOutlineNode*> children;
        children.swap(pChild->m_children);
        for (CCodeOutlineNode* pGrandChild : children) {
            pGrandChild->m_pParent = nullptr;
            pTarget->AddChild(pGrandChild, pChanges);
        }
    }
    pChild->m_pParent = nullptr;
    if (!pChanges)
        delete pChild;   // nobody else would own it
    InvalidateCache();
}

int CCodeOutlineNode::CountDescendants(BOOL bRecursive) const
{
    int count = static_cast<int>(m_children.size());
    if (bRecursive)
        for (const CCodeOutlineNode* pChild : m_children)
            count += pChild->CountDescendants(TRUE);
    return count;
}

CCodeOutlineNode* CCodeOutlineNode::FindNodeAt(int nOffset)
{
    if (nOffset < 0)
        return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        CCodeOutlineNode* pChild = *it;
        if (pChild->IsComplete() && pChild->m_nStart <= nOffset && nOffset <= pChild->m_nEnd + 1) {
            CCodeOutlineNode* pDeeper = pChild->FindNodeAt(nOffset);
            return pDeeper ? pDeeper : pChild;
        }
    }
    return nullptr;
}

CCodeOutlineNode* CCodeOutlineNode::FindCollapsedNodeAt(int nOffset)
{
    if (nOffset < 0 || m_children.empty())
        return nullptr;
    if (m_pControl && !m_pParent)
        return m_pControl->GetOutlineCacheManager().Lookup(this, nOffset, m_pControl->GetTextLength());
    return FindCollapsedNodeAtUncached(nOffset);
}

CCodeOutlineNode* CCodeOutlineNode::FindCollapsedNodeAtUncached(int nOffset)
{
    for (CCodeOutlineNode* pChild : m_children) {
        if (pChild->m_nStart > nOffset)
            break;
        if (nOffset <= pChild->m_nEnd)
            return pChild->m_bCollapsed ? pChild : pChild->FindCollapsedNodeAtUncached(nOffset);
    }
    return nullptr;
}

CCodeOutlineNode* CCodeOutlineNode::FindCollapsedNodeInRange(int nFirst, int nLast, BOOL bForward)
{
    if (nLast < nFirst)
        return nullptr;
    const int count = static_cast<int>(m_children.size());
    for (int k = 0; k < count; ++k) {
        CCodeOutlineNode* pChild = m_children[bForward ? k : count - 1 - k];
        if (pChild->GetRangeRelation(nFirst, nLast) == 0)
            continue;
        if (pChild->m_bCollapsed)
            return pChild;
        if (CCodeOutlineNode* pFound = pChild->FindCollapsedNodeInRange(nFirst, nLast, bForward))
            return pFound;
    }
    return nullptr;
}

CCodeOutlineNode* CCodeOutlineNode::FindCollapsedNodeAtPoint(int x, int y, int nFirst, int nLast)
{
    for (CCodeOutlineNode* pChild : m_children) {
        if (pChild->m_nStart > nLast)
            break;
        if (pChild->m_nEnd < nFirst)
            continue;
        if (pChild->m_bCollapsed) {
            if (pChild->m_rectLabel.PtInRect(CPoint(x, y)))
                return pChild;
        } else if (CCodeOutlineNode* pFound = pChild->FindCollapsedNodeAtPoint(x, y, nFirst, nLast)) {
            return pFound;
        }
    }
    return nullptr;
}

void CCodeOutlineNode::CollectDescendants(std::vector<CCodeOutlineNode*>& list, BOOL bRecursive) const
{
    for (CCodeOutlineNode* pChild : m_children) {
        list.push_back(pChild);
        if (bRecursive)
            pChild->CollectDescendants(list, TRUE);
    }
}

void CCodeOutlineNode::CollectNodesByState(std::vector<CCodeOutlineNode*>& list, BOOL bState, BOOL bRecursive) const
{
    for (CCodeOutlineNode* pChild : m_children) {
        if ((pChild->m_bCollapsed != FALSE) == (bState != FALSE))
            list.push_back(pChild);
        else if (bRecursive && !pChild->m_bCollapsed)
            pChild->CollectNodesByState(list, bState, TRUE);
    }
}

void CCodeOutlineNode::CollectNodesInRangeByState(int nFirst, int nLast, std::vector<CCodeOutlineNode*>& list,
                                                  BOOL bState, BOOL bInsideOnly, BOOL bRecursive) const
{
    for (CCodeOutlineNode* pChild : m_children) {
        int relation = pChild->GetRangeRelation(nFirst, nLast);
        if (relation == 0)
            continue;
        bool inRange = relation == 1 || !bInsideOnly;
        if (inRange && (pChild->m_bCollapsed != FALSE) == (bState != FALSE))
            list.push_back(pChild);
        else if (bRecursive && !pChild->m_bCollapsed)
            pChild->CollectNodesInRangeByState(nFirst, nLast, list, bState, bInsideOnly, TRUE);
    }
}

void CCodeOutlineNode::CollectNodesInRange(int nFirst, int nLast, std::vector<CCodeOutlineNode*>& list,
                                           BOOL bInsideOnly, BOOL bRecursive) const
{
    for (CCodeOutlineNode* pChild : m_children) {
        int relation = pChild->GetRangeRelation(nFirst, nLast);
        if (relation == 0)
            continue;
        if (relation == 1 || !bInsideOnly)
            list.push_back(pChild);
        if (bRecursive)
            pChild->CollectNodesInRange(nFirst, nLast, list, bInsideOnly, TRUE);
    }
}

int CCodeOutlineNode::RemoveNodesInRange(int nFirst, int nLast, CODE_EDIT_OUTLINE_CHANGES* pChanges)
{
    int removed = 0;
    for (size_t i = 0; i < m_children.size();) {
        CCodeOutlineNode* pChild = m_children[i];
        int relation = pChild->GetRangeRelation(nFirst, nLast);
        if (relation == 1) {
            removed += 1 + pChild->CountDescendants(TRUE);
            RemoveChild(static_cast<int>(i), pChanges, TRUE);
            continue;
        }
        if (relation == 2)
            removed += pChild->RemoveNodesInRange(nFirst, nLast, pChanges);
        ++i;
    }
    return removed;
}

void CCodeOutlineNode::UpdateTreeOnInsert(int nOffset, int nLength)
{
    UpdateOnInsert(nOffset, nLength);
    for (CCodeOutlineNode* pChild : m_children)
        pChild->UpdateTreeOnInsert(nOffset, nLength);
    InvalidateCache();
}

void CCodeOutlineNode::UpdateTreeOnDelete(int nFirst, int nEnd)
{
    UpdateOnDelete(nFirst, nEnd);
    for (CCodeOutlineNode* pChild : m_children)
        pChild->UpdateTreeOnDelete(nFirst, nEnd);
    InvalidateCache();
}

BOOL CCodeOutlineNode::Check(CString* pReason) const
{
    auto fail = [pReason](const CCodeOutlineNode* pNode, LPCWSTR what) {
        if (pReason)
            pReason->Format(L"node [%d, %d]: %s", pNode->m_nStart, pNode->m_nEnd, what);
        return FALSE;
    };
    if (m_bCollapsed && !IsComplete())
        return fail(this, L"collapsed but not complete");
    const CCodeOutlineNode* pPrevious = nullptr;
    for (const CCodeOutlineNode* pChild : m_children) {
        if (pChild->m_pParent != this)
            return fail(pChild, L"wrong parent");
        if (pChild->m_nEnd < pChild->m_nStart)
            return fail(pChild, L"end before start");
        if (m_pParent && (pChild->m_nStart < m_nStart || pChild->m_nEnd > m_nEnd))
            return fail(pChild, L"outside its parent");
        if (pPrevious && pChild->m_nStart <= pPrevious->m_nEnd)
            return fail(pChild, L"overlaps or precedes its previous sibling");
        if (!pChild->Check(pReason))
            return FALSE;
        pPrevious = pChild;
    }
    return TRUE;
}

// --- The collapsed-node cache ---

CCodeOutlineNode* COutlineCasheManager::Lookup(CCodeOutlineNode* pRoot, int nOffset, int nTextLength)
{
    if (!m_bInvalid) {
        if (nOffset >= m_nWindowStart && nOffset < m_nWindowStart + m_nWindowLength)
            return m_entries[nOffset - m_nWindowStart];
        m_bInvalid = TRUE;
    }
    Rebuild(pRoot, nOffset, nTextLength);
    if (nOffset >= m_nWindowStart && nOffset < m_nWindowStart + m_nWindowLength)
        return m_entries[nOffset - m_nWindowStart];
    return nullptr;
}

void COutlineCasheManager::Rebuild(CCodeOutlineNode* pRoot, int nOffset, int nTextLength)
{
    const size_t size = static_cast<size_t>(2 * m_nHalfWindow + 1);
    if (m_entries.size() < size)
        m_entries.resize(size);
    std::fill(m_entries.begin(), m_entries.end(), nullptr);
    m_nWindowStart = std::max(0, nOffset - m_nHalfWindow);
    int last = std::min(nOffset + m_nHalfWindow, nTextLength - 1);
    m_nWindowLength = std::max(0, last - m_nWindowStart + 1);
    if (m_nWindowLength > 0) {
        std::vector<CCodeOutlineNode*> collapsed;
        pRoot->CollectNodesInRangeByState(m_nWindowStart, last, collapsed, TRUE, FALSE, TRUE);
        for (CCodeOutlineNode* pNode : collapsed)
            for (int o = std::max(pNode->m_nStart, m_nWindowStart); o <= std::min(pNode->m_nEnd, last); ++o)
                m_entries[o - m_nWindowStart] = pNode;
    }
    m_bInvalid = FALSE;
}
