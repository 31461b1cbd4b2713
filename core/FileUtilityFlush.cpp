// CFileUtility: whether a file's content has reached the drive. A result that a user's
// only copy will depend on is flushed, and the flush checked, before that copy goes.
#include "core/FileUtility.h"

bool CFileUtility::FlushToDrive(LPCWSTR path)
{
    // Writing access: the system flushes only through a handle that may write.
    HANDLE file = ::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    return CloseFlushed(file);
}

bool CFileUtility::CloseFlushed(HANDLE file)
{
    const bool flushed = ::FlushFileBuffers(file) != FALSE;
    const DWORD error = flushed ? ERROR_SUCCESS : ::GetLastError();
    const bool closed = ::CloseHandle(file) != FALSE;
    // The flush's reason is the one worth telling; a failed close keeps its own.
    if (!flushed)
        ::SetLastError(error);
    return flushed && closed;
}

CString CFileUtility::SystemErrorText(DWORD code)
{
    CString text = CFExeption(code).m_errorText;
    text.TrimRight(L"\r\n .");
    return text;
}
