#include "framework/MenuBar.h"

#include "framework/Menu.h"

IMPLEMENT_DYNAMIC(CMFCMenuBar, CPane)

BOOL CMFCMenuBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT)
{
    m_dwStyle = dwStyle & CBRS_ALL;
    m_bHasMenu = pParentWnd && ::GetMenu(pParentWnd->m_hWnd) != nullptr;
    return m_bHasMenu;
}

int CMFCPopupMenuBar::CommandToIndex(UINT nID) const
{
    int count = GetCount();
    for (int i = 0; i < count; ++i) {
        if (::GetMenuItemID(m_hMenu, i) == nID)
            return i;
    }
    return -1;
}

void CMFCPopupMenuBar::RemoveAllButtons()
{
    while (::GetMenuItemCount(m_hMenu) > 0)
        ::DeleteMenu(m_hMenu, 0, MF_BYPOSITION);
}

BOOL CMFCPopupMenuBar::ImportFromMenu(HMENU hMenu)
{
    if (!hMenu)
        return FALSE;
    RemoveAllButtons();
    CMenu::CopyItems(m_hMenu, hMenu);
    return TRUE;
}
