#include "framework/Dialog.h"

#include "framework/base/Module.h"
#include "framework/WinApp.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CDialogEx, CDialog)

namespace {

// The dialog's own procedure: everything is handled through the window's subclass
// (AfxWndProc), so the dialog manager only gets the default answer.
CDoModalHandler& DoModalHandler()
{
    static CDoModalHandler handler;
    return handler;
}

INT_PTR CALLBACK AfxDlgProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

} // namespace

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
    ON_COMMAND(IDOK, &CDialog::OnOkCommand)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancelCommand)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

const DLGTEMPLATE* CDialog::LoadTemplate(UINT nIDTemplate) const
{
    HINSTANCE inst = AfxGetResourceHandle();
    HRSRC info = ::FindResourceW(inst, MAKEINTRESOURCEW(nIDTemplate), reinterpret_cast<LPCWSTR>(RT_DIALOG));
    if (!info)
        return nullptr;
    return static_cast<const DLGTEMPLATE*>(::LockResource(::LoadResource(inst, info)));
}

HWND CDialog::FindOwner() const
{
    CWnd* pParent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    if (!pParent || !pParent->m_hWnd)
        return nullptr;
    HWND owner = pParent->m_hWnd;
    // Dialogs belong to a top-level window, never to a child control.
    while (::GetWindowLongW(owner, GWL_STYLE) & WS_CHILD)
        owner = ::GetParent(owner);
    return owner;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDTemplate = nIDTemplate;
    if (pParentWnd)
        m_pParentWnd = pParentWnd;
    const DLGTEMPLATE* tmpl = LoadTemplate(nIDTemplate);
    if (!tmpl)
        return FALSE;
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamW(AfxGetResourceHandle(), tmpl, FindOwner(), AfxDlgProc, 0);
    if (!AfxUnhookWindowCreate())
        PostNcDestroy();   // never created: as a window whose creation failed
    return hWnd != nullptr;
}

void AfxSetDoModalHandler(CDoModalHandler handler)
{
    DoModalHandler() = std::move(handler);
}

INT_PTR CDialog::DoModalHandled()
{
    return DoModalHandler() ? DoModalHandler()(*this) : kNoHandler;
}

INT_PTR CDialog::DoModal()
{
    if (DoModalHandler())
        return DoModalHandler()(*this);
    const DLGTEMPLATE* tmpl = LoadTemplate(m_nIDTemplate);
    if (!tmpl)
        return -1;
    HWND owner = FindOwner();
    // Only an owner this dialog disabled is enabled again afterwards.
    BOOL bEnableOwner = FALSE;
    if (owner && ::IsWindowEnabled(owner)) {
        ::EnableWindow(owner, FALSE);
        bEnableOwner = TRUE;
    }

    m_nModalResult = -1;
    m_nFlags |= WF_CONTINUEMODAL;
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamW(AfxGetResourceHandle(), tmpl, owner, AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    if (hWnd) {
        // OnInitDialog may already have ended the dialog.
        if (m_nFlags & WF_CONTINUEMODAL)
            RunModalLoop(MLF_SHOWONIDLE);
        if (m_hWnd)
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    m_nFlags &= ~WF_CONTINUEMODAL;
    if (bEnableOwner)
        ::EnableWindow(owner, TRUE);
    if (owner && m_hWnd && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(owner);
    if (m_hWnd)
        DestroyWindow();
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult)
{
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) {
        EndModalLoop(nResult);
    } else {
        // A modeless dialog is hidden; its owner destroys it.
        m_nModalResult = nResult;
        ::EndDialog(m_hWnd, nResult);
    }
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    return OnInitDialog();
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST)
        return ::IsDialogMessageW(m_hWnd, pMsg);
    return FALSE;
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), TRUE);
}
