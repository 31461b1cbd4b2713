// CCleanUp: the "Streaming Format Monitor". Run modally on a temporarily decrypted media
// file once the player has opened it, it wipes the file as soon as no program holds it
// open any more: a first look after 2 seconds, then every half second. Its only button
// wipes at once when the file is free. It cannot be cancelled: it ends with the wipe,
// or when the file is gone.
#pragma once

#include "framework/Dialog.h"
#include "res/Resource.h"

class CCleanUp : public CDialogEx {
    DECLARE_DYNAMIC(CCleanUp)
public:
    enum { IDD = IDD_CLEANUP };

    explicit CCleanUp(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    // Escape and the window's close request do nothing: closing would leave the
    // plaintext behind.
    void OnCancel() override;

    // True when the file opens for reading without sharing: no other program has it open.
    bool IsFileFree() const;

    CString m_filePath;        // the temporary file to wipe; set before DoModal
    int m_retryTicks = -1;     // 4 after a refused press of the button, counted down

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(UINT_PTR nIDEvent);
    void OnSecureCleanup();
    // Wipes the file and closes the dialog with OK; when the wipe leaves the file
    // behind (a program opened it meanwhile) the monitor goes on watching.
    void WipeAndClose();
    void SetButton(LPCWSTR text, BOOL enable);

    DECLARE_MESSAGE_MAP()
};
