// The encryption and decryption jobs on a real drive: an ext4 image on a loop device,
// where a flush costs what it costs on a disk, holding the folder and the user's
// temporary folder (as a system drive holds both). A job of 1,000 files of 4 KB and one
// of a 256 MB file, with verification on (as a new user has it) and off, no secure
// delete: ms a file and MB/s, best of three rounds (of two for the large file). Beside
// them, in the same run and on the same drive, what writing each file costs with and
// without a flush: the floor of a job that flushes each of its results.
//
// Each round starts from a folder that is on the disk already (written, then synced).
// After each job the folder is checked: a file that did not come out as it should is
// named, and the benchmark fails at the end. The drive needs root and loop devices
// (scripts/bench runs the benchmarks through the host-tool runner); without them the
// benchmark says why and fails.
#include "app/jobs/ParvettoDoc.h"
#include "app/shell/ParvettoApp.h"
#include "core/FileCipher.h"
#include "core/FileKeys.h"
#include "tests/support/DriveImage.h"
#include "tests/support/TestFiles.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kImageBytes = 2ull << 30;
constexpr int kSmallFiles = 1000;
constexpr size_t kSmallSize = 4096;
constexpr size_t kLargeSize = 256u << 20;

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::wstring FileName(int i)
{
    return L"file " + std::to_wstring(i) + L".bin";
}

// Writes `count` files of `size` bytes into `folder` (made when missing), each with
// bytes of its own; false when one cannot be written.
bool MakeFiles(const std::wstring& folder, int count, size_t size)
{
    CreateDirectoryW(folder.c_str(), nullptr);
    std::vector<char> data(std::min<size_t>(size, 1u << 20));
    uint32_t state = 24;
    for (int i = 0; i < count; ++i) {
        HANDLE file = CreateFileW((folder + L"\\" + FileName(i)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        bool ok = true;
        for (size_t done = 0; ok && done < size; done += data.size()) {
            for (char& c : data)
                c = static_cast<char>((state = state * 1664525u + 1013904223u) >> 24);
            const DWORD piece = static_cast<DWORD>(std::min(data.size(), size - done));
            DWORD written = 0;
            ok = WriteFile(file, data.data(), piece, &written, nullptr) && written == piece;
        }
        CloseHandle(file);
        if (!ok)
            return false;
    }
    return true;
}

void EmptyFolder(const std::wstring& folder)
{
    for (const std::wstring& path : FilesIn(folder))
        DeleteFileW(path.c_str());
}

// Seconds of one job of the document on `folder`, run on its worker to its end. The
// log lines of an error go to `errors`.
double RunJob(CParvettoDoc& doc, int job, const std::wstring& folder, std::vector<std::string>& errors)
{
    errors.clear();
    doc.m_notifyTap = [&errors](int kind, WPARAM value, const CString& text) {
        if (kind == NOTIFY_LOG && (value == LOG_ERROR || value == LOG_SUMMARY))
            errors.push_back(Utf8(text.GetString()));
    };
    doc.m_sourcePath = folder.c_str();
    g_jobCode = job;
    const auto start = std::chrono::steady_clock::now();
    if (!doc.Start())
        return -1;
    while (doc.IsRunning())
        doc.WaitForThread(100);
    const double seconds = Seconds(start);
    doc.m_notifyTap = nullptr;
    return seconds;
}

// After an encryption every file is there under its encrypted name only; after a
// decryption under its own name only. The number of files that are not.
int CheckFolder(const std::wstring& folder, int count, bool encrypted)
{
    std::vector<std::wstring> there;
    for (const std::wstring& path : FilesIn(folder))
        there.push_back(path.substr(folder.size() + 1));
    int faults = static_cast<int>(there.size()) == count ? 0 : 1;
    for (int i = 0; i < count; ++i) {
        const std::wstring plain = FileName(i);
        const std::wstring name = encrypted ? static_cast<LPCWSTR>(CFileCipher::MakeStaticName(plain.c_str())) : plain;
        if (std::find(there.begin(), there.end(), name) == there.end()) {
            if (faults++ < 10)
                printf("    not %s: %ls\n", encrypted ? "encrypted" : "decrypted", plain.c_str());
        }
    }
    return faults;
}

struct Figures {
    double encrypt = -1, decrypt = -1;
};

// The best of `rounds` encryptions and decryptions of a folder of `count` files of
// `size` bytes; `faults` counts the files that did not come out as they should.
Figures TimeJobs(const CDriveImage& drive, const std::wstring& folder, int count, size_t size, bool verify,
                 int rounds, int& faults)
{
    CParvettoDoc doc;
    doc.m_password = L"benchmark password";
    doc.SetPassword(doc.m_password);
    doc.m_bVerifyEncryption = verify;
    doc.m_bSecureDelete = 0;
    doc.m_bAddRecovery = 0;
    doc.m_bKeepDates = 1;
    doc.m_bRandomNames = 0;
    doc.m_bEncryptFolderNames = 0;
    doc.m_bRememberPassword = 1;
    doc.m_bLogOnErrors = 0;
    doc.m_bLogOnWarnings = 0;
    Figures best;
    std::vector<std::string> errors;
    auto keep = [&](double& figure, double seconds, const char* what) {
        if (!errors.empty()) {
            printf("    %s: %s\n", what, errors.front().c_str());
            ++faults;
        }
        if (seconds > 0 && (figure < 0 || seconds < figure))
            figure = seconds;
    };
    for (int round = 0; round < rounds; ++round) {
        EmptyFolder(folder);
        if (!MakeFiles(folder, count, size)) {
            printf("    cannot write the files of the benchmark\n");
            ++faults;
            break;
        }
        drive.Sync();
        keep(best.encrypt, RunJob(doc, OP_ENCRYPT_FOLDER, folder, errors), "encryption");
        faults += CheckFolder(folder, count, true);
        drive.Sync();
        keep(best.decrypt, RunJob(doc, OP_DECRYPT_FOLDER, folder, errors), "decryption");
        faults += CheckFolder(folder, count, false);
    }
    EmptyFolder(folder);
    SetNameKeyFromPassword(L"");
    ClearFileKey();
    return best;
}

// The best of three rounds of writing `count` files of `size` bytes, each flushed
// before it is closed when `flush` is set.
double TimeWrites(const CDriveImage& drive, const std::wstring& folder, int count, size_t size, bool flush)
{
    const std::vector<char> data(size, 'w');
    double best = -1;
    for (int round = 0; round < 3; ++round) {
        EmptyFolder(folder);
        drive.Sync();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            HANDLE file = CreateFileW((folder + L"\\" + FileName(i)).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, 0, nullptr);
            DWORD written = 0;
            const bool ok = file != INVALID_HANDLE_VALUE &&
                            WriteFile(file, data.data(), static_cast<DWORD>(size), &written, nullptr) &&
                            (!flush || FlushFileBuffers(file));
            if (file != INVALID_HANDLE_VALUE)
                CloseHandle(file);
            if (!ok)
                return -1;
        }
        const double seconds = Seconds(start);
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    EmptyFolder(folder);
    return best;
}

void PrintJob(const char* label, double seconds, int count, size_t size)
{
    if (seconds <= 0) {
        printf("  %-34s failed\n", label);
        return;
    }
    printf("  %-34s %8.2f ms a file  %7.1f MB/s\n", label, seconds * 1000 / count,
           static_cast<double>(count) * size / 1e6 / seconds);
}

} // namespace

int wmain()
{
    CDriveImage drive(kImageBytes, CDriveImage::Kind::Working, CDriveImage::FileSystem::Ext4);
    if (!drive.Ready()) {
        printf("jobs on disk: %s\n", drive.Why().c_str());
        return 1;
    }
    // The user's temporary folder on the same drive, where the jobs make their
    // temporary files.
    const std::wstring temp = drive.Root() + L"\\temp";
    const std::wstring folder = drive.Root() + L"\\folder";
    CreateDirectoryW(temp.c_str(), nullptr);
    CreateDirectoryW(folder.c_str(), nullptr);
    SetEnvironmentVariableW(L"TMP", temp.c_str());
    // The program's settings, as the documents read and write them; there is no main
    // window: the jobs report to nothing but the document's tap.
    g_app.SelectProfile();

    printf("Jobs on an ext4 drive image (temporary folder on it too), no secure delete:\n");
    int faults = 0;
    for (bool verify : {true, false}) {
        const Figures small = TimeJobs(drive, folder, kSmallFiles, kSmallSize, verify, 3, faults);
        const Figures large = TimeJobs(drive, folder, 1, kLargeSize, verify, 2, faults);
        printf(" verification %s:\n", verify ? "on" : "off");
        PrintJob("encryption, 1,000 files of 4 KB", small.encrypt, kSmallFiles, kSmallSize);
        PrintJob("decryption, 1,000 files of 4 KB", small.decrypt, kSmallFiles, kSmallSize);
        PrintJob("encryption, 1 file of 256 MB", large.encrypt, 1, kLargeSize);
        PrintJob("decryption, 1 file of 256 MB", large.decrypt, 1, kLargeSize);
        fflush(stdout);
    }
    printf(" writing each file on the same drive:\n");
    PrintJob("1,000 files of 4 KB, not flushed", TimeWrites(drive, folder, kSmallFiles, kSmallSize, false),
             kSmallFiles, kSmallSize);
    PrintJob("1,000 files of 4 KB, each flushed", TimeWrites(drive, folder, kSmallFiles, kSmallSize, true),
             kSmallFiles, kSmallSize);
    if (faults)
        printf("  FAULTS: %d (named above)\n", faults);
    RemoveDirectoryW(folder.c_str());
    RemoveDirectoryW(temp.c_str());
    return faults ? 1 : 0;
}
