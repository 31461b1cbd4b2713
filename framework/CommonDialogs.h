// The system's common dialogs the program opens: the save (or open) file dialog and the
// print dialog. Both are CDialogs only in name: DoModal runs the system's dialog, but a
// test's DoModal handler (AfxSetDoModalHandler) answers it in place of the system, as for
// every dialog, and may fill the result members.
#pragma once

#include "framework/Dialog.h"

#include <commdlg.h>

#include <vector>

class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    // lpszFilter: "Name|pattern|Name|pattern||" (the framework's filter form).
    CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt = nullptr, LPCWSTR lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR lpszFilter = nullptr,
                CWnd* pParentWnd = nullptr);

    INT_PTR DoModal() override;
    // The chosen path (a test's handler may set m_strPathName).
    CString GetPathName() const { return m_strPathName; }

    OPENFILENAMEW m_ofn{};
    CString m_strPathName;

private:
    BOOL m_bOpenFileDialog;
    CString m_strDefExt;
    CString m_strFilter;            // with NULs in place of "|"
    std::vector<wchar_t> m_fileBuffer;
};

class CPrintDialog : public CDialog {
    DECLARE_DYNAMIC(CPrintDialog)
public:
    CPrintDialog(BOOL bPrintSetupOnly,
                 DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                 PD_NOSELECTION,
                 CWnd* pParentWnd = nullptr);
    ~CPrintDialog() override;
    CPrintDialog(const CPrintDialog&) = delete;
    CPrintDialog& operator=(const CPrintDialog&) = delete;

    INT_PTR DoModal() override;
    // The printer's device context, now the caller's to delete; null when none was made.
    HDC GetPrinterDC();

    PRINTDLGW m_pd{};
};
