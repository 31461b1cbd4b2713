// CShellManager::BrowseForFolder: the shell's folder picker and its test seam.
#include "framework/ShellManager.h"
#include "framework/WinApp.h"
#include "framework/Wnd.h"

namespace {

CBrowseForFolderHandler& BrowseHandler()
{
    static CBrowseForFolderHandler handler;
    return handler;
}

// Selects the initial folder once the picker's tree exists.
int CALLBACK BrowseCallback(HWND hwnd, UINT uMsg, LPARAM, LPARAM lpData)
{
    if (uMsg == BFFM_INITIALIZED && lpData)
        ::SendMessageW(hwnd, BFFM_SETSELECTIONW, TRUE, lpData);
    return 0;
}

} // namespace

void AfxSetBrowseForFolderHandler(CBrowseForFolderHandler handler)
{
    BrowseHandler() = std::move(handler);
}

BOOL CShellManager::BrowseForFolder(CString& strOutFolder, CWnd* pWndParent, LPCWSTR lpszInitialFolder,
                                    LPCWSTR lpszTitle, UINT ulFlags)
{
    const CString initial(lpszInitialFolder ? lpszInitialFolder : L"");
    const CString title(lpszTitle ? lpszTitle : L"");
    if (BrowseHandler())
        return BrowseHandler()(strOutFolder, title, initial);

    CWnd* pOwner = pWndParent ? pWndParent->GetTopLevelParent() : AfxGetMainWnd();
    wchar_t displayName[MAX_PATH] = {};
    BROWSEINFOW info{};
    info.hwndOwner = pOwner ? pOwner->GetSafeHwnd() : nullptr;
    info.pszDisplayName = displayName;
    info.lpszTitle = title;
    info.ulFlags = ulFlags;
    info.lpfn = BrowseCallback;
    info.lParam = initial.IsEmpty() ? 0 : reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(initial));
    LPITEMIDLIST pidl = ::SHBrowseForFolderW(&info);
    if (!pidl)
        return FALSE;
    CString path;
    const BOOL found = AfxGetItemPath(pidl, path);
    ::CoTaskMemFree(pidl);
    if (!found || path.IsEmpty())
        return FALSE;
    strOutFolder = path;
    return TRUE;
}
