// CWinAppEx: the application with a saved workspace. The frame's layout is kept under
// the application's registry key in the section "Workspace"; CleanState removes it so
// that the next frame starts with the default layout.
// Simplified: there are no context-menu, keyboard or tooltip managers and no visual
// manager; taskbar interaction (per-document taskbar tabs) only records its switch, as a
// single-document program has no tabs to show.
#pragma once

#include "framework/WinApp.h"

class CWinAppEx : public CWinApp {
    DECLARE_DYNAMIC(CWinAppEx)
public:
    // bResourceSmartUpdate concerns saved toolbar layouts, which are not kept here.
    explicit CWinAppEx(BOOL bResourceSmartUpdate = FALSE);

    // Applies the application user-model id set by SetAppID.
    BOOL InitInstance() override;
    // Frees the shell manager.
    int ExitInstance() override;
    void SetAppID(LPCWSTR lpszAppID) { m_strAppID = lpszAppID; }
    void EnableTaskbarInteraction(BOOL bEnable = TRUE) { m_bTaskbarInteraction = bEnable; }

    // Makes the program's shell manager (afxShellManager) when there is none yet.
    BOOL InitShellManager();

    // Removes the saved workspace (lpszSectionName: another section to remove instead).
    BOOL CleanState(LPCWSTR lpszSectionName = nullptr);
    // The registry section of a part of the workspace: "Workspace\<part>".
    CString GetRegSectionPath(LPCWSTR lpszSectionAdd = L"") const;

    CString m_strRegSection = L"Workspace";
    CString m_strAppID;
    BOOL m_bTaskbarInteraction = TRUE;
};
