#include "app/jobs/PasswordLock.h"

#include "app/jobs/SecretText.h"
#include "framework/DataExchange.h"
#include "framework/base/MessageBox.h"
#include "framework/MessageMap.h"

IMPLEMENT_DYNAMIC(PasswordLock, CDialogEx)

BEGIN_MESSAGE_MAP(PasswordLock, CDialogEx)
    ON_EN_CHANGE(IDC_PASSWORD, &PasswordLock::OnPasswordChange)
    ON_EN_CHANGE(IDC_LOCK_REPEAT, &PasswordLock::OnPasswordChange)
    ON_BN_CLICKED(IDC_LOCK_RANDOM_NAMES, &PasswordLock::OnNamesHelp)
    ON_BN_CLICKED(IDC_LOCK_DEFAULTS, &PasswordLock::OnDefaultSettings)
END_MESSAGE_MAP()

PasswordLock::PasswordLock(CWnd* pParent) : CDialogEx(IDD, pParent)
{
}

PasswordLock::~PasswordLock()
{
    WipeText(m_password);
    WipeText(m_repeat);
}

void PasswordLock::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PASSWORD, m_password);
    DDX_Text(pDX, IDC_LOCK_REPEAT, m_repeat);
    DDX_Check(pDX, IDC_LOCK_RECURSIVE, m_bRecursive);
    DDX_Check(pDX, IDC_LOCK_REMEMBER, m_bRememberPassword);
    DDX_Check(pDX, IDC_LOCK_VERIFY, m_bVerifyEncryption);
    DDX_Check(pDX, IDC_LOCK_SECURE_DELETE, m_bSecureDelete);
    DDX_Check(pDX, IDC_LOCK_LOG_ERRORS, m_bLogOnErrors);
    DDX_Check(pDX, IDC_LOCK_LOG_WARNINGS, m_bLogOnWarnings);
    DDX_Control(pDX, IDC_LOCK_CAPS_WARNING, m_capsWarning);
    DDX_Control(pDX, IDC_LOCK_MATCH_ICON, m_matchIcon);
    DDX_Check(pDX, IDC_LOCK_RECOVERY, m_bAddRecovery);
    DDX_Check(pDX, IDC_LOCK_KEEP_DATES, m_bKeepDates);
    DDX_Check(pDX, IDC_LOCK_RANDOM_NAMES, m_bRandomNames);
    DDX_Check(pDX, IDC_LOCK_FOLDER_NAMES, m_bEncryptFolderNames);
    DDX_Control(pDX, IDC_LOCK_ADVANCED, m_advancedGroup);
}

BOOL PasswordLock::OnInitDialog()
{
    WipeText(m_repeat);
    CDialogEx::OnInitDialog();
    m_bCapsWarningShown = 0;
    m_capsWarning.ShowWindow(SW_HIDE);
    UpdateCapsLockWarning();
    bool match = !m_password.IsEmpty() && m_password == m_repeat;
    m_matchIcon.ShowWindow(match ? SW_SHOW : SW_HIDE);
    if (!m_bRecursiveEnabled)
        GetDlgItem(IDC_LOCK_RECURSIVE)->EnableWindow(FALSE);
    return TRUE;
}

void PasswordLock::UpdateCapsLockWarning()
{
    bool capsLock = (::GetKeyState(VK_CAPITAL) & 1) != 0;
    if (capsLock && !m_bCapsWarningShown) {
        m_capsWarning.ShowWindow(SW_SHOW);
        m_bCapsWarningShown = 1;
    } else if (!capsLock && m_bCapsWarningShown) {
        m_capsWarning.ShowWindow(SW_HIDE);
        m_bCapsWarningShown = 0;
    }
}

void PasswordLock::OnPasswordChange()
{
    // Loading the entries while the dialog opens changes them before the statics are
    // bound; OnInitDialog sets both statics itself.
    if (!m_matchIcon.m_hWnd)
        return;
    UpdateCapsLockWarning();
    CString password, repeat;
    GetDlgItem(IDC_PASSWORD)->GetWindowText(password);
    GetDlgItem(IDC_LOCK_REPEAT)->GetWindowText(repeat);
    m_matchIcon.ShowWindow(password == repeat ? SW_SHOW : SW_HIDE);
    WipeText(password);
    WipeText(repeat);
}

void PasswordLock::OnNamesHelp()
{
    UpdateData(TRUE);
    if (m_bRandomNames)
        AfxMessageBox(L"Random Encrypted File-Names\nEach time you encrypt a file, it will generate a NEW RANDOM "
                      L"encrypted file name.\nThis will allow you to backup multiple versions of the same encrypted "
                      L"file in a single folder",
                      MB_OK);
    else
        AfxMessageBox(L"Static Encrypted File-Names\nEach file will be encrypted with a static (non-changing) "
                      L"encrypted file name.\nThis is a good option if you want to keep only one version of each "
                      L"encrypted file in a single folder",
                      MB_OK);
}

void PasswordLock::OnDefaultSettings()
{
    UpdateData(TRUE);
    m_bRecursive = 1;
    m_bRememberPassword = 1;
    m_bVerifyEncryption = 1;
    m_bSecureDelete = 0;
    m_bLogOnErrors = 1;
    m_bLogOnWarnings = 0;
    m_bAddRecovery = 0;
    m_bKeepDates = 1;
    m_bRandomNames = 1;
    m_bEncryptFolderNames = 1;
    UpdateData(FALSE);
}

void PasswordLock::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_password != m_repeat) {
        AfxMessageBox(L"Passwords do not match", MB_OK);
        WipeText(m_repeat);
        UpdateData(FALSE);
        return;
    }
    CDialogEx::OnOK();
}
