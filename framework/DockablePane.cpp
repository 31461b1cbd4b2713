#include "framework/DockablePane.h"

#include "framework/FrameWndEx.h"
#include "framework/gdi/WindowDC.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CDockablePane, CPane)

BEGIN_MESSAGE_MAP(CDockablePane, CPane)
    ON_WM_NCCALCSIZE()
    ON_WM_NCPAINT()
    ON_WM_NCHITTEST()
    ON_WM_NCLBUTTONDOWN()
    ON_MESSAGE(WM_SETTEXT, &CDockablePane::OnSetText)
END_MESSAGE_MAP()

BOOL CDockablePane::Create(LPCWSTR lpszCaption, CWnd* pParentWnd, const RECT& rect, BOOL, UINT nID, DWORD dwStyle,
                           DWORD, DWORD)
{
    m_sizeInitial = CSize(rect.right - rect.left, rect.bottom - rect.top);
    DWORD windowStyle = TakeBarStyle(dwStyle, pParentWnd);
    LPCWSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorW(nullptr, IDC_ARROW),
                                      reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    return CWnd::CreateEx(0, cls, lpszCaption,
                          (windowStyle & ~WS_POPUP) | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                          CRect(rect), pParentWnd, nID);
}

void CDockablePane::DockToWindow(CDockablePane* pTargetWindow, DWORD dwAlignment)
{
    if (auto* pFrame = dynamic_cast<CFrameWndEx*>(m_pDockSite))
        pFrame->DockPaneNextTo(this, pTargetWindow, (dwAlignment & CBRS_ALIGN_BOTTOM) != 0);
}

int CDockablePane::CaptionHeight() const
{
    return ::GetSystemMetrics(SM_CYSMCAPTION) + 2;
}

CRect CDockablePane::CloseButtonRect(const CRect& window) const
{
    int size = CaptionHeight() - 4;
    return CRect(window.Width() - size - 2, 2, window.Width() - 2, 2 + size);
}

void CDockablePane::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* lpncsp)
{
    RECT& client = lpncsp->rgrc[0];
    client.top = (std::min)(client.top + CaptionHeight(), client.bottom);
}

void CDockablePane::OnNcPaint()
{
    CWindowDC dc(this);
    CRect window;
    GetWindowRect(&window);
    CRect caption(0, 0, window.Width(), CaptionHeight());
    dc.FillSolidRect(caption, ::GetSysColor(COLOR_BTNFACE));
    CRect line(0, caption.bottom - 1, caption.right, caption.bottom);
    dc.FillSolidRect(line, ::GetSysColor(COLOR_BTNSHADOW));

    CString title;
    GetWindowText(title);
    CRect text(caption.left + 4, caption.top, caption.right - CaptionHeight(), caption.bottom - 1);
    HGDIOBJ oldFont = dc.SelectObject(::GetStockObject(DEFAULT_GUI_FONT));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    dc.DrawText(title, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    dc.SelectObject(oldFont);

    // The close button: a cross drawn with lines (no symbol font needed).
    CRect close = CloseButtonRect(window);
    close.DeflateRect(3, 3);
    HPEN pen = ::CreatePen(PS_SOLID, 2, ::GetSysColor(COLOR_BTNTEXT));
    HGDIOBJ oldPen = dc.SelectObject(pen);
    ::MoveToEx(dc, close.left, close.top, nullptr);
    ::LineTo(dc, close.right, close.bottom);
    ::MoveToEx(dc, close.right, close.top, nullptr);
    ::LineTo(dc, close.left, close.bottom);
    dc.SelectObject(oldPen);
    ::DeleteObject(pen);
}

LRESULT CDockablePane::OnNcHitTest(CPoint point)
{
    CRect window;
    GetWindowRect(&window);
    CPoint local(point.x - window.left, point.y - window.top);
    if (local.y >= 0 && local.y < CaptionHeight())
        return CloseButtonRect(window).PtInRect(local) ? HTCLOSE : HTBORDER;
    return HTCLIENT;
}

void CDockablePane::OnNcLButtonDown(UINT nHitTest, CPoint)
{
    if (nHitTest == HTCLOSE)
        ShowPane(FALSE, FALSE, FALSE);
    else
        SetFocus();
}

LRESULT CDockablePane::OnSetText(WPARAM, LPARAM)
{
    LRESULT result = Default();
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    return result;
}
