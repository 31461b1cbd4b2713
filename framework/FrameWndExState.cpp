// CFrameWndEx: saving and restoring the workspace layout.
#include "framework/FrameWndEx.h"

#include "framework/DockablePane.h"
#include "framework/ToolBar.h"
#include "framework/WinAppEx.h"

namespace {

CString Entry(LPCWSTR name, UINT id)
{
    CString entry;
    entry.Format(L"%s-%u", name, id);
    return entry;
}

} // namespace

void CFrameWndEx::SaveWorkspace()
{
    auto* pApp = dynamic_cast<CWinAppEx*>(AfxGetApp());
    if (!pApp || !m_hWnd)
        return;
    CString frame = pApp->GetRegSectionPath(L"MainFrame");
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (::GetWindowPlacement(m_hWnd, &placement)) {
        pApp->WriteProfileBinary(frame, L"Rect", reinterpret_cast<LPBYTE>(&placement.rcNormalPosition),
                                 sizeof placement.rcNormalPosition);
        pApp->WriteProfileInt(frame, L"ShowCmd", IsZoomed() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    }

    CString panes = pApp->GetRegSectionPath(L"Panes");
    pApp->WriteProfileInt(panes, L"ColumnWidth", m_nColumnWidth);
    for (const DockedPane& entry : m_column) {
        UINT id = static_cast<UINT>(entry.pane->GetDlgCtrlID());
        pApp->WriteProfileInt(panes, Entry(L"Visible", id), entry.pane->IsVisible());
        pApp->WriteProfileInt(panes, Entry(L"Height", id), entry.height);
    }
    for (CBasePane* pPane : m_panes) {
        if (auto* pToolBar = dynamic_cast<CMFCToolBar*>(pPane))
            pApp->WriteProfileInt(pApp->GetRegSectionPath(L"Bars"), Entry(L"Visible", pToolBar->GetDlgCtrlID()),
                                  pToolBar->IsVisible());
    }
}

void CFrameWndEx::LoadWorkspace()
{
    auto* pApp = dynamic_cast<CWinAppEx*>(AfxGetApp());
    if (!pApp)
        return;
    CString frame = pApp->GetRegSectionPath(L"MainFrame");
    LPBYTE data = nullptr;
    UINT bytes = 0;
    if (pApp->GetProfileBinary(frame, L"Rect", &data, &bytes)) {
        RECT rect{};
        if (bytes == sizeof rect)
            memcpy(&rect, data, sizeof rect);
        delete[] data;
        // Only a position that is still on a screen.
        if (bytes == sizeof rect && rect.right > rect.left && rect.bottom > rect.top &&
            ::MonitorFromRect(&rect, MONITOR_DEFAULTTONULL)) {
            WINDOWPLACEMENT placement{};
            placement.length = sizeof placement;
            ::GetWindowPlacement(m_hWnd, &placement);
            placement.rcNormalPosition = rect;
            placement.showCmd = IsWindowVisible() ? SW_SHOWNORMAL : SW_HIDE;
            ::SetWindowPlacement(m_hWnd, &placement);
        }
        int show = static_cast<int>(pApp->GetProfileInt(frame, L"ShowCmd", SW_SHOWNORMAL));
        if (show == SW_SHOWMAXIMIZED && (pApp->m_nCmdShow == SW_SHOWNORMAL || pApp->m_nCmdShow == SW_SHOWDEFAULT ||
                                         pApp->m_nCmdShow == SW_SHOW))
            pApp->m_nCmdShow = SW_SHOWMAXIMIZED;
    }

    CString panes = pApp->GetRegSectionPath(L"Panes");
    m_nColumnWidth = static_cast<int>(pApp->GetProfileInt(panes, L"ColumnWidth", m_nColumnWidth));
    for (DockedPane& entry : m_column) {
        UINT id = static_cast<UINT>(entry.pane->GetDlgCtrlID());
        entry.height = static_cast<int>(pApp->GetProfileInt(panes, Entry(L"Height", id), entry.height));
        BOOL visible = pApp->GetProfileInt(panes, Entry(L"Visible", id), entry.pane->IsVisible()) != 0;
        entry.pane->ShowWindow(visible ? SW_SHOWNOACTIVATE : SW_HIDE);
    }
    for (CBasePane* pPane : m_panes) {
        if (auto* pToolBar = dynamic_cast<CMFCToolBar*>(pPane)) {
            CString bars = pApp->GetRegSectionPath(L"Bars");
            BOOL visible = pApp->GetProfileInt(bars, Entry(L"Visible", pToolBar->GetDlgCtrlID()), TRUE) != 0;
            if (!visible)
                pToolBar->ShowPane(FALSE, FALSE, FALSE);
        }
    }
}
