#include "app/shell/FolderBar.h"

#include "app/shell/ParvettoApp.h"
#include "framework/base/Trace.h"

#include <shlobj.h>

BEGIN_MESSAGE_MAP(CFolderBar, CDockablePane)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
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
