// CTestIntegrityDlg: the integrity test's password, proposed at random and shown in
// clear so that the user may keep it or type another.
#pragma once

#include "framework/Dialog.h"
#include "res/Resource.h"

class CTestIntegrityDlg : public CDialogEx {
    DECLARE_DYNAMIC(CTestIntegrityDlg)
public:
    enum { IDD = IDD_TEST_INTEGRITY };

    explicit CTestIntegrityDlg(CWnd* pParent = nullptr);
    // Wipes the password entry.
    ~CTestIntegrityDlg() override;

    CString m_password;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
