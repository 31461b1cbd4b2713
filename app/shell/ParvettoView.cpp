#include "app/shell/ParvettoView.h"

#include "app/jobs/ParvettoDoc.h"
#include "app/jobs/SettingsDlg.h"
#include "app/shell/MainFrame.h"
#include "framework/MessageMap.h"
#include "framework/Trace.h"
#include "framework/WinApp.h"
#include "res/Resource.h"

IMPLEMENT_DYNCREATE(CParvettoView, CView)

BEGIN_MESSAGE_MAP(CParvettoView, CView)
    ON_COMMAND(ID_ENTER_PASSWORD, &CParvettoView::OnEnterPassword)
    ON_COMMAND(ID_SETTINGS, &CParvettoView::OnSettings)
END_MESSAGE_MAP()

namespace {

const wchar_t kSettings[] = L"Settings";

int ReadSetting(LPCWSTR name)
{
    CWinApp* pApp = AfxGetApp();
    return pApp ? static_cast<int>(pApp->GetProfileInt(kSettings, name, 1)) : 1;
}

void WriteSetting(LPCWSTR name, int value)
{
    if (CWinApp* pApp = AfxGetApp())
        pApp->WriteProfileInt(kSettings, name, value);
}

} // namespace

CParvettoView::CParvettoView()
{
    m_bAutoPreview = ReadSetting(L"Autopreview");
    m_bTextView = ReadSetting(L"TextView");
    m_bImageView = ReadSetting(L"ImageView");
    m_bAsyncVideo = ReadSetting(L"AsyncVideo");
}

CParvettoView::~CParvettoView()
{
    TRACE(L"exit: view destroyed");
}

CParvettoDoc* CParvettoView::GetDocument() const
{
    return static_cast<CParvettoDoc*>(m_pDocument);
}

void CParvettoView::OnDraw(CDC*) {}

void CParvettoView::OnEnterPassword()
{
    auto* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    GetDocument()->EnterPassword(pFrame ? pFrame->GetCurrentPath() : CString());
}

void CParvettoView::OnSettings()
{
    CParvettoDoc* pDoc = GetDocument();
    CSettingsDlg dialog;
    dialog.m_bAllowRoot = pDoc->m_bAllowRoot;
    // The file list keeps its own copy of "allowdoubleclick"; the profile holds it.
    dialog.m_bDoubleClickOpens = ReadSetting(L"allowdoubleclick");
    dialog.m_bAsyncVideo = m_bAsyncVideo;
    dialog.m_bAutoPreview = m_bAutoPreview;
    dialog.m_bImageView = m_bImageView;
    dialog.m_bTextView = m_bTextView;
    if (dialog.DoModal() != IDOK)
        return;
    pDoc->m_bAllowRoot = dialog.m_bAllowRoot;   // never stored
    m_bAsyncVideo = dialog.m_bAsyncVideo;
    m_bAutoPreview = dialog.m_bAutoPreview;
    m_bImageView = dialog.m_bImageView;
    m_bTextView = dialog.m_bTextView;
    WriteSetting(L"allowdoubleclick", dialog.m_bDoubleClickOpens);
    WriteSetting(L"AsyncVideo", m_bAsyncVideo);
    WriteSetting(L"Autopreview", m_bAutoPreview);
    WriteSetting(L"ImageView", m_bImageView);
    WriteSetting(L"TextView", m_bTextView);
}
