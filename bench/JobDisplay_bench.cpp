// The job display's cost: a job of 10,000 small files whose worker sends, per file, the
// notification stream of an encryption with verification (current file, eight log
// lines, progress), run with the program's real main window and progress window, next
// to the same job sent to a window that only receives the notifications, and the same
// job with no window at all. The encryption itself is not done: what is timed is the
// reporting alone. Best of three rounds each. An argument sets another number of files.
#include "app/shell/MainFrame.h"
#include "app/shell/ParvettoApp.h"
#include "tests/app/JobRecorder.h"
#include "tests/app/ScriptedJob.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

int g_files = 10000;

void EncryptionStream(CScriptedDoc& job)
{
    job.NotifyBegin(L"Encrypting");
    job.NotifyLog(LOG_STEP, L"Counting files", 0);
    job.NotifyTotal(g_files);
    job.NotifyLog(LOG_INFO, L"Files: %d", g_files);
    job.NotifyLog(LOG_HEADING, L"Encrypting files", 0);
    CString name, path, encrypted;
    for (int i = 0; i < g_files; ++i) {
        name.Format(L"photo %05d.jpg", i);
        path = L"C:\\Users\\me\\Pictures\\holiday\\" + name;
        encrypted.Format(L"3f{%010X-%04X}.dat", i * 7919, i & 0xFFFF);
        job.NotifyCurrentFile(path);
        job.NotifyLog(LOG_STEP, L"Encrypting: " + name, LOG_VERBATIM);
        job.NotifyLog(LOG_STEP, L"Veryfying encryption", 0);
        job.NotifyLog(LOG_SUCCESS, L"CRC: 1c291ca3 (OK)", 0);
        job.NotifyLog(LOG_STEP, L"Binary Comparing Files", 0);
        job.NotifyLog(LOG_SUCCESS, L"Binary Compare operation finished: 100%% match", 0);
        job.NotifyLog(LOG_STEP, L"Encrypting Filename", 0);
        job.NotifyLog(LOG_STEP, encrypted, LOG_VERBATIM);
        job.NotifyLog(LOG_STEP, L"Attempt to create:C:\\Users\\me\\Pictures\\holiday\\" + encrypted, LOG_VERBATIM);
        job.NotifyLog(LOG_SUCCESS, L"Ok: " + name + L" >>> " + encrypted, LOG_VERBATIM);
        job.NotifyProgress(i);
    }
    job.NotifyLog(LOG_STEP, L"Cleanup...", 0);
    job.NotifyLog(LOG_FINAL_SUCCESS, L"Finished with No Errors", 0);
    job.NotifyEnd(0, L"Encrypting Folder: ");
}

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The program's own window and message loop: the job ends the loop when it is done.
double WithTheWindow()
{
    AfxWinInit(&g_app, GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOWNORMAL);
    if (!g_app.InitInstance())
        return 0;
    auto* doc = new CScriptedDoc;
    doc->Adopt(static_cast<CMainFrame*>(g_app.m_pMainWnd));
    const DWORD uiThread = GetCurrentThreadId();
    auto start = std::chrono::steady_clock::now();
    doc->Begin([uiThread](CScriptedDoc& job) {
        EncryptionStream(job);
        PostThreadMessageW(uiThread, WM_QUIT, 0, 0);
    });
    g_app.Run();   // until the job's WM_QUIT; ends with ExitInstance
    double seconds = Seconds(start);
    if (g_app.m_pMainWnd)
        g_app.m_pMainWnd->SendMessage(WM_CLOSE);   // the document waits for its worker
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    return seconds;
}

// A message-only window that receives every notification and shows nothing: the cost
// of the synchronous sends themselves.
double WithAReceiver()
{
    CJobRecorder receiver;
    CScriptedDoc doc;
    auto start = std::chrono::steady_clock::now();
    doc.Begin(EncryptionStream);
    doc.WaitForEnd(600000);
    return Seconds(start);
}

double WithoutAWindow()
{
    CWnd* mainWnd = g_app.m_pMainWnd;
    g_app.m_pMainWnd = nullptr;
    CScriptedDoc doc;
    auto start = std::chrono::steady_clock::now();
    doc.Begin(EncryptionStream);
    doc.WaitForEnd(600000);
    g_app.m_pMainWnd = mainWnd;
    return Seconds(start);
}

template <typename F>
double Best(F&& run)
{
    double best = 1e9;
    for (int round = 0; round < 3; ++round)
        best = std::min(best, run());
    return best;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc > 1)
        g_files = std::max(1, _wtoi(argv[1]));
    const double window = Best(WithTheWindow);
    const double receiver = Best(WithAReceiver);
    const double none = Best(WithoutAWindow);
    std::printf("job display, %d small files (11 notifications each):\n", g_files);
    std::printf("  progress and log windows     %6.2f s  %7.0f files/s\n", window, g_files / window);
    std::printf("  window that only receives    %6.2f s  %7.0f files/s\n", receiver, g_files / receiver);
    std::printf("  no window                    %6.2f s  %7.0f files/s\n", none, g_files / none);
    return 0;
}
