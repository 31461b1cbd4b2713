#include "viewers/WindowPlacement.h"

#include "framework/WinApp.h"
#include "framework/Wnd.h"

#include <cwchar>

namespace {

constexpr const wchar_t* kEntry = L"WindowPlacement";

// A stored value is outside input: only a rectangle of a sensible size that a monitor
// shows is taken.
bool IsSensiblePlace(const int values[6])
{
    constexpr long long kLargest = 32767;
    const long long width = static_cast<long long>(values[2]) - values[0];
    const long long height = static_cast<long long>(values[3]) - values[1];
    if (width <= 0 || height <= 0 || width > kLargest || height > kLargest)
        return false;
    const RECT rect{values[0], values[1], values[2], values[3]};
    return ::MonitorFromRect(&rect, MONITOR_DEFAULTTONULL) != nullptr;
}

// A top-level window's normal rectangle is kept in workspace coordinates (the work area
// of its monitor at the origin); the rectangle form stores screen coordinates.
CRect NormalRectOnScreen(const RECT& normal)
{
    CRect rect(normal);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (::GetMonitorInfoW(::MonitorFromRect(&normal, MONITOR_DEFAULTTONEAREST), &monitor))
        rect.OffsetRect(monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top);
    return rect;
}

} // namespace

BOOL ParseWindowPlacement(const CString& text, int values[6])
{
    wchar_t rest = 0;
    return std::swscanf(text.GetString(), L"%d,%d,%d,%d,%d,%d%lc", &values[0], &values[1], &values[2], &values[3],
                        &values[4], &values[5], &rest) == 6;
}

void SaveWindowPlacement(CWnd* pWnd, LPCWSTR lpszSection, BOOL bRectForm)
{
    CWinApp* pApp = AfxGetApp();
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!pApp || !pWnd || !::GetWindowPlacement(pWnd->m_hWnd, &placement))
        return;
    CString text;
    if (bRectForm && (::IsZoomed(pWnd->m_hWnd) || ::IsIconic(pWnd->m_hWnd))) {
        // Its rectangle now is not the window's own: the normal rectangle is kept, with
        // the show command that brings it back maximised when it was (or would come
        // back) maximised.
        const bool maximised = ::IsZoomed(pWnd->m_hWnd) || (placement.flags & WPF_RESTORETOMAXIMIZED) != 0;
        const CRect normal = NormalRectOnScreen(placement.rcNormalPosition);
        text.Format(L"%d,%d,%d,%d,%d,%d", normal.left, normal.top, normal.right, normal.bottom,
                    maximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL, 0);
    } else if (bRectForm) {
        CRect rect;
        pWnd->GetWindowRect(&rect);
        text.Format(L"%d,%d,%d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom, 1, 0);
    } else {
        const RECT& normal = placement.rcNormalPosition;
        text.Format(L"%d,%d,%d,%d,%d,%d", normal.left, normal.top, normal.right, normal.bottom,
                    static_cast<int>(placement.showCmd), static_cast<int>(placement.flags));
    }
    pApp->WriteProfileString(lpszSection, kEntry, text);
}

BOOL RestoreWindowPlacement(CWnd* pWnd, LPCWSTR lpszSection, BOOL bRectForm)
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp || !pWnd)
        return FALSE;
    CString text = pApp->GetProfileString(lpszSection, kEntry);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    int values[6];
    if (text.IsEmpty() || !::GetWindowPlacement(pWnd->m_hWnd, &placement) || !ParseWindowPlacement(text, values) ||
        !IsSensiblePlace(values))
        return FALSE;
    if (bRectForm) {
        if (!::SetWindowPos(pWnd->m_hWnd, nullptr, values[0], values[1], values[2] - values[0], values[3] - values[1],
                            SWP_NOZORDER | SWP_NOACTIVATE))
            return FALSE;
        if (values[4] != SW_SHOWMAXIMIZED)
            return TRUE;
        // Maximised over the rectangle just set, which stays its normal one for Restore.
        if (!::GetWindowPlacement(pWnd->m_hWnd, &placement))
            return FALSE;
        placement.showCmd = SW_SHOWMAXIMIZED;
        return ::SetWindowPlacement(pWnd->m_hWnd, &placement);
    }
    placement.rcNormalPosition = RECT{values[0], values[1], values[2], values[3]};
    placement.showCmd = static_cast<UINT>(values[4]);
    placement.flags = static_cast<UINT>(values[5]);
    return ::SetWindowPlacement(pWnd->m_hWnd, &placement);
}
