// CParvettoView: the view of the main frame. It fills its client area with the file
// list, follows the list's current folder (the history of visited folders behind Back,
// Forward and the history menu, and a change watch on the folder that refreshes the list
// when files appear or disappear), turns the menu and toolbar commands into the
// document's command entries with the current folder or the selection, and keeps the
// viewer settings ("Autopreview", "TextView", "ImageView", "AsyncVideo", "ThumbSize" in
// the profile section "Settings").
#pragma once

#include "app/shell/MyMFCShellListCtrl.h"
#include "framework/base/Collections.h"
#include "framework/View.h"

class CCmdUI;
class CParvettoDoc;

class CParvettoView : public CView {
    DECLARE_DYNCREATE(CParvettoView)
public:
    // The history keeps at most this many folders after any change.
    static constexpr int kMaxHistory = 19;
    // Timers: wipe the last opened temporary file; re-open the folder watch after a job.
    static constexpr UINT_PTR kWipeTimer = 1;
    static constexpr UINT_PTR kWatchTimer = 2;

    CParvettoView();
    ~CParvettoView() override;

    CParvettoDoc* GetDocument() const;
    // Visited folders, oldest first.
    const CStringArray& GetHistory() const { return m_history; }
    int GetHistoryIndex() const { return m_historyIndex; }

    BOOL DestroyWindow() override;
    void OnDraw(CDC* pDC) override;
    // Opens "Settings"/"LastPath" in the list, or takes the list's own folder.
    void OnInitialUpdate() override;
    // Binds the Folders tree to this view's file list when the view becomes active.
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;

    CMyMFCShellListCtrl& GetFileList() { return m_wndList; }

    // The tree re-reads its selected folder, the list its current folder; clears the
    // pending refresh.
    void RefreshList();
    // The tree re-reads everything and selects (and expands) the list's folder.
    void SyncTreeToList();
    // End of a job: refresh now, re-open the folder watch half a second later.
    void OnJobDone();
    // Closes the folder watch (a job starts, the view goes).
    void StopFolderWatch();
    void SetRefreshPending() { m_bRefreshPending = 1; }
    // The list's current folder path; empty for a virtual folder or none.
    CString GetCurrentFolder() const;
    // The change handle of the folder watch; null when none is held.
    HANDLE GetFolderWatch() const { return m_hChangeHandle; }

    int m_bAutoPreview;
    int m_bTextView;
    int m_bImageView;
    int m_bAsyncVideo;
    int m_nThumbSize;
    // The temporary decrypted file the wipe timer deletes.
    CString m_fileToWipe;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnSize(UINT nType, int cx, int cy);
    void OnSetFocus(CWnd* pOldWnd);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnTimer(UINT_PTR nIDEvent);

    // Navigation and history.
    LRESULT OnChangeCurrentFolder(WPARAM wParam, LPARAM lParam);
    LRESULT OnAfterShellCommand(WPARAM wParam, LPARAM lParam);
    LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);
    void OnFolderUp();
    void OnUpdateFolderUp(CCmdUI* pCmdUI);
    void OnBack();
    void OnUpdateBack(CCmdUI* pCmdUI);
    void OnForward();
    void OnUpdateForward(CCmdUI* pCmdUI);
    void OnHistoryFolder(UINT nID);
    void OnClearHistory();
    void OnRefresh();
    // The list's folder path, else its display name, else "????".
    CString GetFolderText() const;
    // Watches the folder for added, removed and renamed files and folders; network
    // paths (starting with a backslash) and paths that cannot be watched get none.
    void StartFolderWatch(const CString& folder);

    // Commands.
    void OnFind();
    void OnViewStyle(UINT nID);
    void OnUpdateViewStyle(CCmdUI* pCmdUI);
    void OnThumbSize(UINT nID);
    void OnUpdateThumbSize(CCmdUI* pCmdUI);
    void OnNextThumbSize();
    void OnUpdateNextThumbSize(CCmdUI* pCmdUI);
    void OnEnterPassword();
    void OnEncryptFolder();
    void OnEncryptSelected();
    void OnDecryptFolder();
    void OnDecryptSelected();
    // "DeCrypt Selected To...": decrypted copies of the selection in a folder the user picks.
    void OnDecryptSelectedTo();
    void OnVerifyRecovery();
    void OnRepairFiles();
    void OnIntegrityTest();
    void OnZipFolder();
    void OnUnzipFolder();
    void OnAllowDoubleClick();
    void OnUpdateAllowDoubleClick(CCmdUI* pCmdUI);
    void OnAutoPreview();
    void OnUpdateAutoPreview(CCmdUI* pCmdUI);
    void OnSecureTextView();
    void OnUpdateSecureTextView(CCmdUI* pCmdUI);
    void OnSecureImageView();
    void OnUpdateSecureImageView(CCmdUI* pCmdUI);
    // "Settings...": the settings dialog, pre-filled and stored back on OK.
    void OnSettings();
    LRESULT OnListCommand(WPARAM wParam, LPARAM lParam);
    // The selection into the document's list; false (with the message) when empty.
    bool TakeSelection(LPCWSTR emptyMessage);

    HANDLE m_hChangeHandle = nullptr;
    BYTE m_bRefreshPending = 0;
    CStringArray m_findHits;
    CString m_lastFindText;
    int m_nHitIndex = 0;
    CStringArray m_history;
    int m_historyIndex = -1;
    CMyMFCShellListCtrl m_wndList;

    DECLARE_MESSAGE_MAP()
};
