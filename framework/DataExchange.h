// Dialog data exchange: DoDataExchange calls one DDX_ function per control, which moves
// a member's value into the control (m_bSaveAndValidate FALSE) or back. A value that
// does not convert is reported in a message box, the focus goes to its control and the
// exchange ends with CUserException (UpdateData then returns FALSE).
#pragma once

#include "framework/base/Exception.h"
#include "framework/Wnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    // The control nIDC, remembered as the one a failure points at.
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Puts the focus on the last prepared control and throws CUserException.
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
};

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// value: the index of the checked button in the group that starts at nIDC, -1 for none.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
// Subclasses the control nIDC with rControl (once).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// Limits an edit control (loading) or refuses a longer text (saving).
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
