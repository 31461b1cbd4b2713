#include "framework/ReBar.h"

#include "framework/FrameWnd.h"

IMPLEMENT_DYNAMIC(CMFCReBar, CPane)

BEGIN_MESSAGE_MAP(CMFCReBar, CPane)
    ON_NOTIFY_REFLECT(RBN_HEIGHTCHANGE, &CMFCReBar::OnHeightChange)
END_MESSAGE_MAP()

BOOL CMFCReBar::Create(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID)
{
    DWORD windowStyle = TakeBarStyle(dwStyle, pParentWnd);
    if (!CWnd::CreateEx(0, REBARCLASSNAMEW, nullptr,
                        windowStyle | WS_CHILD | dwCtrlStyle | CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE,
                        CRect(0, 0, 100, 30), pParentWnd, nID))
        return FALSE;
    REBARINFO info{};
    info.cbSize = sizeof info;
    SendMessage(RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&info));
    return TRUE;
}

BOOL CMFCReBar::AddBar(CWnd* pBar, LPCWSTR pszText, DWORD dwStyle)
{
    if (!pBar->m_hWnd)
        return TRUE;   // nothing to show in a band
    CSize size;
    if (auto* pPane = dynamic_cast<CBasePane*>(pBar)) {
        size = pPane->CalcFixedLayout(FALSE, TRUE);
    } else {
        CRect rect;
        pBar->GetWindowRect(&rect);
        size = rect.Size();
    }
    REBARBANDINFOW band{};
    band.cbSize = sizeof band;
    band.fMask = RBBIM_STYLE | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_IDEALSIZE;
    band.fStyle = dwStyle | RBBS_CHILDEDGE;
    band.hwndChild = pBar->m_hWnd;
    band.cxMinChild = size.cx;
    band.cyMinChild = size.cy;
    band.cx = size.cx;
    band.cxIdeal = size.cx;
    CString text(pszText);
    if (pszText) {
        band.fMask |= RBBIM_TEXT;
        band.lpText = const_cast<LPWSTR>(text.GetString());
    }
    return SendMessage(RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band)) != 0;
}

CSize CMFCReBar::CalcFixedLayout(BOOL, BOOL)
{
    return CSize(32767, static_cast<int>(SendMessage(RB_GETBARHEIGHT)));
}

void CMFCReBar::OnHeightChange(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (m_pDockSite)
        m_pDockSite->RecalcLayout();
}
