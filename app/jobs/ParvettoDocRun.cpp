// The document's worker side: the job dispatcher, the notifications to the main window,
// what every pass does at its start and end, and the forced stop.
#include "app/jobs/ParvettoDoc.h"

#include "app/jobs/JobNotifyQueue.h"
#include "core/FileKeys.h"
#include "framework/Wnd.h"
#include "framework/WinApp.h"

int g_jobCode = 0;
std::atomic<int> g_stopRequest{0};

void CParvettoDoc::Run()
{
    // A stop left over from an earlier job never reaches this one.
    g_stopRequest = 0;
    g_cipherStop = 0;
    switch (g_jobCode) {
    case OP_ENCRYPT_FOLDER:
        DoEncryptFolder(1);
        break;
    case OP_ENCRYPT_FOLDER_FLAT:
        DoEncryptFolder(0);
        break;
    case OP_ENCRYPT_SELECTED:
        DoEncryptSelected();
        break;
    case OP_DECRYPT_FOLDER:
        DoDecryptFolder(1);
        break;
    case OP_DECRYPT_FOLDER_FLAT:
        DoDecryptFolder(0);
        break;
    case OP_DECRYPT_SELECTED:
        DoDecryptSelected();
        break;
    case OP_VERIFY_RECOVERY:
        DoVerifyRecovery(0);
        break;
    case OP_REPAIR:
        DoVerifyRecovery(1);
        break;
    case OP_INTEGRITY_TEST:
        DoIntegrityTest();
        break;
    case OP_TEMP_DECRYPT:
        // Ends with NOTIFY_STREAM_READY, which the views answer by opening the file.
        DoTempDecrypt();
        return;
    default:   // no job of this code: only the end of the run is announced
        break;
    }
    NotifyDone();
}

void CParvettoDoc::SendNotification(int kind, WPARAM value, const CString* text)
{
    if (m_notifyTap)
        m_notifyTap(kind, value, text ? *text : CString());
    CWinApp* pApp = AfxGetApp();
    CWnd* pMainWnd = pApp ? pApp->m_pMainWnd : nullptr;
    if (!pMainWnd)
        return;
    HWND hMainWnd = pMainWnd->m_hWnd;
    // What only informs goes through the queue when the main window takes it and this
    // is not its own thread; the rest waits for the window, as before.
    const bool informs = kind == NOTIFY_TOTAL || kind == NOTIFY_PROGRESS || kind == NOTIFY_CURRENT_FILE ||
                         kind == NOTIFY_LOG || kind == NOTIFY_LONG_OPERATION;
    if (informs && hMainWnd && g_jobNotifyQueue.Receiver() == hMainWnd &&
        GetWindowThreadProcessId(hMainWnd, nullptr) != GetCurrentThreadId()) {
        if (g_jobNotifyQueue.Push(kind, value, text ? *text : CString()))
            ::PostMessageW(hMainWnd, WM_JOB_NOTIFY_BATCH, 0, 0);
        if (g_jobNotifyQueue.Waiting() > CJobNotifyQueue::kMaxWaiting)
            ::SendMessageW(hMainWnd, WM_JOB_NOTIFY_BATCH, 0, 0);
        return;
    }
    if (text)
        g_jobText = *text;
    if (::IsWindow(hMainWnd))
        ::SendMessageW(hMainWnd, WM_JOB_NOTIFY, value, kind);
}

void CParvettoDoc::NotifyBegin(LPCWSTR title)
{
    CString text(title);
    SendNotification(NOTIFY_BEGIN, 0, &text);
}

void CParvettoDoc::NotifyEnd(int showLog, LPCWSTR text)
{
    CString end(text);
    SendNotification(NOTIFY_END, showLog ? 1 : 0, &end);
}

void CParvettoDoc::NotifyCurrentFile(LPCWSTR path)
{
    CString text(path);
    SendNotification(NOTIFY_CURRENT_FILE, 0, &text);
}

void CParvettoDoc::NotifyLog(int code, LPCWSTR text, int value)
{
    // Only the program's own texts are formats: a name inside a log line may hold "%".
    CString line;
    if (value == LOG_VERBATIM)
        line = text;
    else
        line.Format(text, value);
    SendNotification(NOTIFY_LOG, static_cast<WPARAM>(code), &line);
}

void CParvettoDoc::NotifyTotal(int count)
{
    SendNotification(NOTIFY_TOTAL, static_cast<WPARAM>(count), nullptr);
}

void CParvettoDoc::NotifyProgress(int index)
{
    SendNotification(NOTIFY_PROGRESS, static_cast<WPARAM>(index), nullptr);
}

void CParvettoDoc::NotifyDone()
{
    SendNotification(NOTIFY_DONE, 0, nullptr);
}

void CParvettoDoc::NotifyLongOperation(int on)
{
    SendNotification(NOTIFY_LONG_OPERATION, static_cast<WPARAM>(on), nullptr);
}

void CParvettoDoc::NotifyStreamReady(int complete)
{
    SendNotification(NOTIFY_STREAM_READY, complete ? 1 : 0, nullptr);
}

void CParvettoDoc::ReportUnlistedFolders()
{
    for (INT_PTR i = 0; i < m_unlistedFolders.GetSize(); ++i)
        LogText(LOG_ERROR, L"ERROR - Can't list folder: " + m_unlistedFolders[i]);
    m_listErrors += static_cast<int>(m_unlistedFolders.GetSize());
    m_unlistedFolders.RemoveAll();
}

void CParvettoDoc::EndPass(int errors, int warnings, int told, LPCWSTR endText)
{
    if (!m_bRememberPassword)
        ForgetPassword();
    bool keepLog = (errors > 0 && m_bLogOnErrors) || (warnings > 0 && m_bLogOnWarnings) || told > 0;
    NotifyEnd(keepLog ? 1 : 0, endText);
}

int CParvettoDoc::StopWorker()
{
    if (IsRunning()) {
        Stop();
        while (IsRunning())
            WaitForThread(100);
    }
    return 0;
}
