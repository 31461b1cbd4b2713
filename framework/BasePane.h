// CBasePane and CPane: the common part of bars and panes. A pane belongs to a frame (its
// dock site), which lays it out: bars along the top and bottom edges, dockable panes in a
// column at the left (see CFrameWndEx). At idle time (WM_IDLEUPDATECMDUI) a visible pane
// updates its controls through CCmdUI against its frame.
#pragma once

#include "framework/Wnd.h"

// Bar styles (kept in the pane, not in the window style)
#define CBRS_ALIGN_LEFT 0x1000L
#define CBRS_ALIGN_TOP 0x2000L
#define CBRS_ALIGN_RIGHT 0x4000L
#define CBRS_ALIGN_BOTTOM 0x8000L
#define CBRS_ALIGN_ANY 0xF000L
#define CBRS_BORDER_LEFT 0x0100L
#define CBRS_BORDER_TOP 0x0200L
#define CBRS_BORDER_RIGHT 0x0400L
#define CBRS_BORDER_BOTTOM 0x0800L
#define CBRS_BORDER_ANY 0x0F00L
#define CBRS_TOOLTIPS 0x0010L
#define CBRS_FLYBY 0x0020L
#define CBRS_HIDE_INPLACE 0x0008L
#define CBRS_SIZE_DYNAMIC 0x0004L
#define CBRS_SIZE_FIXED 0x0002L
#define CBRS_GRIPPER 0x00400000L
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_ALL 0x0040FFFFL

class CFrameWnd;

class CBasePane : public CWnd {
    DECLARE_DYNAMIC(CBasePane)
public:
    ~CBasePane() override;

    DWORD GetPaneStyle() const { return m_dwStyle; }
    void SetPaneStyle(DWORD dwNewStyle) { m_dwStyle = dwNewStyle; }
    void EnableDocking(DWORD dwAlignment) { m_dwEnabledAlignment = dwAlignment; }
    DWORD GetEnabledAlignment() const { return m_dwEnabledAlignment; }
    CFrameWnd* GetDockSiteFrameWnd() const { return m_pDockSite; }

    // Visible means shown by the program, whether or not the frame is on screen yet.
    virtual BOOL IsVisible() const { return m_hWnd && (GetStyle() & WS_VISIBLE) != 0; }
    virtual void ShowPane(BOOL bShow, BOOL bDelay, BOOL bActivate);
    // The size the pane needs across the frame (bHorz) or along it.
    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler);

protected:
    // Splits the CBRS_ bits from a window style, remembers them and the frame.
    DWORD TakeBarStyle(DWORD dwStyle, CWnd* pParentWnd);
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    void OnDestroy();

    DWORD m_dwStyle = 0;
    DWORD m_dwEnabledAlignment = 0;
    CFrameWnd* m_pDockSite = nullptr;

    DECLARE_MESSAGE_MAP()
};

class CPane : public CBasePane {
    DECLARE_DYNAMIC(CPane)
};
