#include "framework/ShellTreeCtrl.h"

#include "framework/MessageMap.h"
#include "framework/ShellListCtrl.h"

IMPLEMENT_DYNAMIC(CMFCShellTreeCtrl, CTreeCtrl)

BEGIN_MESSAGE_MAP(CMFCShellTreeCtrl, CTreeCtrl)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_NOTIFY_REFLECT(TVN_ITEMEXPANDINGW, &CMFCShellTreeCtrl::OnItemExpanding)
    ON_NOTIFY_REFLECT(TVN_DELETEITEMW, &CMFCShellTreeCtrl::OnDeleteItem)
    ON_NOTIFY_REFLECT(TVN_SELCHANGEDW, &CMFCShellTreeCtrl::OnSelChanged)
END_MESSAGE_MAP()

namespace {

int CALLBACK CompareThroughTree(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort)
{
    return reinterpret_cast<CMFCShellTreeCtrl*>(lParamSort)->OnCompareItems(lParam1, lParam2);
}

} // namespace

int CMFCShellTreeCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CTreeCtrl::OnCreate(lpCreateStruct) == -1)
        return -1;
    InitTree();
    return 0;
}

void CMFCShellTreeCtrl::OnDestroy()
{
    m_bNoNotify = TRUE;   // deleting the selected item moves the selection
    DeleteAllItems();
    CTreeCtrl::OnDestroy();
}

void CMFCShellTreeCtrl::InitTree()
{
    SetImageList(AfxGetShellImageList(TRUE), TVSIL_NORMAL);   // the tree never destroys its image lists
    Refresh();
}

void CMFCShellTreeCtrl::Refresh()
{
    BOOL bNoNotify = m_bNoNotify;
    m_bNoNotify = TRUE;
    DeleteAllItems();
    m_bNoNotify = bNoNotify;
    if (!afxShellManager)
        return;
    // The root is the desktop: the empty item list, without a parent folder.
    auto* pItem = static_cast<LPAFX_SHELLITEMINFO>(::GlobalAlloc(GPTR, sizeof(AFX_SHELLITEMINFO)));
    if (!pItem)
        return;
    pItem->pidlFQ = afxShellManager->CreateItem(sizeof(USHORT));
    if (!pItem->pidlFQ) {
        ::GlobalFree(pItem);
        return;
    }
    HTREEITEM hRoot = InsertShellItem(TVI_ROOT, pItem, OnGetItemText(pItem));
    if (hRoot)
        Expand(hRoot, TVE_EXPAND);
}

CMFCShellListCtrl* CMFCShellTreeCtrl::GetRelatedList() const
{
    if (!m_hwndRelatedList || !::IsWindow(m_hwndRelatedList))
        return nullptr;
    return dynamic_cast<CMFCShellListCtrl*>(CWnd::FromHandlePermanent(m_hwndRelatedList));
}

void CMFCShellTreeCtrl::SetRelatedList(CMFCShellListCtrl* pShellList)
{
    m_hwndRelatedList = pShellList ? pShellList->m_hWnd : nullptr;
    if (pShellList)
        pShellList->m_hwndRelatedTree = m_hWnd;
}

CString CMFCShellTreeCtrl::OnGetItemText(LPAFX_SHELLITEMINFO pItem)
{
    SHFILEINFOW info{};
    if (pItem && ::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pItem->pidlFQ), 0, &info, sizeof info,
                                  SHGFI_PIDL | SHGFI_DISPLAYNAME))
        return info.szDisplayName;
    return CString();
}

int CMFCShellTreeCtrl::OnGetItemIcon(LPAFX_SHELLITEMINFO pItem, BOOL bSelected)
{
    SHFILEINFOW info{};
    UINT flags = SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | (bSelected ? SHGFI_OPENICON : 0);
    if (!pItem || !::SHGetFileInfoW(reinterpret_cast<LPCWSTR>(pItem->pidlFQ), 0, &info, sizeof info, flags))
        return -1;
    return info.iIcon;
}

HTREEITEM CMFCShellTreeCtrl::InsertShellItem(HTREEITEM hParentItem, LPAFX_SHELLITEMINFO pItem, LPCWSTR lpszText)
{
    TVINSERTSTRUCTW insert{};
    insert.hParent = hParentItem;
    insert.hInsertAfter = TVI_LAST;
    TVITEMW& item = insert.item;
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    item.pszText = const_cast<LPWSTR>(lpszText);
    item.iImage = OnGetItemIcon(pItem, FALSE);
    item.iSelectedImage = OnGetItemIcon(pItem, TRUE);
    item.lParam = reinterpret_cast<LPARAM>(pItem);

    SFGAOF attributes = SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR | SFGAO_SHARE;
    if (pItem->pParentFolder) {
        LPCITEMIDLIST child = pItem->pidlRel;
        if (FAILED(pItem->pParentFolder->GetAttributesOf(1, &child, &attributes)))
            attributes = 0;
    }
    item.cChildren = (attributes & (SFGAO_HASSUBFOLDER | SFGAO_FILESYSANCESTOR)) ? 1 : 0;
    if (attributes & SFGAO_SHARE) {
        item.mask |= TVIF_STATE;
        item.state = INDEXTOOVERLAYMASK(1);
        item.stateMask = TVIS_OVERLAYMASK;
    }
    HTREEITEM hItem = InsertItem(&insert);
    if (!hItem)
        AfxFreeShellItemInfo(pItem);
    return hItem;
}

HRESULT CMFCShellTreeCtrl::EnumObjects(HTREEITEM hParentItem, LPSHELLFOLDER pParentFolder, LPITEMIDLIST pidlParent)
{
    IEnumIDList* pEnum = nullptr;
    HRESULT hr = pParentFolder->EnumObjects(nullptr, m_dwFlags, &pEnum);
    if (FAILED(hr) || !pEnum)
        return hr;
    LPITEMIDLIST pidlChild = nullptr;
    while (pEnum->Next(1, &pidlChild, nullptr) == S_OK) {
        LPAFX_SHELLITEMINFO pItem = AfxNewShellItemInfo(pParentFolder, pidlParent, pidlChild);
        if (pItem)
            InsertShellItem(hParentItem, pItem, OnGetItemText(pItem));
    }
    pEnum->Release();
    return 0;
}

int CMFCShellTreeCtrl::OnCompareItems(LPARAM lParam1, LPARAM lParam2)
{
    return AfxCompareShellItems(lParam1, lParam2, 0);
}

void CMFCShellTreeCtrl::PopulateItem(HTREEITEM hItem)
{
    LPAFX_SHELLITEMINFO pItem = GetItemInfo(hItem);
    if (!pItem)
        return;
    LPSHELLFOLDER pFolder = nullptr;
    HRESULT hr = pItem->pParentFolder
                     ? pItem->pParentFolder->BindToObject(pItem->pidlRel, nullptr, IID_IShellFolder,
                                                          reinterpret_cast<void**>(&pFolder))
                     : ::SHGetDesktopFolder(&pFolder);
    if (SUCCEEDED(hr) && pFolder) {
        HCURSOR hOldCursor = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        EnumObjects(hItem, pFolder, pItem->pidlFQ);
        TVSORTCB sort{hItem, CompareThroughTree, reinterpret_cast<LPARAM>(this)};
        SortChildrenCB(&sort);
        ::SetCursor(hOldCursor);
        pFolder->Release();
    }
    if (!GetChildItem(hItem)) {
        TVITEMW item{};
        item.mask = TVIF_CHILDREN;
        item.hItem = hItem;
        SetItem(&item);
    }
}

void CMFCShellTreeCtrl::OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pTree = reinterpret_cast<NMTREEVIEWW*>(pNMHDR);
    if ((pTree->action & TVE_EXPAND) && !GetChildItem(pTree->itemNew.hItem))
        PopulateItem(pTree->itemNew.hItem);
    *pResult = 0;
}

void CMFCShellTreeCtrl::OnDeleteItem(NMHDR* pNMHDR, LRESULT* pResult)
{
    AfxFreeShellItemInfo(reinterpret_cast<LPAFX_SHELLITEMINFO>(reinterpret_cast<NMTREEVIEWW*>(pNMHDR)->itemOld.lParam));
    *pResult = 0;
}

void CMFCShellTreeCtrl::OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    CMFCShellListCtrl* pList = GetRelatedList();
    auto* pItem = reinterpret_cast<LPAFX_SHELLITEMINFO>(reinterpret_cast<NMTREEVIEWW*>(pNMHDR)->itemNew.lParam);
    if (m_bNoNotify || !pList || !pItem)
        return;
    pList->m_bNoNotify = TRUE;
    pList->DisplayFolder(pItem);
    pList->m_bNoNotify = FALSE;
}
