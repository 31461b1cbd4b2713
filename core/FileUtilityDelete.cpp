// CFileUtility: deleting a file only while it is still the file the caller read. A
// program may save a newer version over the name (an editor that saves by rename, a
// sync client) or write to the file while a job works on it; the job must then leave
// that file alone.
//
// Every handle is opened without following a final link, so that the file removed is
// the one DeleteFileW would remove. The file is deleted through the handle that was
// checked: under Wine a rename over the name is refused while that handle is open, and
// the delete on close removes the name only while it still names the handle's file.
#include "core/FileIdentity.h"
#include "core/FileUtility.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Files whose data an in-place overwrite does not reach.
constexpr DWORD kDataElsewhere = FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED | FILE_ATTRIBUTE_SPARSE_FILE;

// Closes a handle at the end of its scope.
class CHandleOwner {
public:
    explicit CHandleOwner(HANDLE handle) : m_handle(handle) {}
    ~CHandleOwner()
    {
        if (IsOpen())
            ::CloseHandle(m_handle);
    }
    CHandleOwner(const CHandleOwner&) = delete;
    CHandleOwner& operator=(const CHandleOwner&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Opens `path` and checks that it still names the file `read` describes, unchanged.
// The handle when it does; otherwise none, with `result` telling why.
HANDLE OpenUnchanged(LPCWSTR path, DWORD access, DWORD flags, const CFileIdentity& read, int& result)
{
    HANDLE file =
        ::CreateFileW(path, access, kShareAll, nullptr, OPEN_EXISTING, flags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // A file that is not there is not one held open: the caller tells the two apart.
        const DWORD error = ::GetLastError();
        const bool gone = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        result = gone ? CFileUtility::kGone : CFileUtility::kNotDeleted;
        return file;
    }
    CFileIdentity now;
    if (now.Read(file) && now.Matches(read))
        return file;
    result = now.m_bKnown ? CFileUtility::kFileChanged : CFileUtility::kNotDeleted;
    ::CloseHandle(file);
    return INVALID_HANDLE_VALUE;
}

// Clears a read-only attribute, which keeps a file from being opened for writing or
// deleted. Zero times in the record leave the file's times as they are.
bool ClearReadOnly(HANDLE file, FILE_BASIC_INFO& basic)
{
    if (!(basic.FileAttributes & FILE_ATTRIBUTE_READONLY))
        return true;
    basic.CreationTime.QuadPart = basic.LastAccessTime.QuadPart = 0;
    basic.LastWriteTime.QuadPart = basic.ChangeTime.QuadPart = 0;
    basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != FALSE;
}

// Marks the file open on `file` for deletion when the handle is closed. With POSIX
// semantics its name goes then even while another program holds the file open (with
// delete sharing); without them the name stays until the last handle is closed.
// Systems and file systems that do not offer them refuse the class (older Windows,
// Wine): the file is then marked the older way.
bool MarkForDeletion(HANDLE file)
{
    // Named here: the SDK declares them only for newer targets than this program's.
    constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
    constexpr DWORD kDelete = 0x1, kPosixSemantics = 0x2;
    struct DispositionInfoEx {
        DWORD Flags;
    } posix = {kDelete | kPosixSemantics};
    if (::SetFileInformationByHandle(file, kDispositionInfoEx, &posix, sizeof posix))
        return true;
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

} // namespace

int CFileUtility::DeleteUnchanged(LPCWSTR path, const CFileIdentity& read, bool wipe, bool spareOtherNames)
{
    int result = kNotDeleted;
    CHandleOwner file(OpenUnchanged(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, 0, read, result));
    if (!file.IsOpen())
        return result;
    // Asked through the checked handle, before anything changes: a file whose names
    // cannot be counted is left as it is.
    BY_HANDLE_FILE_INFORMATION names{};
    if (wipe && spareOtherNames && !::GetFileInformationByHandle(file.Get(), &names))
        return kNotDeleted;
    const bool otherNames = wipe && spareOtherNames && names.nNumberOfLinks > 1;
    FILE_BASIC_INFO basic;
    if (!::GetFileInformationByHandleEx(file.Get(), FileBasicInfo, &basic, sizeof basic))
        return kNotDeleted;
    const DWORD attributes = basic.FileAttributes;
    if (!ClearReadOnly(file.Get(), basic))
        return kNotDeleted;
    if (otherNames) {
        if (!MarkForDeletion(file.Get()))
            return kNotDeleted;
        // The attribute is the file's, and so its other names': they stay read-only.
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            basic.FileAttributes = attributes;
            ::SetFileInformationByHandle(file.Get(), FileBasicInfo, &basic, sizeof basic);
        }
        return kOtherNamesKept;
    }
    bool overwritten = !wipe;
    if (wipe && !(basic.FileAttributes & kDataElsewhere)) {
        // A second handle for writing, opened by the name after the attribute was
        // cleared. It is checked as the first was: the name may have moved to another
        // file meanwhile (Wine also reopens a handle through its name).
        CHandleOwner writer(OpenUnchanged(path, GENERIC_WRITE, FILE_FLAG_WRITE_THROUGH, read, result));
        if (!writer.IsOpen() && result == kFileChanged)
            return kFileChanged;
        overwritten = writer.IsOpen() && OverwriteOpenFile(writer.Get());
    }
    // Deleted even when the overwrite failed, as SecureDelete does, and then reported
    // as not overwritten.
    if (!MarkForDeletion(file.Get()))
        return kNotDeleted;
    return overwritten ? kDeleted : kNotOverwritten;
}
