// CPreviewAniGifWnd: plays an animated GIF (plain, or encrypted and decrypted into
// memory only) on the window's own worker thread. The player composes each frame in
// buffers of its own and hands it to the UI thread with a synchronous message, where it
// becomes the frame that is painted; so a paint never reads a buffer the player writes
// or frees. Every frame buffer is wiped before it is freed.
#pragma once

#include "framework/Wnd.h"
#include "worker/Thread.h"

// Sent by the player to its window, synchronously, with each new frame.
constexpr UINT WM_ANIGIF_FRAME = 0x7FD;

class CPreviewAniGifWnd : public CWnd, public CThread {
public:
    CPreviewAniGifWnd() = default;
    ~CPreviewAniGifWnd() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    BOOL DestroyWindow() override;

    // Stops the running animation, shows the window and plays `path`.
    void PlayFile(LPCWSTR path);
    // Stops the animation, hides the window and lets go of the frame.
    void StopAndHide();
    // Stops the player and waits until it has ended; the frame stays.
    void StopPlayer();

    // How long a frame stays, from its delay in hundredths of a second: a delay of 0
    // (or less) shows it for 50 ms.
    static DWORD FrameDuration(int delay);
    // Draws the client area (background, the frame centred, scaled to fit when it does
    // not fit or fit-to-window is on) into `dc`.
    void PaintTo(CDC* dc, const CRect& client) const;

    void Run() override;

    CString m_strPath;
    // A frame is there to paint (UI thread).
    BOOL m_bPlaying = FALSE;
    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
    // The frame painted: rows of width x 3 bytes, R, G, B (UI thread).
    BYTE* m_pFrameRGB = nullptr;
    BOOL m_bFitToWindow = TRUE;
    // Frames handed over since the window was made.
    UINT m_nFramesShown = 0;

    static constexpr COLORREF kBackground = RGB(0xF8, 0xDE, 0xDE);

protected:
    void OnDestroy();
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnPaint();
    LRESULT OnFrame(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // Wipes and frees the painted frame (UI thread).
    void ReleaseFrame();
    // Waits `milliseconds`, or less when the player is asked to stop.
    void Pause(DWORD milliseconds);

    // The player's own buffers: the canvas the library composes into, and the next
    // frame, which the UI thread swaps with the painted one.
    BYTE* m_pCanvas = nullptr;
    BYTE* m_pNextRGB = nullptr;
    int m_nPlayWidth = 0;
    int m_nPlayHeight = 0;
};
