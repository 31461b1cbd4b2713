// CFileUtility: secure delete. A file is overwritten in place in three passes (zeros,
// ones, pseudo-random bytes), each over the whole file and flushed to the disk before
// the next one, and then deleted. Files over 100,000,000 bytes get the random pass
// only, to bound the time; their last byte still gets all three.
//
// The flush is what makes the wipe real: a write-through handle is not enough where the
// system ignores the flag (Wine does), and the pages of a file deleted before they
// were written are dropped, so that the disk would keep the old content. Passes over
// one region without a flush between them would also only leave the last pattern.
#include "core/FileUtility.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace {

constexpr DWORD kPatternSize = 65536;
constexpr ULONGLONG kLargeFile = 100000000;

// The three overwrite patterns, shared by every thread that wipes (the job worker
// and the UI thread's clean-up). Made once on first use, read-only afterwards, and
// kept for the life of the process.
struct OverwritePatterns {
    BYTE* block[3];
};

// The random pattern only has to look unlike the file's old content; it protects
// nothing. A small generator seeded from the clock gives it without touching the C
// runtime's shared rand() state.
void FillPseudoRandom(BYTE* out, DWORD size)
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    uint64_t state = static_cast<uint64_t>(counter.QuadPart) ^ (GetTickCount64() << 32) ^ GetCurrentProcessId();
    for (DWORD i = 0; i < size; i += 8) {
        // splitmix64
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        for (DWORD k = 0; k < 8 && i + k < size; ++k)
            out[i + k] = static_cast<BYTE>(z >> (8 * k));
    }
}

const OverwritePatterns* GetOverwritePatterns()
{
    static std::atomic<const OverwritePatterns*> made{nullptr};
    static std::mutex lock;
    static OverwritePatterns patterns;

    if (const OverwritePatterns* p = made.load(std::memory_order_acquire))
        return p;
    std::lock_guard<std::mutex> hold(lock);
    if (const OverwritePatterns* p = made.load(std::memory_order_relaxed))
        return p;
    for (int i = 0; i < 3; ++i) {
        patterns.block[i] = static_cast<BYTE*>(VirtualAlloc(nullptr, kPatternSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (!patterns.block[i]) {
            // A later wipe tries again.
            while (i-- > 0)
                VirtualFree(patterns.block[i], 0, MEM_RELEASE);
            return nullptr;
        }
    }
    // Fresh pages are zero: pattern 0 is ready as it is.
    FillMemory(patterns.block[1], kPatternSize, 0xFF);
    FillPseudoRandom(patterns.block[2], kPatternSize);
    for (BYTE* block : patterns.block) {
        DWORD old;
        VirtualProtect(block, kPatternSize, PAGE_READONLY, &old);
    }
    made.store(&patterns, std::memory_order_release);
    return &patterns;
}

bool WritePattern(HANDLE file, const BYTE* pattern, ULONGLONG length)
{
    while (length > 0) {
        DWORD piece = length < kPatternSize ? static_cast<DWORD>(length) : kPatternSize;
        DWORD written = 0;
        if (!WriteFile(file, pattern, piece, &written, nullptr) || written != piece)
            return false;
        length -= piece;
    }
    return true;
}

bool SeekTo(HANDLE file, ULONGLONG offset)
{
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

// One pass of `pattern` over a file of `size` bytes (at least one): its last byte
// first, then, when `whole`, the rest from the start; flushed to the disk.
bool WritePass(HANDLE file, const BYTE* pattern, ULONGLONG size, bool whole)
{
    return SeekTo(file, size - 1) && WritePattern(file, pattern, 1) &&
           (!whole || (SeekTo(file, 0) && WritePattern(file, pattern, size - 1))) && FlushFileBuffers(file);
}

} // namespace

bool CFileUtility::WritePatternPasses(HANDLE file, ULONGLONG size, bool large)
{
    const OverwritePatterns* patterns = GetOverwritePatterns();
    if (!patterns)
        return false;
    for (int pass = 0; pass < 3; ++pass) {
        if (!WritePass(file, patterns->block[pass], size, !large || pass == 2))
            return false;
    }
    return true;
}

bool CFileUtility::OverwriteOpenFile(HANDLE file)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size))
        return false;
    const ULONGLONG total = static_cast<ULONGLONG>(size.QuadPart);
    if (total == 0)
        return true;
    return WritePatternPasses(file, total, total > kLargeFile);
}

int CFileUtility::OverwriteAndDelete(LPCWSTR path, bool& overwritten)
{
    overwritten = false;
    DWORD attributes = GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL))
        return 65;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 64;
    const bool ok = OverwriteOpenFile(file);
    CloseHandle(file);
    if (!ok)
        return 64;
    overwritten = true;
    return DeleteFileW(path) ? 0 : 64;
}

int CFileUtility::WipeFile(LPCWSTR path)
{
    bool overwritten;
    return OverwriteAndDelete(path, overwritten);
}

int CFileUtility::SecureDelete(LPCWSTR path)
{
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(path, &found);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    FindClose(h);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return -1;
    // Compressed, encrypted and sparse files keep their data elsewhere than an
    // in-place overwrite reaches: they are only deleted.
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_SPARSE_FILE)) {
        DeleteFileW(path);
        return -1;
    }
    bool overwritten;
    if (OverwriteAndDelete(path, overwritten) == 0)
        return 0;
    // Removed at least, even when the overwrite failed; reported as wiped only when
    // it was overwritten and is gone.
    DeleteFileW(path);
    return overwritten && GetPathKind(path) == 0 ? 0 : -1;
}
