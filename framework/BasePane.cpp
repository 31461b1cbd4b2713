#include "framework/BasePane.h"

#include "framework/FrameWnd.h"

IMPLEMENT_DYNAMIC(CBasePane, CWnd)
IMPLEMENT_DYNAMIC(CPane, CBasePane)

BEGIN_MESSAGE_MAP(CBasePane, CWnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, &CBasePane::OnIdleUpdateCmdUI)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CBasePane::~CBasePane()
{
    if (m_pDockSite)
        m_pDockSite->RemovePane(this);
}

DWORD CBasePane::TakeBarStyle(DWORD dwStyle, CWnd* pParentWnd)
{
    m_dwStyle = dwStyle & CBRS_ALL;
    for (CWnd* pWnd = pParentWnd; pWnd && !m_pDockSite; pWnd = pWnd->GetParent())
        m_pDockSite = dynamic_cast<CFrameWnd*>(pWnd);
    if (m_pDockSite)
        m_pDockSite->AddPane(this);
    return dwStyle & ~CBRS_ALL;
}

void CBasePane::ShowPane(BOOL bShow, BOOL, BOOL bActivate)
{
    // The keyboard focus does not stay in a pane that disappears.
    HWND focus = ::GetFocus();
    if (!bShow && m_pDockSite && (focus == m_hWnd || ::IsChild(m_hWnd, focus)))
        m_pDockSite->SetFocus();
    ShowWindow(bShow ? SW_SHOWNOACTIVATE : SW_HIDE);
    if (m_pDockSite)
        m_pDockSite->RecalcLayout();
    if (bShow && bActivate)
        SetFocus();
}

CSize CBasePane::CalcFixedLayout(BOOL, BOOL bHorz)
{
    CRect rect;
    GetWindowRect(&rect);
    return bHorz ? CSize(32767, rect.Height()) : CSize(rect.Width(), 32767);
}

void CBasePane::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

LRESULT CBasePane::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    if (IsWindowVisible() && m_pDockSite)
        OnUpdateCmdUI(m_pDockSite, static_cast<BOOL>(wParam));
    return 0;
}

void CBasePane::OnDestroy()
{
    if (m_pDockSite) {
        m_pDockSite->RemovePane(this);
        m_pDockSite = nullptr;
    }
    CWnd::OnDestroy();
}
