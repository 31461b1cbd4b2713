// CCodeEditCtrl tooltips: one tool over the whole client area whose text the control
// gives on demand (the hyperlink under the mouse, else the word under it), shown only
// while tooltips are on. A tooltip the user saw hidden does not come back for the same text.
#include "editctrl/CodeEditCtrlInternal.h"

#include <commctrl.h>

CString g_editToolTipText;

void CCodeEditCtrl::CreateToolTip()
{
    m_hToolTip = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr, nullptr, nullptr);
    if (!m_hToolTip)
        return;
    if (m_nToolTipMaxWidth != -1)
        ::SendMessageW(m_hToolTip, TTM_SETMAXTIPWIDTH, 0, m_nToolTipMaxWidth);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = m_hWnd;
    tool.uId = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hWnd));
    ::GetClientRect(m_hWnd, &tool.rect);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    ::SendMessageW(m_hToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void CCodeEditCtrl::DestroyToolTip()
{
    if (m_hToolTip)
        ::DestroyWindow(m_hToolTip);
    m_hToolTip = nullptr;
}

void CCodeEditCtrl::UpdateToolTipRect()
{
    if (!m_hToolTip)
        return;
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = m_hWnd;
    tool.uId = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hWnd));
    ::GetClientRect(m_hWnd, &tool.rect);
    ::SendMessageW(m_hToolTip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

BOOL CCodeEditCtrl::PreTranslateMessage(MSG* pMsg)
{
    if (m_hToolTip) {
        switch (pMsg->message) {
        case WM_NCLBUTTONDOWN: case WM_NCLBUTTONUP: case WM_NCRBUTTONDOWN: case WM_NCRBUTTONUP:
        case WM_NCMBUTTONDOWN: case WM_NCMBUTTONUP: case WM_KEYDOWN: case WM_SYSKEYDOWN: case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            ::SendMessageW(m_hToolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(pMsg));
            break;
        default:
            break;
        }
    }
    return CWnd::PreTranslateMessage(pMsg);
}

void CCodeEditCtrl::SetToolTipsOn(BOOL bOn)
{
    if (bOn == m_bToolTipsOn)
        return;
    m_bToolTipsOn = bOn;
    if (m_hToolTip) {
        if (!bOn)
            HideToolTip();
        ::SendMessageW(m_hToolTip, TTM_ACTIVATE, bOn, 0);
    }
}

void CCodeEditCtrl::HideToolTip()
{
    if (m_hToolTip)
        ::SendMessageW(m_hToolTip, TTM_POP, 0, 0);
    g_editToolTipText.Empty();
    m_bToolTipHidden = TRUE;
}

// The text for the tooltip at a client point: the hyperlink under the mouse, else the word.
BOOL CCodeEditCtrl::FindToolTipText(CPoint point, CString& text, BOOL& bMultiLine)
{
    bMultiLine = m_bHyperlinksOn && GetHyperlinkToolTipText(text);
    return bMultiLine || GetWordAtPoint(point, text);
}

void CCodeEditCtrl::UpdateToolTipForMouse(CPoint point)
{
    if (!m_bToolTipsOn || ::GetCapture() == m_hWnd)
        return;
    CString text;
    BOOL multiLine;
    BOOL found = FindToolTipText(point, text, multiLine);
    if (!found || (text != m_strToolTipText && (!AcceptToolTipText(text) || text != m_strToolTipText))) {
        // Hidden, the tooltip asks for its text again when it shows next.
        HideToolTip();
        if (!found)
            m_strToolTipText.Empty();
    }
}

BOOL CCodeEditCtrl::HandleToolTipNeedText(UINT, NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    if (!m_bToolTipsOn)
        return TRUE;
    // The tooltip shows once the pointer rests: where the last mouse move put it.
    BOOL multiLine;
    if (!FindToolTipText(m_ptMouse, g_editToolTipText, multiLine)) {
        HideToolTip();
        return TRUE;
    }
    if (m_hToolTip) {
        if (multiLine)
            ::SendMessageW(m_hToolTip, TTM_SETMAXTIPWIDTH, 0, 32767);
        else if (m_nToolTipMaxWidth != -1)
            ::SendMessageW(m_hToolTip, TTM_SETMAXTIPWIDTH, 0, m_nToolTipMaxWidth);
    }
    if (!AcceptToolTipText(g_editToolTipText))
        return TRUE;
    if (m_bToolTipHidden && g_editToolTipText == m_strToolTipText)
        return TRUE;
    auto info = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
    info->lpszText = const_cast<LPWSTR>(g_editToolTipText.GetString());
    m_bToolTipHidden = FALSE;
    m_strToolTipText = g_editToolTipText;
    *pResult = 1;
    return TRUE;
}
