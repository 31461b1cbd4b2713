#include "framework/ClassicToolBar.h"

#include "framework/CmdTarget.h"
#include "framework/CmdUI.h"
#include "framework/FrameworkIds.h"
#include "framework/ToolBarResource.h"
#include "framework/base/Module.h"

#include <vector>

IMPLEMENT_DYNAMIC(CToolBar, CWnd)

namespace {

// Enables or disables one toolbar button.
class CToolBarCmdUI : public CCmdUI {
public:
    explicit CToolBarCmdUI(HWND hToolBar) : m_hToolBar(hToolBar) {}
    void Enable(BOOL bOn) override
    {
        ::SendMessageW(m_hToolBar, TB_ENABLEBUTTON, m_nID, MAKELPARAM(bOn ? TRUE : FALSE, 0));
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int nCheck) override { ::SendMessageW(m_hToolBar, TB_CHECKBUTTON, m_nID, MAKELPARAM(nCheck != 0, 0)); }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    void SetText(LPCWSTR) override {}

private:
    HWND m_hToolBar;
};

} // namespace

CToolBar::~CToolBar()
{
    if (m_hWnd)
        DestroyWindow();
    if (m_hImages)
        ImageList_Destroy(m_hImages);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect, UINT nID)
{
    m_dwBarStyle = dwStyle & CBRS_ALL;
    // The owner places and sizes the bar: the control neither aligns nor sizes itself.
    DWORD style = (dwStyle & ~CBRS_ALL) | dwCtrlStyle | WS_CHILD | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN |
                  TBSTYLE_TOOLTIPS;
    if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEW, nullptr, style, CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    return TRUE;
}

BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
    std::vector<UINT> items;
    SIZE imageSize{};
    if (!AfxReadToolBarLayout(nIDResource, items, imageSize))
        return FALSE;
    HIMAGELIST images = AfxLoadImageStrip(nIDResource, imageSize);
    if (!images)
        return FALSE;
    if (m_hImages)
        ImageList_Destroy(m_hImages);
    m_hImages = images;
    while (SendMessage(TB_DELETEBUTTON, 0))
        ;
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(imageSize.cx, imageSize.cy));
    SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_hImages));
    std::vector<TBBUTTON> buttons;
    int image = 0;
    for (UINT id : items) {
        TBBUTTON button{};
        if (id == 0) {
            button.fsStyle = BTNS_SEP;
        } else {
            button.iBitmap = image++;
            button.idCommand = static_cast<int>(id);
            button.fsState = TBSTATE_ENABLED;
            button.fsStyle = BTNS_BUTTON;
        }
        button.iString = -1;
        buttons.push_back(button);
    }
    SendMessage(TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    return TRUE;
}

int CToolBar::GetBarHeight() const
{
    // One row of buttons with a border of 2 pixels above and below.
    return HIWORD(static_cast<DWORD>(SendMessage(TB_GETBUTTONSIZE))) + 4;
}

void CToolBar::UpdateButtons(CCmdTarget* pTarget)
{
    if (!m_hWnd || !pTarget)
        return;
    CToolBarCmdUI state(m_hWnd);
    int count = static_cast<int>(SendMessage(TB_BUTTONCOUNT));
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        if (!SendMessage(TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button)) || (button.fsStyle & BTNS_SEP))
            continue;
        state.m_nID = static_cast<UINT>(button.idCommand);
        state.m_nIndex = static_cast<UINT>(i);
        state.m_nIndexMax = static_cast<UINT>(count);
        state.DoUpdate(pTarget, TRUE);
    }
}

BOOL CToolBar::IsButtonEnabled(UINT nID) const
{
    return SendMessage(TB_ISBUTTONENABLED, nID) != 0;
}

BOOL CToolBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->code == TTN_GETDISPINFOW && (m_dwBarStyle & CBRS_TOOLTIPS)) {
        // The tooltip is the text after the line feed of the command's string, or all of it.
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        m_strTip.Empty();
        CString text;
        if (text.LoadString(static_cast<UINT>(header->idFrom))) {
            int newline = text.Find(L'\n');
            m_strTip = newline >= 0 ? text.Mid(newline + 1) : text;
        }
        info->lpszText = const_cast<LPWSTR>(m_strTip.GetString());
        *pResult = 0;
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}
