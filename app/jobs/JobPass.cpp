#include "app/jobs/JobPass.h"

#include "app/jobs/JobFiles.h"
#include "app/jobs/ParvettoDoc.h"
#include "core/FileUtility.h"

bool CJobPass::ProcessFiles(CAddInfoList& list)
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

bool CJobPass::FinishFile(const CString& path, const CString& name, const CString& newName, const CString& target,
                          const CFileTimes& times)
{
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
        Log(LOG_ERROR, L"Error, can't delete original (file is open?): " + path);
        ++m_errors;
    }
    return true;
}

bool CJobPass::LogFileFailure(int result)
{
    if (result == -2)
        m_doc.NotifyLog(LOG_ERROR, L"ERROR code %d - Can't read input file", result);
    else if (result == -3)
        m_doc.NotifyLog(LOG_ERROR, L"ERROR code %d - Can't create output file", result);
    return result == -2 || result == -3;
}
