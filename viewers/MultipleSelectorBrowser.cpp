// CMultipleSelectorBrowser: construction, the window's life, the layout and the loader
// thread with its hand-over of finished thumbnails to the UI thread.
#include "viewers/MultipleSelectorBrowser.h"

#include "framework/MessageMap.h"
#include "framework/base/Trace.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdint>

BEGIN_MESSAGE_MAP(CMultipleSelectorBrowser, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_DESTROY()
ON_WM_KILLFOCUS()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_SETCURSOR()
ON_MESSAGE(WM_MOUSELEAVE, &CMultipleSelectorBrowser::OnMouseLeave)
ON_MESSAGE(WM_THUMB_READY, &CMultipleSelectorBrowser::OnThumbReady)
END_MESSAGE_MAP()

namespace {

// Helper decoders besides the first: one less than the processors, at most 3.
constexpr DWORD kMaxHelpers = 3;
// How long PauseLoading waits for a decode in progress to be cancelled.
constexpr DWORD kPauseWait = 3000;

} // namespace

CMultipleSelectorBrowser::CMultipleSelectorBrowser() : m_pLoaderWnd(this)
{
    m_hHandCursor = LoadCursorW(nullptr, IDC_HAND);
    // Built here, on the UI thread: a cipher object clears the cipher's global stop
    // request when it is made.
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const DWORD helpers = std::min(kMaxHelpers, system.dwNumberOfProcessors > 1 ? system.dwNumberOfProcessors - 1 : 0);
    m_loader = std::make_shared<CThumbLoader>(helpers + 1);
    m_strPicturesFolder = GetSpecialFolderPath(CSIDL_MYPICTURES);
    m_strDesktopFolder = GetSpecialFolderPath(CSIDL_DESKTOP);
}

CMultipleSelectorBrowser::~CMultipleSelectorBrowser()
{
    // Run uses the members: the thread ends before they go. Decoders still at work keep
    // the loader's state, not this object.
    StopLoader();
    m_entries.clear();
    if (m_menuFont)
        DeleteObject(m_menuFont);
}

BOOL CMultipleSelectorBrowser::CreateAndShow(const CRect& rect, CWnd* parent)
{
    if (!m_hWnd && !Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, kControlId))
        return FALSE;
    m_loader->SetWindow(m_hWnd);
    ShowWindow(SW_SHOW);
    return TRUE;
}

CRect CMultipleSelectorBrowser::ClientRect() const
{
    CRect client;
    if (m_hWnd)
        GetClientRect(&client);
    return client;
}

void CMultipleSelectorBrowser::LoadTiles()
{
    m_folderTile.LoadFromResource(kFolderResource, L"PNG");
    m_parentTile.LoadFromResource(kParentResource, L"PNG");
}

void CMultipleSelectorBrowser::SetupThumbnailCells()
{
    if (!m_spinner.IsValid())
        m_spinnerFrame = m_spinner.LoadFromResource(kSpinnerResource, L"PNG") == 0 ? 0 : -1;
    LoadTiles();
    const int width = ClientRect().Width();
    SetThumbBox(static_cast<UINT>(std::max(0, m_grid.CellWidth(width) - 10)),
                static_cast<UINT>(std::max(0, m_grid.CellHeight(width) - 20)));
    if (m_folderTile.IsValid() && m_folderTile.GetWidth() > 0 && m_folderTile.GetHeight() > 0 && m_thumbWidth > 0 &&
        m_thumbHeight > 0) {
        // The largest size of the folder tile's aspect inside the box.
        const UINT tileWidth = m_folderTile.GetWidth(), tileHeight = m_folderTile.GetHeight();
        int fitWidth = static_cast<int>(m_thumbWidth);
        int fitHeight = static_cast<int>(static_cast<uint64_t>(fitWidth) * tileHeight / tileWidth);
        if (fitHeight > static_cast<int>(m_thumbHeight)) {
            fitHeight = static_cast<int>(m_thumbHeight);
            fitWidth = static_cast<int>(static_cast<uint64_t>(fitHeight) * tileWidth / tileHeight);
        }
        if (fitWidth > 0 && fitHeight > 0) {
            m_folderTile.ResizeTo(CSize(fitWidth, fitHeight), 0);
            if (m_parentTile.IsValid())
                m_parentTile.ResizeTo(CSize(fitWidth, fitHeight), 0);
        }
    }
    m_folderTileBitmap.Make(m_folderTile);
    m_parentTileBitmap.Make(m_parentTile);
    m_spinnerBitmap.Make(m_spinner);
    if (!IsRunning())
        Start();
}

BOOL CMultipleSelectorBrowser::RecalcLayout()
{
    if (!m_hWnd)
        return FALSE;
    const int width = ClientRect().Width();
    m_grid.RecalcColumns(width);
    SetThumbBox(static_cast<UINT>(std::max(0, m_grid.CellWidth(width) - 10)),
                static_cast<UINT>(std::max(0, m_grid.CellHeight(width) - 20)));
    return TRUE;
}

void CMultipleSelectorBrowser::SetThumbBox(UINT width, UINT height)
{
    m_thumbWidth = width;
    m_thumbHeight = height;
    m_loader->SetBox(width, height);
}

void CMultipleSelectorBrowser::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    RecalcLayout();
}

BOOL CMultipleSelectorBrowser::OnEraseBkgnd(CDC*)
{
    return TRUE;   // the paint covers the whole client area
}

void CMultipleSelectorBrowser::StopLoader()
{
    m_loader->Stop();
    // The loader's thread only waits for the stop: it ends at once.
    if (IsRunning())
        Stop();
}

void CMultipleSelectorBrowser::OnDestroy()
{
    StopLoader();
    KillTimer(kBounceTimer);
    CWnd::OnDestroy();
}

CString CMultipleSelectorBrowser::GetSpecialFolderPath(int csidl)
{
    HMODULE shell = LoadLibraryW(L"shell32.dll");
    if (!shell)
        return CString();
    using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    auto* getPath = reinterpret_cast<GetFolderPath>(reinterpret_cast<void*>(GetProcAddress(shell, "SHGetFolderPathW")));
    wchar_t path[MAX_PATH] = {};
    CString result;
    if (getPath && SUCCEEDED(getPath(nullptr, csidl, nullptr, 0, path)))
        result = path;
    FreeLibrary(shell);
    return result;
}

// ---- Slots ----

void CMultipleSelectorBrowser::RequestThumbnail(const CString& path)
{
    {
        CThumbLoader::Lock lock(*m_loader);
        for (auto& slot : m_loader->slots) {
            if (slot->m_keyPath == path) {
                slot->m_bWanted = 1;
                return;
            }
        }
        if (m_ringIndex >= kSlotCount || m_ringIndex < 0)
            m_ringIndex = 0;
        CThumbSlot& slot = *m_loader->slots[static_cast<size_t>(m_ringIndex)];
        slot.m_keyPath = path;
        slot.m_bLoaded = 0;
        slot.m_bWanted = 1;
        slot.m_bTaken = 0;
        ++slot.m_generation;
        m_ringIndex = (m_ringIndex + 1) % kSlotCount;
    }
    m_loader->Wake();
}

void CMultipleSelectorBrowser::ResetThumbnails()
{
    CThumbLoader::Lock lock(*m_loader);
    for (auto& slot : m_loader->slots) {
        slot->m_keyPath.Empty();
        slot->m_bLoaded = 0;
        slot->m_bWanted = 0;
        slot->m_bTaken = 0;
        ++slot->m_generation;
    }
}

void CMultipleSelectorBrowser::ResetThumbnailsAndImages()
{
    ResetThumbnails();
    // Only the UI thread touches slot images: the decoders hand their pictures over.
    for (auto& slot : m_loader->slots) {
        slot->m_bitmap.Release();
        slot->m_image.Release();
    }
}

// ---- Loader ----

void CMultipleSelectorBrowser::PauseLoading()
{
    // No message is dispatched meanwhile: nothing can close the browser under this call.
    if (!m_loader->Pause(kPauseWait))
        TRACE(L"thumbnails: a decoder still reads after the pause wait");
    // What was handed over before the pause is stored now; nothing arrives while paused.
    OnThumbReady(0, 0);
}

void CMultipleSelectorBrowser::ResumeLoading() { m_loader->Resume(); }

void CMultipleSelectorBrowser::Run()
{
    if (!CThumbLoader::StartDecoders(m_loader))
        return;
    while (!m_bStop && !m_loader->WaitForStop(100)) {
    }
    // Stopped through CThread::Stop alone: the decoders stop too.
    m_loader->Stop();
}

LRESULT CMultipleSelectorBrowser::OnThumbReady(WPARAM, LPARAM)
{
    bool stored = false;
    for (std::unique_ptr<CThumbResult>& result : m_loader->TakeResults()) {
        const int index = result->slot;
        if (index < 0 || index >= kSlotCount)
            continue;
        CThumbSlot& slot = *m_loader->slots[static_cast<size_t>(index)];
        // A picture made for an earlier request of the slot is dropped (wiped as it goes).
        if (slot.m_generation != result->generation || slot.m_bLoaded)
            continue;
        slot.m_image.TakeOver(result->image);
        if (slot.m_bitmap.Make(slot.m_image))
            slot.m_image.Release();
        CThumbLoader::Lock lock(*m_loader);
        slot.m_bLoaded = 1;
        stored = true;
    }
    if (stored && !m_bStop && m_pLoaderWnd && m_pLoaderWnd->m_hWnd)
        m_pLoaderWnd->Invalidate(TRUE);
    return 0;
}
