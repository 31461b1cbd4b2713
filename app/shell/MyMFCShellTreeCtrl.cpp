#include "app/shell/MyMFCShellTreeCtrl.h"

#include "framework/MessageMap.h"

IMPLEMENT_DYNAMIC(CMyMFCShellTreeCtrl, CMFCShellTreeCtrl)

BEGIN_MESSAGE_MAP(CMyMFCShellTreeCtrl, CMFCShellTreeCtrl)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CMyMFCShellTreeCtrl::OnCustomDraw)
END_MESSAGE_MAP()

CString CMyMFCShellTreeCtrl::OnGetItemText(LPAFX_SHELLITEMINFO pItem)
{
    return m_nameCache.GetName(pItem ? pItem->pidlFQ : nullptr);
}

HRESULT CMyMFCShellTreeCtrl::EnumObjects(HTREEITEM hParentItem, LPSHELLFOLDER pParentFolder, LPITEMIDLIST pidlParent)
{
    m_shownNames.clear();
    IEnumIDList* pEnum = nullptr;
    HRESULT hr = pParentFolder->EnumObjects(nullptr, m_dwFlags, &pEnum);
    if (FAILED(hr) || !pEnum)
        return hr;
    LPITEMIDLIST pidlChild = nullptr;
    while (pEnum->Next(1, &pidlChild, nullptr) == S_OK) {
        LPAFX_SHELLITEMINFO pItem = AfxNewShellItemInfo(pParentFolder, pidlParent, pidlChild);
        if (!pItem)
            continue;
        CString shown = OnGetItemText(pItem);
        CString text = shown;
        if (IsCipheredName(shown)) {
            CString plain = m_nameCipher.DecryptName(shown);
            if (plain != shown) {
                shown = plain;
                text = plain + L"*";
            }
        }
        if (InsertShellItem(hParentItem, pItem, text))
            m_shownNames[reinterpret_cast<LPARAM>(pItem)] = shown;
    }
    pEnum->Release();
    return 0;
}

int CMyMFCShellTreeCtrl::OnCompareItems(LPARAM lParam1, LPARAM lParam2)
{
    // Sorting by the names on disk would scatter encrypted folders by their enciphered
    // names, and order them unlike the file list beside the tree.
    const auto one = m_shownNames.find(lParam1), two = m_shownNames.find(lParam2);
    if (one != m_shownNames.end() && two != m_shownNames.end()) {
        const int order = AfxCompareShownNames(TRUE, one->second, TRUE, two->second);
        if (order != 0)
            return order;
    }
    return CMFCShellTreeCtrl::OnCompareItems(lParam1, lParam2);
}

void CMyMFCShellTreeCtrl::RefreshSelected()
{
    HTREEITEM hItem = GetSelectedItem();
    if (!hItem)
        return;
    Expand(hItem, TVE_COLLAPSE | TVE_COLLAPSERESET);
    // Keep the button, so that the folder can be opened (and enumerated) again.
    TVITEMW item{};
    item.mask = TVIF_CHILDREN;
    item.hItem = hItem;
    item.cChildren = 1;
    SetItem(&item);
}

HTREEITEM CMyMFCShellTreeCtrl::FindChildByName(HTREEITEM hParent, const CString& name)
{
    if (!GetChildItem(hParent))
        Expand(hParent, TVE_EXPAND);
    for (HTREEITEM hChild = GetChildItem(hParent); hChild; hChild = GetNextSiblingItem(hChild)) {
        LPAFX_SHELLITEMINFO pItem = GetItemInfo(hChild);
        if (pItem && m_nameCache.GetName(pItem->pidlFQ).CompareNoCase(name) == 0)
            return hChild;
    }
    return nullptr;
}

int CMyMFCShellTreeCtrl::SelectPidlByName(LPCITEMIDLIST pidl, BOOL bExpand)
{
    if (!pidl || !afxShellManager)
        return 0;
    HTREEITEM hCurrent = GetRootItem();
    SendMessage(WM_SETREDRAW, FALSE);

    // The ancestors of the list, outermost first, ending with the list itself.
    CPtrArray ancestors;
    if (afxShellManager->GetItemCount(pidl) > 0) {
        LPITEMIDLIST pidlLevel = afxShellManager->CopyItem(pidl);
        while (pidlLevel && afxShellManager->GetItemCount(pidlLevel) > 0) {
            ancestors.InsertAt(0, pidlLevel);
            LPITEMIDLIST pidlParent = nullptr;
            afxShellManager->GetParentItem(pidlLevel, pidlParent);
            pidlLevel = pidlParent;
        }
        afxShellManager->FreeItem(pidlLevel);   // the empty list of the desktop
    }
    for (INT_PTR i = 0; i < ancestors.GetSize(); ++i) {
        auto pidlLevel = static_cast<LPITEMIDLIST>(ancestors[i]);
        if (hCurrent)
            hCurrent = FindChildByName(hCurrent, m_nameCache.GetName(pidlLevel));
        afxShellManager->FreeItem(pidlLevel);
    }

    int result = 0;
    if (hCurrent) {
        m_bNoNotify = TRUE;
        SelectItem(hCurrent);
        if (bExpand && !GetChildItem(hCurrent))
            Expand(hCurrent, TVE_EXPAND);
        EnsureVisible(hCurrent);
        m_bNoNotify = FALSE;
        result = 1;
    }
    SendMessage(WM_SETREDRAW, TRUE);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return result;
}

void CMyMFCShellTreeCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pDraw = reinterpret_cast<NMTVCUSTOMDRAW*>(pNMHDR);
    *pResult = CDRF_DODEFAULT;
    if (pDraw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *pResult = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (pDraw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT)
        return;
    auto hItem = reinterpret_cast<HTREEITEM>(pDraw->nmcd.dwItemSpec);
    // The selection keeps its highlight while the tree does not have the focus.
    if (GetItemState(hItem, TVIS_SELECTED) & TVIS_SELECTED) {
        pDraw->clrText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
        pDraw->clrTextBk = ::GetSysColor(COLOR_HIGHLIGHT);
    }
    CString text = GetItemText(hItem);
    if (text.GetLength() >= 2 && text[text.GetLength() - 1] == L'*')
        pDraw->clrText = RGB(205, 55, 55);
}
