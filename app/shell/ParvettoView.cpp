#include "app/shell/ParvettoView.h"

#include "app/jobs/ParvettoDoc.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ParvettoViewSettings.h"
#include "framework/CmdTarget.h"
#include "framework/FrameworkIds.h"
#include "framework/MessageMap.h"
#include "framework/base/Trace.h"
#include "framework/WinApp.h"
#include "res/Resource.h"
#include "viewers/MultipleSelectorBrowser.h"

IMPLEMENT_DYNCREATE(CParvettoView, CView)

BEGIN_MESSAGE_MAP(CParvettoView, CView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_MOUSEWHEEL()
    ON_REGISTERED_MESSAGE(AFX_WM_CHANGE_CURRENT_FOLDER, &CParvettoView::OnChangeCurrentFolder)
    ON_REGISTERED_MESSAGE(AFX_WM_ON_AFTER_SHELL_COMMAND, &CParvettoView::OnAfterShellCommand)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, &CParvettoView::OnIdleUpdateCmdUI)
    ON_MESSAGE(WM_LIST_COMMAND, &CParvettoView::OnListCommand)
    ON_MESSAGE(WM_LIST_SELCHANGE, &CParvettoView::OnListSelChange)
    ON_MESSAGE(WM_OPEN_SECURE, &CParvettoView::OnOpenSecure)
    ON_MESSAGE(WM_SHOW_FOLDER, &CParvettoView::OnShowFolder)
    ON_COMMAND(ID_VIEW_THUMBNAILS, &CParvettoView::OnViewThumbnails)
    ON_UPDATE_COMMAND_UI(ID_VIEW_THUMBNAILS, &CParvettoView::OnUpdateViewThumbnails)
    ON_COMMAND(ID_FOLDER_UP, &CParvettoView::OnFolderUp)
    ON_UPDATE_COMMAND_UI(ID_FOLDER_UP, &CParvettoView::OnUpdateFolderUp)
    ON_COMMAND(ID_GOTO_BACK, &CParvettoView::OnBack)
    ON_UPDATE_COMMAND_UI(ID_GOTO_BACK, &CParvettoView::OnUpdateBack)
    ON_COMMAND(ID_GOTO_FORWARD, &CParvettoView::OnForward)
    ON_UPDATE_COMMAND_UI(ID_GOTO_FORWARD, &CParvettoView::OnUpdateForward)
    ON_COMMAND_RANGE(ID_HISTORY_FIRST, ID_HISTORY_FIRST + 19, &CParvettoView::OnHistoryFolder)
    ON_COMMAND(ID_CLEAR_HISTORY, &CParvettoView::OnClearHistory)
    ON_COMMAND(ID_REFRESH, &CParvettoView::OnRefresh)
    ON_COMMAND(ID_FIND_COMBO, &CParvettoView::OnFind)
    ON_COMMAND_RANGE(ID_VIEW_SMALLICON, ID_VIEW_DETAILS, &CParvettoView::OnViewStyle)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_SMALLICON, ID_VIEW_DETAILS, &CParvettoView::OnUpdateViewStyle)
    ON_COMMAND_RANGE(ID_THUMB_SMALL, ID_THUMB_XLARGE, &CParvettoView::OnThumbSize)
    ON_UPDATE_COMMAND_UI_RANGE(ID_THUMB_SMALL, ID_THUMB_XLARGE, &CParvettoView::OnUpdateThumbSize)
    ON_COMMAND(ID_THUMB_SIZE, &CParvettoView::OnNextThumbSize)
    ON_UPDATE_COMMAND_UI(ID_THUMB_SIZE, &CParvettoView::OnUpdateNextThumbSize)
    ON_COMMAND(ID_ENTER_PASSWORD, &CParvettoView::OnEnterPassword)
    ON_COMMAND(ID_ENCRYPT_FOLDER, &CParvettoView::OnEncryptFolder)
    ON_COMMAND(ID_ENCRYPT_SELECTED, &CParvettoView::OnEncryptSelected)
    ON_COMMAND(ID_DECRYPT_FOLDER, &CParvettoView::OnDecryptFolder)
    ON_COMMAND(ID_DECRYPT_SELECTED, &CParvettoView::OnDecryptSelected)
    ON_COMMAND(ID_DECRYPT_SELECTED_TO, &CParvettoView::OnDecryptSelectedTo)
    ON_COMMAND(ID_DECRYPT_FOLDER_TO, &CParvettoView::OnDecryptFolderTo)
    ON_COMMAND(ID_MOVE_TO, &CParvettoView::OnMoveTo)
    ON_COMMAND(ID_COPY_TO, &CParvettoView::OnCopyTo)
    ON_COMMAND(ID_VERIFY_RECOVERY, &CParvettoView::OnVerifyRecovery)
    ON_COMMAND(ID_REPAIR_FILES, &CParvettoView::OnRepairFiles)
    ON_COMMAND(ID_INTEGRITY_TEST, &CParvettoView::OnIntegrityTest)
    ON_COMMAND(ID_ZIP_FOLDER, &CParvettoView::OnZipFolder)
    ON_COMMAND(ID_UNZIP_FOLDER, &CParvettoView::OnUnzipFolder)
    ON_COMMAND(ID_ALLOW_DOUBLECLICK, &CParvettoView::OnAllowDoubleClick)
    ON_UPDATE_COMMAND_UI(ID_ALLOW_DOUBLECLICK, &CParvettoView::OnUpdateAllowDoubleClick)
    ON_COMMAND(ID_AUTOPREVIEW, &CParvettoView::OnAutoPreview)
    ON_UPDATE_COMMAND_UI(ID_AUTOPREVIEW, &CParvettoView::OnUpdateAutoPreview)
    ON_COMMAND(ID_SECURE_TEXT_VIEW, &CParvettoView::OnSecureTextView)
    ON_UPDATE_COMMAND_UI(ID_SECURE_TEXT_VIEW, &CParvettoView::OnUpdateSecureTextView)
    ON_COMMAND(ID_SECURE_IMAGE_VIEW, &CParvettoView::OnSecureImageView)
    ON_UPDATE_COMMAND_UI(ID_SECURE_IMAGE_VIEW, &CParvettoView::OnUpdateSecureImageView)
    ON_COMMAND(ID_SETTINGS, &CParvettoView::OnSettings)
END_MESSAGE_MAP()

CParvettoView::CParvettoView()
{
    m_bAutoPreview = ReadViewSetting(L"Autopreview", 1);
    m_bTextView = ReadViewSetting(L"TextView", 1);
    m_bImageView = ReadViewSetting(L"ImageView", 1);
    m_bAsyncVideo = ReadViewSetting(L"AsyncVideo", 1);
    m_nThumbSize = ReadViewSetting(L"ThumbSize", 0);
    m_wndList.m_bTextView = m_bTextView;
    m_wndList.m_bImageView = m_bImageView;
}

CParvettoView::~CParvettoView()
{
    StopFolderWatch();
    if (m_pThumbBrowser) {
        if (m_pThumbBrowser->m_hWnd)
            m_pThumbBrowser->DestroyWindow();
        delete m_pThumbBrowser;
        m_pThumbBrowser = nullptr;
    }
    TRACE(L"exit: view destroyed");
}

CParvettoDoc* CParvettoView::GetDocument() const
{
    return static_cast<CParvettoDoc*>(m_pDocument);
}

BOOL CParvettoView::DestroyWindow()
{
    StopFolderWatch();
    return CView::DestroyWindow();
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
    if (m_pThumbBrowser && m_pThumbBrowser->m_hWnd)
        m_pThumbBrowser->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CParvettoView::OnSetFocus(CWnd* pOldWnd)
{
    CView::OnSetFocus(pOldWnd);
    // The keys go to what the view shows.
    if (m_pThumbBrowser && m_pThumbBrowser->m_hWnd)
        m_pThumbBrowser->SetFocus();
    else
        m_wndList.SetFocus();
}

BOOL CParvettoView::OnEraseBkgnd(CDC*)
{
    return TRUE;   // the list covers the whole client area
}

void CParvettoView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    if (bActivate) {
        auto* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
        if (pFrame && pFrame->GetFolderBar().GetTree().m_hWnd)
            pFrame->GetFolderBar().GetTree().SetRelatedList(&m_wndList);
    }
    CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

void CParvettoView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    CString lastPath;
    if (CWinApp* pApp = AfxGetApp())
        lastPath = pApp->GetProfileString(kViewSettings, L"LastPath", L"");
    if (lastPath.IsEmpty()) {
        OnChangeCurrentFolder(0, 0);
        return;
    }
    auto* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (pFrame && pFrame->GetFolderBar().GetTree().m_hWnd)
        pFrame->GetFolderBar().GetTree().SetRelatedList(&m_wndList);
    // A stored folder that cannot be shown leaves the frame's path as it is.
    m_wndList.DisplayFolder(lastPath);
}

void CParvettoView::OnTimer(UINT_PTR nIDEvent)
{
    KillTimer(nIDEvent);
    if (nIDEvent == kWipeTimer)
        OnWipeTimer();
    else if (nIDEvent == kWatchTimer)
        StartFolderWatch(GetCurrentFolder());
    else if (nIDEvent == kPlaybackTimer)
        OnPlaybackTimer();
}
