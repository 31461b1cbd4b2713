#include "zip/ZipPlatform.h"

#include "zip/ZipException.h"
#include "zip/ZipPathComponent.h"

#include <bcrypt.h>
#include <shellapi.h>

#include <ctime>
#include <vector>

namespace {

const LONGLONG kEpochDifference = 116444736000000000ll;  // 1601-01-01 to 1970-01-01 in 100 ns
const LONGLONG kEpochSeconds = 11644473600ll;

CString TrimmedWithBackslash(LPCWSTR path)
{
    CString s(path);
    s.TrimRight(L"\\/");
    return s + L'\\';
}

} // namespace

CString ZipAddLongPrefix(LPCWSTR path)
{
    CString s(path);
    if (ZipLongPrefixLength(path) >= 4)
        return s;
    if (s.GetLength() >= 2 && s[0] == L'\\' && s[1] == L'\\')
        return CString(g_zipLongPrefix, 8) + s.Mid(2);
    return CString(g_zipLongPrefix, 4) + s;
}

CString ZipLongPathForm(LPCWSTR path, bool folder)
{
    int length = path ? static_cast<int>(wcslen(path)) : 0;
    if (length < (folder ? 248 : 260))
        return CString(path);
    return ZipAddLongPrefix(path);
}

bool ZipCreateFolderChain(LPCWSTR path)
{
    CString folder(path);
    folder.TrimRight(L"\\/");
    if (folder.IsEmpty())
        return false;
    CZipPathComponent parts(folder);
    CString parent = parts.FolderPart();
    if (folder == parent || ZipPathKind(folder) == -1)
        return true;
    if (!parent.IsEmpty() && !ZipCreateFolderChain(parent))
        return false;
    return CreateDirectoryW(ZipLongPathForm(folder, true), nullptr) || ZipPathKind(folder) == -1;
}

bool ZipGetDiskFileSize(LPCWSTR path, ULONGLONG& size)
{
    HANDLE file = CreateFileW(ZipLongPathForm(path, false), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER length;
    BOOL ok = GetFileSizeEx(file, &length);
    CloseHandle(file);
    if (!ok || length.QuadPart < 0 || length.QuadPart > 0xFFFFFFFFll)
        return false;
    size = static_cast<ULONGLONG>(length.QuadPart);
    return true;
}

bool ZipFileTimeToTime(const FILETIME& fileTime, time_t& seconds)
{
    LONGLONG t = (static_cast<LONGLONG>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
    if (t == 0) {
        seconds = 0;
        return false;
    }
    seconds = static_cast<time_t>((t - kEpochDifference) / 10000000);
    return seconds > 0;
}

FILETIME ZipTimeToFileTime(time_t seconds)
{
    if (seconds <= 0)
        seconds = time(nullptr);
    ULONGLONG t = (static_cast<ULONGLONG>(seconds) + kEpochSeconds) * 10000000ull;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(t);
    ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
    return ft;
}

bool ZipGetFileTimes(LPCWSTR path, time_t* modified, time_t* created)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(ZipLongPathForm(path, false), &data);
    bool ok = find != INVALID_HANDLE_VALUE;
    if (ok) {
        FindClose(find);
        if (modified)
            ok = ZipFileTimeToTime(data.ftLastWriteTime, *modified) && ok;
        if (created)
            ok = ZipFileTimeToTime(data.ftCreationTime, *created) && ok;
    }
    if (!ok) {
        time_t now = time(nullptr);
        for (time_t* t : {modified, created})
            if (t && *t <= 0)
                *t = now;
    }
    return ok;
}

bool ZipSetHandleTimes(HANDLE file, const time_t* modified, const time_t* created, const time_t* accessed)
{
    FILETIME m, c, a;
    if (modified)
        m = ZipTimeToFileTime(*modified);
    if (created)
        c = ZipTimeToFileTime(*created);
    if (accessed)
        a = ZipTimeToFileTime(*accessed);
    return SetFileTime(file, created ? &c : nullptr, accessed ? &a : nullptr, modified ? &m : nullptr) != FALSE;
}

bool ZipSetFileTimes(LPCWSTR path, const time_t* modified, const time_t* created, const time_t* accessed)
{
    HANDLE file = CreateFileW(ZipLongPathForm(path, false), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = ZipSetHandleTimes(file, modified, created, accessed);
    CloseHandle(file);
    return ok;
}

bool ZipGetAttributes(LPCWSTR path, DWORD& attributes)
{
    DWORD a = GetFileAttributesW(ZipLongPathForm(path, false));
    if (a == INVALID_FILE_ATTRIBUTES)
        return false;
    attributes = a;
    return true;
}

bool ZipSetAttributes(LPCWSTR path, DWORD attributes)
{
    return SetFileAttributesW(ZipLongPathForm(path, false), attributes) != FALSE;
}

int ZipPathKind(LPCWSTR path)
{
    DWORD a = GetFileAttributesW(ZipLongPathForm(path, false));
    if (a == INVALID_FILE_ATTRIBUTES)
        return 0;
    return (a & FILE_ATTRIBUTE_DIRECTORY) ? -1 : 1;
}

namespace {

CString DriveRoot(LPCWSTR path)
{
    CZipPathComponent parts(path);
    CString drive = parts.m_prefix + parts.DrivePart();
    return TrimmedWithBackslash(drive);
}

} // namespace

namespace {

CZipDriveProbe* g_driveProbe = nullptr;

} // namespace

void ZipSetDriveProbe(CZipDriveProbe* probe)
{
    g_driveProbe = probe;
}

bool ZipIsRemovableDrive(LPCWSTR path)
{
    if (g_driveProbe)
        return g_driveProbe->IsRemovable(path);
    return GetDriveTypeW(DriveRoot(path)) == DRIVE_REMOVABLE;
}

bool ZipSetVolumeLabel(LPCWSTR path, LPCWSTR label)
{
    if (g_driveProbe)
        return g_driveProbe->SetLabel(path, label);
    return SetVolumeLabelW(DriveRoot(path), label) != FALSE;
}

ULONGLONG ZipDiskFreeSpace(LPCWSTR path)
{
    if (g_driveProbe)
        return g_driveProbe->FreeSpace(path);
    CZipPathComponent parts(path);
    CString drive = parts.m_prefix + parts.DrivePart();
    ULARGE_INTEGER free;
    if (GetDiskFreeSpaceExW(drive, &free, nullptr, nullptr))
        return free.QuadPart;
    if (GetDiskFreeSpaceExW(TrimmedWithBackslash(drive), &free, nullptr, nullptr))
        return free.QuadPart;
    return 0;
}

bool ZipGetCurrentFolder(CString& path)
{
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0)
        return false;
    DWORD got = GetCurrentDirectoryW(n, path.GetBufferSetLength(static_cast<int>(n)));
    if (got == 0 || got >= n) {
        path.Empty();
        return false;
    }
    path.ReleaseBuffer(static_cast<int>(got));
    return true;
}

CString ZipMakeTempFileName(LPCWSTR folder, ULONGLONG minFree)
{
    auto qualifies = [minFree](const CString& f) {
        return !f.IsEmpty() && (minFree == 0 || ZipDiskFreeSpace(f) >= minFree);
    };
    CString chosen;
    if (folder && qualifies(folder)) {
        chosen = folder;
    } else {
        wchar_t temp[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        CString current;
        if (n > 0 && n <= MAX_PATH && qualifies(temp))
            chosen = temp;
        else if (ZipGetCurrentFolder(current) && qualifies(current))
            chosen = current;
    }
    if (chosen.IsEmpty())
        return CString();
    wchar_t name[MAX_PATH];
    if (!GetTempFileNameW(chosen, L"ZAR", 0, name))
        return CString();
    return name;
}

CString ZipCreateSiblingTempFile(LPCWSTR nearPath)
{
    CZipPathComponent parts(nearPath);
    CString folder = parts.FolderPart();
    for (int attempt = 0; attempt < 16; ++attempt) {
        DWORD r[2];
        ZipRandomBytes(r, sizeof r);
        CString name;
        name.Format(L"%s%s~zar%08lx%08lx.tmp", folder.GetString(), folder.IsEmpty() ? L"" : L"\\", r[0], r[1]);
        HANDLE file = CreateFileW(ZipLongPathForm(name, false), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return name;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    return CString();
}

bool ZipDeleteDiskFile(int flags, LPCWSTR path, bool throwOnError)
{
    if (flags & zipDeleteReadOnly) {
        DWORD a;
        if (ZipGetAttributes(path, a) && (a & FILE_ATTRIBUTE_READONLY))
            ZipSetAttributes(path, FILE_ATTRIBUTE_ARCHIVE);
    }
    bool ok;
    if (flags & zipDeleteToRecycleBin) {
        CString target(path);
        if (target.GetLength() > 259) {
            CString longForm = ZipAddLongPrefix(path);
            DWORD n = GetShortPathNameW(longForm, nullptr, 0);
            if (n) {
                CString shortName;
                DWORD got = GetShortPathNameW(longForm, shortName.GetBufferSetLength(static_cast<int>(n)), n);
                shortName.ReleaseBuffer(got < n ? static_cast<int>(got) : 0);
                int prefix = ZipLongPrefixLength(shortName);
                if (prefix == 8)
                    target = L"\\\\" + shortName.Mid(8);
                else if (prefix == 4)
                    target = shortName.Mid(4);
                else
                    target = shortName;
            }
        }
        std::vector<wchar_t> from(static_cast<size_t>(target.GetLength()) + 2, L'\0');
        wmemcpy(from.data(), target.GetString(), static_cast<size_t>(target.GetLength()));
        SHFILEOPSTRUCTW op{};
        op.wFunc = FO_DELETE;
        op.pFrom = from.data();
        op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
        ok = SHFileOperationW(&op) == 0 && !op.fAnyOperationsAborted;
    } else {
        ok = DeleteFileW(ZipLongPathForm(path, false)) != FALSE;
    }
    if (!ok && throwOnError)
        RaiseZipError(CZipException::removeFailed, path);
    return ok;
}

void ZipRenameDiskFile(LPCWSTR from, LPCWSTR to)
{
    if (!MoveFileW(ZipLongPathForm(from, false), ZipLongPathForm(to, false)))
        RaiseZipError(CZipException::renameFailed, from);
}

void ZipRandomBytes(void* buffer, DWORD count)
{
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, static_cast<PUCHAR>(buffer), count,
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
        RaiseZipError(CZipException::internalError);
}
