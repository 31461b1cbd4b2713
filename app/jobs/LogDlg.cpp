#include "app/jobs/LogDlg.h"

#include "app/jobs/LogLine.h"
#include "framework/DataExchange.h"
#include "res/Resource.h"

BEGIN_MESSAGE_MAP(CLogDlg, CDialogEx)
    ON_BN_CLICKED(IDC_SHOW_ERRORS_ONLY, &CLogDlg::OnShowErrorsOnly)
END_MESSAGE_MAP()

CLogDlg::CLogDlg(CWnd* pParent) : CDialogEx(IDD_LOG, pParent) {}

void CLogDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_LOG_LIST, m_log);
    DDX_Text(pDX, IDC_LOG_HEADER, m_header);
    DDX_Check(pDX, IDC_SHOW_ERRORS_ONLY, m_bShowErrorsOnly);
}

BOOL CLogDlg::OnInitDialog()
{
    m_bShowErrorsOnly = 0;
    CDialogEx::OnInitDialog();
    if (m_pSource)
        m_log.CopyFrom(*m_pSource);
    const int count = m_log.GetCount();
    if (count > 0)
        m_log.SetTopIndex(count - 1);
    m_log.SetCurSel(-1);
    m_log.GetLines(m_lines);
    return TRUE;
}

void CLogDlg::OnShowErrorsOnly()
{
    m_bShowErrorsOnly = ::IsDlgButtonChecked(m_hWnd, IDC_SHOW_ERRORS_ONLY) == BST_CHECKED;
    m_log.ResetContent();
    // The filters compare the stored colour characters (index + 1).
    if (m_bShowErrorsOnly)
        m_log.AddLinesFiltered(m_lines, LC_RED + 1, -1);
    else
        m_log.AddLinesFiltered(m_lines, 0, 0);
}
