// CMyMFCShellListCtrl: the file list of the main view. It lists a shell folder in four
// columns, shows encrypted files under the names stored inside them and encrypted
// folders under their deciphered names, each followed by "*" (other code tests that
// suffix), colours those items, sorts by column and keeps the Folders tree in step.
// Without a key the encrypted names show as they are, without "*".
// Listing reads the first header blocks of every encrypted file on the UI thread.
#pragma once

#include "core/FileCipher.h"
#include "core/NameCipher.h"
#include "framework/Collections.h"
#include "framework/ShellListCtrl.h"

// Private messages to the parent view.
#define WM_LIST_COMMAND 0x7F4     // wParam: a command to run on the context path
#define WM_LIST_SELCHANGE 0x7F5   // the selection changed
#define WM_OPEN_SECURE 0x7F6      // open the selected path: wParam 0 text editor, 1 image viewer

class CMyMFCShellTreeCtrl;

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

    // Shows the path's folder when the list shows another one, then selects and focuses
    // the item with exactly that path (none when there is no such item). Returns 0.
    int SelectItemByPath(LPCWSTR lpszPath);

    // The Name text of an encrypted file: its stored name (empty when it cannot be read).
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
    // The Folders tree bound to the list, when there is one.
    CMyMFCShellTreeCtrl* GetRelatedShellTree() const;

    DECLARE_MESSAGE_MAP()
};
