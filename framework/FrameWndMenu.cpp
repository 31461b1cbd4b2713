// CFrameWnd: menu updates, status-bar messages and tooltips.
#include "framework/FrameWnd.h"

#include "framework/CmdUI.h"
#include "framework/StatusBar.h"

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu)
{
    if (bSysMenu || !OnInitPopupMenu(pPopupMenu->m_hMenu))
        return;
    AfxUpdateMenuItems(pPopupMenu, this, m_bAutoMenuEnable);
    OnPopupMenuUpdated(pPopupMenu->m_hMenu);
}

BOOL CFrameWnd::OnInitPopupMenu(HMENU)
{
    return TRUE;
}

void CFrameWnd::OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu)
{
    if (nFlags == 0xFFFF && !hSysMenu) {
        SetMessageText(AFX_IDS_IDLEMESSAGE);   // the menu has closed
        return;
    }
    if (nFlags & (MF_SEPARATOR | MF_POPUP | MF_SYSMENU))
        SetMessageText(L"");
    else
        SetMessageText(nItemID);
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    CString message;
    if (lParam)
        message = reinterpret_cast<LPCWSTR>(lParam);
    else if (wParam)
        GetMessageString(static_cast<UINT>(wParam), message);
    for (CBasePane* pPane : m_panes) {
        if (auto* pStatus = dynamic_cast<CMFCStatusBar*>(pPane)) {
            pStatus->SetPaneText(0, message);
            break;
        }
    }
    return 0;
}

void CFrameWnd::SetMessageText(LPCWSTR lpszText)
{
    SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(lpszText));
}

void CFrameWnd::SetMessageText(UINT nID)
{
    SendMessage(WM_SETMESSAGESTRING, nID, 0);
}

void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const
{
    // A command's string is "prompt\ntooltip": the status bar shows the prompt.
    CString full;
    if (full.LoadString(nID))
        AfxExtractSubString(rMessage, full, 0);
    else
        rMessage.Empty();
}

BOOL CFrameWnd::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
    UINT_PTR nID = pNMHDR->idFrom;
    if (info->uFlags & TTF_IDISHWND)
        nID = static_cast<UINT_PTR>(::GetDlgCtrlID(reinterpret_cast<HWND>(nID)));
    if (nID == 0)
        return FALSE;
    CString full, tip;
    if (full.LoadString(static_cast<UINT>(nID)))
        AfxExtractSubString(tip, full, 1);
    lstrcpynW(info->szText, tip, static_cast<int>(std::size(info->szText)));
    info->lpszText = info->szText;
    info->hinst = nullptr;
    *pResult = 0;
    return TRUE;
}
