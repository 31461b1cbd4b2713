#include "app/jobs/TempWipeList.h"

#include "app/jobs/TempFiles.h"
#include "core/FileUtility.h"
#include "framework/WinApp.h"

#include <cwchar>

namespace {

const wchar_t kSection[] = L"Settings";
const wchar_t kEntry[] = L"TempFilesLeft";
// "|" cannot stand in a Windows path, so it separates the remembered paths.
const wchar_t kSeparator = L'|';

CString TempFolder()
{
    wchar_t folder[MAX_PATH + 1];
    DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        return CString();
    return folder;   // ends with a backslash
}

// The full path the system gives the file or folder a handle is open on; empty when it
// gives none.
CString FinalPath(HANDLE handle)
{
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return CString();
        if (length < buffer.size())
            return CString(buffer.data());
        buffer.resize(length + 1);
    }
}

HANDLE OpenToExamine(const CString& path, DWORD flags)
{
    return ::CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// Whether the file open on `file` is another than the one named `path` in its folder.
// Wine shows a Unix symbolic link to a file as that file itself (no reparse point, the
// target's link count), but resolves the link for the file's final path. False when the
// system gives no final paths.
bool LeadsElsewhere(HANDLE file, const CString& path)
{
    const int slash = path.ReverseFind(L'\\');
    HANDLE folder = OpenToExamine(path.Left(slash + 1), 0);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    CString expected = FinalPath(folder);
    ::CloseHandle(folder);
    const CString actual = FinalPath(file);
    if (expected.IsEmpty() || actual.IsEmpty())
        return false;
    if (expected.Right(1) != L"\\")
        expected += L'\\';
    // The system drops a name's trailing dots and blanks.
    CString name = path.Mid(slash + 1);
    name.TrimRight(L". ");
    return actual.CompareNoCase(expected + name) != 0;
}

// How a listed name stands to the bytes it opens.
enum class NameKind {
    Own,        // the file's only name
    Linked,     // a link of its own (a reparse point) or one of several hard links: deleting
                // the name leaves the file it leads to alone
    Elsewhere,  // leads to another file, and deleting the name would delete that file
};

NameKind ExamineName(const CString& path)
{
    HANDLE file = OpenToExamine(path, FILE_FLAG_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE)
        return NameKind::Linked;   // what cannot be examined is not overwritten
    BY_HANDLE_FILE_INFORMATION info;
    NameKind kind = NameKind::Own;
    if (!::GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        info.nNumberOfLinks > 1)
        kind = NameKind::Linked;
    else if (LeadsElsewhere(file, path))
        kind = NameKind::Elsewhere;
    ::CloseHandle(file);
    return kind;
}

// What a look did with a listed name.
enum class Wiped {
    Gone,     // wiped, or not there
    Held,     // still there: held by another program, or the wipe failed
    NotOurs,  // leads to another file; left as it is
};

// Wipes a file unless another program holds it open. A linked name is only deleted:
// overwriting it would overwrite the file it leads to.
Wiped WipeIfReleased(const CString& path)
{
    if (CFileUtility::GetPathKind(path) == 0)
        return Wiped::Gone;
    if (!IsFileFree(path))
        return Wiped::Held;
    bool done = false;
    switch (ExamineName(path)) {
    case NameKind::Elsewhere:
        return Wiped::NotOurs;
    case NameKind::Linked:
        done = ::DeleteFileW(path) != FALSE;
        break;
    case NameKind::Own:
        done = WipeTemporaryFile(path);
        break;
    }
    return done && CFileUtility::GetPathKind(path) == 0 ? Wiped::Gone : Wiped::Held;
}

bool IsHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// The names of the remembered list `value` that are temporary files of this program.
std::vector<CString> RememberedNames(const CString& value)
{
    std::vector<CString> names;
    int start = 0;
    while (start <= value.GetLength()) {
        int end = value.Find(kSeparator, start);
        if (end < 0)
            end = value.GetLength();
        const CString path = value.Mid(start, end - start);
        if (IsProgramTempFile(path))
            names.push_back(path);
        start = end + 1;
    }
    return names;
}

bool HasName(const std::vector<CString>& names, const CString& path)
{
    for (const CString& name : names)
        if (name.CompareNoCase(path) == 0)
            return true;
    return false;
}

void AddName(std::vector<CString>& names, const CString& path)
{
    if (!HasName(names, path))
        names.push_back(path);
}

} // namespace

bool IsProgramTempFile(const CString& path)
{
    const CString folder = TempFolder();
    if (folder.IsEmpty() || path.GetLength() <= folder.GetLength() ||
        path.Left(folder.GetLength()).CompareNoCase(folder) != 0)
        return false;
    // GetTempFileNameW's names: the prefix "ENC", the unique number in one to four hex
    // digits, ".tmp"; a decrypted copy adds the extension of its type.
    const CString name = path.Mid(folder.GetLength());
    if (name.Left(3).CompareNoCase(L"ENC") != 0)
        return false;
    int digits = 0;
    while (3 + digits < name.GetLength() && IsHexDigit(name[3 + digits]))
        ++digits;
    if (digits < 1 || digits > 4 || name.Mid(3 + digits, 4).CompareNoCase(L".tmp") != 0)
        return false;
    const CString extension = name.Mid(3 + digits + 4);
    if (extension.IsEmpty())
        return true;
    if (extension[0] != L'.')
        return false;
    for (int i = 1; i < extension.GetLength(); ++i) {
        if (extension[i] < 32 || wcschr(L".\\/:*?\"<>|", extension[i]))
            return false;
    }
    return true;
}

void CTempWipeList::Add(const CString& path)
{
    Insert(path, true);
}

void CTempWipeList::AddUntilGone(const CString& path)
{
    Insert(path, false);
}

void CTempWipeList::Insert(const CString& path, bool keep)
{
    if (!IsProgramTempFile(path))
        return;
    for (Entry& entry : m_entries) {
        if (entry.path.CompareNoCase(path) == 0) {
            entry.keep = entry.keep || keep;
            return;
        }
    }
    m_entries.push_back({path, keep});
}

bool CTempWipeList::HasHandedCopies() const
{
    for (const Entry& entry : m_entries) {
        if (entry.keep)
            return true;
    }
    return false;
}

bool CTempWipeList::Contains(const CString& path) const
{
    for (const Entry& entry : m_entries) {
        if (entry.path.CompareNoCase(path) == 0)
            return true;
    }
    return false;
}

bool CTempWipeList::Discard(const CString& path)
{
    if (!IsProgramTempFile(path))
        return false;
    const int dot = path.ReverseFind(L'.');
    if (dot > 0 && Contains(path.Left(dot)))
        WipeIfReleased(path.Left(dot));
    const Wiped result = WipeIfReleased(path);
    if (result == Wiped::Held)
        AddUntilGone(path);
    DropGone();
    return result != Wiped::Held;
}

int CTempWipeList::WipeReleased()
{
    int remaining = 0;
    std::erase_if(m_entries, [&remaining](const Entry& entry) {
        const Wiped result = WipeIfReleased(entry.path);
        remaining += result == Wiped::Held;
        return result == Wiped::NotOurs;
    });
    DropGone();
    return remaining;
}

void CTempWipeList::DropGone()
{
    std::erase_if(m_entries,
                  [](const Entry& entry) { return !entry.keep && CFileUtility::GetPathKind(entry.path) == 0; });
}

void CTempWipeList::GetRemaining(CStringArray& files) const
{
    files.RemoveAll();
    for (const Entry& entry : m_entries) {
        if (CFileUtility::GetPathKind(entry.path) != 0)
            files.Add(entry.path);
    }
}

void CTempWipeList::Save()
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return;
    // Read first: another instance may have remembered names since this one started.
    const std::vector<CString> stored = RememberedNames(pApp->GetProfileString(kSection, kEntry, L""));
    std::vector<CString> names;
    for (const Entry& entry : m_entries) {
        AddName(names, entry.path);
        AddName(m_remembered, entry.path);
    }
    // A stored name this list read or wrote before is its own: listed now, or done with.
    for (const CString& path : stored) {
        if (!HasName(m_remembered, path))
            AddName(names, path);
    }
    if (names.empty()) {
        pApp->WriteProfileString(kSection, kEntry, nullptr);
        return;
    }
    CString value;
    for (const CString& path : names) {
        if (!value.IsEmpty())
            value += kSeparator;
        value += path;
    }
    pApp->WriteProfileString(kSection, kEntry, value);
}

void CTempWipeList::Load()
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return;
    for (const CString& path : RememberedNames(pApp->GetProfileString(kSection, kEntry, L""))) {
        AddUntilGone(path);
        AddName(m_remembered, path);
    }
}
