// The application object and the program-wide objects made before the first window.
// They are defined in one file so that they are constructed in this order:
// g_recycleBinNotifyMsg, g_jobText, g_app, g_findText, g_shellFileListFormat.
#pragma once

#include "app/jobs/JobState.h"
#include "framework/WinAppEx.h"

class CParvettoApp : public CWinAppEx {
public:
    CParvettoApp();

    BOOL InitInstance() override;
    // Settings live under HKEY_CURRENT_USER\Software\Brightwold\Quorvel.
    void SelectProfile();
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int ExitInstance() override;

    void OnAppAbout();

protected:
    DECLARE_MESSAGE_MAP()
};

// The window message of the Folders pane's shell notification ("UWM_NOTIFY_RECYCLE_BIN").
extern UINT g_recycleBinNotifyMsg;
extern CParvettoApp g_app;
// The last text searched from the find box.
extern CString g_findText;
// The clipboard format of drag data from the program's own file list ("QuorvelShellFileList").
extern UINT g_shellFileListFormat;
