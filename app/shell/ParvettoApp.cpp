#include "app/shell/ParvettoApp.h"

#include "app/jobs/ParvettoDoc.h"
#include "app/shell/AboutDlg.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ParvettoView.h"
#include "framework/CommandLine.h"
#include "framework/DocTemplate.h"
#include "framework/base/MessageBox.h"
#include "framework/Ole.h"
#include "framework/base/Trace.h"
#include "imaging/ImgApi.h"
#include "res/Resource.h"

#include <commctrl.h>

#include <cstdlib>

UINT g_recycleBinNotifyMsg = ::RegisterWindowMessageW(L"UWM_NOTIFY_RECYCLE_BIN");
CString g_jobText;
CParvettoApp g_app;
CString g_findText;
UINT g_shellFileListFormat = ::RegisterClipboardFormatW(L"QuorvelShellFileList");

BEGIN_MESSAGE_MAP(CParvettoApp, CWinAppEx)
    ON_COMMAND(ID_APP_ABOUT, &CParvettoApp::OnAppAbout)
    ON_COMMAND(ID_FILE_NEW, &CWinAppEx::OnFileNew)
END_MESSAGE_MAP()

CParvettoApp::CParvettoApp() : CWinAppEx(TRUE)
{
    SetAppID(L"Parvetto.AppID.NoVersion");
}

BOOL CParvettoApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);

    CWinAppEx::InitInstance();

    if (!AfxOleInit()) {
        AfxMessageBox(IDP_OLE_INIT_FAILED);
        return FALSE;
    }
    AfxEnableControlContainer();
    EnableTaskbarInteraction(FALSE);
    img_Initialize();   // starts the image library's worker pool

    SelectProfile();
    LoadStdProfileSettings(4);

    // Another version's toolbar and docking layout is discarded once.
    if (GetProfileInt(L"Settings", L"Appversion", 0) != 13)
        CleanState();
    WriteProfileInt(L"Settings", L"Appversion", 13);

    // Of the managers only the shell manager does anything here (see CWinAppEx).
    InitShellManager();

    auto* pDocTemplate = new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CParvettoDoc), RUNTIME_CLASS(CMainFrame),
                                                RUNTIME_CLASS(CParvettoView));
    AddDocTemplate(pDocTemplate);

    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;

    m_pMainWnd->ShowWindow(SW_SHOW);
    m_pMainWnd->UpdateWindow();
    return TRUE;
}

void CParvettoApp::SelectProfile()
{
    SetRegistryKey(L"Brightwold");
    free(const_cast<LPWSTR>(m_pszProfileName));
    m_pszProfileName = _wcsdup(L"Quorvel");
}

BOOL CParvettoApp::PreTranslateMessage(MSG* pMsg)
{
    return CWinAppEx::PreTranslateMessage(pMsg);
}

int CParvettoApp::ExitInstance()
{
    AfxOleTerm(FALSE);
    TRACE(L"exit: OLE ended");
    img_ShutdownLibrary();
    TRACE(L"exit: image library shut down");
    int code = CWinAppEx::ExitInstance();
    TRACE(L"exit: application ended");
    return code;
}

void CParvettoApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}
