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
// After each job every file is checked: one that did not come out as it should is
// named with the job's log lines for it (the document's notification tap keeps them,
// with or without a window), and the benchmark fails at the end.
// Arguments: the number of files of the scripted job, then of the real jobs.
#include "app/shell/MainFrame.h"
#include "app/shell/ParvettoApp.h"
#include "tests/app/JobRecorder.h"
#include "tests/app/ScriptedJob.h"
#include "tests/support/TestFiles.h"

#include "core/FileCipher.h"
#include "core/FileKeys.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <set>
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

// The folder of the real jobs: g_realFiles files of 1-8 KB, "note 0.txt" ...
std::wstring NoteName(int i)
{
    return L"note " + std::to_wstring(i) + L".txt";
}

bool MakeFolder(const std::wstring& folder)
{
    CreateDirectoryW(folder.c_str(), nullptr);
    std::mt19937 random(24);
    std::vector<char> data(8192);
    for (int i = 0; i < g_realFiles; ++i) {
        const std::wstring path = folder + L"\\" + NoteName(i);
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

void EmptyFolder(const std::wstring& folder)
{
    for (const std::wstring& path : FilesIn(folder))
        DeleteFileW(path.c_str());
}

// Every notification of one job, as the document's tap saw them on the worker.
struct TapNote {
    int kind;
    WPARAM value;
    CString text;
};

// The log lines ("code|text") the job wrote while `path` was its current file.
std::vector<std::string> LinesOf(const std::vector<TapNote>& notes, const std::wstring& path)
{
    std::vector<std::string> lines;
    bool inside = false;
    for (const TapNote& note : notes) {
        if (note.kind == NOTIFY_CURRENT_FILE)
            inside = note.text.CompareNoCase(path.c_str()) == 0;
        else if (inside && note.kind == NOTIFY_LOG)
            lines.push_back(std::to_string(note.value) + "|" + Utf8(note.text.GetString()));
    }
    return lines;
}

// Runs one job of the document on `folder` to its end, dispatching this thread's
// messages meanwhile; `notes` receives its notifications.
double RealJob(CParvettoDoc& doc, int job, const std::wstring& folder, std::vector<TapNote>& notes)
{
    notes.clear();
    notes.reserve(static_cast<size_t>(g_realFiles) * 12 + 64);
    doc.m_notifyTap = [&notes](int kind, WPARAM value, const CString& text) {
        notes.push_back({kind, value, text});
    };
    doc.m_sourcePath = folder.c_str();
    g_jobCode = job;
    auto start = std::chrono::steady_clock::now();
    if (!doc.Start())
        return 0;
    while (doc.IsRunning())
        doc.WaitForThread(100);
    const double seconds = Seconds(start);
    doc.m_notifyTap = nullptr;
    return seconds;
}

struct JobTimes {
    double encrypt = 1e9, decrypt = 1e9;
    int faults = 0;   // files that did not come out as they should, over every round
};

// After the encryption every plain file has gone and its encrypted file is there; after
// the decryption every plain file is back and nothing else is left. Names each file
// that is not, with the job's log lines for it, and makes the folder afresh so that the
// next round starts sound.
int CheckFolder(const std::wstring& folder, bool encrypted, const char* round, const std::vector<TapNote>& notes)
{
    std::set<std::wstring> left;   // the names of the files in the folder
    for (const std::wstring& path : FilesIn(folder))
        left.insert(path.substr(folder.size() + 1));
    std::vector<std::pair<std::wstring, std::wstring>> faults;   // the file, what went wrong
    for (int i = 0; i < g_realFiles; ++i) {
        const std::wstring plain = NoteName(i);
        const std::wstring cipher = static_cast<LPCWSTR>(CFileCipher::MakeStaticName(plain.c_str()));
        const bool made = left.erase(encrypted ? cipher : plain) != 0;
        const bool stayed = left.erase(encrypted ? plain : cipher) != 0;
        if (!made)
            faults.push_back({plain, encrypted ? L"not encrypted" : L"not decrypted"});
        else if (stayed)
            faults.push_back({plain, encrypted ? L"original left beside its encrypted file"
                                               : L"encrypted file left beside the decrypted one"});
    }
    for (const std::wstring& name : left)
        faults.push_back({name, L"left over"});
    if (faults.empty())
        return 0;
    std::printf("%s: %d file(s) did not come out as they should:\n", round, static_cast<int>(faults.size()));
    constexpr size_t kShownLogs = 100;
    for (size_t k = 0; k < faults.size(); ++k) {
        const auto& [name, what] = faults[k];
        std::printf("  %s: %s\n", Utf8(what).c_str(), Utf8(name).c_str());
        if (k >= kShownLogs)
            continue;
        // The job names a file by its path before it is worked on: the plain one when
        // encrypting, the encrypted one when decrypting.
        const std::wstring worked =
            encrypted ? name : static_cast<LPCWSTR>(CFileCipher::MakeStaticName(name.c_str()));
        const std::vector<std::string> lines = LinesOf(notes, folder + L"\\" + worked);
        if (lines.empty())
            std::printf("    (the job wrote no line for it)\n");
        for (const std::string& line : lines)
            std::printf("    %s\n", line.c_str());
    }
    if (faults.size() > kShownLogs)
        std::printf("  (the log lines of the first %d files only)\n", static_cast<int>(kShownLogs));
    std::fflush(stdout);
    EmptyFolder(folder);
    MakeFolder(folder);
    return static_cast<int>(faults.size());
}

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
    const char* encryption = windows ? "encryption with windows" : "encryption without a window";
    const char* decryption = windows ? "decryption with windows" : "decryption without a window";
    std::vector<TapNote> notes;
    times.encrypt = std::min(times.encrypt, RealJob(doc, OP_ENCRYPT_FOLDER, folder, notes));
    times.faults += CheckFolder(folder, true, encryption, notes);
    times.decrypt = std::min(times.decrypt, RealJob(doc, OP_DECRYPT_FOLDER, folder, notes));
    times.faults += CheckFolder(folder, false, decryption, notes);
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
    std::printf("  decryption: windows %6.2f s, no window %6.2f s  (%.2f x)\n", shown.decrypt, hidden.decrypt,
                shown.decrypt / hidden.decrypt);
    const int faults = shown.faults + hidden.faults;
    if (faults)
        std::printf("  FILES MISSING: %d, named above\n", faults);
    EmptyFolder(folder);
    RemoveDirectoryW(folder.c_str());
    return faults ? 1 : 0;
}
