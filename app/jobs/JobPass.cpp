#include "app/jobs/JobPass.h"

#include "app/jobs/JobFiles.h"
#include "app/jobs/ParvettoDoc.h"
#include "core/FileUtility.h"

bool CJobPass::ProcessFiles(CAddInfoList& list)
{
    m_list = &list;
    const bool whole = WalkFiles(list);
    // Held for names still to come that the walk did not take away wiped: a name of
    // each of these files is still there.
    for (const CString& line : m_linkedNames.TakeAll())
        LogLinked(line);
    m_list = nullptr;
    return whole;
}

bool CJobPass::WalkFiles(CAddInfoList& list)
{
    const int n = static_cast<int>(list.GetSize());
    for (int i = 0; i < n; ++i) {
        const CAddInfo* entry = list[i];
        if (entry->m_bFolder) {
            m_doc.NotifyProgress(i);
            continue;
        }
        CString name = FileNameOf(entry->m_path);
        if (!TakesFile(name)) {
            SkipFile(name);
            ++m_skipped;
            if (g_stopRequest)
                return false;
            if (m_progressAfterSkip)
                m_doc.NotifyProgress(i);
            continue;
        }
        // Taken before the read: whatever replaces or changes the file from here on
        // keeps it from being deleted.
        m_read.Read(entry->m_path);
        m_index = i;
        bool stopped = false;
        bool done = ProcessFile(entry->m_path, name, stopped);
        if (stopped)
            return false;
        if (!done)
            ++m_errors;
        m_doc.NotifyProgress(i);
    }
    return true;
}

void CJobPass::ProcessFolders(CAddInfoList& list)
{
    for (INT_PTR i = list.GetSize() - 1; i >= 0; --i) {
        if (list[i]->m_bFolder)
            ProcessFolder(list[i]->m_path);
    }
}

void CJobPass::Log(int code, const CString& text)
{
    m_doc.NotifyLog(code, text, LOG_VERBATIM);
}

void CJobPass::LogError(LPCWSTR text, const CString& path)
{
    Log(LOG_ERROR, CString(text) + L": " + path);
}

void CJobPass::LogError(LPCWSTR format, int value, const CString& path)
{
    // Only the program's own text is a format; the path is appended as it is.
    CString text;
    text.Format(format, value);
    LogError(text, path);
}

void CJobPass::LogNotWritten(const CString& path, DWORD error)
{
    CString reason = CFileUtility::SystemErrorText(error);
    if (reason.IsEmpty())
        reason.Format(L"system error %lu", error);
    Log(LOG_ERROR, CString(m_originalIsPlain ? L"ERROR - The encrypted file of " : L"ERROR - The decrypted file of ") +
                       path + L" could not be written to the drive: " + reason);
}

void CJobPass::LogRenameFailure(LPCWSTR text, const CString& path, const CFileUtility& utility)
{
    CString reason = utility.m_errorText;
    reason.TrimRight(L"\r\n .");
    Log(LOG_ERROR, CString(text) + L": " + path + L" (" + reason + L")");
}

bool CJobPass::FinishFile(const CString& path, const CString& name, const CString& newName, const CString& target,
                          const CFileTimes& times, const CString& warning)
{
    if (!CFileUtility::CanOpenForRead(target)) {
        LogError(L"Something wrong, the encrypted file cannot be written to destination?", path);
        return false;
    }
    if (m_doc.m_bKeepDates)
        times.Write(target);
    if (m_doc.m_bSecureDelete)
        Log(LOG_SKIPPED, L"Secure Delete Original");
    const int removal = m_doc.DeleteOriginal(path, m_read);
    if (removal == CFileUtility::kFileChanged) {
        // A newer version saved under the name, or the file written to, since the
        // read: it is not what the job holds, so it stays, and so does the result.
        const CString still = m_originalIsPlain ? L"the file is still there, unencrypted"
                                                : L"the encrypted file is still there";
        Log(LOG_ERROR, L"Warning - replaced or changed during the job, not deleted - " + still + L": " + path +
                           L" >>> " + newName);
        ++m_changed;
    } else if (removal == CFileUtility::kOtherNamesKept) {
        // Overwriting it would have destroyed the content its other names hold (a
        // backup's snapshot, a second name the user made): only this name went.
        const CString line = L"Warning - the file has other names (hard links), only this one was deleted, not "
                             L"overwritten - its content remains readable under its other name(s): " +
                             path + L" >>> " + newName;
        const auto takes = [this](const CString& other) { return TakesFile(other); };
        if (m_list && m_linkedNames.NameFollows(*m_list, m_index, m_read, takes)) {
            // Another name of it comes later in this job, which wipes the content with
            // the last name: until then this name is done as any other.
            m_linkedNames.Hold(m_read, line);
            if (warning.IsEmpty())
                Log(LOG_SUCCESS, L"Ok: " + name + L" >>> " + newName);
        } else {
            // No more names of it in the job: those it has are kept, and so are the
            // names held before that came to this one.
            LogHeldLinked();
            LogLinked(line);
        }
    } else if (removal == CFileUtility::kGone) {
        // Another program deleted or moved it after the job read it: the job's result is
        // whole, but the job did not remove the original, let alone overwrite it.
        const CString result = m_originalIsPlain ? L"the encrypted file is in place" : L"the decrypted file is in place";
        Log(LOG_ERROR, CString(L"Warning - taken away during the job by another program (deleted or moved), not "
                               L"deleted by the job") +
                           (m_doc.m_bSecureDelete ? L" nor overwritten" : L"") + L" - " + result + L": " + path +
                           L" >>> " + newName);
        ++m_gone;
    } else if (removal == CFileUtility::kNotOverwritten) {
        // Gone, but the disk may still hold its content: the secure delete failed. Its
        // result reached the drive before, so nothing of it is lost.
        m_linkedNames.Take(m_read);
        Log(LOG_ERROR, L"Error, original deleted but not overwritten (its data may remain on the drive): " + path);
        ++m_errors;
    } else if (removal != CFileUtility::kDeleted) {
        Log(LOG_ERROR, L"Error, can't delete original (file is open?): " + path);
        ++m_errors;
    } else {
        // Its only name went: the names held before it went without an overwrite, and
        // this one took the content with it, wiped when asked.
        m_linkedNames.Take(m_read);
        if (warning.IsEmpty())
            Log(LOG_SUCCESS, L"Ok: " + name + L" >>> " + newName);
    }
    if (!warning.IsEmpty()) {
        Log(LOG_SKIPPED, warning);
        ++m_warnings;
    }
    return true;
}

void CJobPass::LogLinked(const CString& line)
{
    Log(LOG_ERROR, line);
    ++m_linked;
}

void CJobPass::LogHeldLinked()
{
    for (const CString& line : m_linkedNames.Take(m_read))
        LogLinked(line);
}

void CJobPass::LogChangedSummary()
{
    if (m_changed > 0)
        m_doc.NotifyLog(LOG_SUMMARY, L"Warnings: %d (replaced or changed during the job, not deleted)", m_changed);
    if (m_linked > 0)
        m_doc.NotifyLog(LOG_SUMMARY, L"Warnings: %d (other names of the file keep its content, not overwritten)",
                        m_linked);
    if (m_gone > 0)
        m_doc.NotifyLog(LOG_SUMMARY, L"Warnings: %d (taken away during the job by another program, not deleted by "
                                     L"the job)",
                        m_gone);
}

void CJobPass::LogFinishedWithoutErrors()
{
    if (m_changed == 0)
        m_doc.NotifyLog(LOG_FINAL_SUCCESS, L"Finished with No Errors", 0);
    else if (m_originalIsPlain)
        Log(LOG_SUMMARY, L"Finished with Warnings - file(s) changed during the job are still there, unencrypted");
    else
        Log(LOG_SUMMARY, L"Finished with Warnings - file(s) changed during the job are still there, encrypted");
}

bool CJobPass::LogFileFailure(int result, const CString& path)
{
    if (result == -2)
        LogError(L"ERROR code %d - Can't read input file", result, path);
    else if (result == -3)
        LogError(L"ERROR code %d - Can't create output file", result, path);
    return result == -2 || result == -3;
}
