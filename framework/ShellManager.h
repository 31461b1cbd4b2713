// CShellManager: item lists (PIDLs) of the shell namespace: made from a path, copied,
// joined, cut to their parent, measured and freed. One serves the whole program
// (afxShellManager, made by CWinAppEx::InitShellManager); the shell list and tree do
// nothing without it.
// Item lists are allocated with the shell's task allocator; the caller frees what an
// operation hands out with FreeItem.
#pragma once

#include "framework/base/String.h"

#include <functional>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

// The record a shell list or tree keeps per item: the folder that holds the item
// (referenced), the item's list from the desktop and its list relative to that folder
// (both owned).
struct AFX_SHELLITEMINFO {
    LPSHELLFOLDER pParentFolder;
    LPITEMIDLIST pidlFQ;
    LPITEMIDLIST pidlRel;
};
using LPAFX_SHELLITEMINFO = AFX_SHELLITEMINFO*;

class CWnd;

class CShellManager {
public:
    CShellManager() = default;
    CShellManager(const CShellManager&) = delete;
    CShellManager& operator=(const CShellManager&) = delete;

    // The desktop-relative item list of a path (a file-system path or a name the
    // desktop folder parses); the shell's failure result otherwise.
    HRESULT ItemFromPath(LPCWSTR lpszPath, LPITEMIDLIST& pidl);
    // A zero-filled list of cbSize bytes; null when out of memory.
    LPITEMIDLIST CreateItem(UINT cbSize);
    void FreeItem(LPITEMIDLIST pidl);
    // Number of identifiers; 0 for an empty or null list.
    UINT GetItemCount(LPCITEMIDLIST pidl);
    // Bytes of the list including its terminating count; 0 for a null list.
    UINT GetItemSize(LPCITEMIDLIST pidl);
    LPITEMIDLIST CopyItem(LPCITEMIDLIST pidlSource);
    LPITEMIDLIST ConcatenateItem(LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2);
    // lpidlParent receives a copy of the list without its last identifier; returns the
    // parent's identifier count, -1 for an empty or null list (it has no parent).
    int GetParentItem(LPCITEMIDLIST lpidl, LPITEMIDLIST& lpidlParent);

    // The shell's folder picker, owned by the parent's top-level window (else the main
    // window), with the title above its tree and the initial folder selected. TRUE with
    // the chosen folder's path; FALSE when cancelled or when the choice has no
    // file-system path.
    BOOL BrowseForFolder(CString& strOutFolder, CWnd* pWndParent = nullptr, LPCWSTR lpszInitialFolder = nullptr,
                         LPCWSTR lpszTitle = nullptr, UINT ulFlags = BIF_RETURNONLYFSDIRS);
};

// Tests answer the folder picker without a window: while a handler is installed,
// BrowseForFolder hands it the title and initial folder; it sets the chosen folder and
// returns TRUE, or returns FALSE for Cancel. An empty handler restores the picker.
using CBrowseForFolderHandler = std::function<BOOL(CString& folder, const CString& title, const CString& initial)>;
void AfxSetBrowseForFolderHandler(CBrowseForFolderHandler handler);

extern CShellManager* afxShellManager;

// A new item record in a zero-initialised global block: the folder (AddRef'd), the
// parent's list joined with the child's, and the child's list (taken over). Null, with
// the child freed, when memory runs out.
LPAFX_SHELLITEMINFO AfxNewShellItemInfo(LPSHELLFOLDER pParentFolder, LPCITEMIDLIST pidlParent, LPITEMIDLIST pidlChild);
// Releases the folder, frees both lists and the block; null does nothing.
void AfxFreeShellItemInfo(LPAFX_SHELLITEMINFO pItem);
// The order of two records of one folder by one of its detail columns (0 the name), as
// the folder itself compares its items: negative, 0 or positive; 0 when it cannot.
int AfxCompareShellItems(LPARAM lParam1, LPARAM lParam2, int iColumn);
// The order of two items of one folder by what the user sees: folders before files, then
// the names shown (an encrypted item's deciphered or stored name) without regard to
// case, in the user's sort order; negative, 0 or positive. The file list, the folder
// tree and the thumbnail browser all order by it, so that they agree; where it gives 0
// each falls back to the names on disk.
int AfxCompareShownNames(BOOL bFolder1, LPCWSTR lpszName1, BOOL bFolder2, LPCWSTR lpszName2);
// The shell's system image list of small or large icons. It is shared by every window
// of the process: controls must not destroy it.
HIMAGELIST AfxGetShellImageList(BOOL bSmall);
// The file-system path of an item list; FALSE (path empty) for virtual items.
BOOL AfxGetItemPath(LPCITEMIDLIST pidl, CString& path);
