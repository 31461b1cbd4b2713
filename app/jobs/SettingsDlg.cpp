#include "app/jobs/SettingsDlg.h"

#include "framework/DataExchange.h"

IMPLEMENT_DYNAMIC(CSettingsDlg, CDialogEx)

CSettingsDlg::CSettingsDlg(CWnd* pParent) : CDialogEx(IDD, pParent)
{
}

void CSettingsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_SETTINGS_ALLOW_ROOT, m_bAllowRoot);
    DDX_Check(pDX, IDC_SETTINGS_DOUBLE_CLICK, m_bDoubleClickOpens);
    DDX_Check(pDX, IDC_SETTINGS_ASYNC_VIDEO, m_bAsyncVideo);
    DDX_Check(pDX, IDC_SETTINGS_PREVIEW, m_bAutoPreview);
    DDX_Check(pDX, IDC_SETTINGS_IMAGE_VIEWER, m_bImageView);
    DDX_Check(pDX, IDC_SETTINGS_TEXT_EDITOR, m_bTextView);
}
