// CFrameWnd: a top-level window with a menu, accelerators, a title from its resource
// string, bars laid out along its edges and a view filling the rest. Commands are routed
// to the active view (and through it to the document), then to the frame, then to the
// application. Menu items are updated through CCmdUI when their popup opens
// (WM_INITMENUPOPUP); with m_bAutoMenuEnable an item nobody handles is disabled. The
// status bar shows the first line of a command's string resource while its menu item or
// button is under the mouse, and toolbar tooltips show the second line.
#pragma once

#include "framework/Wnd.h"

#include <commctrl.h>

#include <vector>

class CBasePane;
class CDocument;
class CView;
struct CCreateContext;

class CFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CFrameWnd)
public:
    static const CRect rectDefault;

    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, LPCWSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext);
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void PostNcDestroy() override { delete this; }

    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    virtual void RecalcLayout(BOOL bNotify = TRUE);
    virtual void ActivateFrame(int nCmdShow = -1);
    void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);

    CView* GetActiveView() const { return m_pViewActive; }
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);

    // Status bar message pane: a text, or the prompt (first line) of string nID.
    void SetMessageText(LPCWSTR lpszText);
    void SetMessageText(UINT nID);
    virtual void GetMessageString(UINT nID, CString& rMessage) const;

    // Bars and panes created with this frame as their parent or dock site.
    void AddPane(CBasePane* pPane);
    void RemovePane(CBasePane* pPane);
    CBasePane* GetPane(UINT nID) const;

    CString m_strTitle;
    HACCEL m_hAccelTable = nullptr;
    BOOL m_bAutoMenuEnable = TRUE;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    int OnCreateHelper(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    void OnClose();
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    BOOL OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);
    void OnUpdateKeyIndicator(CCmdUI* pCmdUI);
    BOOL OnBarCheck(UINT nID);
    void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    void OnAppExit();

    // Before the items of a popup are updated: a frame may change the popup here.
    // FALSE leaves the popup as it is without updating it.
    virtual BOOL OnInitPopupMenu(HMENU hPopup);
    // After the items' update: their states are final.
    virtual void OnPopupMenuUpdated(HMENU) {}
    // Places the bars inside `rect` and leaves in it the room for the view.
    virtual void LayoutBars(CRect& rect);

    CView* m_pViewActive = nullptr;
    std::vector<CBasePane*> m_panes;
    BOOL m_bInRecalcLayout = FALSE;

    DECLARE_MESSAGE_MAP()
};
