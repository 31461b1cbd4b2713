#include "viewers/PreviewAniGifWnd.h"

#include "core/FileCipher.h"
#include "framework/MessageMap.h"
#include "framework/base/Trace.h"
#include "framework/gdi/PaintDC.h"
#include "imaging/ImgApi.h"
#include "imaging/base/ThreadState.h"
#include "viewers/ISImageEx.h"
#include "viewers/MemDC2.h"
#include "viewers/PicturePlacement.h"

#include <algorithm>
#include <new>
#include <utility>

BEGIN_MESSAGE_MAP(CPreviewAniGifWnd, CWnd)
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_MESSAGE(WM_ANIGIF_FRAME, &CPreviewAniGifWnd::OnFrame)
END_MESSAGE_MAP()

namespace {

// The largest canvas played: 64 megapixels (256 MB as R, G, B, A).
constexpr uint64_t kMaxCanvasPixels = 64ull * 1024 * 1024;
// How often a pause looks at the stop flag.
constexpr DWORD kPauseStep = 20;

// Cancels the library's long operations (the decoding of the whole file) once the
// player is asked to stop.
int ContinueUnlessStopped(UINT, UINT, void* user)
{
    return static_cast<CPreviewAniGifWnd*>(user)->m_bStop ? 0 : 1;
}

void FreeWiped(BYTE*& buffer, size_t size)
{
    if (!buffer)
        return;
    WipePixelsBeforeFree(buffer, size);
    delete[] buffer;
    buffer = nullptr;
}

} // namespace

CPreviewAniGifWnd::~CPreviewAniGifWnd()
{
    // Run uses the members: the thread ends before they go.
    if (IsRunning())
        StopPlayer();
    ReleaseFrame();
}

BOOL CPreviewAniGifWnd::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW)), L"", style,
                        rect, parent, id);
}

BOOL CPreviewAniGifWnd::DestroyWindow()
{
    StopPlayer();
    return CWnd::DestroyWindow();
}

void CPreviewAniGifWnd::OnDestroy()
{
    StopPlayer();
    ReleaseFrame();
    CWnd::OnDestroy();
}

void CPreviewAniGifWnd::StopPlayer()
{
    if (!IsRunning())
        return;
    Stop();
    while (WaitForThread(100)) {
    }
    // A player that had to be terminated left its own buffers behind.
    const size_t pixels = static_cast<size_t>(m_nPlayWidth) * m_nPlayHeight;
    FreeWiped(m_pCanvas, pixels * 4);
    FreeWiped(m_pNextRGB, pixels * 3);
}

void CPreviewAniGifWnd::PlayFile(LPCWSTR path)
{
    if (!m_hWnd)
        return;
    StopPlayer();
    ReleaseFrame();
    m_strPath = path;
    ShowWindow(SW_SHOW);
    Invalidate();
    Start();
}

void CPreviewAniGifWnd::StopAndHide()
{
    if (IsRunning())
        Stop();
    if (m_hWnd)
        ShowWindow(SW_HIDE);
    if (!IsRunning())
        ReleaseFrame();
}

void CPreviewAniGifWnd::ReleaseFrame()
{
    m_bPlaying = FALSE;
    FreeWiped(m_pFrameRGB, static_cast<size_t>(m_nFrameWidth) * m_nFrameHeight * 3);
    m_nFrameWidth = m_nFrameHeight = 0;
}

DWORD CPreviewAniGifWnd::FrameDuration(int delay) { return delay > 0 ? static_cast<DWORD>(delay) * 10 : 50; }

void CPreviewAniGifWnd::Pause(DWORD milliseconds)
{
    const DWORD start = GetTickCount();
    while (!m_bStop) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= milliseconds)
            break;
        WaitForThread(std::min(kPauseStep, milliseconds - elapsed));
    }
}

void CPreviewAniGifWnd::Run()
{
    const CString path = m_strPath;
    VevArevoz::ISSetProgressCallback(ContinueUnlessStopped, this);
    VevArevoz::ISAnimatedGIFRenderer* renderer = nullptr;
    int width = 0, height = 0;
    if (IsEncryptedFilePath(path)) {
        // The plaintext lives only until the renderer has decoded it; the cipher wipes it.
        CFileCipher cipher;
        CString original;
        if (cipher.DecryptToMemory(path, original) == 0 && cipher.m_pDecrypted && cipher.m_nDecryptedSize > 0 &&
            cipher.m_nDecryptedSize <= 0xFFFFFFFFull) {
            if (VevArevoz::CISIO* source =
                    img_OpenMemorySource(cipher.m_pDecrypted, static_cast<DWORD>(cipher.m_nDecryptedSize))) {
                renderer = img_InitRenderAnimatedGIF(source, &width, &height, 0);
                img_CloseSource(source);
            }
        }
    } else if (VevArevoz::CISIO* source = img_OpenFileSourceW(path)) {
        renderer = img_InitRenderAnimatedGIF(source, &width, &height, 0);
        img_CloseSource(source);
    }
    const uint64_t pixels = static_cast<uint64_t>(width > 0 ? width : 0) * static_cast<uint64_t>(height > 0 ? height : 0);
    if (renderer && pixels > 0 && pixels <= kMaxCanvasPixels) {
        m_nPlayWidth = width;
        m_nPlayHeight = height;
        m_pCanvas = new (std::nothrow) BYTE[pixels * 4];
        m_pNextRGB = new (std::nothrow) BYTE[pixels * 3];
        int delay = 0;
        while (m_pCanvas && m_pNextRGB && !m_bStop && img_AnimatedGIFGetNextFrame(renderer, m_pCanvas, &delay, 0)) {
            // Transparent pixels (the canvas starts transparent) show the window's background.
            BlendRGBAOverColour(m_pCanvas, static_cast<size_t>(pixels), kBackground, m_pNextRGB);
            // The window takes the frame over and gives back the one it painted before.
            if (!::IsWindow(m_hWnd) || !::SendMessageW(m_hWnd, WM_ANIGIF_FRAME, 0, 0)) {
                m_bStop = true;
                break;
            }
            Pause(FrameDuration(delay));
        }
        // At the end of the animation the last frame stays on show.
        FreeWiped(m_pCanvas, pixels * 4);
        FreeWiped(m_pNextRGB, pixels * 3);
    }
    if (renderer)
        img_ReleaseAnimatedGIFRenderer(renderer);
    VevArevoz::ISSetProgressCallback(nullptr, nullptr);
    if (m_bStop)
        TRACE(L"preview: GIF player stopped");
}

LRESULT CPreviewAniGifWnd::OnFrame(WPARAM, LPARAM)
{
    if (m_bStop)
        return 0;
    if (!m_pFrameRGB || m_nFrameWidth != m_nPlayWidth || m_nFrameHeight != m_nPlayHeight) {
        ReleaseFrame();
        m_pFrameRGB = new (std::nothrow) BYTE[static_cast<size_t>(m_nPlayWidth) * m_nPlayHeight * 3];
        if (!m_pFrameRGB)
            return 0;
        m_nFrameWidth = m_nPlayWidth;
        m_nFrameHeight = m_nPlayHeight;
    }
    std::swap(m_pFrameRGB, m_pNextRGB);
    m_bPlaying = TRUE;
    ++m_nFramesShown;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return 1;
}

BOOL CPreviewAniGifWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CPreviewAniGifWnd::PaintTo(CDC* dc, const CRect& client) const
{
    dc->FillSolidRect(client, kBackground);
    if (!m_bPlaying || !m_pFrameRGB || client.IsRectEmpty())
        return;
    const int width = m_nFrameWidth, height = m_nFrameHeight;
    const CRect target = PlacePicture(width, height, client, m_bFitToWindow);
    if (target.Width() == width && target.Height() == height) {
        img_DrawRGB(*dc, m_pFrameRGB, width, height, width * 3, target.left, target.top, nullptr);
        return;
    }
    const int mode = ::SetStretchBltMode(*dc, COLORONCOLOR);
    img_StretchDrawRGB(*dc, m_pFrameRGB, width, height, width * 3, target.left, target.top, target.Width(),
                       target.Height());
    ::SetStretchBltMode(*dc, mode);
}

void CPreviewAniGifWnd::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    CMemDC2 memory(&paint, client);
    PaintTo(&memory, client);
}
