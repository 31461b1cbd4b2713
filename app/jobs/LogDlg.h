// CLogDlg: the modal log window shown at the end of a job: the end text as a header above
// the job's coloured lines, and "Show Errors Only", which keeps only the lines in red
// text (errors and the Terminate warnings).
#pragma once

#include "app/jobs/XListBox.h"
#include "framework/base/Collections.h"
#include "framework/Dialog.h"

class CLogDlg : public CDialogEx {
public:
    explicit CLogDlg(CWnd* pParent = nullptr);

    CXListBox m_log;
    CStringArray m_lines;        // every line, as shown without the filter
    CString m_header;
    int m_bShowErrorsOnly = 0;
    const CXListBox* m_pSource = nullptr;   // the lines to show; not owned

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnShowErrorsOnly();

    DECLARE_MESSAGE_MAP()
};
