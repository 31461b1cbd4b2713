#include "app/jobs/TempWipeList.h"

#include "app/jobs/TempFiles.h"
#include "core/FileUtility.h"
#include "framework/WinApp.h"
#include "framework/base/Trace.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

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

// `examined` gets the identity of the file examined, read through the same handle.
NameKind ExamineName(const CString& path, CFileIdentity& examined)
{
    examined = CFileIdentity();
    HANDLE file = OpenToExamine(path, FILE_FLAG_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE)
        return NameKind::Linked;   // what cannot be examined is not overwritten
    BY_HANDLE_FILE_INFORMATION info;
    NameKind kind = NameKind::Own;
    if (!::GetFileInformationByHandle(file, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        info.nNumberOfLinks > 1 || !examined.Read(file))
        kind = NameKind::Linked;
    else if (LeadsElsewhere(file, path))
        kind = NameKind::Elsewhere;
    ::CloseHandle(file);
    return kind;
}

bool IsHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// A remembered name: the path, and what is stored for it. A copy that was still there
// is remembered as its path, "*" and its identity: the volume, the file index (high and
// low part), the size and the last write time (high and low part), in hexadecimal and
// separated by commas.
struct Remembered {
    CString path;
    CString text;
    CFileIdentity identity;
};

const wchar_t kIdentityMark = L'*';   // no Windows path holds it either

CString IdentityText(const CFileIdentity& identity)
{
    CString text;
    text.Format(L"%c%lX,%lX,%lX,%I64X,%lX,%lX", kIdentityMark, identity.m_volume, identity.m_indexHigh,
                identity.m_indexLow, identity.m_size, identity.m_written.dwHighDateTime,
                identity.m_written.dwLowDateTime);
    return text;
}

// The identity written by IdentityText; unknown when `text` is not one.
CFileIdentity ParseIdentity(const CString& text)
{
    CFileIdentity identity;
    ULONGLONG fields[6];
    const wchar_t* p = text.GetString();
    for (int i = 0; i < 6; ++i) {
        wchar_t* end = nullptr;
        if (!iswxdigit(*p))
            return identity;
        fields[i] = wcstoull(p, &end, 16);
        const wchar_t expected = i < 5 ? L',' : L'\0';
        if (*end != expected || (i != 3 && fields[i] > 0xFFFFFFFFull))
            return identity;
        p = end + (i < 5 ? 1 : 0);
    }
    identity.m_volume = static_cast<DWORD>(fields[0]);
    identity.m_indexHigh = static_cast<DWORD>(fields[1]);
    identity.m_indexLow = static_cast<DWORD>(fields[2]);
    identity.m_size = fields[3];
    identity.m_written.dwHighDateTime = static_cast<DWORD>(fields[4]);
    identity.m_written.dwLowDateTime = static_cast<DWORD>(fields[5]);
    identity.m_bKnown = true;
    return identity;
}

// The names of the remembered list `value` that are temporary files of this program.
std::vector<Remembered> RememberedNames(const CString& value)
{
    std::vector<Remembered> names;
    int start = 0;
    while (start <= value.GetLength()) {
        int end = value.Find(kSeparator, start);
        if (end < 0)
            end = value.GetLength();
        Remembered name;
        name.text = value.Mid(start, end - start);
        const int mark = name.text.Find(kIdentityMark);
        name.path = mark < 0 ? name.text : name.text.Left(mark);
        if (mark >= 0)
            name.identity = ParseIdentity(name.text.Mid(mark + 1));
        if (IsProgramTempFile(name.path))
            names.push_back(name);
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

bool IsThere(const CString& path)
{
    return CFileUtility::GetPathKind(path) != 0;
}

// Deletes a name that is not the copy; true when it is gone.
bool DeleteName(const CString& path)
{
    return ::DeleteFileW(path) && !IsThere(path);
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


TempCopyWipe WipeTempCopy(const CString& path, const CFileIdentity& made, ULONGLONG& size)
{
    size = 0;
    // A file written or replaced between the look and the wipe is looked at again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!IsThere(path))
            return TempCopyWipe::Gone;
        CFileIdentity now;
        if (now.Read(path))
            size = now.m_size;
        if (!now.IsSameFile(made)) {
            // Another file: what becomes of it depends on how the name stands to its bytes.
            switch (ExamineName(path, now)) {
            case NameKind::Elsewhere:
                return TempCopyWipe::Left;
            case NameKind::Linked:
                // Its other name keeps its bytes.
                return DeleteName(path) ? TempCopyWipe::DeletedLink : TempCopyWipe::Failed;
            case NameKind::Own:
                // Nothing but this temporary name leads to it: most likely the plaintext
                // that the program the copy was handed to saved again.
                size = now.m_size;
                break;
            }
        }
        // Through a handle checked to be the file just read: the copy's overwrite reaches
        // every name it has; another file has this one only.
        const int result = CFileUtility::DeleteUnchanged(path, now, true);
        if (result == CFileUtility::kDeleted)
            return TempCopyWipe::Wiped;
        if (result == CFileUtility::kFileChanged)
            continue;
        return IsThere(path) ? TempCopyWipe::Failed : TempCopyWipe::NotOverwritten;
    }
    return TempCopyWipe::Failed;
}

void CTempWipeList::Made(const CString& path, const CFileIdentity& made)
{
    // The program writes the plaintext into it next.
    if (Entry* entry = Find(path)) {
        entry->made = made;
        entry->exact = false;
        entry->plaintext = true;
        return;
    }
    for (Entry& entry : m_made) {
        if (entry.path.CompareNoCase(path) == 0) {
            entry.made = made;
            return;
        }
    }
    Entry entry;
    entry.path = path;
    entry.made = made;
    entry.plaintext = true;
    m_made.push_back(std::move(entry));
}

void CTempWipeList::Add(const CString& path)
{
    Insert(path, true);
}

void CTempWipeList::AddUntilGone(const CString& path)
{
    Insert(path, false);
}

CTempWipeList::Entry* CTempWipeList::Find(const CString& path)
{
    for (Entry& entry : m_entries) {
        if (entry.path.CompareNoCase(path) == 0)
            return &entry;
    }
    return nullptr;
}

void CTempWipeList::Insert(const CString& path, bool keep)
{
    if (!IsProgramTempFile(path))
        return;
    if (Entry* entry = Find(path)) {
        entry->keep = entry->keep || keep;
        return;
    }
    Entry entry;
    entry.path = path;
    entry.keep = keep;
    const auto made = std::find_if(m_made.begin(), m_made.end(),
                                   [&path](const Entry& noted) { return noted.path.CompareNoCase(path) == 0; });
    CFileIdentity now;
    now.Read(path);
    if (made != m_made.end()) {
        entry.made = made->made;
        entry.plaintext = true;
        m_made.erase(made);
    } else if (CFileIdentity examined; ExamineName(path, examined) == NameKind::Own) {
        // Nothing noted of it: the file is taken as the copy only while nothing says that
        // the bytes behind the name are another file's.
        entry.made = examined;
    }
    if (now.IsSameFile(entry.made) && now.m_size > 0)
        entry.plaintext = true;
    std::lock_guard<std::mutex> hold(m_lock);
    m_entries.push_back(std::move(entry));
}

void CTempWipeList::HandOver(const CString& path, CStartedProgram program)
{
    Insert(path, true);
    Entry* entry = Find(path);
    if (!entry)
        return;   // not a temporary file of this program
    entry->awaiting = true;
    entry->toldAwaiting = false;
    entry->handedAt = Now();
    entry->program = std::move(program);
}

bool CTempWipeList::Awaits(Entry& entry)
{
    if (!entry.awaiting)
        return false;
    if (Now() - entry.handedAt < kHandOverGrace)
        return true;
    if (!entry.program.IsReady()) {
        if (!entry.toldAwaiting)
            TRACE(L"wipe: %s waits until its program is ready", entry.path.GetString());
        entry.toldAwaiting = true;
        return true;
    }
    entry.awaiting = false;
    return false;
}

bool CTempWipeList::AwaitsProgram(const CString& path)
{
    Entry* entry = Find(path);
    return entry && Awaits(*entry);
}

void CTempWipeList::StopAwaiting()
{
    for (Entry& entry : m_entries) {
        entry.awaiting = false;
        entry.program = CStartedProgram();
    }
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
    std::lock_guard<std::mutex> hold(m_lock);
    for (const Entry& entry : m_entries) {
        if (entry.path.CompareNoCase(path) == 0)
            return true;
    }
    return false;
}

void CTempWipeList::NoteNotOverwritten(const CString& path)
{
    AddName(m_notOverwritten, path);
}

CTempWipeList::Look CTempWipeList::LookAt(Entry& entry, bool& lost)
{
    lost = false;
    CFileIdentity now;
    now.Read(entry.path);
    if (entry.exact ? now.Matches(entry.made) : now.IsSameFile(entry.made)) {
        entry.plaintext = entry.plaintext || now.m_size > 0;
        // Found unchanged since the run that made it: the same file from now on, also
        // when it is written again.
        entry.exact = false;
    } else if (entry.made.m_bKnown) {
        // The copy left the name without a wipe; its index may now go to another file.
        lost = entry.plaintext;
        Forget(entry);
    }
    Look look = Look::Held;
    if (!IsThere(entry.path)) {
        look = Look::Gone;
    } else if (IsFileFree(entry.path)) {
        ULONGLONG size = 0;
        const TempCopyWipe result = WipeTempCopy(entry.path, entry.made, size);
        if (result == TempCopyWipe::Wiped || result == TempCopyWipe::NotOverwritten) {
            lost = lost || (result == TempCopyWipe::NotOverwritten && size > 0);
            Forget(entry);
        }
        look = result == TempCopyWipe::Left ? Look::NotOurs : result == TempCopyWipe::Failed ? Look::Held : Look::Gone;
    }
    if (lost)
        NoteNotOverwritten(entry.path);
    return look;
}

void CTempWipeList::Forget(Entry& entry)
{
    entry.made = CFileIdentity();
    entry.exact = false;
    entry.plaintext = false;
}

bool CTempWipeList::Discard(const CString& path)
{
    if (!IsProgramTempFile(path))
        return false;
    bool lost = false;
    const int dot = path.ReverseFind(L'.');
    if (dot > 0) {
        if (Entry* reserved = Find(path.Left(dot)))
            LookAt(*reserved, lost);
    }
    Insert(path, false);
    const Look result = LookAt(*Find(path), lost);
    if (result == Look::NotOurs)
        Erase(path);
    DropGone();
    return result != Look::Held && !lost;
}

int CTempWipeList::WipeReleased()
{
    int remaining = 0;
    std::vector<CString> notOurs;
    for (Entry& entry : m_entries) {
        if (Awaits(entry)) {
            ++remaining;
            continue;
        }
        bool lost;
        const Look result = LookAt(entry, lost);
        remaining += result == Look::Held;
        if (result == Look::NotOurs)
            notOurs.push_back(entry.path);
    }
    for (const CString& path : notOurs)
        Erase(path);
    DropGone();
    return remaining;
}

bool CTempWipeList::WipeReleased(const CString& path)
{
    if (!IsProgramTempFile(path))
        return true;
    Insert(path, true);
    bool lost;
    const Look result = LookAt(*Find(path), lost);
    if (result == Look::NotOurs)
        Erase(path);
    DropGone();
    return result != Look::Held;
}

void CTempWipeList::Erase(const CString& path)
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::erase_if(m_entries, [&path](const Entry& entry) { return entry.path.CompareNoCase(path) == 0; });
}

void CTempWipeList::DropGone()
{
    std::lock_guard<std::mutex> hold(m_lock);
    std::erase_if(m_entries, [](const Entry& entry) { return !entry.keep && !IsThere(entry.path); });
}

void CTempWipeList::GetRemaining(CStringArray& files) const
{
    files.RemoveAll();
    for (const Entry& entry : m_entries) {
        if (IsThere(entry.path))
            files.Add(entry.path);
    }
}

void CTempWipeList::GetNotOverwritten(CStringArray& files) const
{
    files.RemoveAll();
    for (const CString& path : m_notOverwritten) {
        bool remaining = false;
        for (const Entry& entry : m_entries)
            remaining = remaining || (entry.path.CompareNoCase(path) == 0 && IsThere(path));
        if (!remaining)
            files.Add(path);
    }
}

void CTempWipeList::Save()
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return;
    // Read first: another instance may have remembered names since this one started.
    const std::vector<Remembered> stored = RememberedNames(pApp->GetProfileString(kSection, kEntry, L""));
    std::vector<CString> names, texts;
    for (const Entry& entry : m_entries) {
        if (HasName(names, entry.path))
            continue;
        CString text = entry.path;
        CFileIdentity now;
        if (now.Read(entry.path) && (entry.exact ? now.Matches(entry.made) : now.IsSameFile(entry.made)))
            text += IdentityText(now);
        names.push_back(entry.path);
        texts.push_back(text);
        AddName(m_remembered, entry.path);
    }
    // A stored name this list read or wrote before is its own: listed now, or done with.
    for (const Remembered& name : stored) {
        if (!HasName(m_remembered, name.path) && !HasName(names, name.path)) {
            names.push_back(name.path);
            texts.push_back(name.text);
        }
    }
    if (texts.empty()) {
        pApp->WriteProfileString(kSection, kEntry, nullptr);
        return;
    }
    CString value;
    for (const CString& text : texts) {
        if (!value.IsEmpty())
            value += kSeparator;
        value += text;
    }
    pApp->WriteProfileString(kSection, kEntry, value);
}

void CTempWipeList::Load()
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return;
    for (const Remembered& name : RememberedNames(pApp->GetProfileString(kSection, kEntry, L""))) {
        AddName(m_remembered, name.path);
        if (Find(name.path))
            continue;
        // Known only by what was remembered: nothing is taken from the file there now.
        Entry entry;
        entry.path = name.path;
        entry.made = name.identity;
        entry.exact = true;
        entry.plaintext = name.identity.m_size > 0;
        std::lock_guard<std::mutex> hold(m_lock);
        m_entries.push_back(std::move(entry));
    }
}

namespace {

CString Lines(const CStringArray& files)
{
    CString lines;
    for (INT_PTR i = 0; i < files.GetSize(); ++i)
        lines += files[i] + L"\n";
    return lines;
}

} // namespace

CString CopiesNotWipedMessage(const CTempWipeList& wipes)
{
    CStringArray remaining, held, stuck, gone;
    wipes.GetRemaining(remaining);
    for (INT_PTR i = 0; i < remaining.GetSize(); ++i)
        (IsFileFree(remaining[i]) ? stuck : held).Add(remaining[i]);
    wipes.GetNotOverwritten(gone);
    CString message;
    if (held.GetSize() > 0)
        message += L"These temporary decrypted files are still open in another program and could not be wiped:\n\n" +
                   Lines(held) +
                   L"\nThey will be wiped the next time Quorvel starts. If another program changes, replaces or "
                   L"removes one of them before then, what it held may remain readable on the drive; Quorvel names it "
                   L"when it ends.";
    if (stuck.GetSize() > 0) {
        if (!message.IsEmpty())
            message += L"\n\n";
        message += L"These temporary decrypted files could not be overwritten and are still there:\n\n" + Lines(stuck) +
                   L"\nQuorvel tries again the next time it starts.";
    }
    if (gone.GetSize() > 0) {
        if (!message.IsEmpty())
            message += L"\n\n";
        message += L"Quorvel could not overwrite these temporary decrypted files before they went: another program "
                   L"removed or replaced them, or changed them while Quorvel was not running, or the overwrite "
                   L"failed. What they held may still be readable on the drive:\n\n" +
                   Lines(gone);
    }
    return message;
}
