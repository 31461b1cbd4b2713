// CMultipleSelectorBrowser: the thumbnail view of one folder, a child window that the
// main view lays over its file list. Sub-folders come first, then the folder's pictures
// with thumbnails; encrypted files and folders show under their stored (deciphered)
// names. Thumbnails are made by the browser's loader into a ring of 200 slots; only
// slots of cells visible at the last paint are loaded.
//
// Threads: everything runs on the UI thread except the loader. Its thread (Run) starts a
// few decoder threads (CThumbLoader), one picture each at a time, so that a screen of
// photographs fills in about the time of a few, and lives until the loader is stopped.
// The decoders share the loader's state with the browser, never the browser itself; they
// hand their pictures over through the loader's queue, and the UI thread stores a
// picture only when its slot still holds the same request (its generation). A decode in
// progress is cancelled through the image library's progress callback as soon as the
// loader is stopped or paused or its slot is given away. Neither stopping nor pausing
// dispatches messages or waits for a decoder that does not answer (a slow drive): such a
// decoder ends on its own later, with the loader's state it holds.
//
// The browser tells its parent about the user's actions with synchronous messages that
// carry no path: the parent reads m_strCurrentItem and m_strCurrentFolder.
#pragma once

#include "core/FileCipher.h"
#include "framework/Wnd.h"
#include "res/Resource.h"
#include "viewers/BrowserEntry.h"
#include "viewers/BrowserGrid.h"
#include "viewers/ISImageEx.h"
#include "viewers/ThumbLoader.h"
#include "worker/Thread.h"

#include <memory>
#include <vector>

// Messages to the parent (wParam as given, lParam 0). The first two are the file
// list's messages of the same meaning, defined alike.
#define WM_LIST_SELCHANGE 0x7F5   // the selection changed
#define WM_OPEN_SECURE 0x7F6      // open the selected path: wParam 0 text editor, 1 image viewer
#define WM_SHOW_FOLDER 0x7F7      // the browser entered a folder; wParam 1

class CDC;

class CMultipleSelectorBrowser : public CWnd, public CThread {
public:
    static constexpr UINT kControlId = 123456;
    static constexpr int kSlotCount = CThumbLoader::kSlotCount;
    // Resources of type "PNG": the spinner strip (12 frames), the folder and ".." tiles.
    static constexpr UINT kSpinnerResource = IDR_BROWSER_SPINNER;
    static constexpr UINT kFolderResource = IDR_BROWSER_FOLDER;
    static constexpr UINT kParentResource = IDR_BROWSER_PARENT;
    static constexpr int kSpinnerFrames = 12;
    // The frame around the enlarged picture.
    static constexpr COLORREF kEnlargedFrame = 0x645550;

    CMultipleSelectorBrowser();
    ~CMultipleSelectorBrowser() override;

    // ---- Called by the view ----
    BOOL CreateAndShow(const CRect& rect, CWnd* parent);
    void SetupThumbnailCells();
    void BrowseFolder(LPCWSTR path);
    BOOL RecalcLayout();
    void ResetThumbnails();
    // A job is about to change files: the loader stops reading them (a decode in
    // progress is cancelled and waited for, for at most a few seconds, without
    // dispatching messages) until the next BrowseFolder.
    void PauseLoading();
    void ResumeLoading();
    // Scrolls one row per message; FALSE when the window does not exist.
    BOOL ScrollByWheel(UINT flags, short delta, int x, int y);
    // Opens the enlarged view of an entry, or closes it when it is open. While it is
    // open the browser holds the focus: Esc, a change of folder and another window
    // taking the focus close it, so that a decrypted picture never stays on screen after
    // the user has turned to something else.
    void ShowEnlarged(int index);

    // ---- Reading ----
    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    const CBrowserEntry* GetEntry(int index) const;
    CString GetEntryPath(int index) const;
    int HitTest(int x, int y) const;
    static bool FolderExists(LPCWSTR path);
    static CString GetSpecialFolderPath(int csidl);
    // The file is listed and has a picture's name: its own, or an encrypted file's
    // stored name (display name out).
    bool IsImageFile(const CString& path, CString& displayName);

    // The loader's thread: starts the decoders and lives until the loader is stopped.
    void Run() override;
    // The loader's state, shared with its decoder threads.
    std::shared_ptr<CThumbLoader> m_loader;

    CWnd* m_pLoaderWnd;
    UINT m_thumbWidth = 100, m_thumbHeight = 100;
    CString m_strCurrentFolder;   // with a trailing "\"
    CString m_strCurrentItem;     // the entry last pressed
    CString m_strSearch;          // the type-ahead filter
    CString m_strPicturesFolder, m_strDesktopFolder;
    CBrowserGrid m_grid;
    // The images drawn for folders and "..", released by the view before a new size.
    CISImageEx m_folderTile, m_parentTile;
    CISImageEx m_spinner;
    // The same three ready to draw, made by SetupThumbnailCells (empty when an image is
    // not 24 bits a pixel: the image itself is drawn then).
    CThumbBitmap m_folderTileBitmap, m_parentTileBitmap, m_spinnerBitmap;
    int m_spinnerFrame = 0;       // -1: the strip is missing, draw the image whole
    DWORD m_spinnerTick = 0;

    // Interaction state.
    int m_hoverIndex = -1, m_focusIndex = -1, m_pressedIndex = 0;
    BOOL m_bPressed = FALSE, m_bDragScrolled = FALSE;
    CPoint m_pressPoint, m_lastPoint;
    BOOL m_bScrollBarHot = FALSE, m_bThumbDrag = FALSE;
    int m_grabOffset = 0;
    CRect m_thumbRect, m_trackRect;
    BOOL m_bTrackingLeave = FALSE;
    BOOL m_bSearchSelected = TRUE;
    BOOL m_bKeyboard = TRUE;
    CRect m_escRect;
    CISImageEx m_enlarged;
    CString m_enlargedCaption;

    // ---- Slots (tests read them) ----
    const CThumbSlot& GetSlot(int index) const { return *m_loader->slots[static_cast<size_t>(index)]; }
    // A slot for the path: wanted again when it has one, else the oldest one recycled.
    void RequestThumbnail(const CString& path);
    void ResetThumbnailsAndImages();

    // ---- Drawing (the paint goes through these; public for tests) ----
    void PaintTo(CDC* dc, const CRect& client);
    static void FillGradient(CDC* dc, const CRect& rect, COLORREF top, COLORREF bottom, BOOL horizontal);
    static void DrawShadow(CDC* dc, const CRect& rect, int width);
    static void FillDisc(CDC* dc, int diameter, int centreX, int centreY, COLORREF colour);

    // ---- Keys (PreTranslateMessage without the window checks) ----
    // True when the key was consumed.
    bool HandleKey(UINT key, bool altOrCtrl);

    LRESULT OnThumbReady(WPARAM wParam, LPARAM lParam);

protected:
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnSize(UINT nType, int cx, int cy);
    void OnDestroy();
    void OnKillFocus(CWnd* pNewWnd);
    void OnTimer(UINT_PTR nIDEvent);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    DECLARE_MESSAGE_MAP()

private:
    static constexpr UINT_PTR kBounceTimer = 1;
    static constexpr UINT kBounceInterval = 15;

    // Listing.
    void Refresh();
    void RefreshAndTop();
    void ListFolder(CString folder);
    void ListRoot(bool special);
    void AddEntry(const CString& path, const CString& displayName, BOOL folder);
    void ClearEntries();
    // The text the filter is tested against: the display name when there is one.
    bool MatchesSearch(const CString& name) const;
    // Steps 2 and 3 of browsing: a trailing "\.." goes to the parent folder; a folder
    // that does not exist becomes the root view (empty).
    static CString NormaliseFolder(CString path);

    // Drawing.
    void DrawEntryCell(CDC* dc, const CRect& cell, int index);
    void DrawThumbnail(CDC* dc, const CRect& cell, const CString& path, BOOL selected, BOOL encrypted, BOOL gif);
    void DrawScrollBar(CDC* dc, const CRect& client);
    void DrawEnlarged(CDC* dc, const CRect& client);
    void DrawSearchBar(CDC* dc, const CRect& client);
    void LoadTiles();

    // Input.
    void EndPress();
    void SendToParent(UINT message, WPARAM wParam = 0);
    bool IsOnTrack(CPoint point) const;
    void TrackPressOnScrollBar(CPoint point);
    // Empty while the window does not exist.
    CRect ClientRect() const;
    // The enlarged view's picture: read from the file, or decrypted into memory.
    bool LoadEnlarged(const CString& path, const CRect& area);
    // Releases (wipes) the enlarged picture and repaints; false when none was shown.
    bool CloseEnlarged();

    // Loader.
    void SetThumbBox(UINT width, UINT height);
    // Stops the loader (its thread ends at once; decoders end on their own).
    void StopLoader();

    int m_ringIndex = 0;
    std::vector<std::unique_ptr<CBrowserEntry>> m_entries;
    CFileCipher m_fileCipher;   // the UI thread's: stored names
    HCURSOR m_hHandCursor = nullptr;
    HFONT m_menuFont = nullptr;
};
