// Global memory, the clock, debug output and wide file names of the image library on
// Win32.
#include "imaging/base/Platform.h"

#include <windows.h>

#include <io.h>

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

FILE* ISOpenFileForReading(const wchar_t* name)
{
    return _wfopen(name, L"rb");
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

} // namespace VevArevoz
