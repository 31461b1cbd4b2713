// Secure delete: the time of a wipe (three passes over the file, each flushed to the
// disk, then the delete) next to the least that an overwrite reaching the disk costs:
// one pass of the same bytes over the same files, flushed, then the delete, in the same
// run and folder. Many small files show the cost of the flushes, one large file the
// cost of the bytes. The files are made and flushed before each timed round. Best of
// three rounds each. The folder is the one of QUORVEL_BENCH_FILE (scripts/bench makes
// it in the build folder), else the current one.
#include "core/FileUtility.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::wstring BenchFolder()
{
    if (const wchar_t* given = _wgetenv(L"QUORVEL_BENCH_FILE")) {
        std::wstring file = given;
        return file.substr(0, file.find_last_of(L'\\'));
    }
    wchar_t here[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, here);
    return here;
}

bool WriteFlushed(const std::wstring& path, const std::vector<char>& data, DWORD disposition)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
              written == data.size() && FlushFileBuffers(file);
    CloseHandle(file);
    return ok;
}

// Seconds of the fastest of three rounds of `remove` over `count` files of `size`
// bytes, made and flushed before each round; negative when a round failed.
template <typename F>
double BestSeconds(const std::wstring& folder, int count, size_t size, F&& remove)
{
    const std::vector<char> content(size, 'p');
    double best = -1;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::wstring> files;
        for (int i = 0; i < count; ++i) {
            files.push_back(folder + L"\\wipe" + std::to_wstring(i) + L".bin");
            if (!WriteFlushed(files.back(), content, CREATE_ALWAYS))
                return -1;
        }
        const auto start = std::chrono::steady_clock::now();
        for (const std::wstring& file : files) {
            if (!remove(file))
                return -1;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

bool Report(const std::wstring& folder, const char* label, int count, size_t size)
{
    const std::vector<char> pass(size, 'w');
    const double wipe = BestSeconds(folder, count, size, [](const std::wstring& file) {
        return CFileUtility::SecureDelete(file.c_str()) == 0;
    });
    const double once = BestSeconds(folder, count, size, [&](const std::wstring& file) {
        return WriteFlushed(file, pass, OPEN_EXISTING) && DeleteFileW(file.c_str());
    });
    if (wipe < 0 || once < 0) {
        printf("  %-22s failed\n", label);
        return false;
    }
    const double megabytes = static_cast<double>(count) * size / 1e6;
    printf("  %-22s wipe %8.2f ms a file (%6.0f MB/s)   one flushed pass %8.2f ms a file (%6.0f MB/s)\n", label,
           wipe * 1000 / count, megabytes / wipe, once * 1000 / count, megabytes / once);
    return true;
}

} // namespace

int wmain()
{
    const std::wstring folder = BenchFolder();
    printf("File wipe (secure delete), on the disk of the build folder:\n");
    bool ok = Report(folder, "200 files of 4 KB", 200, 4096);
    ok = Report(folder, "1 file of 64 MB", 1, 64 << 20) && ok;
    return ok ? 0 : 1;
}
