// Global memory, the clock, debug output and wide file names of the image library on
// POSIX, for the native Linux build: global blocks are malloc blocks, the narrow code
// page is UTF-8, and debug output goes to standard error.
#include "imaging/base/Platform.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace VevArevoz {

void* ISGlobalAllocZeroed(size_t bytes)
{
    return calloc(bytes ? bytes : 1, 1);
}

void* ISGlobalReAllocMoveable(void* block, size_t bytes)
{
    if (!block || bytes == 0)
        return nullptr;
    return realloc(block, bytes);
}

void ISGlobalFreeBlock(void* block)
{
    free(block);
}

void ISPopulatePages(void* block, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<uintptr_t>(block);
    if (!block || page == 0 || bytes > UINTPTR_MAX - start)
        return;
    const uintptr_t first = (start + page - 1) / page * page, end = (start + bytes) / page * page;
    // The block's whole 2 MB stretches are asked for as huge pages first (the system
    // may give them only on request): on the virtual machines the library is measured
    // on, filling a fresh block of 4 KB pages, brought in ahead or not, took several
    // times as long as filling one of 2 MB pages. Only the block's own stretches: a
    // small block shares its pages with the rest of the heap.
    constexpr uintptr_t kHuge = uintptr_t{2} << 20;
    const uintptr_t hugeFirst = (start + kHuge - 1) / kHuge * kHuge, hugeEnd = (start + bytes) / kHuge * kHuge;
    if (hugeFirst < hugeEnd)
        madvise(reinterpret_cast<void*>(hugeFirst), hugeEnd - hugeFirst, MADV_HUGEPAGE);
    if (first < end)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)bytes;
#endif
}

// Probes one byte of every page the way the Win32 call does: the byte is read into a
// pipe and written back from it, so the kernel reports an unreadable or unwritable
// page as EFAULT instead of a signal.
bool ISIsBadWritePtr(void* block, size_t bytes)
{
    if (bytes == 0)
        return false;
    if (!block)
        return true;
    auto first = reinterpret_cast<uintptr_t>(block);
    if (first + (bytes - 1) < first)
        return true;
    int channel[2];
    if (pipe(channel) != 0)
        return true;
    const uintptr_t pageMask = ~(static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)) - 1);
    const uintptr_t lastPage = (first + (bytes - 1)) & pageMask;
    bool bad = false;
    for (uintptr_t page = first & pageMask; !bad; page += ~pageMask + 1) {
        auto* byte = reinterpret_cast<char*>(page < first ? first : page);
        bad = write(channel[1], byte, 1) != 1 || read(channel[0], byte, 1) != 1;
        if (page == lastPage)
            break;
    }
    close(channel[0]);
    close(channel[1]);
    return bad;
}

void ISGetLocalTime(int& hour, int& minute, int& second)
{
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec;
}

void ISOutputDebugText(const char* text)
{
    fputs(text, stderr);
}

std::string ISWideToAnsi(const wchar_t* text)
{
    std::string result;
    if (!text)
        return result;
    for (; *text; ++text) {
        auto c = static_cast<uint32_t>(*text);
        if (c >= 0xD800 && (c < 0xE000 || c > 0x10FFFF))
            c = '?';
        if (c < 0x80) {
            result += static_cast<char>(c);
        } else if (c < 0x800) {
            result += static_cast<char>(0xC0 | (c >> 6));
            result += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            result += static_cast<char>(0xE0 | (c >> 12));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            result += static_cast<char>(0xF0 | (c >> 18));
            result += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            result += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            result += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return result;
}

FILE* ISOpenFileForReading(const wchar_t* name)
{
    std::string narrow = ISWideToAnsi(name);
    if (narrow.empty())
        return nullptr;
    return fopen(narrow.c_str(), "rb");
}

bool ISFileLength(FILE* file, uint64_t& length)
{
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || info.st_size < 0)
        return false;
    length = static_cast<uint64_t>(info.st_size);
    return true;
}

bool ISFileSetPosition(FILE* file, uint64_t position)
{
    if (position > static_cast<uint64_t>(INT64_MAX))
        return false;
    return fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool ISFileGetPosition(FILE* file, uint64_t& position)
{
    off_t at = ftello(file);
    if (at < 0)
        return false;
    position = static_cast<uint64_t>(at);
    return true;
}

uint32_t ISFileReadAt(FILE* file, uint64_t position, void* buffer, uint32_t count)
{
    const int descriptor = fileno(file);
    auto* to = static_cast<unsigned char*>(buffer);
    uint32_t total = 0;
    while (descriptor >= 0 && total < count && position + total <= static_cast<uint64_t>(INT64_MAX)) {
        const ssize_t got = pread(descriptor, to + total, count - total, static_cast<off_t>(position + total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += static_cast<uint32_t>(got);
    }
    return total;
}

} // namespace VevArevoz
