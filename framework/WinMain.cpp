// The program's entry: the one application object runs. Compiled into the program itself
// (not the framework library), since the C runtime's start-up code looks for it only after
// the libraries have been searched.
#include "framework/WinApp.h"
#include "framework/Wnd.h"

extern "C" int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR lpCmdLine, int nCmdShow)
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return -1;
    AfxWinInit(pApp, hInstance, lpCmdLine, nCmdShow);
    if (!pApp->InitInstance()) {
        if (pApp->m_pMainWnd)
            pApp->m_pMainWnd->DestroyWindow();
        return pApp->ExitInstance();
    }
    return pApp->Run();
}
