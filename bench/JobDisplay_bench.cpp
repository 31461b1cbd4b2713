// The job display's cost: a job of 10,000 small files whose worker sends, per file, the
// notification stream of an encryption with verification (current file, eight log
// lines, progress), run with the program's real main window and progress window, next
// to the same job sent to a window that only receives the notifications, and the same
// job with no window at all. The encryption itself is not done: what is timed is the
// reporting alone. Best of three rounds each.
//
// Then real jobs: an encryption and a decryption of a folder of small files (1-8 KB,
// verification on, no recovery records) with the program's windows, next to the same
// jobs with no main window. Best of two rounds each, the order swapped in the second.
// Arguments: the number of files of the scripted job, then of the real jobs.
#include "app/shell/MainFrame.h"
#include "app/shell/ParvettoApp.h"
#include "tests/app/JobRecorder.h"
#include "tests/app/ScriptedJob.h"

#include "core/FileKeys.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

int g_files = 10000;
int g_realFiles = 10000;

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

// The folder of the real jobs: g_realFiles files of 1-8 KB.
bool MakeFolder(const std::wstring& folder)
{
    CreateDirectoryW(folder.c_str(), nullptr);
    std::mt19937 random(24);
    std::vector<char> data(8192);
    for (int i = 0; i < g_realFiles; ++i) {
        const std::wstring path = folder + L"\\note " + std::to_wstring(i) + L".txt";
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        const DWORD size = 1024 + random() % 7169;
        for (DWORD j = 0; j < size; ++j)
            data[j] = static_cast<char>('a' + random() % 26);
        DWORD written = 0;
        WriteFile(h, data.data(), size, &written, nullptr);
        CloseHandle(h);
    }
    return true;
}

int CountFiles(const std::wstring& folder, const wchar_t* pattern)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\" + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do {
        count += !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return count;
}

// Runs one job of the document on `folder` to its end, dispatching this thread's
// messages meanwhile.
double RealJob(CParvettoDoc& doc, int job, const std::wstring& folder)
{
    doc.m_sourcePath = folder.c_str();
    g_jobCode = job;
    auto start = std::chrono::steady_clock::now();
    if (!doc.Start())
        return 0;
    while (doc.IsRunning())
        doc.WaitForThread(100);
    return Seconds(start);
}

struct JobTimes {
    double encrypt = 1e9, decrypt = 1e9;
    bool sound = true;   // every file came back under its name
};

// An encryption and a decryption of the folder, with the program's windows or with no
// main window.
void RealJobs(const std::wstring& folder, bool windows, JobTimes& times)
{
    CParvettoDoc doc;
    doc.m_password = L"benchmark password";
    doc.SetPassword(doc.m_password);
    doc.m_bVerifyEncryption = 1;
    doc.m_bAddRecovery = 0;
    doc.m_bSecureDelete = 0;
    doc.m_bKeepDates = 1;
    doc.m_bRandomNames = 0;
    doc.m_bEncryptFolderNames = 0;
    doc.m_bRememberPassword = 1;
    // A job with errors would end in the modal log window: the check below tells.
    doc.m_bLogOnErrors = 0;
    doc.m_bLogOnWarnings = 0;
    CWnd* mainWnd = nullptr;
    if (windows) {
        AfxWinInit(&g_app, GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOWNORMAL);
        if (!g_app.InitInstance())
            return;
    } else {
        mainWnd = g_app.m_pMainWnd;
        g_app.m_pMainWnd = nullptr;
    }
    times.encrypt = std::min(times.encrypt, RealJob(doc, OP_ENCRYPT_FOLDER, folder));
    times.sound = times.sound && CountFiles(folder, L"*.txt") == 0;
    times.decrypt = std::min(times.decrypt, RealJob(doc, OP_DECRYPT_FOLDER, folder));
    times.sound = times.sound && CountFiles(folder, L"*.txt") == g_realFiles;
    if (windows) {
        if (g_app.m_pMainWnd)
            g_app.m_pMainWnd->SendMessage(WM_CLOSE);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        g_app.ExitInstance();
    } else {
        g_app.m_pMainWnd = mainWnd;
    }
    SetNameKeyFromPassword(L"");
    ClearFileKey();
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
    if (argc > 2)
        g_realFiles = std::max(1, _wtoi(argv[2]));
    const double window = Best(WithTheWindow);
    const double receiver = Best(WithAReceiver);
    const double none = Best(WithoutAWindow);
    std::printf("job display, %d small files (11 notifications each):\n", g_files);
    std::printf("  progress and log windows     %6.2f s  %7.0f files/s\n", window, g_files / window);
    std::printf("  window that only receives    %6.2f s  %7.0f files/s\n", receiver, g_files / receiver);
    std::printf("  no window                    %6.2f s  %7.0f files/s\n", none, g_files / none);
    std::fflush(stdout);

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"quorvel-job-bench";
    if (!MakeFolder(folder)) {
        std::printf("cannot write %ls\n", folder.c_str());
        return 1;
    }
    JobTimes shown, hidden;
    RealJobs(folder, true, shown);
    RealJobs(folder, false, hidden);
    RealJobs(folder, false, hidden);
    RealJobs(folder, true, shown);
    std::printf("real jobs, %d files of 1-8 KB (verification on, no recovery records):\n", g_realFiles);
    std::printf("  encryption: windows %6.2f s, no window %6.2f s  (%.2f x)\n", shown.encrypt, hidden.encrypt,
                shown.encrypt / hidden.encrypt);
    std::printf("  decryption: windows %6.2f s, no window %6.2f s  (%.2f x)%s\n", shown.decrypt, hidden.decrypt,
                shown.decrypt / hidden.decrypt, shown.sound && hidden.sound ? "" : "  FILES MISSING");
    for (int i = 0; i < g_realFiles; ++i)
        DeleteFileW((folder + L"\\note " + std::to_wstring(i) + L".txt").c_str());
    RemoveDirectoryW(folder.c_str());
    return shown.sound && hidden.sound ? 0 : 1;
}
