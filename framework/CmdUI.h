// CCmdUI: asks the command targets what a menu item, toolbar button or status pane should
// look like. DoUpdate routes CN_UPDATE_COMMAND_UI to the target chain; the handler calls
// Enable, SetCheck, SetRadio or SetText, which the kind of element applies. With
// disableIfNoHandler an element whose command nobody handles is disabled.
#pragma once

#include "framework/base/String.h"

#include <windows.h>

class CCmdTarget;
class CMenu;
class CWnd;

class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);   // 0 clear, 1 checked, 2 indeterminate
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCWSTR lpszText);
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    UINT m_nIndexMax = 0;
    CMenu* m_pMenu = nullptr;      // menu items: the popup being updated
    CMenu* m_pSubMenu = nullptr;   // popup items
    CWnd* m_pOther = nullptr;      // bars: the bar window
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
};

// Updates every command item of a popup menu through pTarget's update handlers (separators
// and submenus are left alone). With bDisableIfNoHandler an item nobody handles is
// disabled, except system commands (0xF000 and above).
void AfxUpdateMenuItems(CMenu* pPopupMenu, CCmdTarget* pTarget, BOOL bDisableIfNoHandler);

// Records what the handlers asked for, without applying it (used to test whether a
// command is enabled before it runs).
class CTestCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override { m_bEnabled = bOn; m_bEnableChanged = TRUE; }
    void SetCheck(int nCheck) override { m_nCheck = nCheck; }
    void SetRadio(BOOL bOn) override { m_nCheck = bOn ? 1 : 0; }
    void SetText(LPCWSTR) override {}

    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
};
