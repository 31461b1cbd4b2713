// CMultipleSelectorBrowser: the thumbnail view of one folder, a child window that the
// main view lays over its file list. Sub-folders come first, then the folder's pictures
// with thumbnails; encrypted files and folders show under their stored (deciphered)
// names. Thumbnails are made by the browser's loader into a ring of 200 slots; only
// slots of cells visible at the last paint are loaded.
//
// Threads: everything runs on the UI thread except the loader. Its thread (Run) decodes,
// and so do a few helper threads that it starts and joins, one picture each at a time,
// so that a screen of photographs fills in about the time of a few. A decoder takes a
// request (a slot's key, generation and box) under m_slotLock, makes the picture
// privately and hands it over with a synchronous WM_THUMB_READY; the UI thread stores it
// only when the slot still holds the same request (its generation). So no decoder
// writes anything the painter reads. The loader is stopped through the image library's
// progress callback, which cancels a decode in progress as soon as the stop flag is set
// or its slot is given away.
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
#include "viewers/ThumbnailMaker.h"
#include "worker/Thread.h"

#include <atomic>
#include <memory>
#include <vector>

// Messages to the parent (wParam as given, lParam 0). The first two are the file
// list's messages of the same meaning, defined alike.
#define WM_LIST_SELCHANGE 0x7F5   // the selection changed
#define WM_OPEN_SECURE 0x7F6      // open the selected path: wParam 0 text editor, 1 image viewer
#define WM_SHOW_FOLDER 0x7F7      // the browser entered a folder; wParam 1
// From the loader to its own window: wParam the slot index, lParam the CThumbResult.
constexpr UINT WM_THUMB_READY = 0x7F8;

class CDC;

// A picture the loader made for a slot, handed to the UI thread by WM_THUMB_READY.
struct CThumbResult {
    CISImageEx image;
    unsigned generation = 0;   // the slot's generation when the request was taken
};

class CMultipleSelectorBrowser;

// One decoding thread of the loader (the loader thread itself, or one of its helpers):
// its thumbnail maker and the request it is working on, which its progress callback
// checks.
struct CThumbDecoder {
    CMultipleSelectorBrowser* browser = nullptr;
    CThumbnailMaker maker;
    std::atomic<int> slot{-1};
    std::atomic<unsigned> generation{0};
};

class CMultipleSelectorBrowser : public CWnd, public CThread {
public:
    static constexpr UINT kControlId = 123456;
    static constexpr int kSlotCount = 200;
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
    // progress is cancelled and waited for) until the next BrowseFolder.
    void PauseLoading();
    void ResumeLoading();
    // Scrolls one row per message; FALSE when the window does not exist.
    BOOL ScrollByWheel(UINT flags, short delta, int x, int y);
    // Opens the enlarged view of an entry, or closes it when it is open.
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

    // The loader's body: thumbnails for the wanted slots, until m_bStop.
    void Run() override;
    // The decoders' progress callback in the image library (`user`: the CThumbDecoder):
    // 0, which cancels the decode, once the loader is asked to stop or the slot being
    // made has been given to another request.
    static int LoaderProgress(UINT done, UINT total, void* user);
    std::atomic<bool> m_bPaused{false};
    // The decoders (the first is the loader thread's own); fixed at construction.
    std::vector<std::unique_ptr<CThumbDecoder>> m_decoders;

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
    const CThumbSlot& GetSlot(int index) const { return *m_slots[static_cast<size_t>(index)]; }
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

    // Loader.
    // Under the lock: the wanted, unloaded slot that no decoder has taken (-1: none),
    // marked as taken, with its path, generation and the box to fit.
    int TakeNextRequest(CString& path, unsigned& generation, UINT& boxWidth, UINT& boxHeight);
    // One decoder's loop, until m_bStop.
    void DecodeLoop(CThumbDecoder& decoder);
    void StopLoader();

    std::vector<std::unique_ptr<CThumbSlot>> m_slots;
    int m_ringIndex = 0;
    std::vector<std::unique_ptr<CBrowserEntry>> m_entries;
    CFileCipher m_fileCipher;   // the UI thread's: stored names
    CRITICAL_SECTION m_slotLock;
    HANDLE m_wakeLoader = nullptr;
    HCURSOR m_hHandCursor = nullptr;
    HFONT m_menuFont = nullptr;
};
