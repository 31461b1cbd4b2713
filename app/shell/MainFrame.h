// CMainFrame: the program's one top-level window. It owns the menu, the toolbar with its
// find box, the rebar with the address box, the status bar and the "Folders" and "Image
// Preview" panes, keeps the current folder path (stored as "LastPath" when the frame is
// destroyed) and moves the keyboard focus between tree, list and address box on Tab.
// It is the window the document's worker reports to (WM_JOB_NOTIFY): it owns the job's
// progress window from NOTIFY_BEGIN to NOTIFY_END and stops or ends the worker when the
// user asks.
#pragma once

#include "app/shell/AddressBox.h"
#include "app/shell/FolderBar.h"
#include "framework/DockablePane.h"
#include "framework/FrameWndEx.h"
#include "framework/MenuBar.h"
#include "framework/ReBar.h"
#include "framework/StatusBar.h"
#include "framework/ToolBar.h"
#include "viewers/PreviewBar.h"

#include <functional>

class CFindComboButton;
class CParvettoView;
class CProgressDlg;

class CMainFrame : public CFrameWndEx {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame() = default;
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    BOOL OnShowPopupMenu(CMFCPopupMenu* pMenuPopup) override;

    // The view reports every change of folder.
    void OnFolderChanged(LPCWSTR lpszPath);
    // An empty path clears and hides the Image Preview pane; a path shows the pane with it.
    // Showing the pane never takes the keyboard focus from where it is.
    void ShowPreview(LPCWSTR lpszPath);
    // Shows the Image Preview pane with an encrypted image (`name`: its original name),
    // decrypted with the file key in effect: no password travels with the request.
    void ShowEncryptedPreview(LPCWSTR lpszPath, LPCWSTR name);
    // Stops the pane's picture loader and GIF player and waits until both have ended;
    // every job does this first, so that no loader reads a file the job changes.
    void StopPreview();
    // The find box with command 103 on any toolbar; the one whose edit field has the focus.
    CFindComboButton* GetFindCombo() const;
    CFindComboButton* GetFocusedFindCombo() const;
    // Tab: tree -> view (its file list), file list -> address box, anything else -> the
    // Folders pane when visible, else the view.
    void CycleFocus();
    // The address box's text shown by the file list: a folder path shows that folder, a
    // file path its folder with the file selected. A path that does not exist (or is
    // not a full path) is refused with a message and the address box shows the current
    // folder again. True when the list shows it.
    bool ShowAddress(const CString& text);

    // Cancel of the progress window: sets both stop flags. 0 at the first request, 1 at
    // every later one (the window then offers Terminate). Each is logged.
    int RequestStop();
    // Terminate of the progress window: sets both stop flags, stops the active view's
    // document's worker (terminating it after 3 s) and ends the job's display with the
    // log window. While one call waits for the worker a second returns at once. 0.
    int TerminateWorker();
    // The progress window of the current job; null when no job's display exists.
    CProgressDlg* GetProgressDlg() const { return m_pProgressDlg; }

    const CString& GetCurrentPath() const { return m_currentPath; }
    CFolderBar& GetFolderBar() { return m_wndFolders; }
    CPreviewBar& GetPreviewPane() { return m_wndPreview; }
    CAddressBox& GetAddressBox() { return m_wndAddress; }

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    LRESULT OnToolbarReset(WPARAM wParam, LPARAM lParam);
    LRESULT OnToolbarPopupMenu(WPARAM wParam, LPARAM lParam);
    void OnViewFolders();
    void OnUpdateViewFolders(CCmdUI* pCmdUI);
    void OnAddressEnter();
    void OnAddressSelect();
    void ShowPreviewPane();
    // Before the window goes: the preview's loaders are stopped and an open secure image
    // viewer is closed; the temporary plaintext copies no program holds any more are
    // wiped; the others are remembered for the next start, and the user is told.
    void OnClose();
    // Withdraws the frame as the receiver of queued job notifications (OnCreate makes
    // it the receiver); what is still queued is dropped.
    void OnDestroy();
    // A synchronous notification: what is queued comes first, then this one with
    // g_jobText.
    LRESULT OnJobNotify(WPARAM wParam, LPARAM lParam);
    // The wake-up of the queue: every queued notification, in order.
    LRESULT OnJobNotifyBatch(WPARAM wParam, LPARAM lParam);
    void TakeQueuedNotifications();
    void HandleJobNotify(int kind, WPARAM value, const CString& text);
    // Runs `action` on every file view of the active document.
    void ForEachFileView(const std::function<void(CParvettoView*)>& action);
    void BeginJobDisplay(const CString& title);
    void EndJobDisplay(BOOL showLog, const CString& header);

    CString m_currentPath;
    CMFCMenuBar m_wndMenuBar;
    CMFCStatusBar m_wndStatusBar;
    CMFCToolBar m_wndToolBar;
    CMFCReBar m_wndReBar;
    CFolderBar m_wndFolders;
    CAddressBox m_wndAddress;
    // The "Image Preview" pane.
    CPreviewBar m_wndPreview;
    CProgressDlg* m_pProgressDlg = nullptr;   // owned
    bool m_bTerminating = false;              // TerminateWorker waits for the worker

    DECLARE_MESSAGE_MAP()
};
