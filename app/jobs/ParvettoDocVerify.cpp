// The recovery-record jobs: "Verify Recovery Records" checks the record at the end of
// every encrypted file of a folder without the key and writes nothing; "Repair Damaged
// Files" makes the same walk and rebuilds, in place, every file with exactly one
// damaged block. Both end with the log window, whatever they found.
#include "app/jobs/ParvettoDoc.h"

#include "app/jobs/JobFiles.h"
#include "core/FileCipher.h"
#include "core/FileKeys.h"
#include "core/FileUtility.h"
#include "core/RecoveryRecord.h"

namespace {

// CRecoveryRecord::Repair: the rebuilt block could not be written, or did not reach
// the drive.
constexpr int kRepairNotWritten = -2;

// One walk over the list: the record reader, the name reader and the counters.
class CVerifyPass {
public:
    CVerifyPass(CParvettoDoc& doc, bool repair) : m_doc(doc), m_repair(repair) {}

    // Every encrypted file in list order; stops before the next file on a stop request.
    void ProcessFiles(CAddInfoList& list);

    // Verifying: files with one damaged block. Repairing: such files whose repair
    // could not be written.
    int m_repairable = 0;
    int m_beyondRepair = 0;

private:
    void ProcessFile(const CString& path, const CString& display);
    void RepairFile(const CString& path);
    void Log(int code, const CString& text) { m_doc.NotifyLog(code, text, LOG_VERBATIM); }
    // The program's own text with the number of blocks examined by the last check.
    CString BlocksText(LPCWSTR format) const;

    CParvettoDoc& m_doc;
    const bool m_repair;
    CRecoveryRecord m_record;
    CFileCipher m_cipher;
};

CString CVerifyPass::BlocksText(LPCWSTR format) const
{
    CString text;
    text.Format(format, static_cast<int>(m_record.m_blocks));
    return text;
}

void CVerifyPass::ProcessFiles(CAddInfoList& list)
{
    const bool keySet = IsFileKeySet();
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        const CAddInfo* entry = list[i];
        if (entry->m_bFolder)
            continue;
        const CString& path = entry->m_path;
        CString name = FileNameOf(path);
        if (g_stopRequest)
            return;
        if (!IsEncryptedFileName(name))
            continue;
        // With a key the log names the file by its original name; a header that does
        // not read under the key is most likely another password's file.
        CString display = name;
        if (keySet) {
            display = m_cipher.ReadStoredName(path);
            if (display.IsEmpty())
                display = L"BAD PASSWORD? " + name;
        }
        m_doc.NotifyCurrentFile(path);
        ProcessFile(path, display);
    }
}

// The line after "File: " for a record that could not be checked.
LPCWSTR FailureText(int result)
{
    switch (result) {
    case -1: return L"Cannot open file";
    case 3: return L"The Recovery block seems to be damaged";
    default: return L"Memory error, the block is too big?";
    }
}

void CVerifyPass::ProcessFile(const CString& path, const CString& display)
{
    const CString fileLine = L"File: " + display;
    int badIndex = -1, badCount = 0;
    const int result = m_record.Verify(path, badIndex, badCount);
    switch (result) {
    case 0:
        if (!m_repair)
            Log(LOG_SUCCESS, fileLine + BlocksText(L"  CRC Matches in all %d blocks"));
        break;
    case -1:
    case 3:
    case -4:
        Log(LOG_ERROR, fileLine);
        Log(LOG_ERROR, FailureText(result));
        break;
    case 2:
        if (!m_repair)
            Log(LOG_SKIPPED, fileLine + L"  has No recovery record");
        break;
    case 4:
        Log(LOG_ERROR, fileLine);
        m_doc.NotifyLog(LOG_ERROR, L"ERROR: %d blocks are damaged - unrecoverable file!", badCount);
        ++m_beyondRepair;
        break;
    case 5:
        Log(LOG_ERROR, fileLine);
        m_doc.NotifyLog(LOG_ERROR, L"Block number %d is damaged ", badIndex);
        if (m_repair)
            RepairFile(path);
        else
            ++m_repairable;
        break;
    default:
        break;
    }
}

void CVerifyPass::RepairFile(const CString& path)
{
    m_doc.NotifyLog(LOG_INFO, L"RECOVERING", 0);
    const int repaired = m_record.Repair(path);
    const DWORD error = ::GetLastError();
    if (repaired != 0) {
        m_doc.NotifyLog(LOG_ERROR, L"Error, file had not been recovered ", 0);
        // The drive keeps the file with its one damaged block: it is counted with the
        // files that can still be repaired, once the drive takes writes again.
        if (repaired == kRepairNotWritten) {
            Log(LOG_ERROR, L"Error, the repaired block of " + path + L" could not be written to the drive: " +
                               CFileUtility::SystemErrorText(error));
            ++m_repairable;
        }
        return;
    }
    m_doc.NotifyLog(LOG_STEP, L"Recovery block found, replacing and veryfying again.....", 0);
    int badIndex = -1, badCount = 0;
    int check = m_record.Verify(path, badIndex, badCount);
    if (check != 0) {
        m_doc.NotifyLog(LOG_ERROR, L"Recovery failed.... File can't be recovered - the damage is too large ERROR %d",
                        check);
    } else {
        Log(LOG_SUCCESS, BlocksText(L"Good: CRC matches in all %d blocks"));
        m_doc.NotifyLog(LOG_SUCCESS, L"Recovery Successfull.", 0);
    }
    m_doc.NotifyLog(LOG_STEP, L"Continue Searching for repairable files.....", 0);
}

} // namespace

bool CParvettoDoc::VerifyRecovery(LPCWSTR folder, int repair)
{
    // Without a folder nothing runs: an empty path would list the root of the current
    // drive, and a repair writes.
    if (!folder || !*folder)
        return false;
    // A record is checked without the key: no password dialog.
    m_toPath.Empty();
    m_fromPath.Empty();
    ClearPreview();
    m_sourcePath = folder;
    g_jobCode = repair ? OP_REPAIR : OP_VERIFY_RECOVERY;
    Start();
    return false;
}

bool CParvettoDoc::DoVerifyRecovery(int repair)
{
    NotifyBegin(L"Verify parity");
    CAddInfoList list;
    ListSource(1, list);
    const int n = static_cast<int>(list.GetSize());
    NotifyTotal(n);
    NotifyLog(LOG_INFO, L"Files: %d", n);
    if (repair)
        NotifyLog(LOG_STEP, L"Searching for repairable files.....", 0);
    m_toPath.Empty();
    m_fromPath.Empty();

    CVerifyPass pass(*this, repair != 0);
    pass.ProcessFiles(list);

    NotifyLog(LOG_STEP, L"******* Finished ***********", 0);
    if (pass.m_repairable > 0)
        NotifyLog(LOG_ERROR, L"Damaged but can be repaired: %d ", pass.m_repairable);
    if (pass.m_beyondRepair > 0)
        NotifyLog(LOG_ERROR, L"Damaged beyonf repair: %d ", pass.m_beyondRepair);
    NotifyEnd(1, L"Verify log: ");
    return true;
}
