// CCleanUp: the "Streaming Format Monitor". Run modally on a temporarily decrypted media
// file once it was handed to the player, it wipes the file as soon as no program holds
// it open any more and the player has had the chance to open it (the wipe list tells):
// a first look after 2 seconds, then every half second. Its only button wipes at once
// when the file is free. It cannot be cancelled: it ends with the wipe,
// when the file is gone, or when the name leads to another file, which it leaves alone.
// The wipe is the wipe list's, by the same rules as every other copy.
#pragma once

#include "app/jobs/TempWipeList.h"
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
    // The wipe list that knows the file (the document's); without one the monitor
    // lists the file on a list of its own when it starts.
    CTempWipeList* m_pWipes = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnTimer(UINT_PTR nIDEvent);
    void OnSecureCleanup();
    // Wipes the file and closes the dialog with OK; when the wipe leaves the file
    // behind (a program opened it meanwhile) the monitor goes on watching.
    void WipeAndClose();
    void SetButton(LPCWSTR text, BOOL enable);
    CTempWipeList& Wipes() { return m_pWipes ? *m_pWipes : m_ownWipes; }

    CTempWipeList m_ownWipes;

    DECLARE_MESSAGE_MAP()
};
