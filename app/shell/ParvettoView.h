// CParvettoView: the view of the main frame. It fills its client area with the file
// list, follows the list's current folder (the history of visited folders behind Back,
// Forward and the history menu, and a change watch on the folder that refreshes the list
// when files appear or disappear), turns the menu and toolbar commands into the
// document's command entries with the current folder or the selection, opens encrypted
// files with their default application through temporary plaintext copies that it wipes
// once let go, and keeps the viewer settings ("Autopreview", "TextView", "ImageView",
// "AsyncVideo", "ThumbSize" in the profile section "Settings").
#pragma once

#include "app/jobs/StartedProgram.h"
#include "app/shell/MyMFCShellListCtrl.h"
#include "framework/base/Collections.h"
#include "framework/View.h"

class CCmdUI;
class CMultipleSelectorBrowser;
class CParvettoDoc;

class CParvettoView : public CView {
    DECLARE_DYNCREATE(CParvettoView)
public:
    // The history keeps at most this many folders after any change.
    static constexpr int kMaxHistory = 19;
    // Timers: wipe the temporary files other programs have let go; re-open the folder
    // watch after a job; start playing a large media file while it is being decrypted.
    static constexpr UINT_PTR kWipeTimer = 1;
    static constexpr UINT_PTR kWatchTimer = 2;
    static constexpr UINT_PTR kPlaybackTimer = 4;
    // The first look of the wipe timer after a file was opened, then the retries while
    // another program still holds a file, then the looks for copies written again by the
    // programs they were handed to, for as long as such a copy is listed.
    static constexpr UINT kWipeDelay = 1500;
    static constexpr UINT kWipeRetry = 500;
    static constexpr UINT kWipeWatch = 2000;
    // Early playback looks every half second whether this much of the file is written.
    static constexpr UINT kPlaybackPoll = 500;
    static constexpr ULONGLONG kEarlyPlaybackBytes = 4000000;
    // Playback states: none, early playback pending (timer 4), started early.
    enum { PLAYBACK_NONE = 0, PLAYBACK_PENDING = 1, PLAYBACK_STARTED = 2 };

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
    // A job starts: the thumbnail browser stops reading files until the job has ended.
    void PauseThumbnails();
    void ResumeThumbnails();
    void SetRefreshPending() { m_bRefreshPending = 1; }
    // The list's current folder path; empty for a virtual folder or none.
    CString GetCurrentFolder() const;
    // The thumbnail browser while it is shown over the list; null otherwise.
    CMultipleSelectorBrowser* GetThumbBrowser() const { return m_pThumbBrowser; }
    // The change handle of the folder watch; null when none is held.
    HANDLE GetFolderWatch() const { return m_hChangeHandle; }

    int m_bAutoPreview;
    int m_bTextView;
    int m_bImageView;
    int m_bAsyncVideo;
    int m_nThumbSize;
    // The temporary decrypted file the wipe timer deletes.
    CString m_fileToWipe;
    // The temporary file the streaming job is writing; empty when none.
    CString m_playingFile;
    BYTE m_playbackState = PLAYBACK_NONE;
    // The player started early on the playing file, handed the copy with it at the end.
    CStartedProgram m_earlyPlayer;

    // NOTIFY_STREAM_READY: the streaming job has ended (`complete`: the file holds the
    // whole plaintext). Opens the playing file unless playback started early, and wipes
    // it once its program lets go; a stopped or failed job's file is only wiped.
    void OpenDecodedStream(bool complete);
    // Wipes the temporary files the last session could not wipe (remembered in the
    // profile); the ones still held are wiped once their program lets go.
    void WipeTempFilesLeftBefore();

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
    // The list shows history entry i; an entry whose folder a job has renamed since
    // shows under the new name, which the entry takes. False when it cannot be shown.
    bool ShowHistoryEntry(INT_PTR i);
    // The first entry from i on, in steps of `step`, that can be shown (Back and
    // Forward pass over folders that are gone).
    void ShowHistoryFrom(INT_PTR i, int step);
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
    // "Show Thumbnails": the thumbnail browser over the list, or the list again.
    void OnViewThumbnails();
    void OnUpdateViewThumbnails(CCmdUI* pCmdUI);
    void CloseThumbnails();
    // Stores ThumbSize and gives the open browser cells of that size.
    void ApplyThumbSize();
    // The browser lists `folder`; unless `again`, not when it shows that folder already.
    void BrowseThumbnails(const CString& folder, bool again);
    LRESULT OnShowFolder(WPARAM wParam, LPARAM lParam);
    // While the browser is shown its current item is the selection (also stored as the
    // list's selected path); false when it is not shown.
    bool TakeThumbnailItem();
    // What the browser shows with a thumbnail and opens in the image viewer.
    static bool IsThumbnailPicture(const CString& path);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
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
    // The list's selection changed: with "Autopreview" on, the document previews it.
    LRESULT OnListSelChange(WPARAM wParam, LPARAM lParam);
    // Opens the list's selected path in a secure viewer (wParam 0 text, 1 image).
    LRESULT OnOpenSecure(WPARAM wParam, LPARAM lParam);
    // "DeCrypt Current Folder To...": enabled, does nothing.
    void OnDecryptFolderTo();
    // The folder picker of "Move To" (32826) and "Copy To" (32827), which no menu or
    // button carries: the chosen folder is only shown.
    void OnMoveTo();
    void OnCopyTo();
    void PickFolderAndShow(LPCWSTR title);

    // Temporary decryption. "Open File (Temp Decypt)" of the list's context item.
    void OpenTempDecrypted(const CString& path);
    // A decrypted copy handed to its default application (`open`: not opened yet; else
    // the player started early has it), then wiped once the program has had the chance
    // to open it and has let it go: media through the Streaming Format Monitor,
    // anything else by the wipe timer. A copy that no program opens (a message names
    // its type) is wiped at once.
    void OpenTemporaryCopy(const CString& file, bool open);
    // Wipes a copy no program was given; the wipe timer retries while it is held. True
    // when it was wiped (CTempWipeList::Discard).
    bool DiscardCopy(const CString& file);
    // The wipe timer: wipes every temporary file no program holds any more, and looks
    // again while some are held.
    void OnWipeTimer();
    // Timer 4: once enough of the playing file is written, opens it early.
    void OnPlaybackTimer();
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
    CMultipleSelectorBrowser* m_pThumbBrowser = nullptr;

    DECLARE_MESSAGE_MAP()
};
