// CMFCShellTreeCtrl: a tree control of the shell's folders, rooted at the desktop, with
// the system's small icons. An item's children are enumerated when it is first
// expanded. Selecting a folder shows it in the related shell list (SetRelatedList).
// Each item's parameter is an AFX_SHELLITEMINFO record in a global block (the root's has
// no parent folder), freed with the item.
// Simplified: no renaming in place, no shell context menu, no change notifications (the
// owner refreshes).
#pragma once

#include "framework/ShellManager.h"
#include "framework/TreeCtrl.h"

class CMFCShellListCtrl;

class CMFCShellTreeCtrl : public CTreeCtrl {
    DECLARE_DYNAMIC(CMFCShellTreeCtrl)
public:
    CMFCShellTreeCtrl() = default;

    virtual CString OnGetItemText(LPAFX_SHELLITEMINFO pItem);
    virtual int OnGetItemIcon(LPAFX_SHELLITEMINFO pItem, BOOL bSelected);
    // Adds the folder's children as the last children of hParentItem; 0, or the shell's
    // failure result.
    virtual HRESULT EnumObjects(HTREEITEM hParentItem, LPSHELLFOLDER pParentFolder, LPITEMIDLIST pidlParent);
    // The order of two children of one folder (their records), by which a folder's
    // children are sorted once enumerated: negative, 0 or positive. Here the folder's
    // own order of its items (by name).
    virtual int OnCompareItems(LPARAM lParam1, LPARAM lParam2);

    // Binds a list to the tree (null unbinds): the tree's selection shows in the list.
    void SetRelatedList(CMFCShellListCtrl* pShellList);
    // The bound list while its window exists, else null.
    CMFCShellListCtrl* GetRelatedList() const;
    // Rebuilds the tree from the desktop, expanded one level.
    void Refresh();
    DWORD GetFlags() const { return m_dwFlags; }

    // Set while the tree selects an item itself, so that the related list is not told.
    BOOL m_bNoNotify = FALSE;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult);
    void OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult);

    void InitTree();
    // Enumerates the item's folder into its children, sorted by OnCompareItems; without
    // any child the item loses its button.
    void PopulateItem(HTREEITEM hItem);
    // Inserts the record (taken over) as the last child of hParentItem with its text,
    // icons, button when the shell reports subfolders and overlay 1 when shared; null on
    // failure (the record is freed).
    HTREEITEM InsertShellItem(HTREEITEM hParentItem, LPAFX_SHELLITEMINFO pItem, LPCWSTR lpszText);
    LPAFX_SHELLITEMINFO GetItemInfo(HTREEITEM hItem) const { return reinterpret_cast<LPAFX_SHELLITEMINFO>(GetItemData(hItem)); }

    DWORD m_dwFlags = SHCONTF_FOLDERS;
    // Kept as a handle: the list's window may go first when the frame closes.
    HWND m_hwndRelatedList = nullptr;

    DECLARE_MESSAGE_MAP()
};
