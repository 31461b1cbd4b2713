// The file list's context menu: the program's own items for the clicked item (encrypt,
// decrypt or enter the password) above the shell's menu of the clicked and the other
// selected items.
#include "app/shell/MyMFCShellListCtrl.h"

#include "core/FileKeys.h"
#include "res/Resource.h"

#include <shlwapi.h>

#include <vector>

namespace {

// The program's own commands lie above the shell's range of 1 to 0x7FFF.
const UINT kLastShellCommand = 0x7FFF;
const UINT kFirstOwnCommand = 32770;

// Copies the items of the first submenu of menu resource nMenuId to the top of hPopup.
void InsertOwnItems(HMENU hPopup, UINT nMenuId)
{
    HMENU hMenu = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(nMenuId));
    HMENU hOwn = hMenu ? ::GetSubMenu(hMenu, 0) : nullptr;
    int count = hOwn ? ::GetMenuItemCount(hOwn) : 0;
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = {};
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
        item.dwTypeData = text;
        item.cch = 256;
        if (::GetMenuItemInfoW(hOwn, static_cast<UINT>(i), TRUE, &item))
            ::InsertMenuItemW(hPopup, static_cast<UINT>(i), TRUE, &item);
    }
    if (hMenu)
        ::DestroyMenu(hMenu);
}

} // namespace

void CMyMFCShellListCtrl::OnContextMenu(CWnd* pWnd, CPoint point)
{
    if (m_bMenuOpen)
        return;
    if (!m_psfCurFolder) {
        CMFCShellListCtrl::OnContextMenu(pWnd, point);
        return;
    }
    int item = -1;
    if (point.x == -1 && point.y == -1) {
        // From the keyboard: the focused item (else the last selected one), with the menu
        // at the left edge of the item just below it.
        item = GetNextItem(-1, LVNI_FOCUSED | LVNI_SELECTED);
        for (int next = GetNextItem(-1, LVNI_SELECTED); item < 0 && next >= 0; next = GetNextItem(next, LVNI_SELECTED)) {
            if (GetNextItem(next, LVNI_SELECTED) < 0)
                item = next;
        }
        CRect bounds;
        if (item < 0 || !GetItemRect(item, &bounds, LVIR_BOUNDS))
            return;
        point = CPoint(bounds.left, bounds.bottom + 1);
        ClientToScreen(&point);
    } else {
        CPoint client = point;
        ScreenToClient(&client);
        item = ItemAtPoint(client);
        if (item < 0)
            return;
    }
    CString path;
    GetItemPath(path, item);
    LPCWSTR name = ::PathFindFileNameW(path);
    BOOL encrypted = !path.IsEmpty() && (IsEncryptedFileName(name) || IsCipheredName(name));
    UINT menuId = !encrypted ? IDR_LIST_PLAIN_MENU : IsFileKeySet() ? IDR_LIST_DECRYPT_MENU : IDR_LIST_PASSWORD_MENU;
    // The clicked item leads the shell's selection.
    if (!(GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED))
        SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
    SetItemState(item, LVIS_FOCUSED, LVIS_FOCUSED);
    ShowContextMenu(point, menuId, encrypted);
}

void CMyMFCShellListCtrl::ShowContextMenu(CPoint point, UINT nMenuId, BOOL bEncrypted)
{
    int clicked = GetNextItem(-1, LVNI_FOCUSED);
    LPAFX_SHELLITEMINFO pClicked = clicked >= 0 ? GetItemInfo(clicked) : nullptr;
    if (!pClicked || !m_psfCurFolder)
        return;
    std::vector<LPCITEMIDLIST> items{pClicked->pidlRel};
    for (int item = GetNextItem(-1, LVNI_SELECTED); item >= 0; item = GetNextItem(item, LVNI_SELECTED)) {
        LPAFX_SHELLITEMINFO pItem = GetItemInfo(item);
        if (item != clicked && pItem)
            items.push_back(pItem->pidlRel);
    }
    CString contextPath;
    GetItemPath(contextPath, clicked);

    IContextMenu* pMenu = nullptr;
    if (FAILED(m_psfCurFolder->GetUIObjectOf(m_hWnd, static_cast<UINT>(items.size()), items.data(), IID_IContextMenu,
                                             nullptr, reinterpret_cast<void**>(&pMenu))) ||
        !pMenu)
        return;
    pMenu->QueryInterface(IID_IContextMenu2, reinterpret_cast<void**>(&m_pContextMenu2));
    HMENU hPopup = ::CreatePopupMenu();
    if (hPopup && SUCCEEDED(pMenu->QueryContextMenu(hPopup, 0, 1, kLastShellCommand, CMF_EXPLORE))) {
        InsertOwnItems(hPopup, nMenuId);
        m_bMenuOpen = TRUE;
        UINT id = static_cast<UINT>(::TrackPopupMenu(hPopup, TPM_RIGHTBUTTON | TPM_RETURNCMD, point.x, point.y, 0, m_hWnd, nullptr));
        m_bMenuOpen = FALSE;
        UINT defaultId = ::GetMenuDefaultItem(hPopup, FALSE, 0);
        if (id >= kFirstOwnCommand) {
            SendToParent(WM_COMMAND, id);
        } else if (id >= 1 && id <= kLastShellCommand) {
            SFGAOF attributes = SFGAO_FOLDER;
            LPCITEMIDLIST child = pClicked->pidlRel;
            if (FAILED(m_psfCurFolder->GetAttributesOf(1, &child, &attributes)))
                attributes = 0;
            bool single = GetSelectedCount() == 1 && id == defaultId;
            if (single && (attributes & SFGAO_FOLDER)) {
                DisplayFolder(pClicked);   // frees pClicked with the old items
            } else if (single && bEncrypted && IsFileKeySet()) {
                m_contextPath = contextPath;
                m_nPendingCommand = ID_OPEN_TEMP_DECRYPT;
                SendToParent(WM_LIST_COMMAND, ID_OPEN_TEMP_DECRYPT);
            } else if (id == defaultId ? RunDefaultVerb(pClicked->pidlFQ) : InvokeShellCommand(pMenu, id)) {
                SendToParent(AFX_WM_ON_AFTER_SHELL_COMMAND, id);
            }
        }
    }
    if (hPopup)
        ::DestroyMenu(hPopup);
    if (m_pContextMenu2) {
        m_pContextMenu2->Release();
        m_pContextMenu2 = nullptr;
    }
    pMenu->Release();
}
