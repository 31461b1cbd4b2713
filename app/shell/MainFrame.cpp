#include "app/shell/MainFrame.h"

#include "app/jobs/JobNotifyQueue.h"
#include "app/jobs/JobState.h"
#include "app/jobs/ProgressDlg.h"
#include "app/shell/FindComboButton.h"
#include "app/shell/ParvettoView.h"
#include "framework/CmdUI.h"
#include "framework/base/MessageBox.h"
#include "framework/base/Trace.h"
#include "framework/WinApp.h"
#include "res/Resource.h"

#include <shlwapi.h>

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWndEx)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWndEx)
    ON_WM_CREATE()
    ON_REGISTERED_MESSAGE(AFX_WM_RESETTOOLBAR, &CMainFrame::OnToolbarReset)
    ON_REGISTERED_MESSAGE(AFX_WM_TOOLBARMENU, &CMainFrame::OnToolbarPopupMenu)
    ON_COMMAND(ID_VIEW_FOLDERS, &CMainFrame::OnViewFolders)
    ON_UPDATE_COMMAND_UI(ID_VIEW_FOLDERS, &CMainFrame::OnUpdateViewFolders)
    ON_WM_CLOSE()
    ON_COMMAND(IDOK, &CMainFrame::OnAddressEnter)
    ON_CBN_SELENDOK(AFX_IDW_STATUS_BAR, &CMainFrame::OnAddressSelect)
    ON_MESSAGE(WM_JOB_NOTIFY, &CMainFrame::OnJobNotify)
    ON_MESSAGE(WM_JOB_NOTIFY_BATCH, &CMainFrame::OnJobNotifyBatch)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};

} // namespace

CMainFrame::~CMainFrame()
{
    delete m_pProgressDlg;
    // Only a drive path is kept: a virtual folder or an empty path leaves the stored one.
    if (m_currentPath.Find(L":\\") > 0) {
        if (CWinApp* pApp = AfxGetApp())
            pApp->WriteProfileString(L"Settings", L"LastPath", m_currentPath);
        TRACE(L"exit: main frame wrote LastPath");
    } else {
        TRACE(L"exit: main frame kept LastPath");
    }
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCTW& cs)
{
    cs.style &= ~FWS_ADDTOTITLE;
    return CFrameWndEx::PreCreateWindow(cs);
}

BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    if (!CFrameWndEx::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext))
        return FALSE;
    // The program starts with the Image Preview pane hidden.
    ShowPane(&m_wndPreview, FALSE, FALSE, FALSE);
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CFrameWndEx::OnCreate(lpCreateStruct) == -1)
        return -1;

    CMFCToolBar::SetSizes(CSize(28, 28), CSize(22, 22));
    CMFCToolBar::SetMenuSizes(CSize(22, 22), CSize(16, 16));

    if (!m_wndMenuBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_BORDER_BOTTOM |
                                       CBRS_HIDE_INPLACE, AFX_IDW_MENUBAR))
        return -1;
    m_wndMenuBar.SetPaneStyle((m_wndMenuBar.GetPaneStyle() | CBRS_SIZE_DYNAMIC) & ~(CBRS_GRIPPER | CBRS_BORDER_ANY));

    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT,
                               WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                                   CBRS_SIZE_DYNAMIC, CRect(1, 1, 1, 1), AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME, IDB_TOOLBAR_COLD, IDB_MENU_IMAGES, FALSE, 0, 0, IDB_TOOLBAR_HOT))
        return -1;
    CMFCToolBar::AddToolBarForImageCollection(IDR_TOOLBAR_EXTRA, IDB_EXTRA_IMAGES, IDB_EXTRA_IMAGES,
                                              IDB_EXTRA_MENU_IMAGES);
    m_wndToolBar.SetPaneStyle(m_wndToolBar.GetPaneStyle() & ~(CBRS_GRIPPER | CBRS_BORDER_ANY));

    // The address box shares the status bar's id: the message map's address entries use it.
    if (!m_wndAddress.Create(CBS_DROPDOWN | WS_CHILD, CRect(0, 0, 200, 120), this, AFX_IDW_STATUS_BAR))
        return -1;

    const DWORD bandStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP;
    if (!m_wndReBar.Create(this, RBS_BANDBORDERS, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_TOP,
                           AFX_IDW_REBAR) ||
        !m_wndReBar.AddBar(&m_wndMenuBar, nullptr, bandStyle) ||
        !m_wndReBar.AddBar(&m_wndToolBar, nullptr, bandStyle | RBBS_BREAK) ||
        !m_wndReBar.AddBar(&m_wndAddress, L"Address", bandStyle | RBBS_BREAK))
        return -1;
    m_wndToolBar.AdjustLayout();

    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 4))
        return -1;
    SetMessageText(AFX_IDS_IDLEMESSAGE);

    if (!m_wndFolders.Create(L"Folders", this, CRect(0, 0, 260, 200), TRUE, ID_VIEW_FOLDERS,
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_LEFT,
                             AFX_CBRS_REGULAR_TABS, AFX_DEFAULT_DOCKING_PANE_STYLE))
        return -1;

    EnableDocking(CBRS_ALIGN_ANY);
    m_wndReBar.EnableDocking(CBRS_TOP);
    DockPane(&m_wndReBar);
    m_wndFolders.EnableDocking(CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT);
    DockPane(&m_wndFolders);

    CString toolBarName;
    toolBarName.LoadString(IDS_TOOLBAR_STANDARD);
    m_wndToolBar.SetWindowText(toolBarName);
    m_wndMenuBar.SetPaneStyle(m_wndMenuBar.GetPaneStyle() | CBRS_TOOLTIPS | CBRS_FLYBY);
    m_wndToolBar.SetPaneStyle(m_wndToolBar.GetPaneStyle() | CBRS_TOOLTIPS | CBRS_FLYBY);

    if (!m_wndPreview.Create(L"Image Preview", this, CRect(0, 0, 260, 200), TRUE, ID_VIEW_PREVIEW,
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_RIGHT |
                                 CBRS_RIGHT_ALIGNED_STYLE,
                             AFX_CBRS_REGULAR_TABS, AFX_DEFAULT_DOCKING_PANE_STYLE))
        return -1;
    m_wndPreview.EnableDocking(CBRS_ALIGN_ANY);
    m_wndPreview.DockToWindow(&m_wndFolders, CBRS_ALIGN_BOTTOM);

    // The document's worker queues what only informs for this window, and hands it over
    // before any question it asks.
    g_jobNotifyQueue.SetReceiver(m_hWnd);
    AfxSetQuestionHook(&FlushJobNotifications);
    return 0;
}

LRESULT CMainFrame::OnToolbarReset(WPARAM wParam, LPARAM)
{
    if (wParam != IDR_MAINFRAME)
        return 0;

    CMenu history;
    history.LoadMenu(IDR_HISTORY);
    CMFCToolBarMenuButton back(ID_GOTO_BACK, history.GetSubMenu(0)->m_hMenu, CMFCToolBar::GetCmdImage(ID_GOTO_BACK),
                               L"Back");
    m_wndToolBar.ReplaceButton(ID_GOTO_BACK, back);

    CMenu views;
    views.LoadMenu(IDR_VIEWS);
    CMFCToolBarMenuButton viewsButton(static_cast<UINT>(-1), views.GetSubMenu(0)->m_hMenu,
                                      CMFCToolBar::GetCmdImage(ID_VIEWS), L"Views");
    m_wndToolBar.ReplaceButton(ID_VIEWS, viewsButton);

    m_wndToolBar.ReplaceButton(ID_EDIT_FIND, CFindComboButton());
    return 0;
}

LRESULT CMainFrame::OnToolbarPopupMenu(WPARAM, LPARAM lParam)
{
    CMenu menu;
    menu.LoadMenu(IDR_POPUP_TOOLBAR);
    CMenu* popup = menu.GetSubMenu(0);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, static_cast<short>(LOWORD(lParam)),
                          static_cast<short>(HIWORD(lParam)), this);
    return 0;
}

BOOL CMainFrame::OnShowPopupMenu(CMFCPopupMenu* pMenuPopup)
{
    CFrameWndEx::OnShowPopupMenu(pMenuPopup);
    if (!pMenuPopup)
        return TRUE;

    // "View > Toolbars" lists the toolbars of the toolbar context menu.
    if (pMenuPopup->GetMenuBar()->CommandToIndex(ID_VIEW_TOOLBARS) >= 0) {
        if (CMFCToolBar::IsCustomizeMode())
            return FALSE;
        pMenuPopup->RemoveAllItems();
        CMenu menu;
        menu.LoadMenu(IDR_POPUP_TOOLBAR);
        pMenuPopup->GetMenuBar()->ImportFromMenu(menu.GetSubMenu(0)->m_hMenu);
    }

    // Back and Forward drop down the folder history, oldest first.
    CMFCToolBarMenuButton* parent = pMenuPopup->GetParentButton();
    if (parent && (parent->m_nID == ID_GOTO_BACK || parent->m_nID == ID_GOTO_FORWARD)) {
        CMenu menu;
        menu.LoadMenu(IDR_HISTORY);
        CMenu* history = menu.GetSubMenu(0);
        if (auto* pView = dynamic_cast<CParvettoView*>(GetActiveView())) {
            const CStringArray& entries = pView->GetHistory();
            UINT count = static_cast<UINT>(entries.GetSize());
            for (UINT i = 0; i < count; ++i)
                history->InsertMenu(i, MF_BYPOSITION | MF_STRING, ID_HISTORY_FIRST + i, entries[i]);
            if (count > 0)
                history->InsertMenu(count, MF_BYPOSITION | MF_SEPARATOR);
        }
        pMenuPopup->GetMenuBar()->ImportFromMenu(history->m_hMenu);
    }
    return TRUE;
}

void CMainFrame::OnViewFolders()
{
    const bool show = !m_wndFolders.IsVisible();
    ShowPane(&m_wndFolders, show, FALSE, TRUE);
    // The tree was not kept in step while hidden.
    if (auto* pView = show ? dynamic_cast<CParvettoView*>(GetActiveView()) : nullptr)
        pView->SyncTreeToList();
    RecalcLayout();
}

void CMainFrame::OnUpdateViewFolders(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_wndFolders.IsVisible());
}

void CMainFrame::OnAddressEnter()
{
    // A path that was shown joins the end of the address box's list.
    CString text;
    if (CWnd* pEdit = m_wndAddress.GetEditCtrl())
        pEdit->GetWindowText(text);
    if (ShowAddress(text))
        m_wndAddress.AddTextItem(text);
}

void CMainFrame::OnAddressSelect()
{
    const int selected = m_wndAddress.GetCurSel();
    if (selected < 0)
        return;
    CString text;
    m_wndAddress.GetItemText(selected, text);
    ShowAddress(text);
}

bool CMainFrame::ShowAddress(const CString& text)
{
    auto* pView = dynamic_cast<CParvettoView*>(GetActiveView());
    if (!pView)
        return false;
    CString path = text;
    path.Trim();
    path.Trim(L'"');
    // The current folder as the box shows it, also a virtual one ("Desktop"): nothing
    // to change. An empty box changes nothing either.
    if (path.IsEmpty() || path == m_currentPath) {
        if (CWnd* pEdit = m_wndAddress.GetEditCtrl())
            pEdit->SetWindowText(m_currentPath);
        return !path.IsEmpty();
    }
    // A relative path would be taken from the program's own working folder.
    const DWORD attributes = ::PathIsRelativeW(path) ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(path);
    CMyMFCShellListCtrl& list = pView->GetFileList();
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (SUCCEEDED(list.DisplayFolder(path)))
                return true;
        } else {
            const CString folder = path.Left(static_cast<int>(::PathFindFileNameW(path) - path.GetString()));
            if (SUCCEEDED(list.DisplayFolder(folder))) {
                list.SelectItemByPath(path);
                return true;
            }
        }
    }
    // The box goes back to the folder the list still shows.
    if (CWnd* pEdit = m_wndAddress.GetEditCtrl())
        pEdit->SetWindowText(m_currentPath);
    AfxMessageBox(L"Cannot find \"" + text + L"\". Check the spelling and try again.", MB_OK | MB_ICONWARNING);
    return false;
}

void CMainFrame::OnFolderChanged(LPCWSTR lpszPath)
{
    if (!m_hWnd)
        return;
    if (m_wndAddress.m_hWnd) {
        if (CWnd* pEdit = m_wndAddress.GetEditCtrl())
            pEdit->SetWindowText(lpszPath);
    }
    m_currentPath = lpszPath;
    ShowPreview(L"");
}

void CMainFrame::ShowPreview(LPCWSTR lpszPath)
{
    m_wndPreview.ClearPreview();
    if (!lpszPath || !*lpszPath) {
        if (m_wndPreview.IsVisible())
            ShowPane(&m_wndPreview, FALSE, FALSE, FALSE);
        return;
    }
    ShowPreviewPane();
    m_wndPreview.ShowFile(lpszPath);
}

void CMainFrame::ShowEncryptedPreview(LPCWSTR lpszPath, LPCWSTR)
{
    ShowPreviewPane();
    m_wndPreview.ShowEncryptedFile(lpszPath);
}

void CMainFrame::ShowPreviewPane()
{
    // Shown without activation: the pane follows the selection while the user goes on
    // in the list or the thumbnail browser, so the keyboard focus stays there (arrow
    // keys, Enter, typing to filter).
    ShowPane(&m_wndPreview, TRUE, FALSE, FALSE);
}

void CMainFrame::StopPreview()
{
    if (m_wndPreview.m_hWnd)
        m_wndPreview.StopLoading();
}

CFindComboButton* CMainFrame::GetFindCombo() const
{
    for (CMFCToolBar* pToolBar : CMFCToolBar::GetAllToolbars()) {
        for (int i = 0; i < pToolBar->GetCount(); ++i) {
            auto* find = dynamic_cast<CFindComboButton*>(pToolBar->GetButton(i));
            if (find && find->m_nID == ID_FIND_COMBO && find->GetHwnd())
                return find;
        }
    }
    return nullptr;
}

CFindComboButton* CMainFrame::GetFocusedFindCombo() const
{
    HWND focus = ::GetFocus();
    for (CMFCToolBar* pToolBar : CMFCToolBar::GetAllToolbars()) {
        for (int i = 0; i < pToolBar->GetCount(); ++i) {
            auto* find = dynamic_cast<CFindComboButton*>(pToolBar->GetButton(i));
            if (find && find->m_nID == ID_FIND_COMBO && focus && find->GetEditHwnd() == focus)
                return find;
        }
    }
    return nullptr;
}

void CMainFrame::CycleFocus()
{
    // In the folder tree (or a child of it, such as its label editor): on to the view;
    // in the file list: on to the address box.
    for (HWND h = ::GetFocus(); h && h != m_hWnd; h = ::GetParent(h)) {
        CWnd* pWnd = CWnd::FromHandlePermanent(h);
        if (dynamic_cast<CTreeCtrl*>(pWnd)) {
            SetFocus();
            return;
        }
        if (dynamic_cast<CMFCShellListCtrl*>(pWnd)) {
            if (CWnd* pEdit = m_wndAddress.GetEditCtrl()) {
                pEdit->SetFocus();
                return;
            }
        }
    }
    if (m_wndFolders.IsVisible())
        m_wndFolders.SetFocus();
    else
        SetFocus();
}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYUP && pMsg->wParam == VK_TAB)
        CycleFocus();
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F3) {
        if (CFindComboButton* find = GetFindCombo()) {
            if (HWND edit = find->GetEditHwnd())
                ::SetFocus(edit);
            HWND combo = find->GetHwnd();
            ::PostMessageW(::GetParent(combo), WM_COMMAND, MAKEWPARAM(ID_FIND_COMBO, 0), reinterpret_cast<LPARAM>(combo));
        }
    }
    return CFrameWndEx::PreTranslateMessage(pMsg);
}
