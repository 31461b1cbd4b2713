#include "viewers/PreviewBar.h"

#include "framework/MessageMap.h"

BEGIN_MESSAGE_MAP(CPreviewBar, CDockablePane)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

int CPreviewBar::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDockablePane::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Without its preview the pane stays empty; the frame goes on.
    m_preview.Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(), this, kPreviewId);
    return 0;
}

void CPreviewBar::OnSize(UINT nType, int cx, int cy)
{
    CDockablePane::OnSize(nType, cx, cy);
    if (m_preview.m_hWnd)
        m_preview.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CPreviewBar::OnEraseBkgnd(CDC*) { return TRUE; }
