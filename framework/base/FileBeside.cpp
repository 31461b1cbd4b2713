#include "framework/base/FileBeside.h"

#include <algorithm>

namespace {

// Sets the error code that the caller reads, whatever the steps after the failure did.
class CKeepError {
public:
    CKeepError() : m_error(::GetLastError()) {}
    ~CKeepError() { ::SetLastError(m_error); }
    CKeepError(const CKeepError&) = delete;
    CKeepError& operator=(const CKeepError&) = delete;

private:
    DWORD m_error;
};

// Overwrites a file's bytes with zeros on the drive, as far as the drive still takes
// writes; the file keeps its name and size.
void OverwriteWithZeros(LPCWSTR path)
{
    HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file, &size)) {
        static const char zeros[64 * 1024] = {};
        for (LONGLONG left = size.QuadPart; left > 0;) {
            const DWORD chunk = static_cast<DWORD>(std::min<LONGLONG>(left, sizeof zeros));
            DWORD written = 0;
            if (!::WriteFile(file, zeros, chunk, &written, nullptr) || written == 0)
                break;
            left -= written;
        }
    }
    CloseFlushed(file);
}

} // namespace

bool SetKeptAttributes(LPCWSTR path, DWORD attributes)
{
    // What SetFileAttributesW can set; the others (compressed, sparse, ...) are not the
    // caller's to give.
    constexpr DWORD kSettable = kKeptFileAttributes | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY |
                                FILE_ATTRIBUTE_OFFLINE;
    const DWORD now = ::GetFileAttributesW(path);
    if (now == INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD kept = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes & kKeptFileAttributes;
    const DWORD wanted = (now & kSettable & ~kKeptFileAttributes) | kept;
    if (wanted == (now & kSettable))
        return true;
    return ::SetFileAttributesW(path, wanted ? wanted : FILE_ATTRIBUTE_NORMAL) != FALSE;
}

bool FlushToDrive(LPCWSTR path)
{
    // Writing access: the system flushes only through a handle that may write.
    HANDLE file = ::CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    return CloseFlushed(file);
}

bool CloseFlushed(HANDLE file)
{
    const bool flushed = ::FlushFileBuffers(file) != FALSE;
    const DWORD error = flushed ? ERROR_SUCCESS : ::GetLastError();
    const bool closed = ::CloseHandle(file) != FALSE;
    // The flush's reason is the one worth telling; a failed close keeps its own.
    if (!flushed)
        ::SetLastError(error);
    return flushed && closed;
}

CString CreateFileBeside(LPCWSTR target)
{
    const CString path(target);
    const CString folder = path.Left(std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/')) + 1);
    wchar_t name[MAX_PATH];
    if (!::GetTempFileNameW(folder.IsEmpty() ? L"." : folder.GetString(), L"~qv", 0, name))
        return CString();
    return name;
}

bool PutFileInPlace(LPCWSTR beside, LPCWSTR target, bool replace, DWORD attributes)
{
    if (replace) {
        const DWORD old = ::GetFileAttributesW(target);
        if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY) && !(old & FILE_ATTRIBUTE_DIRECTORY)) {
            ::SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
    }
    // The attributes come after the flush, which needs a file that may be written, and
    // before the name: the file never stands under it without them. A read-only file
    // may still be renamed.
    if (!SetKeptAttributes(beside, attributes))
        return false;
    if (::MoveFileExW(beside, target, (replace ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH))
        return true;
    // Left writable for whoever removes it.
    CKeepError keep;
    SetKeptAttributes(beside, INVALID_FILE_ATTRIBUTES);
    return false;
}

CFileBeside::~CFileBeside()
{
    Discard();
}

BOOL CFileBeside::OpenBeside(LPCWSTR target)
{
    Discard();
    const CString beside = CreateFileBeside(target);
    if (beside.IsEmpty())
        return FALSE;
    m_beside = beside;
    m_target = target;
    CFileException error;
    if (!Open(beside, modeCreate | modeWrite | shareExclusive, &error)) {
        ::SetLastError(static_cast<DWORD>(error.m_lOsError));
        Discard();
        return FALSE;
    }
    return TRUE;
}

BOOL CFileBeside::PutInPlace(bool replace)
{
    if (m_beside.IsEmpty() || m_hFile == hFileNull) {
        ::SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const HANDLE file = m_hFile;
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    if (!CloseFlushed(file) || !PutFileInPlace(m_beside, m_target, replace, ::GetFileAttributesW(m_target))) {
        Discard();
        return FALSE;
    }
    m_beside.Empty();
    return TRUE;
}

void CFileBeside::Discard()
{
    CKeepError keep;
    Abort();
    if (!m_beside.IsEmpty()) {
        // What was written may be a decrypted text meant to stand only under the target's
        // name: it is overwritten before the file goes, so that the drive's free space does
        // not keep it.
        OverwriteWithZeros(m_beside);
        ::DeleteFileW(m_beside);
        m_beside.Empty();
    }
}
