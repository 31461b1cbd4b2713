#include "app/jobs/JobFiles.h"

#include "core/FileUtility.h"
#include "core/PathName.h"
#include "framework/base/FileBeside.h"

#include <cwctype>

CString FileNameOf(const CString& path)
{
    return path.Mid(PathNameStart(path));
}

CString FolderOf(const CString& path)
{
    return path.Left(PathNameStart(path));
}

bool CFileTimes::Read(LPCWSTR path)
{
    m_bSaved = false;
    HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    m_bSaved = ::GetFileTime(file, &m_created, &m_accessed, &m_written) != FALSE;
    ::CloseHandle(file);
    return m_bSaved;
}

bool CFileTimes::Write(LPCWSTR path) const
{
    if (!m_bSaved)
        return false;
    HANDLE file = ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool written = ::SetFileTime(file, &m_created, &m_accessed, &m_written) != FALSE;
    ::CloseHandle(file);
    return written;
}

CString LongUncPath(const CString& path)
{
    if (path.Left(2) != L"\\\\" || path.Left(4) == L"\\\\?\\")
        return path;
    return L"\\\\?\\UNC\\" + path.Mid(2);
}

CString FreeFileName(const CString& folder, const CString& name)
{
    if (CFileUtility::GetPathKind(folder + name) == 0)
        return name;
    // The extension starts at the last dot, unless that dot begins the name (".profile").
    int dot = name.ReverseFind(L'.');
    if (dot <= 0)
        dot = name.GetLength();
    CString stem = name.Left(dot), extension = name.Mid(dot);
    for (int k = 2; k < 10000; ++k) {
        CString candidate;
        candidate.Format(L"%s (%d)%s", stem.GetString(), k, extension.GetString());
        if (CFileUtility::GetPathKind(folder + candidate) == 0)
            return candidate;
    }
    return CString();
}

namespace {

// The drive letter of a path ("C:\..." or "\\?\C:\..."), upper case; 0 for any
// other path.
wchar_t DriveLetterOf(const CString& path)
{
    const CString local = path.Left(4) == L"\\\\?\\" ? path.Mid(4) : path;
    if (local.GetLength() < 2 || local[1] != L':' || !iswalpha(local[0]))
        return 0;
    return static_cast<wchar_t>(towupper(local[0]));
}

// False only when the two paths are certainly on two volumes (two drive letters): a
// file flushed before a rename that then cannot be made was flushed for nothing.
bool MaySharePlace(LPCWSTR first, LPCWSTR second)
{
    const wchar_t a = DriveLetterOf(first), b = DriveLetterOf(second);
    return a == 0 || b == 0 || a == b;
}

} // namespace

TempMove MoveTempFile(LPCWSTR temp, LPCWSTR target, bool replace, bool* tempWiped)
{
    if (tempWiped)
        *tempWiped = true;
    // The flush comes before the rename, so that the content reaches the drive before
    // the name does: a drive that cannot store it leaves it under the temporary name,
    // which no one relies on. A file system that keeps a journal of its names (NTFS,
    // ext4) writes the rename before the later deletion of the original.
    if (MaySharePlace(temp, target)) {
        // A file that cannot be opened any more (something removed it) is not moved; a
        // flush that fails is a drive that does not store it.
        HANDLE file = ::CreateFileW(temp, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return TempMove::NotMoved;
        if (!CloseFlushed(file))
            return TempMove::NotFlushed;
        if (::MoveFileExW(temp, target, replace ? MOVEFILE_REPLACE_EXISTING : 0))
            return TempMove::Moved;
        if (::GetLastError() != ERROR_NOT_SAME_DEVICE)
            return TempMove::NotMoved;
    }
    // Another drive: a full or removed drive must leave neither a partial file under
    // the target's name nor a damaged older file.
    bool notFlushed = false;
    if (!CFileUtility::CopyIntoPlace(temp, target, replace, &notFlushed))
        return notFlushed ? TempMove::NotFlushed : TempMove::NotMoved;
    const bool wiped = WipeTempFile(temp);
    if (tempWiped)
        *tempWiped = wiped;
    return TempMove::Moved;
}

bool WipeTempFile(LPCWSTR path)
{
    if (!path || !*path || CFileUtility::GetPathKind(path) == 0)
        return true;
    return CFileUtility::SecureDelete(path) == 0;
}

CString CrcLine(const BYTE crc[4], LPCWSTR outcome)
{
    CString line;
    line.Format(L"CRC: %02x%02x%02x%02x (%s)", crc[0], crc[1], crc[2], crc[3], outcome);
    return line;
}
