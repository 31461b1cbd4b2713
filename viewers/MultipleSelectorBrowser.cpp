// CMultipleSelectorBrowser: construction, the window's life, the layout and the loader
// thread with its hand-over of finished thumbnails to the UI thread.
#include "viewers/MultipleSelectorBrowser.h"

#include "framework/MessageMap.h"
#include "imaging/base/ThreadState.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <thread>

BEGIN_MESSAGE_MAP(CMultipleSelectorBrowser, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_DESTROY()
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

// Holds the slot lock for a scope.
class CSlotLock {
public:
    explicit CSlotLock(CRITICAL_SECTION& lock) : m_lock(lock) { EnterCriticalSection(&m_lock); }
    ~CSlotLock() { LeaveCriticalSection(&m_lock); }
    CSlotLock(const CSlotLock&) = delete;
    CSlotLock& operator=(const CSlotLock&) = delete;

private:
    CRITICAL_SECTION& m_lock;
};

// The loader does nothing while the box is this small or smaller.
constexpr UINT kMinBox = 5;
// Helper decoders besides the loader thread: one less than the processors, at most 3.
constexpr DWORD kMaxHelpers = 3;
// Waits of 100 ms for the loader to end when the window goes, before the hard stop.
constexpr int kStopWaits = 30;

} // namespace

CMultipleSelectorBrowser::CMultipleSelectorBrowser() : m_pLoaderWnd(this)
{
    InitializeCriticalSection(&m_slotLock);
    // Manual reset: every idle decoder wakes for a new request.
    m_wakeLoader = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_hHandCursor = LoadCursorW(nullptr, IDC_HAND);
    m_slots.reserve(kSlotCount);
    for (int i = 0; i < kSlotCount; ++i)
        m_slots.push_back(std::make_unique<CThumbSlot>());
    // Built here, on the UI thread: a cipher object clears the cipher's global stop
    // request when it is made.
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const DWORD helpers = std::min(kMaxHelpers, system.dwNumberOfProcessors > 1 ? system.dwNumberOfProcessors - 1 : 0);
    for (DWORD i = 0; i <= helpers; ++i) {
        m_decoders.push_back(std::make_unique<CThumbDecoder>());
        m_decoders.back()->browser = this;
    }
    m_strPicturesFolder = GetSpecialFolderPath(CSIDL_MYPICTURES);
    m_strDesktopFolder = GetSpecialFolderPath(CSIDL_DESKTOP);
}

CMultipleSelectorBrowser::~CMultipleSelectorBrowser()
{
    // Run uses the members: the thread ends before they go.
    StopLoader();
    if (IsRunning())
        Stop();
    m_entries.clear();
    m_slots.clear();
    if (m_wakeLoader)
        CloseHandle(m_wakeLoader);
    if (m_menuFont)
        DeleteObject(m_menuFont);
    DeleteCriticalSection(&m_slotLock);
}

BOOL CMultipleSelectorBrowser::CreateAndShow(const CRect& rect, CWnd* parent)
{
    if (!m_hWnd && !Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, kControlId))
        return FALSE;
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
    {
        CSlotLock lock(m_slotLock);
        m_thumbWidth = static_cast<UINT>(std::max(0, m_grid.CellWidth(width) - 10));
        m_thumbHeight = static_cast<UINT>(std::max(0, m_grid.CellHeight(width) - 20));
    }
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
    CSlotLock lock(m_slotLock);
    m_thumbWidth = static_cast<UINT>(std::max(0, m_grid.CellWidth(width) - 10));
    m_thumbHeight = static_cast<UINT>(std::max(0, m_grid.CellHeight(width) - 20));
    return TRUE;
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
    m_bStop = true;
    if (m_wakeLoader)
        SetEvent(m_wakeLoader);
    // The waits dispatch messages, so a loader inside SendMessage to this window ends.
    for (int i = 0; i < kStopWaits && IsRunning(); ++i)
        WaitForThread(100);
}

void CMultipleSelectorBrowser::OnDestroy()
{
    StopLoader();
    if (IsRunning())
        Stop();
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
        CSlotLock lock(m_slotLock);
        for (auto& slot : m_slots) {
            if (slot->m_keyPath == path) {
                slot->m_bWanted = 1;
                return;
            }
        }
        if (m_ringIndex >= kSlotCount || m_ringIndex < 0)
            m_ringIndex = 0;
        CThumbSlot& slot = *m_slots[static_cast<size_t>(m_ringIndex)];
        slot.m_keyPath = path;
        slot.m_bLoaded = 0;
        slot.m_bWanted = 1;
        slot.m_bTaken = 0;
        ++slot.m_generation;
        m_ringIndex = (m_ringIndex + 1) % kSlotCount;
    }
    SetEvent(m_wakeLoader);
}

void CMultipleSelectorBrowser::ResetThumbnails()
{
    CSlotLock lock(m_slotLock);
    for (auto& slot : m_slots) {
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
    // Only the UI thread touches slot images: the loader hands its pictures over.
    for (auto& slot : m_slots) {
        slot->m_bitmap.Release();
        slot->m_image.Release();
    }
}

// ---- Loader ----

int CMultipleSelectorBrowser::TakeNextRequest(CString& path, unsigned& generation, UINT& boxWidth, UINT& boxHeight)
{
    CSlotLock lock(m_slotLock);
    if (m_bPaused || m_thumbWidth <= kMinBox || m_thumbHeight <= kMinBox)
        return -1;
    // From the last slot to the first.
    for (int i = kSlotCount - 1; i >= 0; --i) {
        CThumbSlot& slot = *m_slots[static_cast<size_t>(i)];
        if (!slot.m_keyPath.IsEmpty() && !slot.m_bLoaded && slot.m_bWanted && !slot.m_bTaken) {
            slot.m_bTaken = 1;
            path = slot.m_keyPath;
            generation = slot.m_generation;
            boxWidth = m_thumbWidth;
            boxHeight = m_thumbHeight;
            return i;
        }
    }
    return -1;
}

int CMultipleSelectorBrowser::LoaderProgress(UINT, UINT, void* user)
{
    const auto* decoder = static_cast<const CThumbDecoder*>(user);
    const CMultipleSelectorBrowser* browser = decoder->browser;
    if (browser->m_bStop || browser->m_bPaused)
        return 0;
    // A slot given to another request meanwhile: its picture would be dropped anyway.
    const int slot = decoder->slot;
    if (slot >= 0 && browser->m_slots[static_cast<size_t>(slot)]->m_generation != decoder->generation)
        return 0;
    return 1;
}

void CMultipleSelectorBrowser::DecodeLoop(CThumbDecoder& decoder)
{
    const HWND self = m_hWnd;
    VevArevoz::ISSetProgressCallback(&CMultipleSelectorBrowser::LoaderProgress, &decoder);
    while (!m_bStop) {
        // Cleared before looking, so that a request made after the look wakes the wait.
        ResetEvent(m_wakeLoader);
        CString path;
        unsigned generation = 0;
        UINT boxWidth = 0, boxHeight = 0;
        const int index = TakeNextRequest(path, generation, boxWidth, boxHeight);
        if (index < 0) {
            WaitForSingleObject(m_wakeLoader, 100);
            continue;
        }
        decoder.generation = generation;
        decoder.slot = index;
        if (m_bPaused) {
            // Paused meanwhile: PauseLoading may have looked at this decoder already.
            decoder.slot = -1;
            CSlotLock lock(m_slotLock);
            m_slots[static_cast<size_t>(index)]->m_bTaken = 0;
            continue;
        }
        CThumbResult result;
        result.generation = generation;
        decoder.maker.Make(path, boxWidth, boxHeight, result.image);
        if (m_bStop) {
            decoder.slot = -1;
            break;
        }
        if (m_bPaused) {
            // Cancelled for a job: made again once the loader resumes.
            {
                CSlotLock lock(m_slotLock);
                m_slots[static_cast<size_t>(index)]->m_bTaken = 0;
            }
            decoder.slot = -1;
            continue;
        }
        // The UI thread takes the picture over (or drops a stale one) while this thread
        // waits; whatever is left is wiped when `result` goes. The decoder counts as busy
        // until then, so that PauseLoading answers this hand-over before it returns and
        // nothing arrives while the job runs.
        ::SendMessageW(self, WM_THUMB_READY, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&result));
        decoder.slot = -1;
    }
    VevArevoz::ISSetProgressCallback(nullptr, nullptr);
}

void CMultipleSelectorBrowser::PauseLoading()
{
    m_bPaused = true;
    // Until no decoder holds a file; the waits dispatch messages, so a decoder that
    // hands a picture over meanwhile is answered.
    for (int i = 0; i < kStopWaits * 10; ++i) {
        bool busy = false;
        for (const auto& decoder : m_decoders)
            busy = busy || decoder->slot >= 0;
        if (!busy || !IsRunning())
            return;
        WaitForThread(10);
    }
}

void CMultipleSelectorBrowser::ResumeLoading()
{
    m_bPaused = false;
    SetEvent(m_wakeLoader);
}

void CMultipleSelectorBrowser::Run()
{
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < m_decoders.size(); ++i)
        helpers.emplace_back([this, i] { DecodeLoop(*m_decoders[i]); });
    DecodeLoop(*m_decoders[0]);
    // A helper inside SendMessage ends once the UI thread, which waits for this thread
    // with message dispatching, has handled its picture.
    for (std::thread& helper : helpers)
        helper.join();
}

LRESULT CMultipleSelectorBrowser::OnThumbReady(WPARAM wParam, LPARAM lParam)
{
    auto* result = reinterpret_cast<CThumbResult*>(lParam);
    const int index = static_cast<int>(wParam);
    if (!result || index < 0 || index >= kSlotCount)
        return 0;
    CThumbSlot& slot = *m_slots[static_cast<size_t>(index)];
    if (slot.m_generation != result->generation || slot.m_bLoaded)
        return 0;
    slot.m_image.TakeOver(result->image);
    if (slot.m_bitmap.Make(slot.m_image))
        slot.m_image.Release();
    {
        CSlotLock lock(m_slotLock);
        slot.m_bLoaded = 1;
    }
    if (!m_bStop && m_pLoaderWnd && m_pLoaderWnd->m_hWnd)
        m_pLoaderWnd->Invalidate(TRUE);
    return 0;
}
