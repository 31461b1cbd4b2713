#include "framework/ShellListCtrl.h"

#include "framework/MessageMap.h"

#include <shellapi.h>
#include <shlwapi.h>

UINT AFX_WM_CHANGE_CURRENT_FOLDER = ::RegisterWindowMessageW(L"AFX_WM_CHANGE_CURRENT_FOLDER");
UINT AFX_WM_ON_AFTER_SHELL_COMMAND = ::RegisterWindowMessageW(L"AFX_WM_ON_AFTER_SHELL_COMMAND");

IMPLEMENT_DYNAMIC(CMFCShellListCtrl, CListCtrl)

IContextMenu2* CMFCShellListCtrl::m_pContextMenu2 = nullptr;

BEGIN_MESSAGE_MAP(CMFCShellListCtrl, CListCtrl)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_NOTIFY_REFLECT(LVN_DELETEITEM, &CMFCShellListCtrl::OnDeleteItem)
    ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, &CMFCShellListCtrl::OnColumnClick)
    ON_NOTIFY_REFLECT(NM_RETURN, &CMFCShellListCtrl::OnReturn)
    ON_NOTIFY_REFLECT(NM_DBLCLK, &CMFCShellListCtrl::OnDoubleClick)
    ON_MESSAGE(WM_INITMENUPOPUP, &CMFCShellListCtrl::OnMenuInitPopup)
    ON_MESSAGE(WM_DRAWITEM, &CMFCShellListCtrl::OnMenuDrawItem)
    ON_MESSAGE(WM_MEASUREITEM, &CMFCShellListCtrl::OnMenuMeasureItem)
END_MESSAGE_MAP()

namespace {

int CALLBACK CompareThroughList(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort)
{
    auto* pList = reinterpret_cast<CMFCShellListCtrl*>(lParamSort);
    int result = pList->OnCompareItems(lParam1, lParam2, pList->GetSortColumn());
    return pList->IsAscending() ? result : -result;
}

CString FormatFileTime(const FILETIME& time)
{
    FILETIME local;
    SYSTEMTIME st;
    if (!::FileTimeToLocalFileTime(&time, &local) || !::FileTimeToSystemTime(&local, &st))
        return CString();
    wchar_t date[64] = {}, clock[64] = {};
    ::GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, 64);
    ::GetTimeFormatW(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &st, nullptr, clock, 64);
    return CString(date) + L" " + clock;
}

} // namespace

CMFCShellListCtrl::~CMFCShellListCtrl()
{
    // A list whose window was never destroyed (OnDestroy releases these first).
    if (m_psfCurFolder)
        m_psfCurFolder->Release();
    ::CoTaskMemFree(m_pidlCurFQ);
}

BOOL CMFCShellListCtrl::PreCreateWindow(CREATESTRUCTW& cs)
{
    cs.style |= LVS_SHAREIMAGELISTS;
    return CListCtrl::PreCreateWindow(cs);
}

int CMFCShellListCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CListCtrl::OnCreate(lpCreateStruct) == -1)
        return -1;
    InitList();
    return 0;
}

void CMFCShellListCtrl::OnDestroy()
{
    DeleteAllItems();
    // The folder goes with the window, so that it is released while COM still runs.
    if (m_psfCurFolder)
        m_psfCurFolder->Release();
    m_psfCurFolder = nullptr;
    ::CoTaskMemFree(m_pidlCurFQ);
    m_pidlCurFQ = nullptr;
    CListCtrl::OnDestroy();
}

void CMFCShellListCtrl::InitList()
{
    SetImageList(AfxGetShellImageList(FALSE), LVSIL_NORMAL);
    SetImageList(AfxGetShellImageList(TRUE), LVSIL_SMALL);
    OnSetColumns();
    if (!afxShellManager)
        return;
    LPITEMIDLIST pidl = afxShellManager->CreateItem(sizeof(USHORT));   // the empty list: the desktop
    if (pidl)
        DisplayItemList(pidl);
    afxShellManager->FreeItem(pidl);
}

void CMFCShellListCtrl::OnSetColumns()
{
    while (DeleteColumn(0)) {
    }
    InsertColumn(0, L"Name", LVCFMT_LEFT, 200);
    InsertColumn(1, L"Size", LVCFMT_RIGHT, 80);
    InsertColumn(2, L"Type", LVCFMT_LEFT, 120);
    InsertColumn(3, L"Modified", LVCFMT_LEFT, 140);
}

HRESULT CMFCShellListCtrl::DisplayFolder(LPCWSTR lpszPath)
{
    if (!afxShellManager)
        return E_FAIL;
    LPITEMIDLIST pidl = nullptr;
    HRESULT hr = afxShellManager->ItemFromPath(lpszPath, pidl);
    if (FAILED(hr))
        return hr;
    hr = DisplayItemList(pidl);
    afxShellManager->FreeItem(pidl);
    return hr;
}

HRESULT CMFCShellListCtrl::DisplayItemList(LPITEMIDLIST pidl)
{
    LPSHELLFOLDER pDesktop = nullptr;
    HRESULT hr = ::SHGetDesktopFolder(&pDesktop);
    if (FAILED(hr))
        return hr;
    AFX_SHELLITEMINFO info{pDesktop, pidl, pidl};
    hr = DisplayFolder(&info);
    pDesktop->Release();
    return hr;
}

HRESULT CMFCShellListCtrl::DisplayFolder(LPAFX_SHELLITEMINFO lpItemInfo)
{
    HRESULT hr = LoadFolder(lpItemInfo);
    if (SUCCEEDED(hr) && lpItemInfo)
        NotifyFolderChanged();
    return hr;
}

HRESULT CMFCShellListCtrl::LoadFolder(LPAFX_SHELLITEMINFO lpItemInfo)
{
    if (!afxShellManager)
        return E_FAIL;
    HRESULT hr = S_OK;
    if (lpItemInfo) {
        // The desktop itself has the empty list; anything else is bound through the
        // folder that holds it (the desktop when the record names none).
        LPSHELLFOLDER pFolder = nullptr;
        LPSHELLFOLDER pDesktop = nullptr;
        hr = ::SHGetDesktopFolder(&pDesktop);
        if (FAILED(hr))
            return hr;
        if (afxShellManager->GetItemCount(lpItemInfo->pidlFQ) == 0) {
            pFolder = pDesktop;
            pFolder->AddRef();
        } else if (lpItemInfo->pParentFolder && lpItemInfo->pidlRel) {
            hr = lpItemInfo->pParentFolder->BindToObject(lpItemInfo->pidlRel, nullptr, IID_IShellFolder,
                                                         reinterpret_cast<void**>(&pFolder));
        } else {
            hr = pDesktop->BindToObject(lpItemInfo->pidlFQ, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&pFolder));
        }
        pDesktop->Release();
        if (SUCCEEDED(hr) && !pFolder)
            hr = E_FAIL;
        LPITEMIDLIST pidlFQ = SUCCEEDED(hr) ? afxShellManager->CopyItem(lpItemInfo->pidlFQ) : nullptr;
        if (SUCCEEDED(hr) && !pidlFQ)
            hr = E_OUTOFMEMORY;
        if (FAILED(hr)) {
            if (pFolder)
                pFolder->Release();
            return hr;
        }
        if (m_psfCurFolder)
            m_psfCurFolder->Release();
        afxShellManager->FreeItem(m_pidlCurFQ);
        m_psfCurFolder = pFolder;
        m_pidlCurFQ = pidlFQ;
    }

    DeleteAllItems();
    if (m_psfCurFolder) {
        HCURSOR hOldCursor = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        SendMessage(WM_SETREDRAW, FALSE);
        hr = EnumObjects(m_psfCurFolder, m_pidlCurFQ);
        if ((GetStyle() & LVS_TYPEMASK) == LVS_REPORT)
            Sort(0, TRUE);
        SendMessage(WM_SETREDRAW, TRUE);
        ::SetCursor(hOldCursor);
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    return hr;
}

void CMFCShellListCtrl::NotifyFolderChanged()
{
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(AFX_WM_CHANGE_CURRENT_FOLDER);
}

IEnumIDList* CMFCShellListCtrl::OpenEnumerator(LPSHELLFOLDER pParentFolder, HRESULT& hr)
{
    IEnumIDList* pEnum = nullptr;
    hr = pParentFolder->EnumObjects(m_hWnd, m_nTypes, &pEnum);
    if (FAILED(hr) || !pEnum) {
        if (pEnum)
            pEnum->Release();
        return nullptr;
    }
    return pEnum;
}

int CMFCShellListCtrl::InsertShellItem(LPSHELLFOLDER pParentFolder, LPITEMIDLIST pidlParent, LPITEMIDLIST pidlChild,
                                       SFGAOF& attributes)
{
    LPAFX_SHELLITEMINFO pItem = AfxNewShellItemInfo(pParentFolder, pidlParent, pidlChild);
    if (!pItem)
        return -1;
    LVITEMW item{};
    item.mask = LVIF_PARAM | LVIF_TEXT | LVIF_IMAGE | LVIF_STATE;
    item.iItem = GetItemCount();
    item.pszText = const_cast<LPWSTR>(L"");
    item.lParam = reinterpret_cast<LPARAM>(pItem);
    item.iImage = OnGetItemIcon(item.iItem, pItem);

    attributes = SFGAO_SHARE | SFGAO_GHOSTED | SFGAO_FOLDER;
    LPCITEMIDLIST child = pItem->pidlRel;
    if (FAILED(pParentFolder->GetAttributesOf(1, &child, &attributes)))
        attributes = 0;
    if (attributes & SFGAO_SHARE) {
        item.state |= INDEXTOOVERLAYMASK(1);
        item.stateMask |= LVIS_OVERLAYMASK;
    }
    if (attributes & SFGAO_GHOSTED) {
        item.state |= LVIS_CUT;
        item.stateMask |= LVIS_CUT;
    }
    int index = InsertItem(&item);
    if (index < 0)
        AfxFreeShellItemInfo(pItem);
    return index;
}

HRESULT CMFCShellListCtrl::EnumObjects(LPSHELLFOLDER pParentFolder, LPITEMIDLIST pidlParent)
{
    HRESULT hr = S_OK;
    IEnumIDList* pEnum = OpenEnumerator(pParentFolder, hr);
    if (!pEnum)
        return hr;
    int columns = GetColumnCount();
    LPITEMIDLIST pidlChild = nullptr;
    while (pEnum->Next(1, &pidlChild, nullptr) == S_OK) {
        SFGAOF attributes = 0;
        int index = InsertShellItem(pParentFolder, pidlParent, pidlChild, attributes);
        if (index < 0)
            continue;
        LPAFX_SHELLITEMINFO pItem = GetItemInfo(index);
        for (int column = 0; column < columns; ++column)
            SetItemText(index, column, OnGetItemText(index, column, pItem));
    }
    pEnum->Release();
    return hr;
}

BOOL CMFCShellListCtrl::GetItemStatus(LPAFX_SHELLITEMINFO pItem, CString& path, WIN32_FILE_ATTRIBUTE_DATA& data)
{
    return pItem && AfxGetItemPath(pItem->pidlFQ, path) &&
           ::GetFileAttributesExW(path, GetFileExInfoStandard, &data);
}

CString CMFCShellListCtrl::OnGetItemText(int, int iColumn, LPAFX_SHELLITEMINFO pItem)
{
    if (!pItem)
        return CString();
    switch (iColumn) {
    case 0: {
        STRRET name{};
        wchar_t text[MAX_PATH] = {};
        if (pItem->pParentFolder && SUCCEEDED(pItem->pParentFolder->GetDisplayNameOf(pItem->pidlRel, SHGDN_NORMAL, &name)) &&
            SUCCEEDED(::StrRetToBufW(&name, pItem->pidlRel, text, MAX_PATH)))
            return text;
        return CString();
    }
    case 1: {
        CString path;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetItemStatus(pItem, path, data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            return CString();
        wchar_t text[64] = {};
        LONGLONG size = (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        ::StrFormatKBSizeW(size, text, 64);
        return text;
    }
    case 2: {
        SHFILEINFOW info{};
        if (::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pItem->pidlFQ), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_TYPENAME))
            return info.szTypeName;
        return CString();
    }
    case 3: {
        CString path;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        return GetItemStatus(pItem, path, data) ? FormatFileTime(data.ftLastWriteTime) : CString();
    }
    default:
        return CString();
    }
}

int CMFCShellListCtrl::OnGetItemIcon(int, LPAFX_SHELLITEMINFO pItem)
{
    SHFILEINFOW info{};
    if (!pItem || !::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pItem->pidlFQ), 0, &info, sizeof info,
                                    SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON))
        return -1;
    return info.iIcon;
}

int CMFCShellListCtrl::OnCompareItems(LPARAM lParam1, LPARAM lParam2, int iColumn)
{
    // The shell folder's detail columns are the list's: name, size, type, modified.
    return AfxCompareShellItems(lParam1, lParam2, iColumn);
}

void CMFCShellListCtrl::Sort(int iColumn, BOOL bAscending)
{
    m_iSortColumn = iColumn;
    m_bAscending = bAscending;
    SortItems(CompareThroughList, reinterpret_cast<DWORD_PTR>(this));
}

BOOL CMFCShellListCtrl::GetCurrentFolder(CString& strPath) const
{
    return m_pidlCurFQ && AfxGetItemPath(m_pidlCurFQ, strPath);
}

BOOL CMFCShellListCtrl::GetCurrentFolderName(CString& strName) const
{
    strName.Empty();
    SHFILEINFOW info{};
    if (!m_pidlCurFQ ||
        !::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(m_pidlCurFQ), 0, &info, sizeof info, SHGFI_PIDL | SHGFI_DISPLAYNAME))
        return FALSE;
    strName = info.szDisplayName;
    return !strName.IsEmpty();
}

BOOL CMFCShellListCtrl::GetItemPath(CString& strPath, int iItem) const
{
    LPAFX_SHELLITEMINFO pItem = GetItemInfo(iItem);
    if (!pItem) {
        strPath.Empty();
        return FALSE;
    }
    return AfxGetItemPath(pItem->pidlFQ, strPath);
}

BOOL CMFCShellListCtrl::IsDesktop() const
{
    return m_pidlCurFQ && afxShellManager && afxShellManager->GetItemCount(m_pidlCurFQ) == 0;
}

HRESULT CMFCShellListCtrl::DisplayParentFolder()
{
    if (!afxShellManager || !m_pidlCurFQ)
        return E_FAIL;
    LPITEMIDLIST pidlParent = nullptr;
    if (afxShellManager->GetParentItem(m_pidlCurFQ, pidlParent) < 0)
        return E_FAIL;
    HRESULT hr = DisplayItemList(pidlParent);
    afxShellManager->FreeItem(pidlParent);
    return hr;
}

void CMFCShellListCtrl::DoDefault(int iItem)
{
    LPAFX_SHELLITEMINFO pItem = GetItemInfo(iItem);
    if (!pItem || !pItem->pParentFolder || !pItem->pidlRel)
        return;
    SFGAOF attributes = SFGAO_FOLDER;
    LPCITEMIDLIST child = pItem->pidlRel;
    if (SUCCEEDED(pItem->pParentFolder->GetAttributesOf(1, &child, &attributes)) && (attributes & SFGAO_FOLDER)) {
        DisplayFolder(pItem);
        return;
    }
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof execute;
    execute.fMask = SEE_MASK_IDLIST;
    execute.hwnd = GetParent() ? GetParent()->m_hWnd : m_hWnd;
    execute.lpIDList = pItem->pidlFQ;
    execute.nShow = SW_SHOWNORMAL;
    ::ShellExecuteExW(&execute);
}

void CMFCShellListCtrl::OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pList = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    AfxFreeShellItemInfo(reinterpret_cast<LPAFX_SHELLITEMINFO>(pList->lParam));
    *pResult = 0;
}

void CMFCShellListCtrl::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    int column = reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem;
    Sort(column, column == m_iSortColumn ? !m_bAscending : TRUE);
    *pResult = 0;
}

void CMFCShellListCtrl::OnReturn(NMHDR*, LRESULT* pResult)
{
    int item = GetNextItem(-1, LVNI_FOCUSED);
    if (item >= 0)
        DoDefault(item);
    *pResult = 0;
}

void CMFCShellListCtrl::OnDoubleClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    int item = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR)->iItem;
    if (item >= 0)
        DoDefault(item);
    *pResult = 0;
}

LRESULT CMFCShellListCtrl::ForwardToShellMenu(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pContextMenu2 && SUCCEEDED(m_pContextMenu2->HandleMenuMsg(message, wParam, lParam)))
        return message == WM_INITMENUPOPUP ? 0 : TRUE;
    return Default();
}
