#include "framework/StatusBar.h"

#include "framework/CmdUI.h"
#include "framework/FrameWnd.h"

#include <commctrl.h>

IMPLEMENT_DYNAMIC(CMFCStatusBar, CPane)

BEGIN_MESSAGE_MAP(CMFCStatusBar, CPane)
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

// Applies an indicator's enabled state: its text when enabled, nothing when not.
class CStatusCmdUI : public CCmdUI {
public:
    explicit CStatusCmdUI(CMFCStatusBar* bar) : m_bar(bar) {}
    void Enable(BOOL bOn) override;
    void SetCheck(int) override {}
    void SetText(LPCWSTR lpszText) override { m_bar->SetPaneText(static_cast<int>(m_nIndex), lpszText); }

    CString m_indicator;

private:
    CMFCStatusBar* m_bar;
};

void CStatusCmdUI::Enable(BOOL bOn)
{
    m_bEnableChanged = TRUE;
    m_bar->SetPaneText(static_cast<int>(m_nIndex), bOn ? m_indicator.GetString() : L"");
}

} // namespace

BOOL CMFCStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    DWORD windowStyle = TakeBarStyle(dwStyle, pParentWnd);
    return CWnd::CreateEx(0, STATUSCLASSNAMEW, nullptr,
                          windowStyle | WS_CHILD | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER | SBARS_SIZEGRIP,
                          CRect(0, 0, 0, 0), pParentWnd, nID);
}

BOOL CMFCStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    m_panes.clear();
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, GetFont() ? static_cast<HGDIOBJ>(GetFont()) : ::GetStockObject(DEFAULT_GUI_FONT));
    for (int i = 0; i < nIDCount; ++i) {
        Pane pane{lpIDArray[i], CString(), CString(), 0};
        if (pane.id != ID_SEPARATOR) {
            pane.indicator.LoadString(pane.id);
            SIZE extent{};
            ::GetTextExtentPoint32W(dc, pane.indicator, pane.indicator.GetLength(), &extent);
            pane.width = extent.cx + 12;
        }
        m_panes.push_back(pane);
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    UpdateParts();
    return TRUE;
}

void CMFCStatusBar::UpdateParts()
{
    if (m_panes.empty())
        return;
    CRect client;
    GetClientRect(&client);
    // Right edges: the fixed panes are packed against the size grip, pane 0 takes the rest.
    std::vector<int> edges(m_panes.size());
    int right = client.right - ::GetSystemMetrics(SM_CXVSCROLL);
    for (size_t i = m_panes.size(); i-- > 1;) {
        edges[i] = right;
        right -= m_panes[i].width;
    }
    edges[0] = right;
    if (m_panes.size() > 1)
        edges.back() = -1;   // the last pane runs to the edge
    SendMessage(SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    for (size_t i = 0; i < m_panes.size(); ++i)
        SendMessage(SB_SETTEXTW, i, reinterpret_cast<LPARAM>(m_panes[i].text.GetString()));
}

BOOL CMFCStatusBar::SetPaneText(int nIndex, LPCWSTR lpszNewText, BOOL)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    Pane& pane = m_panes[static_cast<size_t>(nIndex)];
    if (pane.text == lpszNewText)
        return TRUE;
    pane.text = lpszNewText;
    SendMessage(SB_SETTEXTW, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(pane.text.GetString()));
    return TRUE;
}

CString CMFCStatusBar::GetPaneText(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetCount())
        return CString();
    return m_panes[static_cast<size_t>(nIndex)].text;
}

UINT CMFCStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].id : 0;
}

CSize CMFCStatusBar::CalcFixedLayout(BOOL, BOOL)
{
    // The status control's own height for its font.
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, GetFont() ? static_cast<HGDIOBJ>(GetFont()) : ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    return CSize(32767, metrics.tmHeight + 2 * ::GetSystemMetrics(SM_CYBORDER) + 6);
}

void CMFCStatusBar::OnSize(UINT nType, int cx, int cy)
{
    CPane::OnSize(nType, cx, cy);
    UpdateParts();
}

void CMFCStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler)
{
    CStatusCmdUI state(this);
    state.m_nIndexMax = static_cast<UINT>(m_panes.size());
    for (UINT i = 1; i < state.m_nIndexMax; ++i) {
        state.m_nIndex = i;
        state.m_nID = m_panes[i].id;
        state.m_indicator = m_panes[i].indicator;
        state.DoUpdate(pTarget, bDisableIfNoHandler);
    }
}
