#include "app/jobs/PasswordUnlock.h"

#include "app/jobs/SecretText.h"
#include "framework/DataExchange.h"
#include "framework/base/MessageBox.h"
#include "framework/MessageMap.h"

IMPLEMENT_DYNAMIC(PasswordUnlock, CDialogEx)

BEGIN_MESSAGE_MAP(PasswordUnlock, CDialogEx)
    ON_BN_CLICKED(IDC_UNLOCK_DISABLE_CRC, &PasswordUnlock::OnDisableCrc)
END_MESSAGE_MAP()

PasswordUnlock::PasswordUnlock(CWnd* pParent) : CDialogEx(IDD, pParent)
{
}

PasswordUnlock::~PasswordUnlock()
{
    WipeText(m_password);
}

void PasswordUnlock::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PASSWORD, m_password);
    DDX_Check(pDX, IDC_UNLOCK_RECURSIVE, m_bRecursive);
    DDX_Check(pDX, IDC_UNLOCK_REMEMBER, m_bRememberPassword);
    DDX_Check(pDX, IDC_UNLOCK_LOG_ERRORS, m_bLogOnErrors);
    DDX_Check(pDX, IDC_UNLOCK_LOG_WARNINGS, m_bLogOnWarnings);
    DDX_Check(pDX, IDC_UNLOCK_DISABLE_CRC, m_bDisableCrc);
    DDX_Check(pDX, IDC_UNLOCK_KEEP_DATES, m_bKeepDates);
}

BOOL PasswordUnlock::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    if (!m_bRecursiveEnabled)
        GetDlgItem(IDC_UNLOCK_RECURSIVE)->EnableWindow(FALSE);
    return TRUE;
}

void PasswordUnlock::OnDisableCrc()
{
    UpdateData(TRUE);
    if (m_bDisableCrc)
        AfxMessageBox(L"If you disable CRC checking then there is no knowing if the encrypted file was not damaged or "
                      L"tampered with.\nA single byte change in Encrypted file can result in a large error in the "
                      L"decrypted file.\nUse only in special circumstances when no recovery record is available.",
                      MB_OK);
}
