#include "tests/app/ProgramTest.h"

#include "app/shell/ParvettoApp.h"
#include "tests/support/WindowTest.h"

void ProgramTest::SetUp()
{
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Brightwold");
    Start();
}

void ProgramTest::TearDown()
{
    Stop();
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Brightwold");
}

void ProgramTest::Start()
{
    AfxWinInit(&g_app, GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOWNORMAL);
    ASSERT_TRUE(g_app.InitInstance());
    frame = dynamic_cast<CMainFrame*>(g_app.m_pMainWnd);
    ASSERT_NE(nullptr, frame);
    PumpPending();
}

void ProgramTest::Stop()
{
    if (g_app.m_pMainWnd)
        g_app.m_pMainWnd->SendMessage(WM_CLOSE);
    PumpPending();
    g_app.ExitInstance();
    frame = nullptr;
}
