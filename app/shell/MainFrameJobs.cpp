// The main frame's side of a job: the worker's notifications, Cancel and Terminate, and
// the temporary plaintext copies left at the end.
#include "app/jobs/JobNotifyQueue.h"
#include "app/jobs/JobState.h"
#include "app/jobs/LogDlg.h"
#include "app/jobs/LogLine.h"
#include "app/jobs/ParvettoDoc.h"
#include "app/jobs/ProgressDlg.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ParvettoView.h"
#include "core/FileKeys.h"
#include "framework/base/MessageBox.h"
#include "viewers/EditorWindow.h"

#include <vector>

LRESULT CMainFrame::OnJobNotify(WPARAM wParam, LPARAM lParam)
{
    TakeQueuedNotifications();
    // A copy: the handler may run a modal loop in which the text is no longer this one's.
    const CString text = g_jobText;
    HandleJobNotify(static_cast<int>(lParam), wParam, text);
    return 0;
}

LRESULT CMainFrame::OnJobNotifyBatch(WPARAM, LPARAM)
{
    TakeQueuedNotifications();
    return 0;
}

void CMainFrame::TakeQueuedNotifications()
{
    if (g_jobNotifyQueue.Receiver() != m_hWnd)
        return;
    for (const JobNotification& note : g_jobNotifyQueue.TakeAll())
        HandleJobNotify(note.kind, note.value, note.text);
}

void CMainFrame::HandleJobNotify(int kind, WPARAM wParam, const CString& text)
{
    // Only NOTIFY_BEGIN makes a display; the kinds that change it are dropped without one.
    CProgressDlg* dlg = m_pProgressDlg;
    switch (kind) {
    case NOTIFY_BEGIN:
        // The job's own renames would otherwise make the views refresh over and over;
        // and no thumbnail loader may hold a file the job is about to change.
        ForEachFileView([](CParvettoView* view) {
            view->StopFolderWatch();
            view->PauseThumbnails();
        });
        BeginJobDisplay(text);
        break;
    case NOTIFY_END:
        if (dlg)
            EndJobDisplay(wParam != 0, text);
        // Every job ends so; one that changed the folder also lists it again (NOTIFY_DONE).
        ForEachFileView([](CParvettoView* view) { view->ResumeThumbnails(); });
        break;
    case NOTIFY_TOTAL:
        if (dlg) {
            dlg->SetRange(0, static_cast<int>(wParam));
            dlg->SetPos(0);
        }
        break;
    case NOTIFY_PROGRESS:
        if (dlg)
            dlg->SetPos(static_cast<int>(wParam));
        break;
    case NOTIFY_CURRENT_FILE:
        if (dlg)
            dlg->SetStatusText(text);
        break;
    case NOTIFY_LOG:
        if (dlg) {
            const LogLineColours colours = LogCodeColours(static_cast<int>(wParam));
            dlg->AddLogLine(colours.text, colours.background, 0, text);
        }
        break;
    case NOTIFY_DONE:
        ForEachFileView([](CParvettoView* view) { view->OnJobDone(); });
        break;
    case NOTIFY_LONG_OPERATION:
        if (dlg)
            dlg->SetLongOperation(wParam != 0);
        break;
    case NOTIFY_STREAM_READY:
        ForEachFileView([wParam](CParvettoView* view) { view->OpenDecodedStream(wParam != 0); });
        break;
    default:
        break;
    }
}

void CMainFrame::ForEachFileView(const std::function<void(CParvettoView*)>& action)
{
    CDocument* doc = GetActiveDocument();
    if (!doc)
        return;
    // A copy: an action may change the document's views.
    const std::vector<CView*> views = doc->GetViews();
    for (CView* view : views) {
        if (auto* fileView = dynamic_cast<CParvettoView*>(view))
            action(fileView);
    }
}

void CMainFrame::BeginJobDisplay(const CString& title)
{
    // A display left over is replaced; this may run inside a handler of the old window,
    // which then touches nothing of itself afterwards.
    if (CProgressDlg* old = m_pProgressDlg) {
        m_pProgressDlg = nullptr;
        old->DestroyWindow();
        delete old;
    }
    m_pProgressDlg = new CProgressDlg(title, nullptr);
    if (!m_pProgressDlg->CreateModeless(nullptr))
        return;   // a window-less display: every call on it does nothing
    m_pProgressDlg->SetPos(0);
    m_pProgressDlg->ShowWindow(SW_SHOWNORMAL);
}

void CMainFrame::EndJobDisplay(BOOL showLog, const CString& header)
{
    CProgressDlg* dlg = m_pProgressDlg;
    if (showLog) {
        dlg->ShowWindow(SW_HIDE);
        CLogDlg log(this);
        log.m_header = header;
        log.m_pSource = &dlg->GetLog();
        log.DoModal();
    }
    // The log window's loop may have replaced the display already.
    if (m_pProgressDlg == dlg) {
        m_pProgressDlg = nullptr;
        dlg->DestroyWindow();
        delete dlg;
    }
}

int CMainFrame::RequestStop()
{
    // Lines the job sent before the click come before the answer to it.
    TakeQueuedNotifications();
    const bool again = g_stopRequest != 0;
    g_stopRequest = 1;
    g_cipherStop = 1;
    if (!again) {
        if (m_pProgressDlg)
            m_pProgressDlg->AddLogLine(LC_WHITE, LC_RED, 0, L"Stop request received - WAIT for last operation to finish");
        return 0;
    }
    if (m_pProgressDlg) {
        m_pProgressDlg->AddLogLine(LC_RED, LC_WHITE, 0, L"Terminate button enabled.");
        m_pProgressDlg->AddLogLine(LC_RED, LC_WHITE, 0,
                                   L"You can Terminate the process, but you are risking the last data may be corrupted.");
    }
    return 1;
}

int CMainFrame::TerminateWorker()
{
    if (m_bTerminating)
        return 0;
    TakeQueuedNotifications();
    g_stopRequest = 1;
    g_cipherStop = 1;
    // The end text names the job being terminated.
    CString title = m_pProgressDlg ? m_pProgressDlg->GetTitle() : CString();
    if (m_pProgressDlg)
        m_pProgressDlg->AddLogLine(LC_WHITE, LC_BLUE, 0, L"Received Thread termination request - bad way to exit");
    auto* view = dynamic_cast<CParvettoView*>(GetActiveView());
    CParvettoDoc* doc = view ? dynamic_cast<CParvettoDoc*>(view->GetDocument()) : nullptr;
    if (!doc)
        return 0;
    // The wait dispatches messages: the dying worker's own notifications (its end
    // included) are handled meanwhile, and may end the display before this returns.
    m_bTerminating = true;
    doc->StopWorker();
    m_bTerminating = false;
    // What the worker queued before it went is shown before the closing lines.
    TakeQueuedNotifications();
    if (m_pProgressDlg)
        m_pProgressDlg->AddLogLine(LC_BLACK, LC_WHITE, 0, L"Thread Closing");
    doc->NotifyEnd(1, title + L" (terminated)");
    return 0;
}

void CMainFrame::OnDestroy()
{
    if (g_jobNotifyQueue.Receiver() == m_hWnd) {
        g_jobNotifyQueue.SetReceiver(nullptr);
        g_jobNotifyQueue.TakeAll();   // nothing is left to show them
        AfxSetQuestionHook(nullptr);
    }
    CFrameWndEx::OnDestroy();
}

void CMainFrame::OnClose()
{
    // Open secure editor windows close first; one whose changes the user keeps stops it.
    if (!CEditorWindow::CloseAll())
        return;
    StopPreview();
    if (auto* doc = dynamic_cast<CParvettoDoc*>(GetActiveDocument())) {
        doc->CloseImageViewer();
        CTempWipeList& wipes = doc->m_tempWipes;
        // A copy a streaming job is still writing was never handed over: the job wipes
        // it when it is stopped, and, should it end first, the next start does.
        ForEachFileView([&wipes](CParvettoView* view) { wipes.AddUntilGone(view->m_playingFile); });
        // Plaintext is not left behind for a program that is still starting: it would
        // otherwise stay until the next start.
        wipes.StopAwaiting();
        wipes.WipeReleased();
        wipes.Save();
        const CString left = CopiesNotWipedMessage(wipes);
        if (!left.IsEmpty())
            AfxMessageBox(left, MB_OK | MB_ICONWARNING);
    }
    CFrameWndEx::OnClose();
}
