// CPreviewWnd: shows one picture, loaded on the window's own worker thread. An
// encrypted file is decrypted into memory and read from there, so the picture never
// reaches the disk in the clear. Requests that arrive while a load runs wait: only the
// latest one is loaded once the loader is idle.
#pragma once

#include "framework/Wnd.h"
#include "viewers/ISImageEx.h"
#include "worker/Thread.h"

#include <atomic>

// Sent by the loader to its window, synchronously, when a load has ended.
constexpr UINT WM_PREVIEW_LOADED = 0x7FC;

class CPreviewWnd : public CWnd, public CThread {
public:
    CPreviewWnd() = default;
    ~CPreviewWnd() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // Requests to show a file. The password of the encrypted form is not needed here:
    // the loader decrypts with the program's current file key.
    void ShowFile(LPCWSTR path);
    void ShowEncryptedFile(LPCWSTR path, LPCWSTR password);
    void ReleaseImageIfIdle();
    void StopLoaders();

    // Draws the client area (background, the picture fitted and centred) into `dc`.
    void PaintTo(CDC* dc, const CRect& client) const;

    void Run() override;

    CISImageEx m_image;
    BOOL m_bFitToWindow = TRUE;
    CString m_strPath;
    std::atomic<BOOL> m_bBusy{FALSE};
    CString m_strPending;
    BYTE m_bDecrypted = 0;

    // Background of the preview.
    static constexpr COLORREF kBackground = RGB(0xF8, 0xDE, 0xDE);

protected:
    void OnTimer(UINT_PTR nIDEvent);
    void OnDestroy();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnPaint();
    LRESULT OnPreviewLoaded(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // Timer of a new request, and of the retry while the loader is busy.
    static constexpr UINT_PTR kRequestTimer = 1;
    static constexpr UINT_PTR kRetryTimer = 0;

    // What a load produced, handed to m_image on the UI thread (in OnPreviewLoaded) so
    // that a paint never reads a buffer the loader is replacing.
    CISImageEx m_loaded;
    bool m_keepImage = false;
    BYTE m_loadedDecrypted = 0;
};
