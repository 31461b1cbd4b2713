#include "viewers/EditorDialogs.h"

#include "framework/DataExchange.h"
#include "res/Resource.h"

IMPLEMENT_DYNAMIC(CEditorReplaceDlg, CDialog)
IMPLEMENT_DYNAMIC(CEditorGoToDlg, CDialog)

BEGIN_MESSAGE_MAP(CEditorReplaceDlg, CDialog)
    ON_BN_CLICKED(IDC_EDITOR_REPLACE_ALL, &CEditorReplaceDlg::OnReplaceAll)
END_MESSAGE_MAP()

CEditorReplaceDlg::CEditorReplaceDlg(CWnd* pParent) : CDialog(IDD_EDITOR_REPLACE, pParent)
{
}

void CEditorReplaceDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EDITOR_REPLACE_FIND, m_strFind);
    DDX_Text(pDX, IDC_EDITOR_REPLACE_WITH, m_strReplace);
}

void CEditorReplaceDlg::OnReplaceAll()
{
    if (UpdateData(TRUE))
        EndDialog(static_cast<int>(kReplaceAll));
}

CEditorGoToDlg::CEditorGoToDlg(CWnd* pParent) : CDialog(IDD_EDITOR_GOTO, pParent)
{
}

void CEditorGoToDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EDITOR_GOTO_LINE, m_nLine);
}
