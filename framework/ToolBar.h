// CMFCToolBar: a toolbar on the common toolbar control. The layout (commands and
// separators) comes from a toolbar resource, the images from bitmap strips (normal, hot
// and, for menus, small images); buttons may be replaced by menu or combo box buttons.
// After loading, the toolbar sends the registered message "TOOLBAR_RESETTOOLBAR" (wParam:
// resource id) to its frame, which replaces buttons there. At idle time every button is
// enabled or checked by its command's update handler; buttons nobody handles are disabled.
// Tooltips and status-bar prompts come from the commands' string resources; a right click
// sends "TOOLBAR_POPUPMENU" (lParam: screen point) to the frame.
// Simplified: no customisation (dragging buttons, the customise dialog and button) and no
// saved button layout; the toolbar is always the resource's layout after the reset.
#pragma once

#include "framework/BasePane.h"
#include "framework/ToolBarButtons.h"

#include <commctrl.h>

#include <memory>
#include <vector>

extern const UINT AFX_WM_RESETTOOLBAR;
extern const UINT AFX_WM_TOOLBARMENU;

#define AFX_DEFAULT_TOOLBAR_STYLE (WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_HIDE_INPLACE)

class CMFCToolBar : public CPane {
    DECLARE_DYNAMIC(CMFCToolBar)
public:
    ~CMFCToolBar() override;

    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT, DWORD dwStyle = AFX_DEFAULT_TOOLBAR_STYLE,
                  CRect rcBorders = CRect(1, 1, 1, 1), UINT nID = AFX_IDW_TOOLBAR);
    // uiColdResID: images of buttons not under the mouse (else uiResID's); uiHotResID:
    // images under the mouse (else uiResID's); uiMenuResID: small images for menus.
    BOOL LoadToolBar(UINT uiResID, UINT uiColdResID = 0, UINT uiMenuResID = 0, BOOL bLocked = FALSE,
                     UINT uiDisabledResID = 0, UINT uiMenuDisabledResID = 0, UINT uiHotResID = 0);
    int ReplaceButton(UINT uiCmd, const CMFCToolBarButton& button, BOOL bAll = FALSE);
    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    CMFCToolBarButton* GetButton(int iIndex) const;
    int CommandToIndex(UINT nIDFind) const;
    // Recomputes the toolbar's size (and its rebar band's) after its buttons changed.
    void AdjustLayout();

    BOOL IsVisible() const override;
    void ShowPane(BOOL bShow, BOOL bDelay, BOOL bActivate) override;
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler) override;

    // Button and image sizes of the toolbars created afterwards, and of menu images.
    static void SetSizes(SIZE sizeButton, SIZE sizeImage);
    static void SetMenuSizes(SIZE sizeButton, SIZE sizeImage);
    // Registers the small images of another toolbar resource for the menus.
    static BOOL AddToolBarForImageCollection(UINT uiResID, UINT uiBmpResID = 0, UINT uiColdResID = 0,
                                             UINT uiMenuResID = 0, UINT uiDisabledResID = 0,
                                             UINT uiMenuDisabledResID = 0);
    // The image index of a command in the toolbar images, -1 when it has none.
    static int GetCmdImage(UINT nID);
    // Draws a command's small image for a menu item; FALSE when it has none.
    static BOOL DrawMenuImage(HDC hDC, UINT nID, int x, int y, BOOL bDisabled);
    static BOOL HasMenuImage(UINT nID);
    static SIZE GetMenuImageSize();
    // There is no customisation mode.
    static BOOL IsCustomizeMode() { return FALSE; }
    static const std::vector<CMFCToolBar*>& GetAllToolbars();
    // The menu button whose drop-down menu hMenu is, while it is open.
    static CMFCToolBarMenuButton* GetDroppedDownButton(HMENU hMenu);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDropDown(NMHDR* pNMHDR, LRESULT* pResult);
    void OnHotItemChange(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnControlToolTip(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnDestroy();

    void RebuildNativeButtons();
    CMFCToolBarButton* ButtonFromNativeID(UINT nNativeID) const;

    std::vector<std::unique_ptr<CMFCToolBarButton>> m_buttons;
    HIMAGELIST m_hImages = nullptr;
    HIMAGELIST m_hHotImages = nullptr;

    DECLARE_MESSAGE_MAP()
};
