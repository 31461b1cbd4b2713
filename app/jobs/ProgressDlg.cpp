#include "app/jobs/ProgressDlg.h"

#include "app/jobs/LogLine.h"
#include "app/shell/MainFrame.h"
#include "framework/DataExchange.h"
#include "framework/WinApp.h"
#include "res/Resource.h"

BEGIN_MESSAGE_MAP(CProgressDlg, CDialogEx)
    ON_WM_TIMER()
    ON_BN_CLICKED(IDC_TERMINATE, &CProgressDlg::OnTerminate)
END_MESSAGE_MAP()

int ProgressPercent(int pos, int low, int high)
{
    long long done = static_cast<long long>(pos) - low;
    if (done < 0)
        done = 0;
    long long span = static_cast<long long>(high) - low;
    if (span <= 0)
        span = 1;
    long long percent = done * 100 / span;
    if (percent != 100)
        percent %= 100;
    return static_cast<int>(percent);
}

CProgressDlg::CProgressDlg(LPCWSTR title, CWnd* pParent) : CDialogEx(IDD_PROGRESS, pParent), m_title(title) {}

CProgressDlg::~CProgressDlg()
{
    DestroyWindow();
}

BOOL CProgressDlg::CreateModeless(CWnd* pParent)
{
    if (pParent)
        m_pParentWnd = pParent;
    HWND owner = FindOwner();
    if (owner && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        m_bOwnerDisabled = TRUE;
        m_hDisabledOwner = owner;
    }
    if (Create(IDD_PROGRESS, pParent))
        return TRUE;
    if (m_bOwnerDisabled) {
        ::EnableWindow(owner, TRUE);
        m_bOwnerDisabled = FALSE;
    }
    return FALSE;
}

BOOL CProgressDlg::DestroyWindow()
{
    // The owner first, so that it is the window activated when this one goes.
    if (m_bOwnerDisabled) {
        ::EnableWindow(m_hDisabledOwner, TRUE);
        m_bOwnerDisabled = FALSE;
    }
    return CDialogEx::DestroyWindow();
}

void CProgressDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_PROGRESS_BAR, m_progress);
    DDX_Control(pDX, IDC_LOG_LIST, m_log);
}

BOOL CProgressDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    m_progress.SetRange32(m_nLow, m_nHigh);
    m_progress.SetStep(m_nStep);
    m_progress.SetPos(m_nLow);
    SetWindowText(m_title);
    m_log.SetTabStops(4);
    AddLogLine(LC_BLUE, LC_WHITE, 0, L"Start");
    return TRUE;
}

void CProgressDlg::SetRange(int low, int high)
{
    if (high <= 0)
        high = 1;
    m_nLow = low;
    m_nHigh = high;
    if (m_progress.m_hWnd)
        m_progress.SetRange32(low, high);
}

void CProgressDlg::SetPos(int pos)
{
    if (!m_hWnd)
        return;
    m_nBarPos = pos;
    m_bBarPending = TRUE;
    SchedulePending();
    UpdatePercent(pos);
}

void CProgressDlg::UpdatePercent(int pos)
{
    if (!m_hWnd)
        return;
    CString text;
    text.Format(L"%d%%", ProgressPercent(pos, m_nLow, m_nHigh));
    CString shown;
    GetDlgItem(IDC_PROGRESS_PERCENT)->GetWindowText(shown);
    if (shown != text)
        ::SetDlgItemTextW(m_hWnd, IDC_PROGRESS_PERCENT, text);
}

void CProgressDlg::SetStatusText(LPCWSTR text)
{
    if (!m_hWnd)
        return;
    m_statusText = text;
    m_bStatusPending = TRUE;
    SchedulePending();
}

void CProgressDlg::AddLogLine(int textColour, int backColour, UINT nStringId, LPCWSTR text)
{
    if (!m_hWnd || !m_log.m_hWnd)
        return;
    m_log.DeferDrawing();
    SchedulePending();
    m_log.Printf(textColour, backColour, nStringId, L"%s", text);
}

void CProgressDlg::SchedulePending()
{
    if (!m_bUpdatePending) {
        SetTimer(kUpdateTimer, kUpdateMs);
        m_bUpdatePending = TRUE;
    }
}

void CProgressDlg::ShowPending()
{
    if (!m_bUpdatePending)
        return;
    KillTimer(kUpdateTimer);
    m_bUpdatePending = FALSE;
    if (m_bBarPending) {
        m_progress.SetPos(m_nBarPos);
        m_bBarPending = FALSE;
    }
    if (m_bStatusPending) {
        ::SetDlgItemTextW(m_hWnd, IDC_PROGRESS_STATUS, m_statusText);
        m_bStatusPending = FALSE;
    }
    m_log.ResumeDrawing();
}

void CProgressDlg::SetLongOperation(BOOL on)
{
    if (!m_hWnd)
        return;
    // The marquee owns the bar: a position still waiting for the update is dropped.
    m_bBarPending = FALSE;
    if (on) {
        m_nMarquee = 0;
        m_progress.SetRange32(0, 100);
        ::SetDlgItemTextW(m_hWnd, IDC_PROGRESS_PERCENT, L"Long Operation");
        SetTimer(kMarqueeTimer, 500);
    } else {
        KillTimer(kMarqueeTimer);
        m_progress.SetRange32(m_nLow, m_nHigh);
        m_progress.SetPos(0);
    }
}

void CProgressDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kMarqueeTimer) {
        m_nMarquee += 5;
        m_progress.SetPos(m_nMarquee % 100);
    } else if (nIDEvent == kUpdateTimer) {
        ShowPending();
    } else {
        CDialogEx::OnTimer(nIDEvent);
    }
}

void CProgressDlg::OnCancel()
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (frame && frame->RequestStop() && m_hWnd)
        GetDlgItem(IDC_TERMINATE)->ShowWindow(SW_SHOW);
}

void CProgressDlg::OnTerminate()
{
    // Pressed once only. The frame ends the job's display before it returns, which
    // destroys and deletes this window: nothing here may touch it afterwards.
    GetDlgItem(IDC_TERMINATE)->EnableWindow(FALSE);
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        frame->TerminateWorker();
}
