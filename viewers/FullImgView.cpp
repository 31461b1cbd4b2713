#include "viewers/FullImgView.h"

#include "framework/MessageMap.h"
#include "framework/WinApp.h"
#include "res/Resource.h"

#include <cstdio>
#include <cstdlib>

BEGIN_MESSAGE_MAP(CFullImgView, CDialogEx)
ON_WM_SIZE()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CFullImgView::CFullImgView() : CDialogEx(IDD_FULL_IMAGE_VIEW) {}

BOOL CFullImgView::CreateModeless(CWnd* parent)
{
    if (!parent)
        parent = CWnd::FromHandle(GetDesktopWindow());
    const BOOL created = Create(IDD_FULL_IMAGE_VIEW, parent);
    if (created)
        ShowWindow(SW_SHOW);
    return created;
}

BOOL CFullImgView::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    RestoreWindowPlacement(kPlacementSection);
    if (m_preview.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(), this, kPreviewId)) {
        // The viewer decodes at full size and scales only what does not fit.
        m_preview.SetFitToWindow(FALSE);
        m_preview.ShowWindow(SW_SHOW);
        CRect client;
        GetClientRect(&client);
        m_preview.SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (m_bEncrypted)
        ShowEncryptedFile(m_strPath);
    else
        ShowFile(m_strPath);
    CString shown = m_strDisplayName;
    if (shown.IsEmpty()) {
        wchar_t name[_MAX_FNAME] = {}, extension[_MAX_EXT] = {};
        _wsplitpath_s(m_strPath, nullptr, 0, nullptr, 0, name, _MAX_FNAME, extension, _MAX_EXT);
        shown = CString(name) + extension;
    }
    SetWindowText(L"Secure Viewer: " + shown);
    return TRUE;
}

void CFullImgView::ShowFile(LPCWSTR path)
{
    if (m_preview.m_hWnd)
        m_preview.ShowFile(path);
}

void CFullImgView::ShowEncryptedFile(LPCWSTR path)
{
    if (m_preview.m_hWnd)
        m_preview.ShowEncryptedFile(path);
}

void CFullImgView::OnSize(UINT nType, int cx, int cy)
{
    CDialogEx::OnSize(nType, cx, cy);
    if (m_preview.m_hWnd)
        m_preview.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CFullImgView::OnEraseBkgnd(CDC*) { return TRUE; }

void CFullImgView::OnCancel() { Close(); }

void CFullImgView::Close()
{
    SaveWindowPlacement(kPlacementSection, TRUE);
    DestroyWindow();
}

BOOL CFullImgView::SaveWindowPlacement(LPCWSTR section, BOOL useWindowRect)
{
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof(placement);
    CWinApp* app = AfxGetApp();
    if (!app || !GetWindowPlacement(m_hWnd, &placement))
        return FALSE;
    CString text;
    if (useWindowRect) {
        CRect window;
        ::GetWindowRect(m_hWnd, &window);
        text.Format(L"%d,%d,%d,%d,%d,%d", window.left, window.top, window.right, window.bottom, 1, 0);
    } else {
        const RECT& normal = placement.rcNormalPosition;
        text.Format(L"%d,%d,%d,%d,%d,%d", normal.left, normal.top, normal.right, normal.bottom,
                    static_cast<int>(placement.showCmd), static_cast<int>(placement.flags));
    }
    return app->WriteProfileString(section, L"WindowPlacement", text);
}

BOOL CFullImgView::RestoreWindowPlacement(LPCWSTR section)
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return FALSE;
    const CString text = app->GetProfileString(section, L"WindowPlacement", L"");
    int left = 0, top = 0, right = 0, bottom = 0, show = 0, flags = 0;
    wchar_t rest = 0;
    if (swscanf(text, L"%d,%d,%d,%d,%d,%d%lc", &left, &top, &right, &bottom, &show, &flags, &rest) != 6)
        return FALSE;
    // A stored value is outside input: only a rectangle of a sensible size that a
    // monitor shows is taken.
    constexpr long long kLargest = 32767;
    if (right <= left || bottom <= top || static_cast<long long>(right) - left > kLargest ||
        static_cast<long long>(bottom) - top > kLargest)
        return FALSE;
    const CRect rect(left, top, right, bottom);
    if (!::MonitorFromRect(&rect, MONITOR_DEFAULTTONULL))
        return FALSE;
    return SetWindowPos(nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void CFullImgView::PostNcDestroy()
{
    if (m_ppOwnerSlot && *m_ppOwnerSlot == this)
        *m_ppOwnerSlot = nullptr;
    delete this;
}
