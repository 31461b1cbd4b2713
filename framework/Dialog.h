// CDialog: a window made from a dialog template resource. DoModal runs it modally in the
// framework's own loop: it disables the owner only when the owner was enabled, and
// enables again only what it disabled, so that a window another part of the program
// disabled (a running job) stays disabled. Create makes it modeless; its messages then
// pass through IsDialogMessage in the PreTranslateMessage walk, so Tab and the default
// button work. OnInitDialog loads the controls from the members (UpdateData(FALSE)); OK
// stores them back (UpdateData(TRUE)) and ends only when that succeeds.
#pragma once

#include "framework/Wnd.h"

#include <functional>

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(UINT nIDTemplate = 0, CWnd* pParentWnd = nullptr);

    virtual INT_PTR DoModal();
    // Modeless: the dialog shows when its template has WS_VISIBLE.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* pMsg) override;

    void NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void GotoDlgCtrl(CWnd* pWndCtrl);

    UINT m_nIDHelp;

protected:
    // What a test's DoModal handler answered, or kNoHandler when none is installed.
    static constexpr INT_PTR kNoHandler = -2;
    INT_PTR DoModalHandled();
    LRESULT HandleInitDialog(WPARAM, LPARAM);
    void OnOkCommand() { OnOK(); }
    void OnCancelCommand() { OnCancel(); }
    // The window that owns the dialog: the given parent's top-level window, else the
    // application's main window.
    HWND FindOwner() const;
    const DLGTEMPLATE* LoadTemplate(UINT nIDTemplate) const;

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

    DECLARE_MESSAGE_MAP()
};

// Tests answer modal dialogs without a window: while a handler is installed, DoModal
// hands it the dialog instead of showing it; the handler may fill the dialog's members
// and returns the result DoModal gives (IDOK, IDCANCEL, ...). An empty handler restores
// the real dialogs. Dialogs run on the UI thread only.
using CDoModalHandler = std::function<INT_PTR(CDialog& dialog)>;
void AfxSetDoModalHandler(CDoModalHandler handler);

// CDialogEx: the dialog of the extended frame; it draws as CDialog does.
class CDialogEx : public CDialog {
    DECLARE_DYNAMIC(CDialogEx)
public:
    using CDialog::CDialog;
};
