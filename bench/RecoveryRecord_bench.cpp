// Recovery-record speed over a 256 MB file next to a plain sequential read of the
// same file in the same block size (the floor for one pass): writing a record,
// verifying it, and repairing one damaged block. Best of three rounds each.
#include "core/RecoveryRecord.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD kSize = 256u << 20;
constexpr DWORD kBlock = 102400;  // the block size a record gets on a file this large

template <typename F>
double BestMBps(F&& run)
{
    double best = 0;
    for (int round = 0; round < 3; ++round) {
        auto start = std::chrono::steady_clock::now();
        if (!run())
            return 0;
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::max(best, kSize / 1e6 / seconds);
    }
    return best;
}

bool WriteData(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    std::vector<unsigned char> chunk(1 << 20);
    uint32_t x = 12345;
    bool ok = true;
    for (DWORD done = 0; ok && done < kSize; done += chunk.size()) {
        for (auto& b : chunk) {
            x = x * 1103515245u + 12345u;
            b = static_cast<unsigned char>(x >> 24);
        }
        DWORD written;
        ok = WriteFile(h, chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr) && written == chunk.size();
    }
    CloseHandle(h);
    return ok;
}

bool ReadAll(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    std::vector<unsigned char> block(kBlock);
    DWORD got;
    while (ReadFile(h, block.data(), kBlock, &got, nullptr) && got > 0) {
    }
    CloseHandle(h);
    return true;
}

// Cuts the file back to its data, dropping a record appended before.
bool CutToData(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = SetFilePointer(h, kSize, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER && SetEndOfFile(h);
    CloseHandle(h);
    return ok;
}

bool FlipByte(const std::wstring& path, LONG offset)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    unsigned char b = 0;
    DWORD n;
    bool ok = SetFilePointer(h, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER && ReadFile(h, &b, 1, &n, nullptr);
    b ^= 1;
    ok = ok && SetFilePointer(h, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER && WriteFile(h, &b, 1, &n, nullptr);
    CloseHandle(h);
    return ok;
}

} // namespace

int wmain()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring path = std::wstring(temp) + L"quorvel-record-bench.bin";
    CRecoveryRecord record;
    int badIndex, badCount;
    if (!WriteData(path)) {
        printf("recovery record bench: cannot write %ls\n", path.c_str());
        return 1;
    }
    double append = BestMBps([&] { return CutToData(path) && record.Append(path.c_str()) == 0; });
    double read = BestMBps([&] { return ReadAll(path); });
    double verify = BestMBps([&] { return record.Verify(path.c_str(), badIndex, badCount) == 0; });
    double repair = BestMBps([&] { return FlipByte(path, kSize / 2) && record.Repair(path.c_str()) == 0; });
    DeleteFileW(path.c_str());
    if (!append || !read || !verify || !repair) {
        printf("recovery record bench: an operation failed\n");
        return 1;
    }
    printf("Recovery record over 256 MB: plain read %.0f MB/s, append %.0f MB/s, verify %.0f MB/s, repair %.0f MB/s\n",
           read, append, verify, repair);
    return 0;
}
