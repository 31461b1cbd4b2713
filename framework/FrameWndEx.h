// CFrameWndEx: the frame with bars and dockable panes.
// Simplified: the menu stays the window's native menu (CMFCMenuBar has no window); the
// toolbar, rebar and status bar are the common controls; docked panes form one column at
// the left edge with dividers (see CDockablePane), and nothing floats or auto-hides. There
// is no visual manager and no customisation mode. The layout (window position, pane
// visibility and sizes, toolbar shown) is saved under the application's "Workspace"
// section when the frame closes and restored when it is loaded, unless CleanState removed it.
// Popup menus (the native menu's popups and the toolbar's drop-down menus) pass through
// OnShowPopupMenu before their items are updated.
#pragma once

#include "framework/FrameWnd.h"

#include <vector>

class CDockablePane;
class CMFCPopupMenu;
class CPaneDivider;

class CFrameWndEx : public CFrameWnd {
    DECLARE_DYNAMIC(CFrameWndEx)
public:
    ~CFrameWndEx() override;

    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    void RecalcLayout(BOOL bNotify = TRUE) override;

    void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }
    // Docks a pane: a dockable pane joins the bottom of the pane column; bars stay where
    // their alignment puts them.
    void DockPane(CBasePane* pBar);
    void DockPaneNextTo(CDockablePane* pPane, CDockablePane* pTarget, BOOL bBelow);
    void ShowPane(CBasePane* pBar, BOOL bShow, BOOL bDelay, BOOL bActivate);

    // Called for every popup menu before its items are updated; FALSE refuses it.
    virtual BOOL OnShowPopupMenu(CMFCPopupMenu* pMenuPopup);

    // Workspace layout under the application's registry section.
    void SaveWorkspace();
    void LoadWorkspace();

    // Dragging a divider: the column width, or the height of the pane below the divider.
    void SetColumnWidth(int width);
    void SetPaneHeight(CDockablePane* pPane, int height);
    int GetColumnWidth() const { return m_nColumnWidth; }

protected:
    void OnClose();
    void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    BOOL OnInitPopupMenu(HMENU hPopup) override;
    void OnPopupMenuUpdated(HMENU hPopup) override;
    void LayoutBars(CRect& rect) override;

    struct DockedPane {
        CDockablePane* pane;
        int height;              // wanted height (the first visible pane takes the rest)
        CPaneDivider* divider;   // the divider above this pane (none for the first)
    };
    std::vector<DockedPane> m_column;
    CPaneDivider* m_pColumnDivider = nullptr;
    int m_nColumnWidth = 0;
    DWORD m_dwDockStyle = 0;

    DECLARE_MESSAGE_MAP()
};
