#include "framework/base/Trace.h"

#include "framework/base/ExceptionGuard.h"
#include "framework/base/String.h"

#include <cstdarg>
#include <mutex>

void AfxTrace(LPCWSTR lpszFormat, ...)
{
    CString line;
    va_list args;
    va_start(args, lpszFormat);
    line.FormatV(lpszFormat, args);
    va_end(args);
    line += L"\n";
    ::OutputDebugStringW(line);

    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    wchar_t path[MAX_PATH];
    DWORD length = ::GetEnvironmentVariableW(L"QUORVEL_TRACE", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    HANDLE file = ::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    int bytes = ::WideCharToMultiByte(CP_UTF8, 0, line, line.GetLength(), nullptr, 0, nullptr, nullptr);
    CStringA utf8;
    ::WideCharToMultiByte(CP_UTF8, 0, line, line.GetLength(), utf8.GetBufferSetLength(bytes), bytes, nullptr, nullptr);
    utf8.ReleaseBuffer(bytes);
    DWORD written = 0;
    ::WriteFile(file, utf8.GetString(), static_cast<DWORD>(bytes), &written, nullptr);
    ::CloseHandle(file);
}

void AfxTraceStoppedException(const wchar_t* where) noexcept
{
    try {
        AfxTrace(L"%s: an exception was stopped at the boundary", where);
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
}
