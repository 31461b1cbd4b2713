#include "app/jobs/PasswordSet.h"

#include "app/jobs/SecretText.h"
#include "framework/DataExchange.h"
#include "framework/MessageMap.h"

IMPLEMENT_DYNAMIC(PasswordSet, CDialogEx)

BEGIN_MESSAGE_MAP(PasswordSet, CDialogEx)
    ON_BN_CLICKED(IDC_SET_RESET, &PasswordSet::OnReset)
END_MESSAGE_MAP()

PasswordSet::PasswordSet(CWnd* pParent) : CDialogEx(IDD, pParent)
{
}

PasswordSet::~PasswordSet()
{
    WipeText(m_password);
}

void PasswordSet::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PASSWORD, m_password);
}

void PasswordSet::OnReset()
{
    WipeText(m_password);
    UpdateData(FALSE);
    OnOK();
}
