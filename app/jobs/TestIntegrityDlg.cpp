#include "app/jobs/TestIntegrityDlg.h"

#include "app/jobs/SecretText.h"
#include "framework/DataExchange.h"

IMPLEMENT_DYNAMIC(CTestIntegrityDlg, CDialogEx)

CTestIntegrityDlg::CTestIntegrityDlg(CWnd* pParent) : CDialogEx(IDD, pParent)
{
}

CTestIntegrityDlg::~CTestIntegrityDlg()
{
    WipeText(m_password);
}

void CTestIntegrityDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PASSWORD, m_password);
}
