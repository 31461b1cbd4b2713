// The program with a scripted job: it starts as the real program does, makes the main
// frame's view show a document whose worker runs the script named on the command line
// (sending the real notifications through the document's Notify functions), starts that
// job, and runs the program's message loop. The end-to-end tests drive its windows.
//
// Scripts:
//   colours   one line of every log code and a file name with percent signs, progress
//             to half, then waits for Cancel and ends with the log window
//   stuck     ignores every request to stop
//   long      a step without progress (the moving bar) until Cancel, then ends without
//             the log window
#include "app/shell/MainFrame.h"
#include "app/shell/ParvettoApp.h"
#include "tests/app/ScriptedJob.h"

#include <cwchar>

namespace {

const wchar_t kName[] = L"50%s %d %%.txt";

void WaitForStop()
{
    while (!g_stopRequest)
        Sleep(20);
}

void Colours(CScriptedDoc& job)
{
    const CString name = kName;
    job.NotifyBegin(L"Encrypting");
    job.NotifyLog(LOG_STEP, L"Counting files", 0);
    job.NotifyTotal(4);
    job.NotifyLog(LOG_INFO, L"Files: %d", 4);
    job.NotifyLog(LOG_HEADING, L"Encrypting files", 0);
    job.NotifyCurrentFile(L"C:\\data\\" + name);
    job.NotifyLog(LOG_STEP, L"Encrypting: " + name, LOG_VERBATIM);
    job.NotifyLog(LOG_SUCCESS, L"Binary Compare operation finished: 100%% match", 0);
    job.NotifyLog(LOG_SUCCESS, L"Ok: " + name + L" >>> 3f{0123456789-ABCD}.dat", LOG_VERBATIM);
    job.NotifyProgress(1);
    job.NotifyLog(LOG_ERROR, L"ERROR code %d - Can't read input file", -2);
    job.NotifyLog(LOG_SKIPPED, L"File: " + name + L" seems to be already Encrypted (Skipping)", LOG_VERBATIM);
    job.NotifyProgress(2);
    job.NotifyLog(LOG_SUMMARY, L"Skipped %d items", 1);
    job.NotifyLog(LOG_FINAL_SUCCESS, L"Finished with No Errors", 0);
    job.NotifyLog(40, L"Folders", 0);
    WaitForStop();
    job.NotifyLog(LOG_SUMMARY, L"Stopped", 0);
    job.NotifyEnd(1, L"Encrypting Folder: ");
}

void Stuck(CScriptedDoc& job)
{
    job.NotifyBegin(L"Decrypting");
    job.NotifyLog(LOG_HEADING, L"Decrypting Files:", 0);
    for (;;)
        Sleep(20);
}

void Long(CScriptedDoc& job)
{
    job.NotifyBegin(L"Integrity test");
    job.NotifyTotal(10);
    job.NotifyProgress(3);
    job.NotifyLongOperation(1);
    WaitForStop();
    job.NotifyLongOperation(0);
    job.NotifyEnd(0, L"Integrity test");
}

} // namespace

extern "C" int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR lpCmdLine, int nCmdShow)
{
    AfxWinInit(&g_app, hInstance, const_cast<LPWSTR>(L""), nCmdShow);
    if (!g_app.InitInstance())
        return g_app.ExitInstance();
    CScriptedDoc::Script script = Colours;
    if (std::wcsstr(lpCmdLine, L"stuck"))
        script = Stuck;
    else if (std::wcsstr(lpCmdLine, L"long"))
        script = Long;
    auto* doc = new CScriptedDoc;
    doc->Adopt(static_cast<CMainFrame*>(g_app.m_pMainWnd));
    doc->Begin(script);
    return g_app.Run();
}
