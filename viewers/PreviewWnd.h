// CPreviewWnd: shows one picture, loaded on the window's own worker thread. An
// encrypted file is decrypted into memory with the program's current file key and read
// from there, so the picture never reaches the disk in the clear. Requests that arrive
// while a load runs wait: only the latest one is loaded once the loader is idle. The
// loader builds the picture privately and hands it over by message; a GIF is handed to
// the child window that plays it. Stopping the loader cancels the image library's
// work at its next progress report.
#pragma once

#include "framework/Wnd.h"
#include "viewers/ISImageEx.h"
#include "viewers/PreviewAniGifWnd.h"
#include "worker/Thread.h"

#include <atomic>

// Sent by the loader to its window, synchronously, when a load has ended; wParam is
// how it ended (CPreviewWnd::LoadOutcome).
constexpr UINT WM_PREVIEW_LOADED = 0x7FC;

class CPreviewWnd : public CWnd, public CThread {
public:
    enum LoadOutcome : WPARAM { kLoadShowPicture = 0, kLoadPlayGif = 1, kLoadStopped = 2 };
    static constexpr UINT kPlayerId = 1234568;

    CPreviewWnd() = default;
    ~CPreviewWnd() override;

    // Creates the window and, hidden inside it, the GIF player.
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Requests to show a file. An encrypted file is read with the program's current file
    // key; no password travels with the request.
    void ShowFile(LPCWSTR path);
    void ShowEncryptedFile(LPCWSTR path);
    // While no load runs: lets go of the picture and stops and hides the GIF player.
    void ReleaseImageIfIdle();
    // Stops the loader, then the GIF player, and waits until both have ended.
    void StopLoaders();
    // Fit to the window (the pane) or full size (the viewer), for pictures and GIFs.
    void SetFitToWindow(BOOL fit);

    // Draws the client area (background, the picture fitted and centred) into `dc`.
    void PaintTo(CDC* dc, const CRect& client) const;

    void Run() override;

    // Called on the loader's thread at every progress report of the image library,
    // before the report answers; null (the default) for none. For tests.
    using ProgressHook = void (*)(CPreviewWnd* window);
    static void SetProgressHook(ProgressHook hook);

    CISImageEx m_image;
    BOOL m_bFitToWindow = TRUE;
    CString m_strPath;
    std::atomic<BOOL> m_bBusy{FALSE};
    CString m_strPending;
    CPreviewAniGifWnd m_gif;
    BYTE m_bDecrypted = 0;

    // Background of the preview.
    static constexpr COLORREF kBackground = RGB(0xF8, 0xDE, 0xDE);

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnSize(UINT nType, int cx, int cy);
    void OnTimer(UINT_PTR nIDEvent);
    void OnDestroy();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnPaint();
    LRESULT OnPreviewLoaded(WPARAM outcome, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // Timer of a new request, and of the retry while the loader is busy.
    static constexpr UINT_PTR kRequestTimer = 1;
    static constexpr UINT_PTR kRetryTimer = 0;

    // The load itself, on the loader's thread: what the window is to do with it.
    LoadOutcome Load(const CString& path, const CRect& client);
    static int ContinueUnlessStopped(UINT done, UINT total, void* user);

    // What a load produced, handed to m_image on the UI thread (in OnPreviewLoaded) so
    // that a paint never reads a buffer the loader is replacing.
    CISImageEx m_loaded;
    BYTE m_loadedDecrypted = 0;
};
