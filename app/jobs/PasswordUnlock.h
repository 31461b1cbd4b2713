// PasswordUnlock: the dialog of a decryption ("Unlock and De-Crypt Files"): the
// password and the options of the job. The caller fills the members, runs it with
// DoModal and on IDOK reads them back. Ticking "Disable CRC checking" explains what
// that risks.
#pragma once

#include "framework/Dialog.h"
#include "res/Resource.h"

class PasswordUnlock : public CDialogEx {
    DECLARE_DYNAMIC(PasswordUnlock)
public:
    enum { IDD = IDD_PASSWORD_UNLOCK };

    explicit PasswordUnlock(CWnd* pParent = nullptr);
    // Wipes the password entry.
    ~PasswordUnlock() override;

    int m_bRecursiveEnabled = 1;   // 0 disables the recursive box
    CString m_password;
    int m_bRecursive = 0;
    int m_bRememberPassword = 0;
    int m_bLogOnErrors = 0;
    int m_bLogOnWarnings = 0;
    int m_bDisableCrc = 0;
    int m_bKeepDates = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnDisableCrc();

    DECLARE_MESSAGE_MAP()
};
