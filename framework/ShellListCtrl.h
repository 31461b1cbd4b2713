// CMFCShellListCtrl: a list control that shows the items of one shell folder (the
// current folder) with the system's icons, in report style in the columns Name, Size,
// Type and Modified; a click on a column header sorts by it (again: the other way);
// double-click and Enter run an item's default action (a folder opens in the list).
// Each item's parameter is an AFX_SHELLITEMINFO record in a global block, freed with
// the item. Whenever another folder is shown, the registered message
// AFX_WM_CHANGE_CURRENT_FOLDER goes to the parent.
// Simplified: no renaming in place, no shell context menu of its own (a subclass shows
// one through m_pContextMenu2), no change notifications (the owner refreshes); the base
// does not move a related folder tree along with it (a subclass does that in
// DisplayFolder).
#pragma once

#include "framework/ListCtrl.h"
#include "framework/ShellManager.h"

// Sent to the parent after the list showed another folder (wParam, lParam 0).
extern UINT AFX_WM_CHANGE_CURRENT_FOLDER;
// Sent to the parent after a shell context-menu command ran (wParam: the command).
extern UINT AFX_WM_ON_AFTER_SHELL_COMMAND;

class CMFCShellTreeCtrl;

class CMFCShellListCtrl : public CListCtrl {
    DECLARE_DYNAMIC(CMFCShellListCtrl)
public:
    CMFCShellListCtrl() = default;
    ~CMFCShellListCtrl() override;

    // Negative, 0 or positive for the items whose records are lParam1 and lParam2.
    virtual int OnCompareItems(LPARAM lParam1, LPARAM lParam2, int iColumn);
    // Shows the folder of the record (null: the current folder again).
    virtual HRESULT DisplayFolder(LPAFX_SHELLITEMINFO lpItemInfo);
    virtual HRESULT DisplayFolder(LPCWSTR lpszPath);
    virtual void OnSetColumns();
    // Adds the children of the folder as items; the shell's result.
    virtual HRESULT EnumObjects(LPSHELLFOLDER pParentFolder, LPITEMIDLIST pidlParent);
    virtual void DoDefault(int iItem);
    // The framework's texts of an item's columns and its icon.
    virtual CString OnGetItemText(int iItem, int iColumn, LPAFX_SHELLITEMINFO pItem);
    virtual int OnGetItemIcon(int iItem, LPAFX_SHELLITEMINFO pItem);

    HRESULT DisplayParentFolder();
    HRESULT Refresh() { return DisplayFolder(static_cast<LPAFX_SHELLITEMINFO>(nullptr)); }
    // The current folder's file-system path; FALSE for a virtual folder or none.
    BOOL GetCurrentFolder(CString& strPath) const;
    // The current folder's display name; FALSE when there is none.
    BOOL GetCurrentFolderName(CString& strName) const;
    // The file-system path of an item; FALSE for a virtual item.
    BOOL GetItemPath(CString& strPath, int iItem) const;
    LPSHELLFOLDER GetCurrentShellFolder() const { return m_psfCurFolder; }
    LPITEMIDLIST GetCurrentItemIdList() const { return m_pidlCurFQ; }
    BOOL IsDesktop() const;
    // SHCONTF_ flags of the enumeration (folders and other items by default).
    void SetItemTypes(SHCONTF nTypes) { m_nTypes = nTypes; }
    SHCONTF GetItemTypes() const { return m_nTypes; }
    void Sort(int iColumn, BOOL bAscending = TRUE);
    int GetSortColumn() const { return m_iSortColumn; }
    BOOL IsAscending() const { return m_bAscending; }
    HWND GetRelatedTree() const { return m_hwndRelatedTree; }

    // Adds LVS_SHAREIMAGELISTS: the system image lists outlive the list.
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;

    // The open shell context menu's second interface, while one is open; the list hands
    // it the drawing and measuring of the menu's owner-drawn items.
    static IContextMenu2* m_pContextMenu2;

    // Set while the related tree makes the list show a folder, so that the list does not
    // turn round and select it in the tree again.
    BOOL m_bNoNotify = FALSE;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    // Frees the item records while the parent still reflects their notifications, and
    // lets the current folder go.
    void OnDestroy();
    void OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult);
    void OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
    void OnReturn(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDoubleClick(NMHDR* pNMHDR, LRESULT* pResult);
    // WM_INITMENUPOPUP, WM_DRAWITEM, WM_MEASUREITEM: to the open shell menu, if any.
    LRESULT OnMenuInitPopup(WPARAM wParam, LPARAM lParam) { return ForwardToShellMenu(WM_INITMENUPOPUP, wParam, lParam); }
    LRESULT OnMenuDrawItem(WPARAM wParam, LPARAM lParam) { return ForwardToShellMenu(WM_DRAWITEM, wParam, lParam); }
    LRESULT OnMenuMeasureItem(WPARAM wParam, LPARAM lParam) { return ForwardToShellMenu(WM_MEASUREITEM, wParam, lParam); }
    LRESULT ForwardToShellMenu(UINT message, WPARAM wParam, LPARAM lParam);

    // System image lists, columns, then the desktop.
    void InitList();
    // Makes the record's folder the current one (null: keeps it), then lists it afresh
    // with the wait cursor and without redrawing in between; report style sorts by
    // name. The current folder is replaced only when the new one could be opened.
    HRESULT LoadFolder(LPAFX_SHELLITEMINFO lpItemInfo);
    void NotifyFolderChanged();
    // Shows the folder of a desktop-relative item list.
    HRESULT DisplayItemList(LPITEMIDLIST pidl);
    // The parent's enumerator of the list's item types; null (with the result) when the
    // folder gives none.
    IEnumIDList* OpenEnumerator(LPSHELLFOLDER pParentFolder, HRESULT& hr);
    // Appends an item for the child (its list is taken over) with an empty text, its
    // icon, overlay 1 when shared and the cut state when ghosted; -1 on failure.
    // attributes receives the child's SFGAO_ flags.
    int InsertShellItem(LPSHELLFOLDER pParentFolder, LPITEMIDLIST pidlParent, LPITEMIDLIST pidlChild,
                        SFGAOF& attributes);
    LPAFX_SHELLITEMINFO GetItemInfo(int iItem) const { return reinterpret_cast<LPAFX_SHELLITEMINFO>(GetItemData(iItem)); }
    // The item's path and file data; FALSE when it has no file-system path or the file
    // cannot be read.
    static BOOL GetItemStatus(LPAFX_SHELLITEMINFO pItem, CString& path, WIN32_FILE_ATTRIBUTE_DATA& data);

    LPSHELLFOLDER m_psfCurFolder = nullptr;
    LPITEMIDLIST m_pidlCurFQ = nullptr;
    SHCONTF m_nTypes = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS;
    int m_iSortColumn = -1;
    BOOL m_bAscending = TRUE;
    HWND m_hwndRelatedTree = nullptr;

    friend class CMFCShellTreeCtrl;

    DECLARE_MESSAGE_MAP()
};
