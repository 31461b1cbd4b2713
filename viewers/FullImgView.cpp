#include "viewers/FullImgView.h"

#include "framework/MessageMap.h"
#include "framework/WinApp.h"
#include "res/Resource.h"
#include "viewers/WindowPlacement.h"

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
    RestoreWindowPlacement(this, kPlacementSection, TRUE);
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
    SaveWindowPlacement(this, kPlacementSection, TRUE);
    DestroyWindow();
}

void CFullImgView::PostNcDestroy()
{
    if (m_ppOwnerSlot && *m_ppOwnerSlot == this)
        *m_ppOwnerSlot = nullptr;
    delete this;
}
