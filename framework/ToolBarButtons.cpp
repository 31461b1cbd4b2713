#include "framework/ToolBarButtons.h"

#include "framework/Menu.h"
#include "framework/ToolBar.h"

IMPLEMENT_DYNAMIC(CMFCToolBarButton, CObject)
IMPLEMENT_DYNAMIC(CMFCToolBarMenuButton, CMFCToolBarButton)
IMPLEMENT_DYNAMIC(CMFCToolBarComboBoxButton, CMFCToolBarButton)

CMFCToolBarButton::CMFCToolBarButton(UINT uiID, int iImage, LPCWSTR lpszText)
    : m_nID(uiID), m_iImage(iImage), m_strText(lpszText), m_nNativeID(uiID)
{
}

CMFCToolBarButton::CMFCToolBarButton(const CMFCToolBarButton& other)
    : CObject(), m_nID(other.m_nID), m_iImage(other.m_iImage), m_strText(other.m_strText),
      m_nNativeID(other.m_nNativeID)
{
}

BYTE CMFCToolBarButton::GetNativeStyle() const
{
    return IsSeparator() ? BTNS_SEP : BTNS_BUTTON;
}

BOOL CMFCToolBarButton::NotifyCommand(int)
{
    return FALSE;
}

CMFCToolBarMenuButton::CMFCToolBarMenuButton(UINT uiID, HMENU hMenu, int iImage, LPCWSTR lpszText)
    : CMFCToolBarButton(uiID, iImage, lpszText), m_hMenu(::CreatePopupMenu())
{
    if (hMenu)
        CMenu::CopyItems(m_hMenu, hMenu);
}

CMFCToolBarMenuButton::CMFCToolBarMenuButton(const CMFCToolBarMenuButton& other)
    : CMFCToolBarButton(other), m_hMenu(other.CreateMenu())
{
}

CMFCToolBarMenuButton::~CMFCToolBarMenuButton()
{
    ::DestroyMenu(m_hMenu);
}

BYTE CMFCToolBarMenuButton::GetNativeStyle() const
{
    return m_nID == static_cast<UINT>(-1) ? BTNS_WHOLEDROPDOWN : BTNS_DROPDOWN;
}

HMENU CMFCToolBarMenuButton::CreateMenu() const
{
    HMENU copy = ::CreatePopupMenu();
    CMenu::CopyItems(copy, m_hMenu);
    return copy;
}

BOOL CMFCToolBarComboBoxCtrl::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && !SendMessage(CB_GETDROPPEDSTATE)) {
        if (pMsg->wParam == VK_RETURN) {
            m_pButton->PostCommand();
            return TRUE;
        }
        if (pMsg->wParam == VK_ESCAPE) {
            // Back to the window the toolbar works for.
            if (CWnd* pTop = GetTopLevelParent())
                pTop->SetFocus();
            return TRUE;
        }
    }
    return FALSE;
}

CMFCToolBarComboBoxButton::CMFCToolBarComboBoxButton(UINT uiID, int iImage, DWORD dwStyle, int iWidth)
    : CMFCToolBarButton(uiID, iImage), m_dwStyle(dwStyle), m_iWidth(iWidth > 0 ? iWidth : 150)
{
}

CMFCToolBarComboBoxButton::CMFCToolBarComboBoxButton(const CMFCToolBarComboBoxButton& other)
    : CMFCToolBarButton(other), m_dwStyle(other.m_dwStyle), m_iWidth(other.m_iWidth)
{
}

CMFCToolBarComboBoxButton::~CMFCToolBarComboBoxButton()
{
    OnDetach();
}

BYTE CMFCToolBarComboBoxButton::GetNativeStyle() const
{
    return BTNS_SEP;   // a separator as wide as the control, which covers it
}

void CMFCToolBarComboBoxButton::OnAttach(CMFCToolBar* pToolBar)
{
    m_pToolBar = pToolBar;
    m_pCombo = std::make_unique<CMFCToolBarComboBoxCtrl>(this);
    DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_AUTOHSCROLL | m_dwStyle;
    if (!m_pCombo->Create(style, CRect(0, 0, m_iWidth, 200), pToolBar, m_nID)) {
        m_pCombo.reset();
        return;
    }
    m_pCombo->SetFont(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));

    // The control and its edit field show the command's tooltip (see CMFCToolBar).
    HWND tip = reinterpret_cast<HWND>(pToolBar->SendMessage(TB_GETTOOLTIPS));
    for (HWND tool : {m_pCombo->m_hWnd, m_pCombo->GetEditHwnd()}) {
        if (!tip || !tool)
            continue;
        TTTOOLINFOW info{};
        info.cbSize = sizeof info;
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        info.hwnd = pToolBar->m_hWnd;
        info.uId = reinterpret_cast<UINT_PTR>(tool);
        info.lpszText = LPSTR_TEXTCALLBACKW;
        ::SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
}

void CMFCToolBarComboBoxButton::OnMove(const RECT& rect)
{
    if (!m_pCombo)
        return;
    m_pCombo->MoveWindow(rect.left, rect.top, m_iWidth, 200, FALSE);
    CRect closed;
    m_pCombo->GetWindowRect(&closed);
    int top = rect.top + ((rect.bottom - rect.top) - closed.Height()) / 2;
    m_pCombo->SetWindowPos(nullptr, rect.left, top, m_iWidth, 200, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CMFCToolBarComboBoxButton::OnDetach()
{
    if (m_pCombo && m_pCombo->m_hWnd)
        m_pCombo->DestroyWindow();
    m_pCombo.reset();
}

HWND CMFCToolBarComboBoxButton::GetHwnd() const
{
    return m_pCombo ? m_pCombo->m_hWnd : nullptr;
}

HWND CMFCToolBarComboBoxButton::GetEditHwnd() const
{
    return m_pCombo ? m_pCombo->GetEditHwnd() : nullptr;
}

CString CMFCToolBarComboBoxButton::GetText() const
{
    CString text;
    if (m_pCombo)
        m_pCombo->GetWindowText(text);
    return text;
}

void CMFCToolBarComboBoxButton::SetText(LPCWSTR lpszText)
{
    if (m_pCombo)
        m_pCombo->SetWindowText(lpszText);
}

void CMFCToolBarComboBoxButton::PostCommand()
{
    if (m_pToolBar && m_pCombo)
        m_pToolBar->PostMessage(WM_COMMAND, MAKEWPARAM(m_nID, 0), reinterpret_cast<LPARAM>(m_pCombo->m_hWnd));
}

BOOL CMFCToolBarComboBoxButton::NotifyCommand(int iNotifyCode)
{
    if (iNotifyCode == CBN_SELENDOK) {
        // The chosen text is in the edit field once the list has closed: run the command
        // after this notification.
        PostCommand();
        return TRUE;
    }
    return FALSE;
}
