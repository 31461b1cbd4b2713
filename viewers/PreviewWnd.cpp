#include "viewers/PreviewWnd.h"

#include "core/FileCipher.h"
#include "framework/MessageMap.h"
#include "framework/base/Trace.h"
#include "framework/gdi/PaintDC.h"
#include "imaging/base/ThreadState.h"
#include "viewers/MemDC2.h"
#include "viewers/PicturePlacement.h"

BEGIN_MESSAGE_MAP(CPreviewWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_MESSAGE(WM_PREVIEW_LOADED, &CPreviewWnd::OnPreviewLoaded)
END_MESSAGE_MAP()

namespace {

constexpr UINT kRedrawNow = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;

std::atomic<CPreviewWnd::ProgressHook> g_progressHook{nullptr};

// Whether the last four characters of a name, in lower case, are ".gif".
bool IsGifName(const CString& name)
{
    CString tail = name.Right(4);
    tail.MakeLower();
    return tail == L".gif";
}

} // namespace

void CPreviewWnd::SetProgressHook(ProgressHook hook) { g_progressHook = hook; }

CPreviewWnd::~CPreviewWnd()
{
    // Run uses the members: the thread ends before they go.
    if (IsRunning())
        Stop();
}

BOOL CPreviewWnd::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW)), L"", style,
                        rect, parent, id);
}

int CPreviewWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Without its player the window still shows pictures; a GIF then stays empty.
    CRect client(0, 0, lpCreateStruct->cx, lpCreateStruct->cy);
    if (m_gif.Create(WS_CHILD | WS_CLIPCHILDREN, client, this, kPlayerId))
        m_gif.ShowWindow(SW_HIDE);
    return 0;
}

void CPreviewWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (m_gif.m_hWnd)
        m_gif.SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPreviewWnd::SetFitToWindow(BOOL fit)
{
    m_bFitToWindow = fit;
    m_gif.m_bFitToWindow = fit;
}

void CPreviewWnd::ShowFile(LPCWSTR path)
{
    m_strPending = path;
    SetTimer(kRequestTimer, 10);
}

void CPreviewWnd::ShowEncryptedFile(LPCWSTR path) { ShowFile(path); }

void CPreviewWnd::ReleaseImageIfIdle()
{
    if (IsRunning())
        return;
    m_image.Release();
    if (m_gif.m_hWnd)
        m_gif.StopAndHide();
    if (m_hWnd)
        Invalidate();
}

void CPreviewWnd::StopLoaders()
{
    if (IsRunning()) {
        Stop();
        while (WaitForThread(100)) {
        }
    }
    m_gif.StopPlayer();
}

void CPreviewWnd::OnTimer(UINT_PTR nIDEvent)
{
    KillTimer(nIDEvent);
    if (!IsRunning()) {
        KillTimer(kRetryTimer);
        m_strPath = m_strPending;
        if (m_gif.m_hWnd)
            m_gif.StopAndHide();
        Start();
    } else {
        SetTimer(kRetryTimer, 200);
        m_bBusy = TRUE;
        RedrawWindow(nullptr, nullptr, kRedrawNow);
    }
}

void CPreviewWnd::OnDestroy()
{
    StopLoaders();
    CWnd::OnDestroy();
}

BOOL CPreviewWnd::OnEraseBkgnd(CDC*) { return FALSE; }

int CPreviewWnd::ContinueUnlessStopped(UINT, UINT, void* user)
{
    auto* window = static_cast<CPreviewWnd*>(user);
    if (ProgressHook hook = g_progressHook)
        hook(window);
    return window->m_bStop ? 0 : 1;
}

void CPreviewWnd::Run()
{
    TRACE(L"preview: loading");
    m_bBusy = TRUE;
    // Only invalidated from here: the UI thread paints when it gets to it.
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE);
    const CString path = m_strPath;
    CRect client;
    GetClientRect(&client);
    VevArevoz::ISSetProgressCallback(ContinueUnlessStopped, this);
    LoadOutcome outcome = Load(path, client);
    VevArevoz::ISSetProgressCallback(nullptr, nullptr);
    if (m_bStop) {
        m_loaded.Release();
        outcome = kLoadStopped;
        TRACE(L"preview: load stopped");
    } else {
        TRACE(L"preview: loaded");
    }
    // The UI thread takes the result over while this thread waits.
    SendMessage(WM_PREVIEW_LOADED, outcome);
    m_bBusy = FALSE;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE);
}

CPreviewWnd::LoadOutcome CPreviewWnd::Load(const CString& path, const CRect& client)
{
    m_loaded.Release();
    if (m_bFitToWindow)
        m_loaded.SetTargetBox(client.Width(), client.Height());
    else
        m_loaded.SetTargetBox(0, 0);
    bool loaded = false;
    if (IsEncryptedFilePath(path)) {
        m_loadedDecrypted = 1;
        CFileCipher cipher; // wipes the plaintext when it goes
        CString original;
        // A file that does not decrypt under the current key shows nothing: the
        // previous picture belongs to another file.
        if (cipher.DecryptToMemory(path, original) != 0 || !cipher.m_pDecrypted || cipher.m_nDecryptedSize == 0 ||
            cipher.m_nDecryptedSize > 0xFFFFFFFFull)
            return kLoadShowPicture;
        if (IsGifName(original))
            return kLoadPlayGif;
        loaded = m_loaded.LoadFromMemory(cipher.m_pDecrypted, static_cast<DWORD>(cipher.m_nDecryptedSize),
                                         kImgUnknown, 0, original) == 0;
    } else {
        m_loadedDecrypted = 0;
        if (IsGifName(path))
            return kLoadPlayGif;
        loaded = m_loaded.LoadFromFile(path, kImgUnknown, 0) == 0;
    }
    // Transparent pixels show the window's background.
    if (loaded && m_loaded.IsValid())
        loaded = m_loaded.ConvertTo24BitOver(kBackground) == 0;
    if (!loaded)
        m_loaded.Release();
    return kLoadShowPicture;
}

LRESULT CPreviewWnd::OnPreviewLoaded(WPARAM outcome, LPARAM)
{
    m_bDecrypted = m_loadedDecrypted;
    if (outcome == kLoadShowPicture && !m_bStop && m_loaded.IsValid()) {
        m_image.TakeOver(m_loaded);
    } else {
        m_image.Release();
        m_loaded.Release();
    }
    if (outcome == kLoadPlayGif && !m_bStop && m_gif.m_hWnd)
        m_gif.PlayFile(m_strPath);
    Invalidate();
    return 0;
}

void CPreviewWnd::PaintTo(CDC* dc, const CRect& client) const
{
    dc->FillSolidRect(client, kBackground);
    if (!m_image.IsValid() || client.IsRectEmpty())
        return;
    const int width = static_cast<int>(m_image.GetWidth()), height = static_cast<int>(m_image.GetHeight());
    const CRect target = PlacePicture(width, height, client, m_bFitToWindow);
    if (target.Width() == width && target.Height() == height)
        m_image.Draw(dc, target.TopLeft());
    else
        m_image.StretchDraw(dc, target);
}

void CPreviewWnd::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    // Drawn off screen first so that the background never flickers over the picture.
    CMemDC2 memory(&paint, client);
    PaintTo(&memory, client);
}
