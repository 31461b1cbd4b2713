// The integrity test: every file of a folder is encrypted into a temporary file under a
// throw-away password, decrypted back into a second temporary file and compared bit by
// bit with the source. The sources are only read. The document holds no password after
// the test: the user enters the real one again.
#include "app/jobs/ParvettoDoc.h"

#include "app/jobs/JobFiles.h"
#include "app/jobs/SecretText.h"
#include "app/jobs/TestIntegrityDlg.h"
#include "core/FileCipher.h"
#include "core/FileUtility.h"
#include "core/SecureRandom.h"

namespace {

// One run over the list: the cipher, the two temporary files and the counters.
class CIntegrityPass {
public:
    CIntegrityPass(CParvettoDoc& doc, const CString& encrypted, const CString& decrypted)
        : m_doc(doc), m_encrypted(encrypted), m_decrypted(decrypted)
    {
    }

    // Every file in list order; false when a stop request ended the walk.
    bool ProcessFiles(CAddInfoList& list);
    // Wipes the plaintext copy D (nothing when it is gone); a wipe that fails is logged
    // and counted: its data may remain on the drive.
    void WipeDecrypted();

    int m_compareErrors = 0;
    int m_skipped = 0;
    int m_failedToDecrypt = 0;
    int m_notWiped = 0;
    double m_megabytes = 0;

private:
    // One file; `stopped` is set when a stop request came after its encryption or
    // its decryption.
    void ProcessFile(const CAddInfo& entry, bool& stopped);
    void LogDecryptFailure(int result, const BYTE crc[4]);
    void Log(int code, const CString& text) { m_doc.NotifyLog(code, text, LOG_VERBATIM); }

    CParvettoDoc& m_doc;
    const CString m_encrypted;   // E: each file's ciphertext
    const CString m_decrypted;   // D: each file's plaintext, wiped after its comparison
    CFileCipher m_cipher;
};

bool CIntegrityPass::ProcessFiles(CAddInfoList& list)
{
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        const CAddInfo* entry = list[i];
        if (!entry->m_bFolder) {
            bool stopped = false;
            ProcessFile(*entry, stopped);
            if (stopped)
                return false;
        }
        m_doc.NotifyProgress(static_cast<int>(i));
    }
    return true;
}

void CIntegrityPass::ProcessFile(const CAddInfo& entry, bool& stopped)
{
    const CString& path = entry.m_path;
    m_doc.NotifyCurrentFile(path);
    Log(LOG_STEP, L"Encrypting:" + path);
    // Skipped files count too: the total is what the test went through.
    m_megabytes += static_cast<double>(entry.m_size) / 1048576.0;

    CString name;
    int result = m_cipher.ProcessFile(path, m_encrypted, 0, name, nullptr, TRUE);
    if (g_stopRequest) {
        stopped = true;
        return;
    }
    if (result != 0) {
        ++m_skipped;
        if (result == -5)
            m_doc.NotifyLog(LOG_INFO, L">>> Skipping <<<< The file is too big to encrypt", 0);
        else
            m_doc.NotifyLog(LOG_ERROR, L">>> Skipping <<<< Read ERROR code %d", result);
        return;
    }

    m_doc.NotifyLog(LOG_STEP, L"Decrypting the file back", 0);
    BYTE crc[4] = {};
    result = m_cipher.ProcessFile(m_encrypted, m_decrypted, 1, name, crc, TRUE);
    if (g_stopRequest) {
        stopped = true;
        return;
    }
    if (result != 0) {
        ++m_failedToDecrypt;
        LogDecryptFailure(result, crc);
    } else {
        if (crc[0] | crc[1] | crc[2] | crc[3])
            Log(LOG_SUCCESS, CrcLine(crc, L"OK"));
        m_doc.NotifyLog(LOG_STEP, L"Comparing with original bit by bit", 0);
        if (CFileUtility::CompareFiles(m_decrypted, path)) {
            m_doc.NotifyLog(LOG_SUCCESS, L"Compare 100%% Match", 0);
        } else {
            m_doc.NotifyLog(LOG_ERROR, L"ERROR - Files are not the same", 0);
            ++m_compareErrors;
        }
    }
    // The plaintext copy is not kept until the next file truncates it: a truncated
    // file's old bytes stay on the disk.
    WipeDecrypted();
}

void CIntegrityPass::WipeDecrypted()
{
    if (WipeTempFile(m_decrypted))
        return;
    Log(LOG_ERROR, L"ERROR - The decrypted copy " + m_decrypted +
                       L" could not be wiped (its data may remain on the drive)");
    ++m_notWiped;
}

void CIntegrityPass::LogDecryptFailure(int result, const BYTE crc[4])
{
    switch (result) {
    case -1:
        m_doc.NotifyLog(LOG_ERROR, L"(Wrong password or not encrypted file)", 0);
        break;
    case -2:
        m_doc.NotifyLog(LOG_ERROR, L"ERROR code %d - Can't read input file", result);
        break;
    case -3:
        m_doc.NotifyLog(LOG_ERROR, L"ERROR code %d - Can't create output file", result);
        break;
    case -5:
        m_doc.NotifyLog(LOG_ERROR, L"ERROR code %d - Input file too big > 4GB ", result);
        break;
    case -6:
        m_doc.NotifyLog(LOG_ERROR, L"Data Error - CRC failed", 0);
        Log(LOG_ERROR, CrcLine(crc, L"Failed"));
        break;
    default:
        break;
    }
}

// The proposed test password: 32 lower-case hexadecimal digits.
CString MakeTestPassword()
{
    // The proposal protects real data while the test runs: it comes from the system's
    // cryptographic generator, never from anything predictable.
    BYTE bytes[16];
    SecureRandomBytes(bytes, sizeof bytes);
    CString password;
    for (BYTE b : bytes)
        password.AppendFormat(L"%02x", b);
    SecureZeroMemory(bytes, sizeof bytes);
    return password;
}

} // namespace

bool CParvettoDoc::IntegrityTest(LPCWSTR folder)
{
    // An empty path would list the root of the current drive.
    if (!folder || !*folder)
        return false;
    ClearPreview();
    CTestIntegrityDlg dialog;
    dialog.m_password = MakeTestPassword();
    if (dialog.DoModal() != IDOK)
        return false;
    // The document's own password gives way to the test password for good.
    WipeText(m_password);
    m_password = dialog.m_password;
    m_sourcePath = folder;
    if (m_password.IsEmpty())
        return false;
    g_jobCode = OP_INTEGRITY_TEST;
    Start();
    return false;
}

bool CParvettoDoc::DoIntegrityTest()
{
    NotifyBegin(L"Integrity test");
    CAddInfoList list;
    ListSource(1, list);
    SetPassword(m_password);
    const CString encrypted = MakeTempFileName();
    CString decrypted = MakeTempFileName();
    // Without a temporary name the copies would land in the current folder.
    const bool haveTemp = !encrypted.IsEmpty() && !decrypted.IsEmpty();
    if (haveTemp && decrypted == encrypted)
        decrypted += L"0";
    const int n = static_cast<int>(list.GetSize());
    NotifyTotal(n);
    const DWORD start = ::GetTickCount();

    CIntegrityPass pass(*this, encrypted, decrypted);
    if (haveTemp)
        pass.ProcessFiles(list);
    else
        NotifyLog(LOG_ERROR, L"ERROR - Can't create the temporary files", 0);

    // Both are wiped whatever the secure-delete option says (D holds plaintext).
    pass.WipeDecrypted();
    WipeTempFile(encrypted);
    CString line;
    line.Format(L"Finished in %d ms, processed %d files", static_cast<int>(::GetTickCount() - start), n);
    LogText(LOG_INFO, line);

    ForgetPassword();

    if (pass.m_compareErrors == 0)
        NotifyLog(LOG_FINAL_SUCCESS, L"Integrity Test Finished with Zero Compare Errors.", 0);
    else
        NotifyLog(LOG_SUMMARY, L"Finished with %d Compare Errors", pass.m_compareErrors);
    line.Format(L"Chewed through %.3f MB of data", pass.m_megabytes);
    LogText(LOG_INFO, line);
    NotifyLog(LOG_INFO, L"Skipped %d items (not allowed to encrypt)", pass.m_skipped);
    if (pass.m_failedToDecrypt > 0)
        NotifyLog(LOG_SUMMARY, L"Failed to Decrypt %d items", pass.m_failedToDecrypt);
    if (pass.m_notWiped > 0)
        NotifyLog(LOG_SUMMARY, L"Decrypted copies not wiped: %d", pass.m_notWiped);
    NotifyEnd(1, L"Integrity Test");
    return true;
}
