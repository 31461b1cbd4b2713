// CJobRecorder: a message-only window that stands in for the main window while a job of
// the document runs, so that jobs are tested without any visible window. It records
// every WM_JOB_NOTIFY in order (kind, number, g_jobText). The worker waits inside each
// notification, so the hook can act at an exact point of the job: set the stop flags
// at the k-th file, delete or lock a file, before the worker goes on.
#pragma once

#include "app/jobs/ParvettoDoc.h"
#include "framework/Wnd.h"

#include <functional>
#include <ostream>
#include <vector>

struct JobNote {
    int kind;
    WPARAM value;
    CString text;   // g_jobText when the notification arrived

    bool operator==(const JobNote& other) const
    {
        return kind == other.kind && value == other.value && text == other.text;
    }
};

void PrintTo(const JobNote& note, std::ostream* os);

class CJobRecorder : public CWnd {
public:
    // Creates the window on the calling thread and makes it the application's main
    // window; the destructor gives the old main window back.
    CJobRecorder();
    ~CJobRecorder() override;

    // Sets g_jobCode, starts the document's worker and dispatches this thread's
    // messages until the worker has ended. False when it still ran after `timeoutMs`
    // (it is then stopped with StopWorker).
    bool RunJob(CParvettoDoc& doc, int jobCode, DWORD timeoutMs = 60000);

    // The notes of one kind; the texts of the log lines (of one log code, or all).
    std::vector<JobNote> Notes(int kind) const;
    std::vector<CString> LogLines(int code = -1) const;

    std::vector<JobNote> m_notes;
    // Called on this thread after each note is recorded, while the worker waits.
    std::function<void(const JobNote&)> m_onNote;

protected:
    LRESULT OnJobNotify(WPARAM wParam, LPARAM lParam);

    CWnd* m_pOldMainWnd = nullptr;

    DECLARE_MESSAGE_MAP()
};
