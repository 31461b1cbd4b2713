// CProgressDlg: the modeless window of a running job: its title, a progress bar with the
// percent below it (or a moving bar and "Long Operation" while a step without progress
// runs), the file being worked on, and the coloured log. While it exists its owner (the
// main window) is disabled, so that no second job can start. Cancel asks the job to stop
// and never closes the window; from the second Cancel on, Terminate shows. The main frame
// destroys and deletes the window when the job's display ends.
//
// Log lines, the bar's position and the current file are shown together on a short
// timer: drawing each as it comes (a line of the list with its scroll bars, the bar, the
// status line) costs milliseconds on a slow display and would bind a job of many small
// files to it.
#pragma once

#include "app/jobs/XListBox.h"
#include "framework/Dialog.h"
#include "framework/ProgressCtrl.h"

class CProgressDlg : public CDialogEx {
public:
    // Timers of the window.
    static constexpr UINT_PTR kMarqueeTimer = 1;   // every 500 ms while a long step runs
    static constexpr UINT_PTR kUpdateTimer = 2;    // shows what changed since the last time
    static constexpr UINT kUpdateMs = 100;

    CProgressDlg(LPCWSTR title, CWnd* pParent = nullptr);
    // Destroys the window (enabling the owner again) when it still exists.
    ~CProgressDlg() override;

    // Disables the owner (the parent's top-level window, else the main window) when it
    // is enabled, then creates the window hidden. On failure the owner is enabled again
    // and FALSE returned.
    BOOL CreateModeless(CWnd* pParent);
    // Enables the owner again when CreateModeless disabled it, then destroys the window.
    BOOL DestroyWindow() override;

    // The job's range; a high bound not above 0 becomes 1. The bar takes the full
    // 32-bit bounds.
    void SetRange(int low, int high);
    // Moves the bar (at the next update) and rewrites the percent text.
    void SetPos(int pos);
    // The percent text of a position, rewritten only when it changes.
    void UpdatePercent(int pos);
    // The current file, shown at the next update.
    void SetStatusText(LPCWSTR text);
    // A log line shown exactly as `text` is written (with a string id: that string
    // resource formatted with `text`).
    void AddLogLine(int textColour, int backColour, UINT nStringId, LPCWSTR text);
    // On: the bar moves on its own and the percent text reads "Long Operation". Off: the
    // bar stops, takes the job's range again and goes back to 0.
    void SetLongOperation(BOOL on);
    // Shows now the log lines, bar position and current file that wait for the update
    // timer.
    void ShowPending();

    const CString& GetTitle() const { return m_title; }
    CXListBox& GetLog() { return m_log; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter does not close the window.
    void OnOK() override {}
    void OnCancel() override;
    void OnTerminate();
    void OnTimer(UINT_PTR nIDEvent);
    void SchedulePending();

    int m_nMarquee = 0;
    CProgressCtrl m_progress;
    CString m_title;
    int m_nLow = 0;
    int m_nHigh = 100;
    int m_nStep = 1;
    BOOL m_bOwnerDisabled = FALSE;
    CXListBox m_log;
    HWND m_hDisabledOwner = nullptr;
    BOOL m_bUpdatePending = FALSE;   // the update timer runs
    BOOL m_bBarPending = FALSE;
    int m_nBarPos = 0;               // the bar's position at the next update
    BOOL m_bStatusPending = FALSE;
    CString m_statusText;            // the current file at the next update

    DECLARE_MESSAGE_MAP()
};

// The percent the window shows at `pos` of the range low..high: (pos - low) * 100 /
// (high - low), 0 below the range; any result but exactly 100 is taken modulo 100, so
// that a second pass over the same range starts again from 0.
int ProgressPercent(int pos, int low, int high);
