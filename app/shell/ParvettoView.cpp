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
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_ERASEBKGND()
    ON_REGISTERED_MESSAGE(AFX_WM_CHANGE_CURRENT_FOLDER, &CParvettoView::OnChangeCurrentFolder)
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
    m_wndList.m_bTextView = m_bTextView;
    m_wndList.m_bImageView = m_bImageView;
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

int CParvettoView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CView::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (!m_wndList.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(0, 0, 0, 0), this, 1))
        return -1;
    m_wndList.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    return 0;
}

void CParvettoView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    if (m_wndList.m_hWnd)
        m_wndList.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CParvettoView::OnSetFocus(CWnd* pOldWnd)
{
    CView::OnSetFocus(pOldWnd);
    m_wndList.SetFocus();
}

BOOL CParvettoView::OnEraseBkgnd(CDC*)
{
    return TRUE;   // the list covers the whole client area
}

void CParvettoView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    CWinApp* pApp = AfxGetApp();
    CString lastPath = pApp ? pApp->GetProfileString(kSettings, L"LastPath", L"") : CString();
    auto* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (pFrame && pFrame->GetFolderBar().GetTree().m_hWnd)
        pFrame->GetFolderBar().GetTree().SetRelatedList(&m_wndList);
    // A stored folder that cannot be shown leaves the frame's path as it is.
    if (lastPath.IsEmpty())
        OnChangeCurrentFolder(0, 0);
    else
        m_wndList.DisplayFolder(lastPath);
}

LRESULT CParvettoView::OnChangeCurrentFolder(WPARAM, LPARAM)
{
    CString folder;
    if (!m_wndList.GetCurrentFolder(folder) && !m_wndList.GetCurrentFolderName(folder))
        folder = L"????";
    auto* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (pFrame && pFrame->m_hWnd)
        pFrame->OnFolderChanged(folder);
    return 0;
}

void CParvettoView::OnEnterPassword()
{
    auto* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (!GetDocument()->EnterPassword(pFrame ? pFrame->GetCurrentPath() : CString()))
        return;
    m_wndList.Refresh();
    if (pFrame && pFrame->GetFolderBar().GetTree().m_hWnd) {
        CMyMFCShellTreeCtrl& tree = pFrame->GetFolderBar().GetTree();
        tree.Refresh();
        tree.SelectPidlByName(m_wndList.GetCurrentItemIdList(), TRUE);
    }
}

void CParvettoView::OnSettings()
{
    CParvettoDoc* pDoc = GetDocument();
    CSettingsDlg dialog;
    dialog.m_bAllowRoot = pDoc->m_bAllowRoot;
    dialog.m_bDoubleClickOpens = m_wndList.m_bAllowDoubleClick;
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
    m_wndList.m_bAllowDoubleClick = dialog.m_bDoubleClickOpens;
    m_wndList.m_bImageView = m_bImageView;
    m_wndList.m_bTextView = m_bTextView;
    WriteSetting(L"allowdoubleclick", dialog.m_bDoubleClickOpens);
    WriteSetting(L"AsyncVideo", m_bAsyncVideo);
    WriteSetting(L"Autopreview", m_bAutoPreview);
    WriteSetting(L"ImageView", m_bImageView);
    WriteSetting(L"TextView", m_bTextView);
}
