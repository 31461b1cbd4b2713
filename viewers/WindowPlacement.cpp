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
    if (bRectForm) {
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
    if (bRectForm)
        return ::SetWindowPos(pWnd->m_hWnd, nullptr, values[0], values[1], values[2] - values[0], values[3] - values[1],
                              SWP_NOZORDER | SWP_NOACTIVATE);
    placement.rcNormalPosition = RECT{values[0], values[1], values[2], values[3]};
    placement.showCmd = static_cast<UINT>(values[4]);
    placement.flags = static_cast<UINT>(values[5]);
    return ::SetWindowPlacement(pWnd->m_hWnd, &placement);
}
