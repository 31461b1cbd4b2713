// CMyMFCShellTreeCtrl: the folder tree of the "Folders" pane. It shows encrypted folder
// names deciphered and followed by "*" (red), takes its item texts from a name cache
// that the file list feeds with the shell's folder names, re-enumerates the selected
// folder on request, and finds a folder by walking its ancestors and comparing the
// cached names (case-insensitively). A folder's children are ordered as the file list
// orders its folders: by the names shown, in any case.
#pragma once

#include "app/shell/PidlNameCache.h"
#include "core/NameCipher.h"
#include "framework/ShellTreeCtrl.h"

#include <map>

class CMyMFCShellTreeCtrl : public CMFCShellTreeCtrl {
    DECLARE_DYNAMIC(CMyMFCShellTreeCtrl)
public:
    CString OnGetItemText(LPAFX_SHELLITEMINFO pItem) override;
    HRESULT EnumObjects(HTREEITEM hParentItem, LPSHELLFOLDER pParentFolder, LPITEMIDLIST pidlParent) override;
    // The names shown (deciphered, without their "*") in any case; equal names in the
    // shell's order of the names on disk.
    int OnCompareItems(LPARAM lParam1, LPARAM lParam2) override;

    // The file list reports the shell's name of every folder it lists.
    void SetCachedName(LPCITEMIDLIST pidl, LPCWSTR name) { m_nameCache.SetName(pidl, name); }
    // Collapses the selected item and discards its children, so that opening it again
    // enumerates it afresh.
    void RefreshSelected();
    // Selects the folder of the desktop-relative list (expanding it when asked and it has
    // no children yet); 1 when an item was selected, else 0.
    int SelectPidlByName(LPCITEMIDLIST pidl, BOOL bExpand);

    CPidlNameCache& GetNameCache() { return m_nameCache; }

protected:
    void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    // The child of hParent whose cached name equals name (case-insensitively), expanding
    // hParent first when it has no children yet; null when none does.
    HTREEITEM FindChildByName(HTREEITEM hParent, const CString& name);

    CNameCipher m_nameCipher;
    CPidlNameCache m_nameCache;
    // The names shown of the children of the folder enumerated last, by their records:
    // the tree sorts a folder's children right after enumerating them, and the records
    // of an earlier enumeration may be gone by then.
    std::map<LPARAM, CString> m_shownNames;

    DECLARE_MESSAGE_MAP()
};
