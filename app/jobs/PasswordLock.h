// PasswordLock: the dialog of an encryption ("Lock and Encrypt Files"): the password
// typed twice and the ten options of the job. The caller fills the members, runs it
// with DoModal and on IDOK reads them back; OK is refused while the two entries differ.
// The repeat entry always starts empty, so a password is never used to encrypt before
// it was typed twice. A warning shows while Caps Lock is on, and a tick while the two
// entries are equal.
#pragma once

#include "framework/Dialog.h"
#include "res/Resource.h"

class PasswordLock : public CDialogEx {
    DECLARE_DYNAMIC(PasswordLock)
public:
    enum { IDD = IDD_PASSWORD_LOCK };

    explicit PasswordLock(CWnd* pParent = nullptr);
    // Wipes both password entries.
    ~PasswordLock() override;

    int m_bCapsWarningShown = 0;   // 1 while the Caps Lock warning is visible
    int m_bRecursiveEnabled = 1;   // 0 disables the recursive box
    CString m_password;
    CString m_repeat;              // emptied when the dialog opens
    int m_bRecursive = 0;
    int m_bRememberPassword = 0;
    int m_bVerifyEncryption = 0;
    int m_bSecureDelete = 0;
    int m_bLogOnErrors = 0;
    int m_bLogOnWarnings = 0;
    CWnd m_capsWarning;
    CWnd m_matchIcon;
    int m_bAddRecovery = 0;
    int m_bKeepDates = 0;
    int m_bRandomNames = 0;
    int m_bEncryptFolderNames = 0;
    CWnd m_advancedGroup;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    // EN_CHANGE of either entry: the Caps Lock warning, then the tick.
    void OnPasswordChange();
    void UpdateCapsLockWarning();
    // The random-names box clicked: explains the choice it now shows.
    void OnNamesHelp();
    // Every option back to its default; the password entries stay as typed.
    void OnDefaultSettings();

    DECLARE_MESSAGE_MAP()
};
