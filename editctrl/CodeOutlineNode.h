// The outline tree of the edit control: foldable blocks of the text as nodes under one
// root, the record of nodes a re-parse removed and inserted, and the cache that finds the
// collapsed block covering an offset.
//
// Invariants (Check() verifies them):
// - the children of a node are ordered by start and do not overlap, and each lies inside
//   its parent's range (the root's range is -1, -1 and holds everything);
// - every child's parent is the node that holds it;
// - only complete nodes (flag OUTLINE_NODE_COMPLETE) are collapsed.
// Offsets are character offsets into the control's text; a node covers [start, end], its
// header (keyword or function head) runs from start - header length to start.
#pragma once

#include "framework/base/Geometry.h"
#include "framework/base/Object.h"
#include "framework/base/String.h"

#include <vector>

class CCodeEditCtrl;
class CCodeOutlineNode;

enum : int {
    OUTLINE_NODE_COMPLETE = 1,   // open and close found: collapsible
    OUTLINE_NODE_OPEN = 2,       // open without close
    OUTLINE_NODE_CLOSE = 4,      // close without open
};

// The nodes one re-parse or edit took out of the tree and put into it, and the text range
// it touched. Removed nodes are owned by the record (deleted with it) once they left the tree.
struct CODE_EDIT_OUTLINE_CHANGES {
    explicit CODE_EDIT_OUTLINE_CHANGES(int nStart = 0, int nEnd = 0) : m_nStart(nStart), m_nEnd(nEnd) {}
    virtual ~CODE_EDIT_OUTLINE_CHANGES();
    CODE_EDIT_OUTLINE_CHANGES(const CODE_EDIT_OUTLINE_CHANGES&) = delete;
    CODE_EDIT_OUTLINE_CHANGES& operator=(const CODE_EDIT_OUTLINE_CHANGES&) = delete;

    void Widen(int nFirst, int nLast);
    void RecordInserted(CCodeOutlineNode* pNode);
    // A node removed in the same change it was inserted in is no longer an insertion.
    void RecordRemoved(CCodeOutlineNode* pNode);
    void ForgetInserted(CCodeOutlineNode* pNode);
    // Deletes the removed nodes now (once each) and empties the list.
    void DeleteRemoved();

    std::vector<CCodeOutlineNode*> m_lstRemoved;
    std::vector<CCodeOutlineNode*> m_lstInserted;
    int m_nStart;
    int m_nEnd;
    BOOL m_bDeleteRemoved = TRUE;
    BOOL m_bDeleteInserted = FALSE;
};

// Stored form (schema 1): start, end, header length, collapsed (32 bits each), the label
// text, block type and flags (32 bits each), then the user data as an object reference;
// a CCodeOutlineNode then stores its children as an object list.
class CCodeOutlineBaseNode : public CObject {
    DECLARE_SERIAL(CCodeOutlineBaseNode)
public:
    CCodeOutlineBaseNode() : m_strReplacement(L"...") {}
    ~CCodeOutlineBaseNode() override = default;

    // Loading empties the label rectangle; loaded user data belongs to the caller.
    void Serialize(CArchive& ar) override;
    virtual void Assign(const CCodeOutlineBaseNode& other) { CopyFrom(other); }
    // Copies range, header, state, label text, block type and flags; the label rectangle
    // is emptied and the user data goes through SetData (which keeps nothing).
    virtual void CopyFrom(const CCodeOutlineBaseNode& other);
    virtual void SetData(CObject* /*pData*/) {}
    virtual void ClearData() { m_pData = nullptr; }
    virtual void SerializeData(CArchive& ar);
    virtual void Offset(int nDelta);
    // 0 outside [nFirst, nLast], 1 inside it, 2 overlapping it.
    virtual int GetRangeRelation(int nFirst, int nLast) const;
    // Follows the deletion of [nFirst, nEnd) (called before the characters go).
    virtual void UpdateOnDelete(int nFirst, int nEnd);
    // Follows the insertion of nLength characters at nOffset.
    virtual void UpdateOnInsert(int nOffset, int nLength);
    virtual void SetCollapsed(BOOL bCollapsed);

    BOOL IsCollapsed() const { return m_bCollapsed; }
    BOOL IsComplete() const { return m_nFlags == OUTLINE_NODE_COMPLETE; }
    BOOL HasRange() const { return m_nStart >= 0 && m_nEnd >= 0; }
    int GetHeaderStart() const { return m_nStart - m_nHeaderLength; }

    int m_nStart = -1;
    int m_nEnd = -1;
    int m_nHeaderLength = 0;
    BOOL m_bCollapsed = FALSE;
    CString m_strReplacement;
    CRect m_rectLabel;            // where the label was last drawn (client coordinates)
    int m_nBlockType = -2;
    int m_nFlags = OUTLINE_NODE_COMPLETE;
    CObject* m_pData = nullptr;   // the owner's; never copied, never deleted here
};

class CCodeOutlineNode : public CCodeOutlineBaseNode {
    DECLARE_SERIAL(CCodeOutlineNode)
public:
    CCodeOutlineNode() = default;
    ~CCodeOutlineNode() override;
    CCodeOutlineNode(const CCodeOutlineNode&) = delete;
    CCodeOutlineNode& operator=(const CCodeOutlineNode&) = delete;

    void SetCollapsed(BOOL bCollapsed) override;
    // The node's fields, then its children; loading replaces the children.
    void Serialize(CArchive& ar) override;

    // Adds a new copy of the node; returns the copy.
    virtual CCodeOutlineNode* AddChildCopy(const CCodeOutlineBaseNode& node, CODE_EDIT_OUTLINE_CHANGES* pChanges);
    // Places the node (taken over) at its depth below this one: children it encloses
    // move below it, children it overlaps are removed (their children stay in the tree).
    virtual void AddChild(CCodeOutlineNode* pNode, CODE_EDIT_OUTLINE_CHANGES* pChanges);
    // Takes child nIndex out (recorded as removed); without bKeepChildren its children
    // go back into the tree first.
    virtual void RemoveChild(int nIndex, CODE_EDIT_OUTLINE_CHANGES* pChanges, BOOL bKeepChildren);
    // The children as an object list; loaded children get this node as their parent.
    virtual void SerializeChildren(CArchive& ar);

    CCodeOutlineNode* GetParent() const { return m_pParent; }
    const std::vector<CCodeOutlineNode*>& GetChildren() const { return m_children; }
    void SetControl(CCodeEditCtrl* pControl) { m_pControl = pControl; }
    // The control of this node and of every node below it.
    void SetControlOfTree(CCodeEditCtrl* pControl);
    CCodeEditCtrl* GetControl() const { return m_pControl; }
    void RemoveAllChildren();
    int CountDescendants(BOOL bRecursive) const;

    // The deepest complete node with start <= offset <= end + 1.
    CCodeOutlineNode* FindNodeAt(int nOffset);
    // The collapsed block covering the offset, through the control's cache.
    CCodeOutlineNode* FindCollapsedNodeAt(int nOffset);
    // The same found by walking the tree (what the cache is built from).
    CCodeOutlineNode* FindCollapsedNodeAtUncached(int nOffset);
    CCodeOutlineNode* FindCollapsedNodeInRange(int nFirst, int nLast, BOOL bForward);
    CCodeOutlineNode* FindCollapsedNodeAtPoint(int x, int y, int nFirst, int nLast);

    void CollectDescendants(std::vector<CCodeOutlineNode*>& list, BOOL bRecursive) const;
    void CollectNodesByState(std::vector<CCodeOutlineNode*>& list, BOOL bState, BOOL bRecursive) const;
    void CollectNodesInRangeByState(int nFirst, int nLast, std::vector<CCodeOutlineNode*>& list, BOOL bState,
                                    BOOL bInsideOnly, BOOL bRecursive) const;
    void CollectNodesInRange(int nFirst, int nLast, std::vector<CCodeOutlineNode*>& list, BOOL bInsideOnly,
                             BOOL bRecursive) const;
    // Removes the children inside the range with their children, searching the ones
    // overlapping it; returns the number of nodes removed, descendants included.
    int RemoveNodesInRange(int nFirst, int nLast, CODE_EDIT_OUTLINE_CHANGES* pChanges);

    // Applies UpdateOnInsert / UpdateOnDelete to this node and every node below it.
    void UpdateTreeOnInsert(int nOffset, int nLength);
    void UpdateTreeOnDelete(int nFirst, int nEnd);
    // The invariants above; FALSE (with the first fault in pReason) when one is broken.
    BOOL Check(CString* pReason = nullptr) const;

private:
    void InvalidateCache() const;

    std::vector<CCodeOutlineNode*> m_children;
    CCodeOutlineNode* m_pParent = nullptr;
    CCodeEditCtrl* m_pControl = nullptr;
};

// Maps every offset of a window of the text to the outermost collapsed node covering it.
// Rebuilt lazily around the offset asked for; any change of the tree invalidates it.
class COutlineCasheManager : public CObject {
public:
    void Invalidate() { m_bInvalid = TRUE; }
    BOOL IsValid() const { return !m_bInvalid; }
    int GetWindowStart() const { return m_nWindowStart; }
    int GetWindowLength() const { return m_nWindowLength; }
    CCodeOutlineNode* Lookup(CCodeOutlineNode* pRoot, int nOffset, int nTextLength);

private:
    void Rebuild(CCodeOutlineNode* pRoot, int nOffset, int nTextLength);

    BOOL m_bInvalid = TRUE;
    int m_nHalfWindow = 1000;
    int m_nWindowStart = 0;
    int m_nWindowLength = 0;
    std::vector<CCodeOutlineNode*> m_entries;
};
