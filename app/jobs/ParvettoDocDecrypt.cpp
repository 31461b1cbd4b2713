// The decryption jobs: the list of the current folder or of the selection (copied into
// another folder first for "DeCrypt Selected To..."), then the pass over it. Each file
// in the encrypted-name form is decrypted into a temporary file, which is moved to the
// original name stored inside it, beside the encrypted file; then the encrypted file
// is deleted, and the decrypted one takes its attributes. Afterwards every encrypted
// folder name is decrypted, innermost first.
//
// A stored name comes from the file, not from the user: it becomes a file name only
// when it is one plain name, and a decrypted file never replaces an existing one. A
// stored name that leaves no name at all (only dots and spaces, or nothing) says nothing
// of the password: the file decrypts under the cipher's plain substitute name, and a
// warning names it.
#include "app/jobs/ParvettoDoc.h"

#include "app/jobs/JobFiles.h"
#include "app/jobs/JobPass.h"
#include "core/FileCipher.h"
#include "core/FileUtility.h"
#include "core/PathName.h"
#include "framework/base/FileBeside.h"

namespace {

// Results of CFileCipher::ProcessFile that the pass tells apart.
constexpr int kCipherNotOpened = -1;   // no key, not readable under it, or cut short
constexpr int kCipherTooLarge = -5;
constexpr int kCipherCrcMismatch = -6;

// One run over a list: the cipher, the temporary plaintext file and the counters.
class CDecryptPass : public CJobPass {
public:
    explicit CDecryptPass(CParvettoDoc& doc) : CJobPass(doc), m_plain(doc.MakeTempFileName())
    {
        m_progressAfterSkip = true;
    }

    // Wipes what is left of the temporary file.
    void CleanUp() { WipePlain(CString()); }

protected:
    bool TakesFile(const CString& name) const override { return IsEncryptedFileName(name); }
    void SkipFile(const CString& name) override { Log(LOG_SKIPPED, name + L" :>>>Not Encoded (skipping)<<<"); }
    bool ProcessFile(const CString& path, const CString& name, bool& stopped) override;
    void ProcessFolder(const CString& path) override;

private:
    // The lines of a failed decryption; true when the stored name could not be read
    // (a wrong key, or no encrypted file at all).
    bool LogCipherFailure(int result, const BYTE crc[4], const CString& path);
    // Moves the plaintext to the stored name (or the first free name after it) and
    // deletes the encrypted file. `substituted`: the stored name left no name, and
    // `storedName` is the substitute.
    bool PlaceFile(const CString& path, const CString& name, const CString& storedName, bool substituted,
                   const CFileTimes& times);
    // The plaintext is not needed any more: wiped, and a new temporary name reserved.
    // `path` is the encrypted file it came from.
    void RenewPlain(const CString& path);
    // Wipes the temporary plaintext; a wipe that fails is an error of `path` (or of the
    // job, when empty).
    void WipePlain(const CString& path);
    // The error of a temporary plaintext copy `copy` of `path` that could not be wiped.
    void LogNotWiped(const CString& copy, const CString& path);

    CString m_plain;   // receives each file's plaintext
};

bool CDecryptPass::ProcessFile(const CString& path, const CString& name, bool& stopped)
{
    m_doc.NotifyCurrentFile(path);
    Log(LOG_STEP, L"Decrypting: " + name);
    CFileTimes times;
    if (m_doc.m_bKeepDates)
        times.Read(path);

    BYTE crc[4] = {};
    CString storedName;
    int result = m_cipher.ProcessFile(path, m_plain, 1, storedName, crc, m_doc.m_bCrcCheck);
    if (g_stopRequest) {
        // The encrypted file stays; the partial plaintext is wiped.
        WipePlain(path);
        stopped = true;
        return false;
    }
    bool nameFailed = false;
    if (result == 0 && !IsPlainFileName(storedName)) {
        // A stored name that is a path, a device or no valid name at all never
        // decides where plaintext is written.
        LogError(L"ERROR - The stored name '" + storedName + L"' is not a plain file name", path);
        result = kCipherNotOpened;
        nameFailed = true;
    } else if (result != 0) {
        nameFailed = LogCipherFailure(result, crc, path);
    }
    if (result != 0) {
        // Only a header that does not give a usable name is a name failure; a file that
        // cannot be read or written, or whose data is damaged, had its name decoded.
        if (nameFailed)
            LogError(L"ERROR - Decoding Filename failed", path);
        ++m_skipped;
        RenewPlain(path);
        return false;
    }
    if (crc[0] | crc[1] | crc[2] | crc[3])
        Log(LOG_SUCCESS, CrcLine(crc, L"OK"));
    return PlaceFile(path, name, storedName, m_cipher.m_bNameSubstituted, times);
}

bool CDecryptPass::LogCipherFailure(int result, const BYTE crc[4], const CString& path)
{
    if (LogFileFailure(result, path))
        return false;
    switch (result) {
    case kCipherNotOpened:
        // A header that gives its name under the key is the right password's: the
        // file ends before its data does.
        if (!m_cipher.ReadStoredName(path).IsEmpty()) {
            LogError(L"Decryption Failed (Damaged file: its data is cut short)", path);
            return false;
        }
        LogError(L"Decryption Failed (Wrong password or not encrypted file)", path);
        return true;
    case kCipherTooLarge:
        LogError(L"ERROR code %d - Input file too big > 4GB ", result, path);
        break;
    case kCipherCrcMismatch:
        LogError(L"Data Error - CRC failed", path);
        Log(LOG_ERROR, CrcLine(crc, L"Failed"));
        break;
    default:
        break;
    }
    return false;
}

bool CDecryptPass::PlaceFile(const CString& path, const CString& name, const CString& storedName, bool substituted,
                             const CFileTimes& times)
{
    Log(LOG_STEP, L"Decrypting Filename");
    Log(LOG_STEP, L"Original name :" + storedName);
    const CString folder = FolderOf(path);
    if (folder + storedName == path) {
        RenewPlain(path);
        return false;
    }
    // Never over an existing file: the first free "name (2).ext", "name (3).ext", ...
    CString outName = FreeFileName(folder, storedName);
    if (outName.IsEmpty()) {
        LogError(L"ERROR - No free name for the decrypted file " + storedName, path);
        RenewPlain(path);
        return false;
    }
    if (outName != storedName)
        Log(LOG_SKIPPED, L"File " + storedName + L" already exists, the decrypted file is named: " + outName);
    CString target = LongUncPath(folder + outName);
    Log(LOG_STEP, L"Creating:" + target);
    const DWORD attributes = ::GetFileAttributesW(path);
    bool plainWiped = true;
    const TempMove moved = MoveTempFile(m_plain, target, false, &plainWiped);
    if (moved == TempMove::NotFlushed) {
        LogNotWritten(path, ::GetLastError());
        RenewPlain(path);
        return false;
    }
    if (moved != TempMove::Moved) {
        LogError(L"ERROR - FAILED to create Decrypted File in the destination folder", path);
        if (!CFileUtility::CanOpenForRead(m_plain)) {
            Log(LOG_ERROR, L"REASON: The Decrypted file has been deleted just after decryption, (Likely by anti-virus)");
            Log(LOG_ERROR, L"The file was probably infected and your Anti-Virus is doing good job watching all file "
                           L"operations");
            Log(LOG_ERROR, L"If you are sure he file is clean and want it decrypted you will need to disable your "
                           L"Anti-virus during decryption");
            Log(LOG_INFO, L"The file: " + name + L" will remain in the destination in its encrypted state");
        }
        RenewPlain(path);
        return false;
    }
    if (!plainWiped)
        LogNotWiped(m_plain, path);
    m_plain = m_doc.MakeTempFileName();
    CString warning;
    if (substituted)
        warning = L"Warning - no usable stored name (empty or only dots and spaces), decrypted under a new name: " +
                  path + L" >>> " + outName;
    if (!FinishFile(path, name, outName, target, times, warning))
        return false;
    // The decrypted file is the encrypted one to the user: it keeps its attributes
    // (read-only, hidden, ...), set last, since the dates need a file that may be written.
    SetKeptAttributes(target, attributes);
    return true;
}

void CDecryptPass::RenewPlain(const CString& path)
{
    WipePlain(path);
    m_plain = m_doc.MakeTempFileName();
}

void CDecryptPass::WipePlain(const CString& path)
{
    if (!WipeTempFile(m_plain))
        LogNotWiped(m_plain, path);
}

void CDecryptPass::LogNotWiped(const CString& copy, const CString& path)
{
    // The file's own outcome stands; its plaintext may remain on the drive.
    const CString line = L"Error, the temporary decrypted copy " + copy + L" could not be wiped";
    if (path.IsEmpty())
        Log(LOG_ERROR, line);
    else
        LogError(line, path);
    ++m_errors;
}

void CDecryptPass::ProcessFolder(const CString& path)
{
    CString name = FileNameOf(path);
    if (!IsCipheredName(name)) {
        Log(LOG_SKIPPED, L"Folder name skipped (it is not encrypted)");
        ++m_skipped;
        return;
    }
    // Only a name that deciphers to one plain name comes back changed.
    CString plain = m_doc.m_nameCipher.DecryptName(name);
    if (plain == name) {
        LogError(L"Decrypting folder name failed: Not Encrypted/Bad Password/Folder tamperred with", path);
        ++m_errors;
        ++m_skipped;
        return;
    }
    Log(LOG_SUCCESS, L"Encrypted  Folder:" + name);
    Log(LOG_SUCCESS, L"Decrypted Folder:" + plain);
    CString newPath = FolderOf(path) + plain;
    if (CFileUtility::GetPathKind(newPath) == 2) {
        Log(LOG_ERROR, L"Decrypting Folder: " + plain + L" Error: Folder '" + plain + L"' already exist, trying to rename");
        ++m_errors;
    }
    CFileUtility utility;
    if (utility.MovePath(path, newPath)) {
        Log(LOG_SUCCESS, L"Folder Name Changed OK");
        return;
    }
    Log(LOG_ERROR, newPath);
    Log(LOG_ERROR, L"Error: Could Not rename the folder (Folder already Exist?). Trying change the name to:");
    ++m_errors;
    // The first of "name~1", "name~2", ... that is not an existing folder.
    CString candidate;
    for (int k = 1;; ++k) {
        candidate.Format(L"%s~%d", newPath.GetString(), k);
        int kind = CFileUtility::GetPathKind(candidate);
        if (kind != 0)
            Log(LOG_SKIPPED, candidate);
        if (kind != 2)
            break;
    }
    Log(LOG_INFO, candidate);
    if (utility.MovePath(path, candidate)) {
        Log(LOG_SUCCESS, L"Folder Name Changed OK");
    } else {
        LogRenameFailure(L"Could Not rename the folder at all - throwing error - Some Files in the folder may be locked",
                         path, utility);
        ++m_errors;
    }
}

} // namespace

bool CParvettoDoc::DoDecryptFolder(int listing)
{
    NotifyBegin(L"Decrypting");
    CAddInfoList list;
    ListSource(listing, list);
    return DecryptFileList(list);
}

bool CParvettoDoc::DoDecryptSelected()
{
    NotifyBegin(L"DeCrypting Selected Files");
    NotifyLog(LOG_STEP, L"Counting files", 0);
    NotifyLongOperation(1);
    CAddInfoList list;
    StartList();
    const bool copying = !m_fromPath.IsEmpty() && !m_toPath.IsEmpty();
    CFileUtility utility;
    for (INT_PTR i = 0; i < m_selectedPaths.GetSize(); ++i) {
        CString original = m_selectedPaths[i];
        original.TrimRight(L'\\');
        const bool folder = CFileUtility::GetPathKind(original) == 2;
        CString path = original;
        if (copying) {
            // The copy lands in the destination under the item's own name; only that
            // copy is decrypted, never the source item, whatever its spelling.
            path = m_toPath + FileNameOf(original);
            LogText(LOG_STEP, CString(folder ? L"Copy Folder: " : L"Copy: ") + original + L" >>> " + path);
            // An item of the same name in the destination is never replaced or merged
            // into: the copy would overwrite it, and a merged folder would have its
            // own files decrypted with the copy's.
            if (CFileUtility::GetPathKind(path) != 0) {
                LogText(LOG_ERROR, L"ERROR - Already exists in the destination: " + path);
                ++m_listErrors;
                continue;
            }
            if (folder)
                NotifyLog(LOG_STEP, L"May take some time depending on the file sizes...", 0);
            if (!utility.CopyOrMove(original, m_toPath)) {
                // Counted, and not decrypted anywhere.
                LogText(LOG_ERROR, CString(folder ? L"Copy FAILED: " : L"File Copy FAILED: ") + original);
                ++m_listErrors;
                continue;
            }
            NotifyLog(LOG_SUCCESS, folder ? L"Copy ok" : L"File Copy ok", 0);
        }
        ListItem(path, list);
    }
    NotifyLongOperation(0);
    ReportUnlistedFolders();
    return DecryptFileList(list);
}

bool CParvettoDoc::DecryptFileList(CAddInfoList& list)
{
    CDecryptPass pass(*this);
    pass.m_errors = m_listErrors;
    const int n = static_cast<int>(list.GetSize());
    NotifyTotal(n);
    NotifyLog(LOG_INFO, L"Files: %d", n);
    NotifyLog(LOG_HEADING, L"Decrypting Files:", 0);
    // A stop skips the folder names and goes straight to the clean-up.
    if (pass.ProcessFiles(list)) {
        NotifyLog(LOG_HEADING, L"Folders", 0);
        NotifyProgress(n);
        pass.ProcessFolders(list);
    }

    NotifyLog(LOG_STEP, L"Cleanup...", 0);
    pass.CleanUp();
    if (pass.m_errors == 0)
        pass.LogFinishedWithoutErrors();
    else
        NotifyLog(LOG_SUMMARY, L"Finished with %d Errors", pass.m_errors);
    NotifyLog(LOG_INFO, L"Skipped %d items", pass.m_skipped);
    if (pass.m_warnings > 0)
        NotifyLog(LOG_SUMMARY, L"Warnings: %d (no usable stored name, decrypted under a new name)", pass.m_warnings);
    pass.LogChangedSummary();
    // A file decrypted under a substitute name is told whatever the options: the user
    // would otherwise find an "Unnamed" file and not know where it came from.
    // An encrypted file another program took away leaves no plaintext behind: it opens
    // the log as the skipped items do.
    EndPass(pass.m_errors, pass.m_skipped + pass.m_warnings + pass.m_changed + pass.m_linked + pass.m_gone,
            pass.m_changed + pass.m_linked + pass.m_warnings, L"Decryping Folder: ");
    m_toPath.Empty();
    m_fromPath.Empty();
    return true;
}
