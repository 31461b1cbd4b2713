// Folder backup and restore on the UI thread: a folder is packed into one ZIP archive
// (entry names enciphered component by component under the password), the archive is
// tested, copied into the folder as "compressed.zip", and the packed items are removed;
// restoring unpacks such an archive into a folder, deciphering the names. The archive
// itself is not encrypted: what it holds are typically encrypted files already.
//
// Nothing packed is removed unless it is in the archive, the archive tested good
// against the files on disk, and it is in place in the folder and on the drive. A
// backup that could pack no file places no archive.
#include "app/jobs/ParvettoDoc.h"

#include "app/jobs/JobFiles.h"
#include "core/FileUtility.h"
#include "framework/CmdTarget.h"
#include "framework/base/Exception.h"
#include "framework/base/MessageBox.h"
#include "zip/ZipFileHeader.h"
#include "zip/ZipPlatform.h"

#include <vector>

namespace {

// The largest sum of file sizes that is packed: the archive's offsets are 32-bit.
constexpr ULONGLONG kMaxPackedBytes = 2000000000;
constexpr DWORD kBufferSize = 65536;

// The size of a file (not a folder); false when there is none.
bool DiskFileSize(const CString& path, ULONGLONG& size)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(ZipLongPathForm(path, false), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

// The most entries an archive holds: its entry count is 16-bit.
constexpr INT_PTR kMaxEntries = 0xFFFF;
// The most names the message about items left out lists.
constexpr size_t kLeftOutNamesShown = 20;

// The temporary archive is a second copy of everything packed, outside the folder: it
// is wiped on every way out of the backup unless it is kept as the only copy of the new
// archive (the message that says so gives its path).
class CTempArchive {
public:
    explicit CTempArchive(LPCWSTR path) : m_path(path ? path : L"") {}
    ~CTempArchive()
    {
        if (!m_keep && CFileUtility::GetPathKind(m_path) == 1)
            WipeTempFile(m_path);
    }
    CTempArchive(const CTempArchive&) = delete;
    CTempArchive& operator=(const CTempArchive&) = delete;

    void Keep() { m_keep = true; }

private:
    CString m_path;
    bool m_keep = false;
};

// `path` below `root`, without a leading "\" (the path itself when it is not longer).
CString RelativePath(const CString& root, const CString& path)
{
    if (path.GetLength() <= root.GetLength())
        return path;
    CString relative = path.Mid(root.GetLength());
    relative.TrimLeft(L'\\');
    return relative;
}

// Packs every listed item into the open archive, its name enciphered under the password
// held; an item that cannot be packed is passed over. Which items are in the archive:
// only those may be removed afterwards.
std::vector<bool> PackFolder(CZipArchive& zip, const CNameCipher& cipher, const CString& root,
                             const CAddInfoList& list)
{
    zip.AssignPassword(nullptr, -1);
    zip.AssignRootFolder(root);
    // The files are deflated on other threads ahead of the loop below.
    std::vector<CString> paths;
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        paths.push_back(list[i]->m_path);
    zip.DeflateAhead(std::move(paths), 6, kBufferSize);

    std::vector<bool> packed(static_cast<size_t>(list.GetSize()), false);
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        const CString& path = list[i]->m_path;
        const CString relative = RelativePath(root, path);
        const CString enciphered = cipher.EncryptPath(relative);
        CZipAddRequest request(path, false);
        // A name that would not come back deciphered keeps the plain relative path.
        if (cipher.DecryptPath(enciphered) == relative)
            request.m_nameInArchive = enciphered;
        request.m_level = 6;
        request.m_smartness = CZipAddRequest::smartFolderPlain;
        try {
            packed[static_cast<size_t>(i)] = zip.AppendFile(request);
        } catch (CException* e) {
            e->Delete();
            zip.EndEntryWrite(true);
        }
    }
    zip.AssignRootFolder(nullptr);
    zip.AssignTempFolder(nullptr, true);
    return packed;
}

// Whether `path` is listed and was not packed.
bool LeftOut(const CAddInfoList& list, const std::vector<bool>& packed, const CString& path)
{
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        if (list[i]->m_path.CompareNoCase(path) == 0)
            return !packed[static_cast<size_t>(i)];
    return false;
}

// Removes the packed files, then the packed folders that are empty then, deepest first;
// the new archive in the folder stays.
void RemovePacked(CParvettoDoc& doc, const CString& root, const CString& archive, const CAddInfoList& list,
                  const std::vector<bool>& packed)
{
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        const CAddInfo* entry = list[i];
        if (!entry->m_bFolder && packed[static_cast<size_t>(i)] && entry->m_path.CompareNoCase(archive) != 0)
            doc.RemoveTempFile(entry->m_path, false);
    }
    for (INT_PTR i = list.GetSize() - 1; i >= 0; --i) {
        const CAddInfo* entry = list[i];
        if (entry->m_bFolder && packed[static_cast<size_t>(i)] && entry->m_path != root)
            ::RemoveDirectoryW(entry->m_path);
    }
}

// The items that were not packed, as paths below the folder; folders end in "\".
std::vector<CString> LeftOutNames(const CString& root, const CAddInfoList& list, const std::vector<bool>& packed)
{
    std::vector<CString> names;
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        if (!packed[static_cast<size_t>(i)])
            names.push_back(RelativePath(root, list[i]->m_path) + (list[i]->m_bFolder ? L"\\" : L""));
    return names;
}

// Whether a file (not only folders) went into the archive.
bool PackedAFile(const CAddInfoList& list, const std::vector<bool>& packed)
{
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        if (!list[i]->m_bFolder && packed[static_cast<size_t>(i)])
            return true;
    return false;
}

// The message that names what the backup left out in the folder: the first names, the
// count of the others, and the archive's entry limit when the folder holds more.
CString LeftOutMessage(LPCWSTR heading, const std::vector<CString>& names, bool overEntryLimit)
{
    CString text = heading;
    for (size_t i = 0; i < names.size() && i < kLeftOutNamesShown; ++i)
        text += L"\n" + names[i];
    if (names.size() > kLeftOutNamesShown) {
        CString more;
        more.Format(L"\n... and %u more", static_cast<unsigned>(names.size() - kLeftOutNamesShown));
        text += more;
    }
    if (overEntryLimit)
        text += L"\nAn archive holds at most 65,535 entries.";
    return text;
}

// The system's reason, from an exception of the archive library.
CString ExceptionCause(CException* e)
{
    if (auto* file = dynamic_cast<CFileException*>(e); file && file->m_lOsError > 0)
        return CFileUtility::SystemErrorText(static_cast<DWORD>(file->m_lOsError));
    wchar_t text[512] = {};
    e->GetErrorMessage(text, 512);
    return text;
}

// Whether the first four bytes of the file are a local header's signature "PK\3\4".
bool BeginsWithLocalHeader(LPCWSTR path)
{
    HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BYTE head[4] = {};
    DWORD got = 0;
    bool read = ::ReadFile(file, head, sizeof head, &got, nullptr) && got == sizeof head;
    ::CloseHandle(file);
    return read && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4;
}

} // namespace

bool CParvettoDoc::RemoveTempFile(LPCWSTR path, bool showMessage)
{
    if (!path || !*path)
        return false;
    bool removed = false;
    try {
        removed = ZipDeleteDiskFile(0, path, true);
    } catch (CException* e) {
        e->Delete();
    }
    if (!removed && showMessage)
        AfxMessageBox(L"Error - temp file not removed", MB_OK | MB_ICONERROR);
    return removed;
}

bool CParvettoDoc::ZipFolder(LPCWSTR folder, LPCWSTR tempArchive)
{
    CTempArchive temp(tempArchive);
    const CString root(folder ? folder : L"");
    // "C:" and "C:\\" are the drive root as much as "C:\"; an empty path would be the
    // root of the current drive.
    CString trimmed = root;
    trimmed.TrimRight(L'\\');
    if (root.GetLength() == 3 || trimmed.GetLength() <= 2) {
        AfxMessageBox(L"For security reasons adding root folder into single protected archive is forbidden", MB_OK);
        return false;
    }
    ClearPreview();
    CWaitCursor wait;
    RemoveTempFile(tempArchive, true);

    CAddInfoList list;
    // What cannot be listed is neither packed nor removed; the record of unlistable
    // folders belongs to the jobs.
    const INT_PTR unlisted = m_unlistedFolders.GetSize();
    ListFolder(root, list);
    m_unlistedFolders.SetSize(unlisted);
    ULONGLONG total = 0;
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        total += list[i]->m_size;
    if (total > kMaxPackedBytes) {
        AfxMessageBox(L"The result archive must be < 2GB\nAborting.", MB_OK);
        return false;
    }

    try {
        m_zip.ConfigureBuffers(1500000, kBufferSize, 32768);
        m_zip.OpenOrCreate(tempArchive, CZipStorage::modeCreate, 0);
    } catch (CException* e) {
        m_zip.FinishAndClose(CZipArchive::closeAfterException);
        e->ReportError();
        e->Delete();
        return false;
    }
    const std::vector<bool> packed = PackFolder(m_zip, m_nameCipher, root, list);
    // Closing the archive flushes it to the drive and closes it, both checked: an
    // archive that did not reach the drive is no backup, and goes.
    try {
        m_zip.FinishAndClose(CZipArchive::closeNormal, false);
    } catch (CException* e) {
        const CString cause = ExceptionCause(e);
        e->Delete();
        m_zip.FinishAndClose(CZipArchive::closeAfterException);
        AfxMessageBox(L"Error - the new archive " + CString(tempArchive) + L" could not be written to the drive: " +
                          cause + L".\nThe original files will not be removed.",
                      MB_OK | MB_ICONERROR);
        return false;
    }

    const CString archive = trimmed + L"\\compressed.zip";
    const std::vector<CString> leftOut = LeftOutNames(root, list, packed);
    const bool overEntryLimit = list.GetSize() > kMaxEntries;
    // Every file left out (held by other programs): an archive of folder entries alone
    // would stand in the folder for nothing. No archive is placed, nothing is removed.
    if (!leftOut.empty() && !PackedAFile(list, packed)) {
        AfxMessageBox(LeftOutMessage(L"Error - no file could be packed, so no archive was made. These items stay in "
                                     L"the folder:",
                                     leftOut, overEntryLimit),
                      MB_OK | MB_ICONERROR);
        return false;
    }
    bool ok = CheckArchive(root, tempArchive);
    if (!ok)
        AfxMessageBox(L"Error when checking package. \nThe original files will not be removed for safety.", MB_OK);
    // A failed archive is left for inspection, but never in place of an older one: that
    // one was packed into the failed archive and is kept like every other packed file.
    // The new archive replaces an older one only once it is complete in the folder and
    // on the drive: a full, failing or removed drive leaves the older archive as it
    // was. An older archive that could not be packed is not replaced at all: the new
    // one does not hold it.
    if (ok || CFileUtility::GetPathKind(archive) == 0) {
        const bool olderHeld = LeftOut(list, packed, archive);
        // The copy in the folder is flushed to the drive before it takes the name.
        bool notFlushed = false;
        const bool placed = !olderHeld && CFileUtility::CopyIntoPlace(tempArchive, archive, true, &notFlushed);
        const DWORD error = ::GetLastError();
        if (!placed) {
            // The temporary archive is now the only copy of the new archive.
            temp.Keep();
            CString cause;
            if (olderHeld)
                cause = L"Error - the archive already in the folder cannot be read (another program may hold it "
                        L"open), so it is neither packed nor replaced:\n" +
                        archive;
            else if (notFlushed)
                cause = L"Error - the archive " + archive + L" could not be written to the drive: " +
                        CFileUtility::SystemErrorText(error) + L".";
            else
                cause = L"Error - the archive could not be copied into the folder.";
            AfxMessageBox(cause + L"\nThe original files will not be removed.\nThe new archive is kept at: " +
                              CString(tempArchive),
                          MB_OK | MB_ICONERROR);
            ok = false;
        }
    }
    if (ok)
        RemovePacked(*this, root, archive, list, packed);
    // What was left out stays in the folder, and the user learns which.
    if (!leftOut.empty())
        AfxMessageBox(LeftOutMessage(L"Error - these items could not be packed and stay in the folder:", leftOut,
                                     overEntryLimit),
                      MB_OK | MB_ICONERROR);
    return ok && leftOut.empty();
}

bool CParvettoDoc::CheckArchive(LPCWSTR folder, LPCWSTR archive)
{
    try {
        // Read-only: testing never writes to the archive.
        m_zip.OpenOrCreate(archive, CZipStorage::modeOpenReadOnly, 0);
    } catch (CException* e) {
        e->Delete();
        m_zip.FinishAndClose(CZipArchive::closeAfterException);
        return false;
    }
    CString base(folder);
    base.TrimRight(L'\\');
    bool ok = true;
    const WORD count = m_zip.GetEntryCount();
    for (WORD i = 0; i < count; ++i) {
        try {
            if (!m_zip.VerifyEntry(i, kBufferSize)) {
                ok = false;
                break;
            }
            CZipFileHeader header;
            m_zip.CopyEntryHeader(header, i);
            if (header.IsFolderEntry())
                continue;
            // Each file entry must match its file under the name it is restored to:
            // an entry whose name did not survive the archive (a character its code
            // page lacks) would restore under another name or not at all.
            const CString stored = header.GetEntryName();
            CString name = m_nameCipher.DecryptPath(stored);
            if (name.IsEmpty())
                name = stored;
            ULONGLONG size = 0;
            if (!ZipIsSafeRelativeName(name) || !DiskFileSize(base + L"\\" + name, size) ||
                size != header.m_uncompressedSize)
                ok = false;
        } catch (CException* e) {
            e->Delete();
            ok = false;
            break;
        }
    }
    m_zip.FinishAndClose();
    return ok;
}

bool CParvettoDoc::UnzipArchive(LPCWSTR folder, LPCWSTR archive)
{
    // Without a folder the entries would land in the current folder.
    if (!folder || !*folder)
        return false;
    if (!archive || !BeginsWithLocalHeader(archive)) {
        AfxMessageBox(L"incorrect header file", MB_OK);
        return false;
    }
    ClearPreview();
    try {
        // Read-only: unpacking never writes to the archive.
        m_zip.OpenOrCreate(archive, CZipStorage::modeOpenReadOnly, 0);
    } catch (CException* e) {
        m_zip.FinishAndClose(CZipArchive::closeAfterException);
        AfxMessageBox(L"incorrect file", MB_OK);
        e->ReportError();
        e->Delete();
        return false;
    }
    m_zip.SetSkippedChecks(0);
    const CString target = LongUncPath(folder);

    bool ok = true;
    const WORD count = m_zip.GetEntryCount();
    for (WORD i = 0; i < count; ++i) {
        try {
            CZipFileHeader header;
            m_zip.CopyEntryHeader(header, i);
            const CString stored = header.GetEntryName();
            CString name = m_nameCipher.DecryptPath(stored);
            if (name.IsEmpty())
                name = stored;
            if (!m_zip.UnpackEntry(i, target, true, name, 0, kBufferSize))
                ok = false;
        } catch (CException* e) {
            e->Delete();
            m_zip.EndEntryRead(nullptr, true);
            ok = false;
        }
    }
    m_zip.FinishAndClose();
    return ok;
}
