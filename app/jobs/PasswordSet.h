// PasswordSet: "Set Password", the password the file list and the viewers decrypt
// with. Reset ends the dialog with IDOK and an empty password: no password at all.
#pragma once

#include "framework/Dialog.h"
#include "res/Resource.h"

class PasswordSet : public CDialogEx {
    DECLARE_DYNAMIC(PasswordSet)
public:
    enum { IDD = IDD_PASSWORD_SET };

    explicit PasswordSet(CWnd* pParent = nullptr);
    // Wipes the password entry.
    ~PasswordSet() override;

    CString m_password;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnReset();

    DECLARE_MESSAGE_MAP()
};
