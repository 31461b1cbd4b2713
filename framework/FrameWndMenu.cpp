// CFrameWnd: menu updates, status-bar messages and tooltips.
#include "framework/FrameWnd.h"

#include "framework/CmdUI.h"
#include "framework/StatusBar.h"

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu)
{
    if (bSysMenu || !OnInitPopupMenu(pPopupMenu->m_hMenu))
        return;
    CCmdUI state;
    state.m_pMenu = pPopupMenu;
    state.m_nIndexMax = static_cast<UINT>(pPopupMenu->GetMenuItemCount());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = pPopupMenu->GetMenuItemID(static_cast<int>(state.m_nIndex));
        if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1))
            continue;   // separators and submenus
        state.m_pSubMenu = nullptr;
        // System commands (0xF000 and above) are never disabled for want of a handler.
        state.DoUpdate(this, m_bAutoMenuEnable && state.m_nID < 0xF000);
        state.m_nIndexMax = static_cast<UINT>(pPopupMenu->GetMenuItemCount());
    }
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
