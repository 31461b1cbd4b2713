// The secure text editor's two small modal dialogs: Replace (what to find, what to put
// in its place; Replace or Replace All) and Go To Line.
#pragma once

#include "framework/Dialog.h"

class CEditorReplaceDlg : public CDialog {
    DECLARE_DYNAMIC(CEditorReplaceDlg)
public:
    explicit CEditorReplaceDlg(CWnd* pParent = nullptr);

    // IDOK: replace the next match; kReplaceAll: every match; IDCANCEL: nothing.
    static constexpr INT_PTR kReplaceAll = 1023;

    CString m_strFind;
    CString m_strReplace;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnReplaceAll();

    DECLARE_MESSAGE_MAP()
};

class CEditorGoToDlg : public CDialog {
    DECLARE_DYNAMIC(CEditorGoToDlg)
public:
    explicit CEditorGoToDlg(CWnd* pParent = nullptr);

    int m_nLine = 1;   // counted from 1

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
