// Global memory, the clock, debug output and wide file names of the image library on
// Win32.
#include "imaging/base/Platform.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdint>

namespace VevArevoz {

void* ISGlobalAllocZeroed(size_t bytes)
{
    return GlobalAlloc(GPTR, bytes);
}

void* ISGlobalReAllocMoveable(void* block, size_t bytes)
{
    return GlobalReAlloc(block, bytes, GMEM_MOVEABLE);
}

void ISGlobalFreeBlock(void* block)
{
    GlobalFree(block);
}

void ISPopulatePages(void* block, size_t bytes)
{
    // Locking pages brings them in; they stay when unlocked. Only the block's own pages
    // are locked and unlocked, never one it shares with a neighbour that may be locked
    // itself, and a megabyte at a time, to stay below the limit of locked memory.
    static const uintptr_t page = [] {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return static_cast<uintptr_t>(info.dwPageSize ? info.dwPageSize : 4096);
    }();
    constexpr uintptr_t kStretch = 1 << 20;
    const auto start = reinterpret_cast<uintptr_t>(block);
    if (!block || bytes > UINTPTR_MAX - start)
        return;
    const uintptr_t first = (start + page - 1) / page * page, end = (start + bytes) / page * page;
    for (uintptr_t at = first; at < end; at += kStretch) {
        void* stretch = reinterpret_cast<void*>(at);
        const SIZE_T size = std::min(kStretch, end - at);
        if (!VirtualLock(stretch, size))
            return;
        VirtualUnlock(stretch, size);
    }
}

bool ISIsBadWritePtr(void* block, size_t bytes)
{
    return IsBadWritePtr(block, bytes) != FALSE;
}

void ISGetLocalTime(int& hour, int& minute, int& second)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    hour = now.wHour;
    minute = now.wMinute;
    second = now.wSecond;
}

void ISOutputDebugText(const char* text)
{
    OutputDebugStringA(text);
}

std::string ISWideToAnsi(const wchar_t* text)
{
    if (!text || !*text)
        return {};
    int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string result(static_cast<size_t>(size), '\0');
    if (!WideCharToMultiByte(CP_ACP, 0, text, -1, result.data(), size, nullptr, nullptr))
        return {};
    result.resize(static_cast<size_t>(size) - 1);
    return result;
}

// Opened as "rb" would, but others may also rename and delete the file while it is read,
// so that a picture being shown never makes the program's own rename or delete of it fail.
FILE* ISOpenFileForReading(const wchar_t* name)
{
    HANDLE handle = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    FILE* file = _fdopen(descriptor, "rb");
    if (!file)
        _close(descriptor);
    return file;
}

bool ISFileLength(FILE* file, uint64_t& length)
{
    __int64 size = _filelengthi64(_fileno(file));
    if (size < 0)
        return false;
    length = static_cast<uint64_t>(size);
    return true;
}

bool ISFileSetPosition(FILE* file, uint64_t position)
{
    fpos_t pos = static_cast<fpos_t>(position);
    if (pos < 0 || fsetpos(file, &pos) != 0)
        return false;
    // A successful positioning ends the end-of-file state; Wine's fsetpos leaves the
    // indicator set, so it is cleared here.
    clearerr(file);
    return true;
}

bool ISFileGetPosition(FILE* file, uint64_t& position)
{
    __int64 at = _ftelli64(file);
    if (at < 0)
        return false;
    position = static_cast<uint64_t>(at);
    return true;
}

uint32_t ISFileReadAt(FILE* file, uint64_t position, void* buffer, uint32_t count)
{
    const intptr_t os = _get_osfhandle(_fileno(file));
    if (os == -1)
        return 0;
    auto* to = static_cast<BYTE*>(buffer);
    uint32_t total = 0;
    // A read with an offset on a handle opened for synchronous reads reads there and
    // waits for the bytes; it also moves the handle's file pointer.
    while (total < count) {
        const uint64_t from = position + total;
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(from);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        DWORD got = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(os), to + total, count - total, &got, &at) || got == 0)
            break;
        total += got;
    }
    return total;
}

} // namespace VevArevoz
