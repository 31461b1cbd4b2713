// The encryption jobs: the list of the current folder or of the selection, then the
// pass over it. Each file is encrypted into a temporary file (with a recovery record
// when asked), optionally decrypted again and compared with the source, moved over its
// new encrypted name in its own folder, and only then is the original deleted or
// wiped. Afterwards the folder names are encrypted, innermost first.
#include "app/jobs/ParvettoDoc.h"

#include "app/jobs/JobFiles.h"
#include "core/FileCipher.h"
#include "core/FileUtility.h"
#include "core/RecoveryRecord.h"

namespace {

// One run over a list: the cipher, the two temporary files and the counters.
class CEncryptPass {
public:
    explicit CEncryptPass(CParvettoDoc& doc) : m_doc(doc)
    {
        m_encrypted = doc.MakeTempFileName();
        m_plain = doc.MakeTempFileName();
    }
    CEncryptPass(const CEncryptPass&) = delete;
    CEncryptPass& operator=(const CEncryptPass&) = delete;

    // The file pass; false when a stop request ended it.
    bool EncryptFiles(CAddInfoList& list);
    void EncryptFolderNames(CAddInfoList& list);
    // Removes what is left of the two temporary files.
    void CleanUp();

    int m_errors = 0;
    int m_skipped = 0;
    int m_tooLarge = 0;

private:
    void Log(int code, const CString& text) { m_doc.NotifyLog(code, text, LOG_VERBATIM); }
    // Encrypts one file; true when its encrypted copy is in place.
    bool EncryptFile(const CString& path, const CString& name, bool& stopped);
    void LogCipherFailure(int result);
    // Decrypts the temporary ciphertext again and compares it with the source.
    bool Verify(const CString& path);
    // Moves the ciphertext over its encrypted name and removes the original.
    bool PlaceFile(const CString& path, const CString& name, const CFileTimes& times);
    void EncryptFolderName(const CString& path);

    CParvettoDoc& m_doc;
    CFileCipher m_cipher;
    CString m_encrypted;   // receives each file's ciphertext
    CString m_plain;       // receives the verification's plaintext
};

bool CEncryptPass::EncryptFiles(CAddInfoList& list)
{
    const int n = static_cast<int>(list.GetSize());
    for (int i = 0; i < n; ++i) {
        const CAddInfo* entry = list[i];
        if (entry->m_bFolder) {
            m_doc.NotifyProgress(i);
            continue;
        }
        CString name = FileNameOf(entry->m_path);
        // Only the exact form the program gives counts: "Minutes {2023-01-15}.docx" is
        // an ordinary name.
        if (HasEncryptedNameForm(name)) {
            Log(LOG_SKIPPED, L"File: " + name + L" seems to be already Encrypted (Skipping)");
            ++m_skipped;
            if (g_stopRequest)
                return false;
            continue;
        }
        bool stopped = false;
        bool done = EncryptFile(entry->m_path, name, stopped);
        if (stopped)   // the file stays as it was and is not counted
            return false;
        if (!done)
            ++m_errors;
        m_doc.NotifyProgress(i);
    }
    return true;
}

bool CEncryptPass::EncryptFile(const CString& path, const CString& name, bool& stopped)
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
        LogCipherFailure(result);
        return false;
    }
    if (m_doc.m_bAddRecovery) {
        Log(LOG_STEP, L"Adding Recovery Record");
        int recovery = CRecoveryRecord().Append(m_encrypted);
        if (recovery != 0) {
            m_doc.NotifyLog(LOG_ERROR, L"ERROR code %d - Can't add Recovery Record", recovery);
            m_doc.DeleteOriginal(m_encrypted);
            return false;
        }
    }
    if (m_doc.m_bVerifyEncryption && !Verify(path))
        return false;
    return PlaceFile(path, name, times);
}

void CEncryptPass::LogCipherFailure(int result)
{
    switch (result) {
    case -2:
        m_doc.NotifyLog(LOG_ERROR, L"ERROR code %d - Can't read input file", result);
        break;
    case -3:
        m_doc.NotifyLog(LOG_ERROR, L"ERROR code %d - Can't create output file", result);
        break;
    case -5:
        Log(LOG_ERROR, L"(Skippig) Input file too big to encrypt");
        ++m_tooLarge;
        break;
    default:   // no key (-1), stopped in the cipher (-8): no line
        break;
    }
}

bool CEncryptPass::Verify(const CString& path)
{
    Log(LOG_STEP, L"Veryfying encryption");
    BYTE crc[4] = {};
    CString storedName;
    int result = m_cipher.ProcessFile(m_encrypted, m_plain, 1, storedName, crc, TRUE);
    bool verified = false;
    if (result == -1) {
        Log(LOG_ERROR, L"Decryption Error");
    } else if (result == -6) {
        Log(LOG_ERROR, L"Data Error - CRC failed");
        Log(LOG_ERROR, CrcLine(crc, L"Failed"));
    } else if (result != 0) {
        m_doc.NotifyLog(LOG_ERROR, L"ERROR decryption code %d", result);
    } else {
        if (crc[0] | crc[1] | crc[2] | crc[3])
            Log(LOG_SUCCESS, CrcLine(crc, L"OK"));
        Log(LOG_STEP, L"Binary Comparing Files");
        verified = CFileUtility::CompareFiles(m_plain, path);
        if (verified)
            m_doc.NotifyLog(LOG_SUCCESS, L"Binary Compare operation finished: 100%% match", 0);
        else
            Log(LOG_ERROR, L"ERROR - Decrypted File is not same as encrypted = Encryption FAILED (skipping)");
    }
    // The verification copy is plaintext: always wiped.
    WipeTempFile(m_plain);
    if (!verified)
        m_doc.DeleteOriginal(m_encrypted);
    return verified;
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
    if (!MoveTempFile(m_encrypted, target, true)) {
        Log(LOG_ERROR, L"ERROR - FAILED to move encrypted FILE to destination folder");
        return false;
    }
    // The name is free again: reserve a new one for the next file.
    m_encrypted = m_doc.MakeTempFileName();
    if (!CFileUtility::CanOpenForRead(target)) {
        Log(LOG_ERROR, L"Something wrong, the encrypted file cannot be written to destination?");
        return false;
    }
    if (m_doc.m_bKeepDates)
        times.Write(target);
    if (m_doc.m_bSecureDelete)
        Log(LOG_SKIPPED, L"Secure Delete Original");
    if (m_doc.DeleteOriginal(path)) {
        Log(LOG_SUCCESS, L"Ok: " + name + L" >>> " + newName);
    } else {
        // The encrypted copy is in place, but the original is still there (or was not
        // overwritten): never "Ok".
        Log(LOG_ERROR, L"Error, can't delete original (file is open?): " + path);
        ++m_errors;
    }
    return true;
}

void CEncryptPass::EncryptFolderNames(CAddInfoList& list)
{
    m_doc.NotifyLog(LOG_HEADING, L"Encrypting folders", 0);
    // From the end: every folder after everything inside it, so that the paths of the
    // entries still to come are unchanged.
    for (INT_PTR i = list.GetSize() - 1; i >= 0; --i) {
        if (list[i]->m_bFolder)
            EncryptFolderName(list[i]->m_path);
    }
}

void CEncryptPass::EncryptFolderName(const CString& path)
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
        Log(LOG_ERROR, L"Encryption of folder failed");
        ++m_errors;
        ++m_skipped;
        return;
    }
    CString newPath = parent + encrypted;
    if (newPath == path)   // no key: names stay as they are
        return;
    if (CFileUtility::GetPathKind(newPath) == 2) {
        Log(LOG_ERROR, L"Error Encrypting Folder: " + path);
        Log(LOG_ERROR, L"Folder: '" + encrypted + L"' already exist. Folder name will stay un-encrypted: " + encrypted);
        ++m_errors;
        return;
    }
    if (::MoveFileW(path, newPath)) {
        Log(LOG_SUCCESS, L"OK :" + newPath);
        return;
    }
    ++m_errors;
    Log(LOG_ERROR, newPath);
    Log(LOG_ERROR, L"ERROR: Is any file inside open by other app?, Does other folder with that encrypted name exist?");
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
    m_unlistedFolders.RemoveAll();
    m_listErrors = 0;
    if (listing)
        ListFolder(m_sourcePath, list);
    else
        AddFileToList(m_sourcePath, list);
    ReportUnlistedFolders();
    return EncryptFileList(list);
}

bool CParvettoDoc::DoEncryptSelected()
{
    NotifyBegin(L"Encrypting Selected Files");
    NotifyLog(LOG_STEP, L"Counting files", 0);
    CAddInfoList list;
    m_unlistedFolders.RemoveAll();
    m_listErrors = 0;
    for (INT_PTR i = 0; i < m_selectedPaths.GetSize(); ++i) {
        const CString& path = m_selectedPaths[i];
        if (CFileUtility::GetPathKind(path) == 2) {
            // The folder's own entry goes before its contents.
            INT_PTR at = list.GetSize();
            ListFolder(path, list);
            list.InsertAt(at, new CAddInfo(path, true, 0));
        } else {
            AddFileToList(path, list);
        }
    }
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
    if (pass.EncryptFiles(list) && m_bEncryptFolderNames)
        pass.EncryptFolderNames(list);

    NotifyLog(LOG_STEP, L"Cleanup...", 0);
    pass.CleanUp();
    if (pass.m_errors == 0) {
        NotifyLog(LOG_FINAL_SUCCESS, L"Finished with No Errors", 0);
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
    EndPass(pass.m_errors, pass.m_skipped, L"Encrypting Folder: ");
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
