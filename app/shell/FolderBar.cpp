#include "app/shell/FolderBar.h"

#include "app/shell/ParvettoApp.h"
#include "app/shell/ParvettoView.h"
#include "framework/base/Trace.h"

#include <shlobj.h>

BEGIN_MESSAGE_MAP(CFolderBar, CDockablePane)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
    ON_REGISTERED_MESSAGE(g_recycleBinNotifyMsg, &CFolderBar::OnNotifyRecycleBin)
END_MESSAGE_MAP()

int CFolderBar::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDockablePane::OnCreate(lpCreateStruct) == -1)
        return -1;
    DWORD style = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
    if (!m_tree.Create(style, CRect(0, 0, 0, 0), this, 1))
        return -1;

    // Without the Recycle Bin's item list the pane simply goes without its notifications.
    PIDLIST_ABSOLUTE bin = nullptr;
    if (FAILED(::SHGetSpecialFolderLocation(m_hWnd, CSIDL_BITBUCKET, &bin)))
        return 0;
    SHChangeNotifyEntry entry{bin, TRUE};
    m_notifyId = ::SHChangeNotifyRegister(m_hWnd, SHCNRF_InterruptLevel | SHCNRF_ShellLevel | SHCNRF_RecursiveInterrupt,
                                          SHCNE_ALLEVENTS, g_recycleBinNotifyMsg, 1, &entry);
    ::CoTaskMemFree(bin);
    return 0;
}

void CFolderBar::OnSize(UINT nType, int cx, int cy)
{
    CDockablePane::OnSize(nType, cx, cy);
    CRect client;
    GetClientRect(&client);
    m_tree.SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CFolderBar::OnSetFocus(CWnd* pOldWnd)
{
    CDockablePane::OnSetFocus(pOldWnd);
    m_tree.SetFocus();
}

BOOL CFolderBar::OnEraseBkgnd(CDC*)
{
    return TRUE;   // the tree covers the whole client area
}

void CFolderBar::OnDestroy()
{
    CDockablePane::OnDestroy();
    if (m_notifyId) {
        ::SHChangeNotifyDeregister(m_notifyId);
        m_notifyId = 0;
        TRACE(L"exit: Folders pane ended its shell notification");
    }
}

LRESULT CFolderBar::OnNotifyRecycleBin(WPARAM, LPARAM lParam)
{
    const LONG event = static_cast<LONG>(lParam);
    CMFCShellListCtrl* pList = m_tree.GetRelatedList();
    auto* pView = pList ? dynamic_cast<CParvettoView*>(pList->GetParent()) : nullptr;
    if (event & SHCNE_UPDATEIMAGE) {
        // Icons changed (the bin's empty or full one): the tree is built again, at the
        // list's folder.
        if (pView)
            pView->SyncTreeToList();
        else
            m_tree.Refresh();
    }
    // Items went into the bin or left it: the list and the tree's folder are read again
    // at the next idle moment (one refresh for a burst of events). The list keeps its
    // folder: a file deleted elsewhere must not take the user away from it.
    if ((event & (SHCNE_ATTRIBUTES | SHCNE_UPDATEITEM | SHCNE_FREESPACE)) && pView)
        pView->SetRefreshPending();
    return 1;
}
