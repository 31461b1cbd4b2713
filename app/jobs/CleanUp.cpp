#include "app/jobs/CleanUp.h"

#include "app/jobs/TempFiles.h"
#include "core/FileUtility.h"
#include "framework/CmdTarget.h"

namespace {

constexpr UINT_PTR kMonitorTimer = 1;
constexpr UINT kFirstLook = 2000;
constexpr UINT kPollInterval = 500;
// Ticks of the poll timer for which a refused press is shown on the button.
constexpr int kRefusedTicks = 4;

} // namespace

IMPLEMENT_DYNAMIC(CCleanUp, CDialogEx)

BEGIN_MESSAGE_MAP(CCleanUp, CDialogEx)
    ON_WM_TIMER()
    ON_BN_CLICKED(IDOK, &CCleanUp::OnSecureCleanup)
END_MESSAGE_MAP()

CCleanUp::CCleanUp(CWnd* pParent) : CDialogEx(IDD, pParent)
{
}

void CCleanUp::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
}

BOOL CCleanUp::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    if (!m_pWipes)
        m_ownWipes.Add(m_filePath);
    SetTimer(kMonitorTimer, kFirstLook);
    return TRUE;
}

void CCleanUp::OnCancel()
{
}

bool CCleanUp::IsFileFree() const
{
    return ::IsFileFree(m_filePath);
}

void CCleanUp::SetButton(LPCWSTR text, BOOL enable)
{
    if (CWnd* button = GetDlgItem(IDOK)) {
        button->SetWindowText(text);
        button->EnableWindow(enable);
    }
}

void CCleanUp::WipeAndClose()
{
    SetButton(L"Cleaning up traces...wait", FALSE);
    bool done;
    {
        CWaitCursor wait;
        done = Wipes().WipeReleased(m_filePath);
    }
    if (!done) {
        SetButton(L"Secure Cleanup", TRUE);
        SetTimer(kMonitorTimer, kPollInterval);
        return;
    }
    EndDialog(IDOK);
}

void CCleanUp::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kMonitorTimer) {
        CDialogEx::OnTimer(nIDEvent);
        return;
    }
    KillTimer(kMonitorTimer);
    // A file that is gone (removed by hand) leaves nothing to watch; the list takes
    // note of a copy that went without its wipe.
    if (CFileUtility::GetPathKind(m_filePath) == 0) {
        Wipes().WipeReleased(m_filePath);
        EndDialog(IDOK);
        return;
    }
    // A player still starting has not opened the file yet: it is not taken from it.
    if (!Wipes().AwaitsProgram(m_filePath) && IsFileFree()) {
        WipeAndClose();
        return;
    }
    SetTimer(kMonitorTimer, kPollInterval);
    if (m_retryTicks > 0 && --m_retryTicks == 0) {
        SetButton(L"Secure Cleanup", TRUE);
        m_retryTicks = -1;
    }
    CDialogEx::OnTimer(nIDEvent);
}

void CCleanUp::OnSecureCleanup()
{
    if (!IsFileFree() && CFileUtility::GetPathKind(m_filePath) != 0) {
        m_retryTicks = kRefusedTicks;
        SetButton(L"The file is still in use!", FALSE);
        return;
    }
    KillTimer(kMonitorTimer);
    WipeAndClose();
}
