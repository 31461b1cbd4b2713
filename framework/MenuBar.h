// The menu bar and popup menus.
// Simplified: CMFCMenuBar stands for the frame window's native menu and has no window of
// its own (its bar styles are kept and have no effect; fly-by help comes from the native
// menu's WM_MENUSELECT). CMFCPopupMenu wraps a native popup menu while it opens, so that
// the frame's OnShowPopupMenu can inspect and change its items; CMFCPopupMenuBar is the
// item list of that popup.
#pragma once

#include "framework/BasePane.h"

class CMFCToolBarMenuButton;

class CMFCMenuBar : public CPane {
    DECLARE_DYNAMIC(CMFCMenuBar)
public:
    // Succeeds when the frame has a native menu to stand for.
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT nID = AFX_IDW_MENUBAR);
    BOOL IsVisible() const override { return m_bHasMenu; }

private:
    BOOL m_bHasMenu = FALSE;
};

class CMFCPopupMenuBar {
public:
    explicit CMFCPopupMenuBar(HMENU hMenu) : m_hMenu(hMenu) {}
    // Position of the item with command nID, -1 when there is none.
    int CommandToIndex(UINT nID) const;
    int GetCount() const { return ::GetMenuItemCount(m_hMenu); }
    UINT GetItemID(int nIndex) const { return ::GetMenuItemID(m_hMenu, nIndex); }
    void RemoveAllButtons();
    // Replaces the items by copies of the items of hMenu.
    BOOL ImportFromMenu(HMENU hMenu);

    HMENU m_hMenu;
};

class CMFCPopupMenu {
public:
    CMFCPopupMenu(HMENU hMenu, CMFCToolBarMenuButton* pParentButton) : m_bar(hMenu), m_pParentButton(pParentButton) {}
    CMFCPopupMenuBar* GetMenuBar() { return &m_bar; }
    // The toolbar button that dropped this menu down; null for the window's menu.
    CMFCToolBarMenuButton* GetParentButton() const { return m_pParentButton; }
    HMENU GetHMenu() const { return m_bar.m_hMenu; }
    void RemoveAllItems() { m_bar.RemoveAllButtons(); }

private:
    CMFCPopupMenuBar m_bar;
    CMFCToolBarMenuButton* m_pParentButton;
};
