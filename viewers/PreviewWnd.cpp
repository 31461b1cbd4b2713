#include "viewers/PreviewWnd.h"

#include "core/FileCipher.h"
#include "framework/gdi/PaintDC.h"
#include "framework/MessageMap.h"

#include <cstring>

BEGIN_MESSAGE_MAP(CPreviewWnd, CWnd)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_MESSAGE(WM_PREVIEW_LOADED, &CPreviewWnd::OnPreviewLoaded)
END_MESSAGE_MAP()

namespace {

constexpr UINT kRedrawNow = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;

} // namespace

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

void CPreviewWnd::ShowFile(LPCWSTR path)
{
    m_strPending = path;
    SetTimer(kRequestTimer, 10);
}

void CPreviewWnd::ShowEncryptedFile(LPCWSTR path, LPCWSTR /*password*/) { ShowFile(path); }

void CPreviewWnd::ReleaseImageIfIdle()
{
    if (!IsRunning()) {
        m_image.Release();
        if (m_hWnd)
            Invalidate();
    }
}

void CPreviewWnd::StopLoaders()
{
    if (IsRunning()) {
        Stop();
        while (WaitForThread(100)) {
        }
    }
}

void CPreviewWnd::OnTimer(UINT_PTR nIDEvent)
{
    KillTimer(nIDEvent);
    if (!IsRunning()) {
        KillTimer(kRetryTimer);
        m_strPath = m_strPending;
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

void CPreviewWnd::Run()
{
    m_bBusy = TRUE;
    RedrawWindow(nullptr, nullptr, kRedrawNow);
    const CString path = m_strPath;
    CRect client;
    GetClientRect(&client);
    m_loaded.Release();
    m_keepImage = false;
    bool loaded = false;
    if (IsEncryptedFilePath(path)) {
        CFileCipher cipher; // wipes the plaintext when it goes
        CString original;
        if (cipher.DecryptToMemory(path, original) != 0) {
            // Not readable under the current key: the previous picture stays.
            m_keepImage = true;
        } else if (cipher.m_pDecrypted && cipher.m_nDecryptedSize > 0) {
            if (m_bFitToWindow)
                m_loaded.SetTargetBox(client.Width(), client.Height());
            loaded = m_loaded.LoadFromMemory(cipher.m_pDecrypted, cipher.m_nDecryptedSize, kImgUnknown, 0,
                                             original) == 0;
            m_loadedDecrypted = 1;
        } else {
            m_loadedDecrypted = 1;
        }
    } else {
        if (m_bFitToWindow)
            m_loaded.SetTargetBox(client.Width(), client.Height());
        else
            m_loaded.SetTargetBox(0, 0);
        loaded = m_loaded.LoadFromFile(path, kImgUnknown, 0) == 0;
        m_loadedDecrypted = 0;
    }
    if (!m_keepImage) {
        if (loaded && m_loaded.IsValid())
            loaded = m_loaded.ConvertTo24Bit() == 0;
        if (!loaded)
            m_loaded.Release();
    }
    // The UI thread takes the result over while this thread waits.
    SendMessage(WM_PREVIEW_LOADED);
    m_bBusy = FALSE;
    RedrawWindow(nullptr, nullptr, kRedrawNow);
}

LRESULT CPreviewWnd::OnPreviewLoaded(WPARAM, LPARAM)
{
    if (!m_keepImage) {
        if (m_loaded.IsValid())
            m_image.TakeOver(m_loaded);
        else
            m_image.Release();
        m_bDecrypted = m_loadedDecrypted;
    }
    return 0;
}

void CPreviewWnd::PaintTo(CDC* dc, const CRect& client) const
{
    HBRUSH background = CreateSolidBrush(kBackground);
    ::FillRect(*dc, &client, background);
    DeleteObject(background);
    if (!m_image.IsValid() || client.IsRectEmpty())
        return;
    const int width = static_cast<int>(m_image.GetWidth()), height = static_cast<int>(m_image.GetHeight());
    const int clientWidth = client.Width(), clientHeight = client.Height();
    if (width >= clientWidth || height >= clientHeight || m_bFitToWindow) {
        // Fit, keeping the aspect ratio, centred.
        const double aspect = static_cast<double>(height) / width;
        int targetWidth = clientWidth;
        int targetHeight = static_cast<int>(clientWidth * aspect);
        if (targetHeight > clientHeight) {
            targetHeight = clientHeight;
            targetWidth = static_cast<int>(clientHeight / aspect);
        }
        const int left = client.left + clientWidth / 2 - targetWidth / 2;
        const int top = client.top + clientHeight / 2 - targetHeight / 2;
        m_image.StretchDraw(dc, CRect(left, top, left + targetWidth, top + targetHeight));
    } else {
        m_image.Draw(dc, CPoint(client.left + clientWidth / 2 - width / 2, client.top + clientHeight / 2 - height / 2));
    }
}

void CPreviewWnd::OnPaint()
{
    CPaintDC paint(this);
    CRect client;
    GetClientRect(&client);
    // Drawn off screen first so that the background never flickers over the picture.
    CDC memory;
    memory.CreateCompatibleDC(&paint);
    HBITMAP bitmap = CreateCompatibleBitmap(paint, client.Width(), client.Height());
    HGDIOBJ old = SelectObject(memory, bitmap);
    PaintTo(&memory, client);
    BitBlt(paint, 0, 0, client.Width(), client.Height(), memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    memory.DeleteDC();
}
