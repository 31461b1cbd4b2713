#include "framework/PaneDivider.h"

#include "framework/DockablePane.h"
#include "framework/FrameWndEx.h"

BEGIN_MESSAGE_MAP(CPaneDivider, CWnd)
    ON_WM_SETCURSOR()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BOOL CPaneDivider::Create()
{
    LPCWSTR cls = AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    return CWnd::CreateEx(0, cls, nullptr, WS_CHILD | WS_CLIPSIBLINGS, CRect(0, 0, 0, 0), m_pFrame, 0);
}

BOOL CPaneDivider::OnSetCursor(CWnd*, UINT, UINT)
{
    ::SetCursor(::LoadCursorW(nullptr, IsVertical() ? IDC_SIZEWE : IDC_SIZENS));
    return TRUE;
}

void CPaneDivider::OnLButtonDown(UINT, CPoint)
{
    m_bDragging = TRUE;
    SetCapture(m_hWnd);
}

void CPaneDivider::OnMouseMove(UINT, CPoint point)
{
    if (!m_bDragging)
        return;
    ClientToScreen(&point);
    m_pFrame->ScreenToClient(&point);
    if (IsVertical()) {
        m_pFrame->SetColumnWidth(point.x);
    } else {
        // The pane below keeps what lies between the pointer and its bottom edge.
        CRect below;
        m_pPaneBelow->GetWindowRect(&below);
        m_pFrame->ScreenToClient(&below);
        m_pFrame->SetPaneHeight(m_pPaneBelow, below.bottom - point.y - Thickness() / 2);
    }
}

void CPaneDivider::OnLButtonUp(UINT, CPoint)
{
    if (m_bDragging) {
        m_bDragging = FALSE;
        ::ReleaseCapture();
    }
}
