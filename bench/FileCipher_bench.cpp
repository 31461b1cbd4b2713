// File cipher throughput: the block transform in memory on each processor path, then
// a 256 MB file encrypted and decrypted file to file next to a copy of the same file
// with the system's CopyFileW, in the same run. scripts/bench creates the file (its
// Windows path in QUORVEL_BENCH_FILE) and times the native cp of it afterwards;
// without the variable the file is made here. Best of three rounds each (seven for the
// short in-memory runs, whose figures a busy machine scatters most); the file
// stays in the page cache throughout, so the file figures compare work per byte on
// top of the same cached I/O, not disk speed.
#include "core/CipherBlocks.h"
#include "core/CpuFeatures.h"
#include "core/FileCipher.h"
#include "core/FileKeys.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

template <typename F>
double BestMBps(F&& run, uint64_t bytes, const wchar_t* cleanup = nullptr, int rounds = 3)
{
    double best = 0;
    for (int round = 0; round < rounds; ++round) {
        if (cleanup)
            DeleteFileW(cleanup);
        auto start = std::chrono::steady_clock::now();
        run();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::max(best, bytes / 1e6 / seconds);
    }
    return best;
}

void InMemory()
{
    const size_t blocks = (64u << 20) / kCipherBlockSize;
    std::vector<uint32_t> words(blocks * kCipherBlockWords);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<uint32_t>(i * 2654435761u);
    const uint32_t fileKey[4] = {1, 2, 3, 4};
    CipherBlockKey key(fileKey, words.data());
    const std::vector<uint32_t> original = words;
    struct Path {
        const char* label;
        uint32_t mask;
    } paths[] = {{"scalar", 0}, {"SSE2 x4", kCpuSse2}, {"AVX2 x8", ~0u}};
    const bool avx2 = CoreCpuFeatures() & kCpuAvx2;
    double sse2Decrypt = 0;
    for (const Path& path : paths) {
        if (path.mask == ~0u && !avx2) {
            printf("  %-8s  not available on this processor\n", path.label);
            continue;
        }
        SetCoreCpuFeatureMask(path.mask);
        double enc = BestMBps([&] { EncryptCipherBlocks(key, words.data(), blocks); }, words.size() * 4, nullptr, 7);
        double dec = BestMBps([&] { DecryptCipherBlocks(key, words.data(), blocks); }, words.size() * 4, nullptr, 7);
        printf("  %-8s  encrypt %6.0f MB/s   decrypt %6.0f MB/s", path.label, enc, dec);
        if (path.mask == kCpuSse2)
            sse2Decrypt = dec;
        else if (path.mask == ~0u && sse2Decrypt > 0)
            printf("  (decrypt %.2f x SSE2)", dec / sse2Decrypt);
        printf("%s\n", words == original ? "" : "  ROUND TRIP FAILED");
    }
    SetCoreCpuFeatureMask(~0u);
}

bool MakeFile(const std::wstring& path, uint64_t size)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    std::vector<uint32_t> chunk(1 << 18);
    uint32_t x = 12345;
    bool ok = true;
    for (uint64_t done = 0; ok && done < size; done += chunk.size() * 4) {
        for (auto& w : chunk)
            w = x = x * 1103515245u + 12345u;
        DWORD written;
        ok = WriteFile(h, chunk.data(), static_cast<DWORD>(chunk.size() * 4), &written, nullptr) != 0;
    }
    CloseHandle(h);
    return ok;
}

} // namespace

int wmain()
{
    printf("Block transform in memory (64 MiB):\n");
    InMemory();

    std::wstring plain;
    bool own = false;
    if (const wchar_t* given = _wgetenv(L"QUORVEL_BENCH_FILE")) {
        plain = given;
    } else {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        plain = std::wstring(temp) + L"quorvel-bench.bin";
        own = true;
        if (!MakeFile(plain, 256u << 20)) {
            printf("cannot write %ls\n", plain.c_str());
            return 1;
        }
    }
    const std::wstring copy = plain + L".copy", enc = plain + L".dat", out = plain + L".out";
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(plain.c_str(), GetFileExInfoStandard, &data)) {
        printf("cannot read %ls\n", plain.c_str());
        return 1;
    }
    const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;

    SetNameKeyFromPassword(L"benchmark password");
    SetFileKeyFromHash(g_nameKey);
    CFileCipher cipher;
    CString name;
    int failures = 0;
    auto check = [&](int result) { failures += result != 0; };
    double copyRate = BestMBps([&] { failures += !CopyFileW(plain.c_str(), copy.c_str(), FALSE); }, size, copy.c_str());
    double encRate = BestMBps([&] { check(cipher.ProcessFile(plain.c_str(), enc.c_str(), 0, name, nullptr, TRUE)); },
                              size, enc.c_str());
    double encNoCrc = BestMBps(
        [&] { check(cipher.ProcessFile(plain.c_str(), enc.c_str(), 0, name, nullptr, FALSE)); }, size, enc.c_str());
    check(cipher.ProcessFile(plain.c_str(), enc.c_str(), 0, name, nullptr, TRUE));
    double decRate = BestMBps([&] { check(cipher.ProcessFile(enc.c_str(), out.c_str(), 1, name, nullptr, TRUE)); },
                              size, out.c_str());

    printf("File to file, %.0f MB (page cache):\n", size / 1e6);
    printf("  CopyFileW (Wine)             %6.0f MB/s\n", copyRate);
    printf("  encrypt with CRC             %6.0f MB/s  (%.2f x the copy time)\n", encRate, copyRate / encRate);
    printf("  encrypt without CRC          %6.0f MB/s\n", encNoCrc);
    printf("  decrypt with CRC test        %6.0f MB/s  (%.2f x the encryption speed)\n", decRate, decRate / encRate);
    if (failures)
        printf("  %d OPERATIONS FAILED\n", failures);

    SetNameKeyFromPassword(L"");
    ClearFileKey();
    for (const std::wstring& f : {copy, enc, out})
        DeleteFileW(f.c_str());
    if (own)
        DeleteFileW(plain.c_str());
    return failures ? 1 : 0;
}
