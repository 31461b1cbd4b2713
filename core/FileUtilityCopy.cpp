// CFileUtility: copying files and folder trees, the "Copy of" names, the depth limit
// that keeps a folder copied into itself from copying its own copy, and the move to
// another drive, which is a copy first.
#include "core/FileUtility.h"

#include "framework/base/FileBeside.h"
#include "framework/base/FileFind.h"

#include <winioctl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

int CountBackslashes(const CString& path)
{
    int count = 0;
    for (int i = 0; i < path.GetLength(); ++i)
        count += path[i] == L'\\';
    return count;
}

// The path without trailing backslashes, so that "C:\a\" and "C:\a" compare equal.
CString WithoutTrailingBackslash(const CString& path)
{
    CString out = path;
    while (out.GetLength() > 1 && out[out.GetLength() - 1] == L'\\')
        out.Truncate(out.GetLength() - 1);
    return out;
}

// True when `path` is `folder` or lies below it, without regard to letter case.
bool IsSameOrInside(const CString& path, const CString& folder)
{
    CString p = WithoutTrailingBackslash(path), f = WithoutTrailingBackslash(folder);
    if (p.GetLength() < f.GetLength() || p.Left(f.GetLength()).CompareNoCase(f) != 0)
        return false;
    return p.GetLength() == f.GetLength() || p[f.GetLength()] == L'\\' || f[f.GetLength() - 1] == L'\\';
}

struct HandleCloser {
    void operator()(HANDLE h) const { CloseHandle(h); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

UniqueHandle OpenLinkItself(const CString& path, DWORD access)
{
    HANDLE h = CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return UniqueHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

} // namespace

CString CFileUtility::AddTrailingBackslash(const CString& path)
{
    if (path.GetLength() > 0 && path[path.GetLength() - 1] == L'\\')
        return path;
    return path + L'\\';
}

CString CFileUtility::GetParentFolderName(const CString& pattern)
{
    int last = pattern.ReverseFind(L'\\');
    if (last < 0)
        return CString();
    CString folder = pattern.Left(last);
    return folder.Mid(folder.ReverseFind(L'\\') + 1);
}

bool CFileUtility::TargetsOwnParent(const CString& source, const CString& target)
{
    CString s = WithoutTrailingBackslash(source);
    int last = s.ReverseFind(L'\\');
    if (last < 0)
        return false;
    return WithoutTrailingBackslash(s.Left(last)).CompareNoCase(WithoutTrailingBackslash(target)) == 0;
}

void CFileUtility::SetDepthLimit(const CString& source, const CString& target)
{
    // Only a target that is the source folder or lies inside it can meet its own
    // copy while the tree is walked; the copy then stops at the target's level.
    if (IsSameOrInside(target, source)) {
        m_depthLimit = CountBackslashes(WithoutTrailingBackslash(target)) - CountBackslashes(WithoutTrailingBackslash(source));
    }
}

CString CFileUtility::MakeCopyName(const CString& path)
{
    // Drive and folder, file name N and extension E (from the name's last dot).
    int cut = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    if (cut < 0 && path.GetLength() >= 2 && path[1] == L':')
        cut = 1;
    CString head = path.Left(cut + 1), n = path.Mid(cut + 1), extension;
    int dot = n.ReverseFind(L'.');
    if (dot >= 0) {
        extension = n.Mid(dot);
        n.Truncate(dot);
    }
    int open = n.Find(L'(');
    int close = open >= 0 ? n.Find(L')', open) : -1;
    if (n.Find(L"Copy ") < 0 || (open >= 0 && close < 0))
        return head + L"Copy of " + n + extension;
    if (open < 0)
        return head + L"Copy (1) of " + n.Mid(8) + extension;  // "Copy of X" becomes "Copy (1) of X"
    // "Copy (2) of X" becomes "Copy (3) of X".
    int k = _wtoi(n.Mid(open + 1, close - open - 1)) + 1;
    CString name;
    name.Format(L"%s%d%s%s%s", L"Copy (", k, L") of ", n.Mid(close + 5).GetString(), extension.GetString());
    return head + name;
}

// A copy straight onto the target would truncate an older file first and, when the
// drive fills up or goes away, leave a partial file under the target's name. The copy
// goes to a new name beside the target instead, and only a complete copy is renamed
// over it, once it is on the drive: a copy the system holds only in memory is lost with
// the drive (a full thin volume, a stick pulled out, a power cut), and its source may be
// gone by then. A copy that fails is wiped: it may be plaintext.
//
// Windows gives a copy the source's attributes, read-only included, and the flush needs
// a handle that may write, which a read-only file refuses: the copy is made plain until
// it is on the drive, and takes the source's attributes (read-only, hidden, ...) with its
// name, on every system (Wine gives them to a new file only).
bool CFileUtility::CopyIntoPlace(LPCWSTR source, LPCWSTR target, bool replace, bool* notFlushed)
{
    if (notFlushed)
        *notFlushed = false;
    const CString temp = CreateFileBeside(target);
    if (temp.IsEmpty())
        return false;
    const DWORD attributes = GetFileAttributesW(source);
    const bool copied = CopyFileW(source, temp, FALSE) && SetKeptAttributes(temp, INVALID_FILE_ATTRIBUTES);
    const bool flushed = copied && FlushToDrive(temp);
    if (flushed && PutFileInPlace(temp, target, replace, attributes))
        return true;
    const DWORD error = GetLastError();
    // A copy that went before its flush (something removed it) was not refused by the
    // drive.
    if (notFlushed)
        *notFlushed = copied && !flushed && GetPathKind(temp) == 1;
    SecureDelete(temp);
    SetLastError(error);
    return false;
}

void CFileUtility::CopyOneFileOrThrow(const CString& source, CString target, bool move)
{
    if (!m_bOverwrite) {
        while (CanOpenForRead(target))
            target = MakeCopyName(target);
    }
    if (!CopyIntoPlace(source, target, m_bOverwrite != 0))
        throw new CFExeption(GetLastError());
    if (move)
        RemoveTreeOrThrow(source);
}

// A folder link is copied as a link: its reparse data (the link's target as stored)
// is written onto a new empty folder. When the system cannot do that the copy fails;
// it never copies what the link points to.
void CFileUtility::CopyFolderLinkOrThrow(const CString& source, CString target)
{
    if (!m_bOverwrite) {
        while (GetPathKind(target) != 0)
            target = MakeCopyName(target);
    }
    auto data = std::make_unique<BYTE[]>(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD size = 0;
    UniqueHandle from = OpenLinkItself(source, GENERIC_READ);
    if (!from || !DeviceIoControl(from.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.get(),
                                  MAXIMUM_REPARSE_DATA_BUFFER_SIZE, &size, nullptr))
        throw new CFExeption(GetLastError());
    if (!CreateDirectoryW(target, nullptr))
        throw new CFExeption(GetLastError());
    UniqueHandle to = OpenLinkItself(target, GENERIC_READ | GENERIC_WRITE);
    if (!to || !DeviceIoControl(to.get(), FSCTL_SET_REPARSE_POINT, data.get(), size, nullptr, 0, &size, nullptr)) {
        DWORD error = GetLastError();
        to.reset();
        RemoveDirectoryW(target);
        throw new CFExeption(error);
    }
}

void CFileUtility::CopyTreeOrThrow(const CString& pattern, const CString& target, bool move)
{
    CFileFind finder;
    BOOL more = finder.FindFile(pattern);
    while (more) {
        more = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        CString name = finder.GetFileName();
        if (!finder.IsDirectory()) {
            CopyOneFileOrThrow(finder.GetFilePath(), target + name, move);
            continue;
        }
        if (IsFolderLink(finder.GetFilePath())) {
            CopyFolderLinkOrThrow(finder.GetFilePath(), target + name);
            if (move)
                RemoveTreeOrThrow(finder.GetFilePath());
            continue;
        }
        if (m_depthLimit == 0)
            continue;
        if (m_depthLimit > 0)
            --m_depthLimit;
        CString subTarget = target + name + L"\\";
        if (GetPathKind(subTarget) == 0 && !CreateDirectoryW(subTarget, nullptr))
            throw new CFExeption(GetLastError());
        CopyTreeOrThrow(finder.GetFilePath() + L"\\*.*", subTarget, move);
    }
}

// The system's own move to another drive is a copy it does not flush, then the source's
// deletion: on a drive that cannot store the copy, the source is gone and the target holds
// nothing once the drive is mounted again. Here every file is copied into place, on the
// drive before it takes its name, and the source goes only once all of it is there.
void CFileUtility::MoveAcrossDrivesOrThrow(const CString& source, const CString& target)
{
    if (GetPathKind(target) != 0)
        throw new CFExeption(DWORD(ERROR_ALREADY_EXISTS));
    if (GetPathKind(source) == 1) {
        if (!CopyIntoPlace(source, target, false))
            throw new CFExeption(GetLastError());
    } else if (IsFolderLink(source)) {
        CopyFolderLinkOrThrow(source, target);
    } else {
        if (!CreateDirectoryW(target, nullptr))
            throw new CFExeption(GetLastError());
        try {
            CopyTreeOrThrow(AddTrailingBackslash(source) + L"*.*", AddTrailingBackslash(target), false);
        } catch (CFExeption*) {
            // The part copied goes again; the source is whole.
            try {
                RemoveMovedOrThrow(target);
            } catch (CFExeption* e) {
                e->Delete();
            }
            throw;
        }
    }
    RemoveMovedOrThrow(source);
}

void CFileUtility::RemoveMovedOrThrow(const CString& path)
{
    const BYTE ask = m_bAskReadOnly, skipped = m_bSkipped;
    m_bAskReadOnly = 0;
    m_bSkipped = 0;
    try {
        RemoveTreeOrThrow(path);
    } catch (CFExeption*) {
        m_bAskReadOnly = ask;
        m_bSkipped = skipped;
        throw;
    }
    // A read-only file whose attribute could not be cleared stays, and so would its
    // folders, silently.
    const bool kept = m_bSkipped != 0;
    m_bAskReadOnly = ask;
    m_bSkipped = skipped;
    if (kept)
        throw new CFExeption(DWORD(ERROR_ACCESS_DENIED));
}

void CFileUtility::CopyOrMoveOrThrow(const CString& source, const CString& target, bool move)
{
    SetDepthLimit(source, target);
    int sourceKind = GetPathKind(source);
    if (sourceKind == 0)
        throw new CFExeption(source + L" not found");
    int targetKind = GetPathKind(target);
    if (targetKind == 0)
        throw new CFExeption(target + L" not found");

    if (sourceKind == 2 && targetKind != 2)
        throw new CFExeption(CString(L"Wrong operation"));
    if (sourceKind == 2) {
        CString from = AddTrailingBackslash(source), to = AddTrailingBackslash(target);
        CString pattern = from + L"*.*";
        CString newTarget = to + GetParentFolderName(pattern) + L"\\";
        if (IsFolderLink(WithoutTrailingBackslash(source))) {
            CopyFolderLinkOrThrow(WithoutTrailingBackslash(source), WithoutTrailingBackslash(newTarget));
            if (move)
                RemoveTreeOrThrow(WithoutTrailingBackslash(source));
            return;
        }
        CFileFind finder;
        if (!finder.FindFile(pattern) || !finder.FindNextFile())
            throw new CFExeption(source + L" not found");
        finder.Close();
        if (!CreateDirectoryW(newTarget, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            throw new CFExeption(GetLastError());
        CopyTreeOrThrow(pattern, newTarget, move);
        return;
    }
    if (targetKind == 2) {
        CString name = source.Mid(source.ReverseFind(L'\\') + 1);
        CopyOneFileOrThrow(source, AddTrailingBackslash(target) + name, move);
        return;
    }
    CopyOneFileOrThrow(source, target, move);
}

bool CFileUtility::CopyOrMove(LPCWSTR source, LPCWSTR target)
{
    bool ok = true;
    if (GetPathKind(source) != 2 || !TargetsOwnParent(source, target)) {
        try {
            CopyOrMoveOrThrow(source, target, false);
        } catch (CFExeption* e) {
            KeepError(e);
            ok = false;
        }
    }
    m_depthLimit = -1;
    return ok;
}
