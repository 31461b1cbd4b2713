#include "framework/ShellManager.h"

#include <cstring>

CShellManager* afxShellManager = nullptr;

HRESULT CShellManager::ItemFromPath(LPCWSTR lpszPath, LPITEMIDLIST& pidl)
{
    pidl = nullptr;
    if (!lpszPath)
        return E_INVALIDARG;
    IShellFolder* pDesktop = nullptr;
    HRESULT hr = ::SHGetDesktopFolder(&pDesktop);
    if (FAILED(hr))
        return hr;
    // ParseDisplayName takes a writable string.
    size_t length = wcslen(lpszPath);
    LPWSTR name = static_cast<LPWSTR>(::CoTaskMemAlloc((length + 1) * sizeof(wchar_t)));
    if (!name) {
        pDesktop->Release();
        return E_OUTOFMEMORY;
    }
    memcpy(name, lpszPath, (length + 1) * sizeof(wchar_t));
    hr = pDesktop->ParseDisplayName(nullptr, nullptr, name, nullptr, &pidl, nullptr);
    ::CoTaskMemFree(name);
    pDesktop->Release();
    if (FAILED(hr))
        pidl = nullptr;
    return hr;
}

LPITEMIDLIST CShellManager::CreateItem(UINT cbSize)
{
    auto* pidl = static_cast<LPITEMIDLIST>(::CoTaskMemAlloc(cbSize));
    if (pidl)
        memset(pidl, 0, cbSize);
    return pidl;
}

void CShellManager::FreeItem(LPITEMIDLIST pidl)
{
    ::CoTaskMemFree(pidl);
}

UINT CShellManager::GetItemCount(LPCITEMIDLIST pidl)
{
    UINT count = 0;
    for (auto id = reinterpret_cast<const BYTE*>(pidl); id && reinterpret_cast<LPCITEMIDLIST>(id)->mkid.cb;
         id += reinterpret_cast<LPCITEMIDLIST>(id)->mkid.cb)
        ++count;
    return count;
}

UINT CShellManager::GetItemSize(LPCITEMIDLIST pidl)
{
    return pidl ? ::ILGetSize(pidl) : 0;
}

LPITEMIDLIST CShellManager::CopyItem(LPCITEMIDLIST pidlSource)
{
    return pidlSource ? ::ILClone(pidlSource) : nullptr;
}

LPITEMIDLIST CShellManager::ConcatenateItem(LPCITEMIDLIST pidl1, LPCITEMIDLIST pidl2)
{
    return ::ILCombine(pidl1, pidl2);
}

int CShellManager::GetParentItem(LPCITEMIDLIST lpidl, LPITEMIDLIST& lpidlParent)
{
    lpidlParent = nullptr;
    int count = static_cast<int>(GetItemCount(lpidl));
    if (count == 0)
        return -1;
    lpidlParent = CopyItem(lpidl);
    if (!lpidlParent)
        return -1;
    ::ILRemoveLastID(lpidlParent);
    return count - 1;
}

LPAFX_SHELLITEMINFO AfxNewShellItemInfo(LPSHELLFOLDER pParentFolder, LPCITEMIDLIST pidlParent, LPITEMIDLIST pidlChild)
{
    auto* pItem = static_cast<LPAFX_SHELLITEMINFO>(::GlobalAlloc(GPTR, sizeof(AFX_SHELLITEMINFO)));
    LPITEMIDLIST pidlFQ = pItem ? ::ILCombine(pidlParent, pidlChild) : nullptr;
    if (!pidlFQ) {
        ::GlobalFree(pItem);
        ::CoTaskMemFree(pidlChild);
        return nullptr;
    }
    pParentFolder->AddRef();
    pItem->pParentFolder = pParentFolder;
    pItem->pidlFQ = pidlFQ;
    pItem->pidlRel = pidlChild;
    return pItem;
}

void AfxFreeShellItemInfo(LPAFX_SHELLITEMINFO pItem)
{
    if (!pItem)
        return;
    if (pItem->pParentFolder)
        pItem->pParentFolder->Release();
    ::CoTaskMemFree(pItem->pidlFQ);
    ::CoTaskMemFree(pItem->pidlRel);
    ::GlobalFree(pItem);
}

int AfxCompareShellItems(LPARAM lParam1, LPARAM lParam2, int iColumn)
{
    auto* pItem1 = reinterpret_cast<LPAFX_SHELLITEMINFO>(lParam1);
    auto* pItem2 = reinterpret_cast<LPAFX_SHELLITEMINFO>(lParam2);
    if (!pItem1 || !pItem2 || !pItem1->pParentFolder)
        return 0;
    HRESULT hr = pItem1->pParentFolder->CompareIDs(static_cast<LPARAM>(iColumn), pItem1->pidlRel, pItem2->pidlRel);
    return SUCCEEDED(hr) ? static_cast<short>(HRESULT_CODE(hr)) : 0;
}

int AfxCompareShownNames(BOOL bFolder1, LPCWSTR lpszName1, BOOL bFolder2, LPCWSTR lpszName2)
{
    if (!bFolder1 != !bFolder2)
        return bFolder1 ? -1 : 1;
    return ::lstrcmpiW(lpszName1, lpszName2);
}

HIMAGELIST AfxGetShellImageList(BOOL bSmall)
{
    SHFILEINFOW info{};
    return reinterpret_cast<HIMAGELIST>(::SHGetFileInfoW(L"C:\\", 0, &info, sizeof info,
                                                         SHGFI_SYSICONINDEX | (bSmall ? SHGFI_SMALLICON : 0)));
}

BOOL AfxGetItemPath(LPCITEMIDLIST pidl, CString& path)
{
    wchar_t buffer[MAX_PATH] = {};
    BOOL ok = pidl && ::SHGetPathFromIDListW(pidl, buffer);
    path = ok ? buffer : L"";
    return ok && !path.IsEmpty();
}
