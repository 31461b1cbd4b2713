// The encryption jobs: the list of the current folder or of the selection, then the
// pass over it. Each file is encrypted into a temporary file (with a recovery record
// when asked), optionally decrypted again and compared with the source, moved over its
// new encrypted name in its own folder, and only then is the original deleted or
// wiped, when it is still the file that was read. Afterwards the folder names are
// encrypted, innermost first.
#include "app/jobs/ParvettoDoc.h"

#include "app/jobs/JobFiles.h"
#include "app/jobs/JobPass.h"
#include "core/FileCipher.h"
#include "core/FileUtility.h"
#include "core/RecoveryRecord.h"

namespace {

// The most characters one file or folder name may have.
constexpr int kMaxNameLength = 255;

// One run over a list: the cipher, the two temporary files and the counters.
//
// Both temporary names stay taken for the whole run: a file under each name exists
// from the start to the clean-up, empty when its content has gone. A temporary name is
// free again as soon as its file is gone, and the system hands it out again when the
// clock it numbers names by comes round to it (every 65.5 seconds): a ciphertext name
// drawn after the verification copy was deleted could so be the copy's own name, and
// every verification from then on would decrypt the ciphertext into itself.
class CEncryptPass : public CJobPass {
public:
    explicit CEncryptPass(CParvettoDoc& doc) : CJobPass(doc)
    {
        m_originalIsPlain = true;
        m_encrypted = doc.MakeTempFileName();
        m_plain = doc.MakeTempFileName();
    }

    // Removes what is left of the two temporary files.
    void CleanUp();

    int m_tooLarge = 0;

protected:
    // Only the exact form the program gives counts as encrypted: "Minutes
    // {2023-01-15}.docx" is an ordinary name.
    bool TakesFile(const CString& name) const override { return !HasEncryptedNameForm(name); }
    void SkipFile(const CString& name) override
    {
        Log(LOG_SKIPPED, L"File: " + name + L" seems to be already Encrypted (Skipping)");
    }
    bool ProcessFile(const CString& path, const CString& name, bool& stopped) override;
    void ProcessFolder(const CString& path) override;

private:
    // Decrypts the temporary ciphertext again and compares it with the source.
    bool Verify(const CString& path);
    // Whether `path`, read before its encryption, is no longer that file as it was read.
    bool ChangedSinceRead(const CString& path) const;
    // Moves the ciphertext over its encrypted name and removes the original.
    bool PlaceFile(const CString& path, const CString& name, const CFileTimes& times);
    // Takes a temporary name again after its file was deleted: an empty file under it
    // (a file still there keeps it taken), or a new temporary name when it cannot be.
    void KeepTempName(CString& name);
    // The warning line of a file whose name the encrypted file cannot hold whole (it
    // comes back shortened when decrypted); empty when the name is kept as it is.
    static CString ShortenedNameWarning(const CString& path, const CString& name, const CString& newName);

    CString m_encrypted;   // receives each file's ciphertext
    CString m_plain;       // receives the verification's plaintext
};

bool CEncryptPass::ProcessFile(const CString& path, const CString& name, bool& stopped)
{
    m_doc.NotifyCurrentFile(path);
    Log(LOG_STEP, L"Encrypting: " + name);
    CFileTimes times;
    if (m_doc.m_bKeepDates)
        times.Read(path);

    CString storedName;
    int result = m_cipher.ProcessFile(path, m_encrypted, 0, storedName, nullptr, TRUE);
    if (g_stopRequest) {
        // The original stays as it was; the partial ciphertext goes.
        if (CFileUtility::CanOpenForRead(m_encrypted))
            m_doc.DeleteOriginal(m_encrypted);
        stopped = true;
        return false;
    }
    if (result != 0) {
        ++m_skipped;
        if (result == -5) {
            LogError(L"(Skippig) Input file too big to encrypt", path);
            ++m_tooLarge;
        } else {
            LogFileFailure(result, path);   // no key (-1) and a stop in the cipher (-8): no line
        }
        return false;
    }
    if (m_doc.m_bAddRecovery) {
        Log(LOG_STEP, L"Adding Recovery Record");
        int recovery = CRecoveryRecord().Append(m_encrypted);
        if (recovery != 0) {
            LogError(L"ERROR code %d - Can't add Recovery Record", recovery, path);
            m_doc.DeleteOriginal(m_encrypted);
            KeepTempName(m_encrypted);
            return false;
        }
    }
    if (m_doc.m_bVerifyEncryption && !Verify(path))
        return false;
    return PlaceFile(path, name, times);
}

bool CEncryptPass::Verify(const CString& path)
{
    Log(LOG_STEP, L"Veryfying encryption");
    BYTE crc[4] = {};
    CString storedName;
    int result = m_cipher.ProcessFile(m_encrypted, m_plain, 1, storedName, crc, TRUE);
    bool verified = false;
    if (result == -1) {
        LogError(L"Decryption Error", path);
    } else if (result == -6) {
        LogError(L"Data Error - CRC failed", path);
        Log(LOG_ERROR, CrcLine(crc, L"Failed"));
    } else if (result != 0) {
        LogError(L"ERROR decryption code %d", result, path);
    } else {
        if (crc[0] | crc[1] | crc[2] | crc[3])
            Log(LOG_SUCCESS, CrcLine(crc, L"OK"));
        Log(LOG_STEP, L"Binary Comparing Files");
        verified = CFileUtility::CompareFiles(m_plain, path);
        if (verified) {
            m_doc.NotifyLog(LOG_SUCCESS, L"Binary Compare operation finished: 100%% match", 0);
        } else if (ChangedSinceRead(path)) {
            // The file is no longer what the cipher read, so the comparison says nothing
            // of the encryption; the CRC of what was read, tested above, does. The file
            // goes on as without verification: its encrypted form takes its place, and
            // the original, changed, is kept and named (one taken away is named).
            verified = true;
            Log(LOG_INFO, CFileUtility::GetPathKind(path) == 0
                              ? L"Taken away since it was read: the encryption was checked by the CRC of what was read"
                              : L"Replaced or changed since it was read: the encryption was checked by the CRC of "
                                L"what was read");
        } else {
            LogError(L"ERROR - Decrypted File is not same as encrypted = Encryption FAILED (skipping)", path);
        }
    }
    // The verification copy is plaintext: always wiped. A copy whose wipe failed may
    // have left its content on the drive; the file itself is done all the same.
    if (!WipeTempFile(m_plain)) {
        LogError(L"Error, the decrypted verification copy " + m_plain + L" could not be wiped", path);
        ++m_errors;
    }
    KeepTempName(m_plain);
    if (!verified) {
        m_doc.DeleteOriginal(m_encrypted);
        KeepTempName(m_encrypted);
    }
    return verified;
}

bool CEncryptPass::ChangedSinceRead(const CString& path) const
{
    // Unknown before the read: nothing to tell a change by.
    if (!m_read.m_bKnown)
        return false;
    CFileIdentity now;
    return !now.Read(path) || !now.Matches(m_read);
}

void CEncryptPass::KeepTempName(CString& name)
{
    if (name.IsEmpty())
        return;
    HANDLE file = ::CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        ::CloseHandle(file);
        return;
    }
    // A file that could not be deleted keeps the name taken, and the clean-up still
    // knows it.
    if (::GetLastError() != ERROR_FILE_EXISTS)
        name = m_doc.MakeTempFileName();
}

bool CEncryptPass::PlaceFile(const CString& path, const CString& name, const CFileTimes& times)
{
    Log(LOG_STEP, L"Encrypting Filename");
    const CString folder = FolderOf(path);
    CString newName;
    if (m_doc.m_bRandomNames) {
        do
            newName = CFileCipher::MakeRandomName();
        while (CFileUtility::GetPathKind(folder + newName) > 0);
    } else {
        newName = CFileCipher::MakeStaticName(name);
    }
    Log(LOG_STEP, newName);
    CString target = folder + newName;
    if (target == path)
        return false;
    target = LongUncPath(target);
    Log(LOG_STEP, L"Attempt to create:" + target);
    // A static name replaces the older encrypted copy of the same file.
    const TempMove moved = MoveTempFile(m_encrypted, target, true);
    if (moved == TempMove::NotFlushed) {
        LogNotWritten(path, ::GetLastError());
        return false;
    }
    if (moved != TempMove::Moved) {
        LogError(L"ERROR - FAILED to move encrypted FILE to destination folder", path);
        return false;
    }
    // The name is free again: reserve a new one for the next file.
    m_encrypted = m_doc.MakeTempFileName();
    return FinishFile(path, name, newName, target, times, ShortenedNameWarning(path, name, newName));
}

CString CEncryptPass::ShortenedNameWarning(const CString& path, const CString& name, const CString& newName)
{
    // The name as a decryption will give it back: what the header's name field holds,
    // read as the decryption reads it.
    BYTE bytes[CFileCipher::kStoredNameMax];
    const int count = CFileCipher::StoredNameBytes(name, bytes);
    const CString kept = CFileCipher::StoredNameText(bytes, count);
    if (kept == name)
        return CString();
    return L"Warning - name too long to be kept whole: " + path + L" >>> " + newName + L", decrypts as: " + kept;
}

void CEncryptPass::ProcessFolder(const CString& path)
{
    m_doc.NotifyCurrentFile(path);
    CString name = FileNameOf(path);
    const CString parent = FolderOf(path);
    const CNameCipher& cipher = m_doc.m_nameCipher;
    if (cipher.DecryptName(name) != name) {
        Log(LOG_SKIPPED, L"Folder Already Encrypted (skipping):" + name);
        ++m_skipped;
        return;
    }
    CString encrypted = cipher.EncryptName(name);
    Log(LOG_STEP, L"Encrypting Folder to:" + name);
    CString check = cipher.DecryptName(encrypted);
    Log(LOG_STEP, L"Verify by dedcripting:" + check);
    if (check != name) {
        LogError(L"Encryption of folder failed", path);
        ++m_errors;
        ++m_skipped;
        return;
    }
    CString newPath = parent + encrypted;
    if (newPath == path)   // no key: names stay as they are
        return;
    if (encrypted.GetLength() > kMaxNameLength) {
        // The enciphered name grows by a third: a long name has no encrypted form that
        // a folder may carry.
        CString why;
        why.Format(L"Error Encrypting Folder - its encrypted name would have %d characters, more than the %d a "
                   L"name may have. Folder name will stay un-encrypted",
                   encrypted.GetLength(), kMaxNameLength);
        LogError(why, path);
        ++m_errors;
        return;
    }
    if (CFileUtility::GetPathKind(newPath) == 2) {
        Log(LOG_ERROR, L"Error Encrypting Folder: " + path);
        Log(LOG_ERROR, L"Folder: '" + encrypted + L"' already exist. Folder name will stay un-encrypted: " + encrypted);
        ++m_errors;
        return;
    }
    CFileUtility utility;
    if (utility.MovePath(path, newPath)) {
        Log(LOG_SUCCESS, L"OK :" + newPath);
        return;
    }
    ++m_errors;
    Log(LOG_ERROR, newPath);
    // The system's own reason: a file held open inside is one cause among several.
    LogRenameFailure(L"ERROR - The folder cannot be renamed", path, utility);
}

void CEncryptPass::CleanUp()
{
    WipeTempFile(m_plain);
    // Ciphertext only, but no temporary file is left behind.
    if (!m_encrypted.IsEmpty())
        ::DeleteFileW(m_encrypted);
}

} // namespace

bool CParvettoDoc::DoEncryptFolder(int listing)
{
    NotifyBegin(L"Encrypting");
    NotifyLog(LOG_STEP, L"Counting files", 0);
    CAddInfoList list;
    ListSource(listing, list);
    return EncryptFileList(list);
}

bool CParvettoDoc::DoEncryptSelected()
{
    NotifyBegin(L"Encrypting Selected Files");
    NotifyLog(LOG_STEP, L"Counting files", 0);
    CAddInfoList list;
    StartList();
    for (INT_PTR i = 0; i < m_selectedPaths.GetSize(); ++i)
        ListItem(m_selectedPaths[i], list);
    ReportUnlistedFolders();
    return EncryptFileList(list);
}

bool CParvettoDoc::EncryptFileList(CAddInfoList& list)
{
    CEncryptPass pass(*this);
    const int n = static_cast<int>(list.GetSize());
    NotifyTotal(n);
    NotifyLog(LOG_INFO, L"Files: %d", n);
    pass.m_errors = m_listErrors;
    NotifyLog(LOG_HEADING, L"Encrypting files", 0);
    // A stop skips the folder names and goes straight to the clean-up.
    if (pass.ProcessFiles(list) && m_bEncryptFolderNames) {
        NotifyLog(LOG_HEADING, L"Encrypting folders", 0);
        pass.ProcessFolders(list);
    }

    NotifyLog(LOG_STEP, L"Cleanup...", 0);
    pass.CleanUp();
    if (pass.m_errors == 0) {
        pass.LogFinishedWithoutErrors();
    } else if (pass.m_errors == pass.m_tooLarge) {
        NotifyLog(LOG_SUCCESS, L"Finished with %d file(s) not allowed to encrypt (4GB size restriction)", pass.m_errors);
    } else {
        CString summary;
        summary.Format(L"Finished with %d Erros and %d restricted (>4GB) file(s)", pass.m_errors - pass.m_tooLarge,
                       pass.m_tooLarge);
        LogText(LOG_ERROR, summary);
    }
    if (pass.m_skipped > 0)
        NotifyLog(LOG_SUMMARY, L"Skipped %d items", pass.m_skipped);
    // Warnings are summed up beside the skipped items and, like them, keep the log open
    // when the user asked to see warnings.
    if (pass.m_warnings > 0)
        NotifyLog(LOG_SUMMARY, L"Warnings: %d (file names shortened)", pass.m_warnings);
    pass.LogChangedSummary();
    EndPass(pass.m_errors, pass.m_skipped + pass.m_warnings + pass.m_changed + pass.m_linked + pass.m_gone,
            pass.m_changed + pass.m_linked + pass.m_gone, L"Encrypting Folder: ");
    return true;
}

bool CParvettoDoc::DeleteOriginal(LPCWSTR path)
{
    DWORD attributes = ::GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if ((attributes & FILE_ATTRIBUTE_READONLY) && !::SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL))
        return false;
    // A wipe counts only when the file was overwritten and is gone.
    if (m_bSecureDelete)
        return CFileUtility::SecureDelete(path) == 0;
    return ::DeleteFileW(path) != FALSE;
}

int CParvettoDoc::DeleteOriginal(LPCWSTR path, const CFileIdentity& read)
{
    // An original with other names is not the job's alone to overwrite.
    return CFileUtility::DeleteUnchanged(path, read, m_bSecureDelete != 0, true);
}
