// CScriptedDoc: a document whose worker runs a script of the test in place of a job and
// reports through the document's own Notify functions, as the jobs do. Adopt makes it the
// document of the main frame's view in place of the one the program made, so that the
// frame's Terminate stops this worker. Pause lets the UI thread look at the windows at an
// exact point of the script.
#pragma once

#include "app/jobs/ParvettoDoc.h"

#include <atomic>
#include <functional>

class CFrameWnd;

class CScriptedDoc : public CParvettoDoc {
public:
    using Script = std::function<void(CScriptedDoc&)>;

    CScriptedDoc();
    ~CScriptedDoc() override;

    // Takes over the frame's active view; the view's old document is deleted.
    void Adopt(CFrameWnd* pFrame);
    // Starts the worker on `script`. Like the job dispatcher, the run clears both stop
    // flags first and sends NOTIFY_DONE after the script.
    bool Begin(Script script);
    void Run() override;

    // Worker side: hands the queued notifications to the window, then waits until the
    // UI thread calls Resume.
    void Pause();
    // UI side: dispatches messages until the worker waits in its `count`-th Pause (from
    // the start of the script); false after `timeoutMs`.
    bool WaitForPause(int count, DWORD timeoutMs = 10000);
    void Resume();

    // The UI side dispatches messages until the worker has ended; false after `timeoutMs`.
    bool WaitForEnd(DWORD timeoutMs = 10000);

private:
    Script m_script;
    std::atomic<int> m_pauses{0};
    HANDLE m_resume;
};
