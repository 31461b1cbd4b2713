// CMyMFCShellListCtrl: the file list of the main view. It lists a shell folder in four
// columns, shows encrypted files under the names stored inside them and encrypted
// folders under their deciphered names, each followed by "*" (other code tests that
// suffix), colours those items, sorts by column and keeps the Folders tree in step.
// Without a key the encrypted names show as they are, without "*".
// Listing reads the first header blocks of every encrypted file on the UI thread.
#pragma once

#include "core/FileCipher.h"
#include "core/NameCipher.h"
#include "framework/base/Collections.h"
#include "framework/OleDragDrop.h"
#include "framework/ShellListCtrl.h"

#include <map>

// Private messages to the parent view.
#define WM_LIST_COMMAND 0x7F4     // wParam: a command to run on the context path
#define WM_LIST_SELCHANGE 0x7F5   // the selection changed
#define WM_OPEN_SECURE 0x7F6      // open the selected path: wParam 0 text editor, 1 image viewer

class CMyMFCShellTreeCtrl;

// The drop source of a drag out of the list: remembers that the drag started and the
// last effect the target showed.
class CDropSource : public COleDropSource {
public:
    SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) override;
    SCODE GiveFeedback(DROPEFFECT dropEffect) override;
    BOOL OnBeginDrag(CWnd* pWnd) override;

    int m_bDragStarted = 0;
    DROPEFFECT m_nLastEffect = 0;
};

class CMyMFCShellListCtrl : public CMFCShellListCtrl {
    DECLARE_DYNAMIC(CMyMFCShellListCtrl)
public:
    // Reads "Settings"/"allowdoubleclick" (default 1).
    CMyMFCShellListCtrl();

    int OnCompareItems(LPARAM lParam1, LPARAM lParam2, int iColumn) override;
    using CMFCShellListCtrl::DisplayFolder;
    HRESULT DisplayFolder(LPAFX_SHELLITEMINFO lpItemInfo) override;
    void OnSetColumns() override;
    HRESULT EnumObjects(LPSHELLFOLDER pParentFolder, LPITEMIDLIST pidlParent) override;
    // A folder opens in the list; a file, when double-click is allowed, opens in a secure
    // viewer, decrypted to a temporary file (through the view) or with the shell's default
    // action (a message says so when no program opens it).
    void DoDefault(int iItem) override;
    // The effect of data dragged over the list: none for the list's own data or data
    // without files, else copy with Ctrl and move without. The list itself is not
    // registered as a drop target.
    virtual DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    static DROPEFFECT GetDropEffectForKeys(DWORD dwKeyState);

    // Shows the path's folder when the list shows another one, then selects and focuses
    // the item with exactly that path (none when there is no such item). Returns 0.
    int SelectItemByPath(LPCWSTR lpszPath);
    // The shell's default action on a file; nothing when any step fails. True when the
    // default command ran (a program was started for the file). `process`, when given,
    // gets the process the shell started for it, which the caller closes (null when the
    // shell gave none, as for a program that was running already).
    BOOL ShellOpen(LPCWSTR lpszPath, HANDLE* process = nullptr);
    // Puts the path on the clipboard as a dropped file (CF_HDROP).
    void CopyPathToClipboard(LPCWSTR lpszPath);
    // Appends the path of every selected item in list order (empty for virtual items).
    void GetSelectedPaths(CStringArray& paths) const;
    // The focused item's path, or empty.
    CString GetFocusedItemPath() const;
    // Lower-case comparison with the extensions the secure text editor opens.
    static BOOL IsTextExtension(LPCWSTR lpszExtension);
    // A CF_HDROP block (wide paths, in order) in moveable shared memory; null when out
    // of memory.
    static HGLOBAL MakeDropFiles(const CStringArray& paths);

    // What a user is told of a file that no program on this computer opens: its type
    // (an extension with its dot), or that it has none.
    static CString NoProgramMessage(const CString& type);
    // The type word of a stored name: the part after its last "." in upper case, or the
    // whole name when that "." stands at position 0 or 1 or is missing.
    static CString TypeWordOf(const CString& storedName);
    // Whether the last four characters, in lower case, name an image type.
    static bool EndsAsImageName(const CString& name);

    CString m_contextPath;        // the item a list command refers to
    UINT m_nPendingCommand = 0;   // the command sent with WM_LIST_COMMAND
    int m_bTextView = 0;          // the view copies its settings in
    int m_bImageView = 0;
    int m_bAllowDoubleClick = 1;
    CNameCipher m_nameCipher;
    CFileCipher m_fileCipher;
    CString m_selectedPath;       // full path of the item last selected
    CString m_selectedName;       // its displayed name

protected:
    void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
    void OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
    void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
    LRESULT OnLButtonDblClk(WPARAM wParam, LPARAM lParam);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    // The shell's menu of the clicked item and the other selected ones, below the
    // program's own items of menu nMenuId.
    void ShowContextMenu(CPoint point, UINT nMenuId, BOOL bEncrypted);
    void OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult);
    // Runs the default command of the child's shell menu (owner: the parent); its id,
    // 0 when there is none or it failed. `process` as for ShellOpen.
    UINT InvokeDefaultCommand(LPSHELLFOLDER pFolder, LPCITEMIDLIST pidlChild, LPCITEMIDLIST pidlFQ,
                              HANDLE* process = nullptr);
    // The item's default verb, as its menu's default item runs it. `process` as for
    // ShellOpen.
    BOOL RunDefaultVerb(LPCITEMIDLIST pidlFQ, HANDLE* process = nullptr);
    // Runs command nId of a shell menu with the parent as owner.
    BOOL InvokeShellCommand(IContextMenu* pMenu, UINT nId);
    void SendToParent(UINT message, WPARAM wParam = 0);
    // The item whose icon, label or state icon lies under a point (client
    // coordinates); -1 when none.
    int ItemAtPoint(CPoint point) const;
    // The Folders tree bound to the list, when there is one.
    CMyMFCShellTreeCtrl* GetRelatedShellTree() const;
    // The Name column's order: folders first, then the names shown, without their "*",
    // in any case; equal names in the shell's order of the names on disk.
    int CompareShownNames(LPARAM lParam1, LPARAM lParam2);

    BOOL m_bMenuOpen = FALSE;   // while the shell's context menu is open

    // What the Name column sorts by, for each item of the listing by its record: the
    // sort runs on the records alone, while the rows move. Filled as the folder is
    // listed; the records of an earlier listing are gone by then.
    struct ShownName {
        CString name;   // as shown, without the "*" of an encrypted item
        bool folder = false;
    };
    std::map<LPARAM, ShownName> m_shownNames;

    DECLARE_MESSAGE_MAP()
};
