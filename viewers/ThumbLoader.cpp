#include "viewers/ThumbLoader.h"

#include "framework/base/ExceptionGuard.h"
#include "imaging/base/ThreadState.h"

#include <thread>

namespace {

// The decoders do nothing while the box is this small or smaller.
constexpr UINT kMinBox = 5;
// How long an idle decoder waits for a request before it looks again.
constexpr DWORD kIdleWait = 100;

} // namespace

CThumbLoader::CThumbLoader(size_t decoderCount)
{
    InitializeCriticalSection(&m_lock);
    m_wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_idle = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    m_stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    slots.reserve(kSlotCount);
    for (int i = 0; i < kSlotCount; ++i)
        slots.push_back(std::make_unique<CThumbSlot>());
    for (size_t i = 0; i < decoderCount; ++i) {
        decoders.push_back(std::make_unique<CThumbDecoder>());
        decoders.back()->loader = this;
    }
}

CThumbLoader::~CThumbLoader()
{
    // The last holder is gone: no decoder runs any more.
    for (HANDLE event : {m_wake, m_idle, m_stopped})
        if (event)
            CloseHandle(event);
    DeleteCriticalSection(&m_lock);
}

bool CThumbLoader::StartDecoders(const std::shared_ptr<CThumbLoader>& self)
{
    bool started = true;
    for (const auto& owned : self->decoders) {
        CThumbDecoder* decoder = owned.get();
        if (self->m_stop || decoder->running.exchange(true))
            continue;
        try {
            // The thread's own reference keeps the state alive for as long as it runs.
            std::thread([self, decoder] {
                AfxGuard(L"thumbnail decoder", 0, [&] {
                    self->DecodeLoop(*decoder);
                    return 0;
                });
                decoder->running = false;
            }).detach();
        } catch (...) {
            decoder->running = false;
            started = false;
        }
    }
    return started && !self->m_stop;
}

void CThumbLoader::Stop()
{
    {
        Lock hold(*this);
        m_stop = true;
        m_window = nullptr;
        m_ready.clear();
    }
    SetEvent(m_stopped);
    SetEvent(m_wake);
}

bool CThumbLoader::WaitForStop(DWORD milliseconds) const
{
    return m_stop || WaitForSingleObject(m_stopped, milliseconds) == WAIT_OBJECT_0;
}

bool CThumbLoader::Pause(DWORD milliseconds)
{
    {
        Lock hold(*this);
        m_paused = true;
    }
    return WaitForSingleObject(m_idle, milliseconds) == WAIT_OBJECT_0;
}

void CThumbLoader::Resume()
{
    m_paused = false;
    Wake();
}

void CThumbLoader::SetWindow(HWND window)
{
    Lock hold(*this);
    m_window = m_stop ? nullptr : window;
}

void CThumbLoader::SetBox(UINT width, UINT height)
{
    Lock hold(*this);
    m_boxWidth = width;
    m_boxHeight = height;
}

void CThumbLoader::Wake() { SetEvent(m_wake); }

void CThumbLoader::HandOver(std::unique_ptr<CThumbResult> result)
{
    Lock hold(*this);
    QueueLocked(result);
}

bool CThumbLoader::QueueLocked(std::unique_ptr<CThumbResult>& result)
{
    if (m_stop || m_paused || !m_window)
        return false;
    m_ready.push_back(std::move(result));
    // Posted under the lock, so never to a window that has been let go.
    PostMessageW(m_window, WM_THUMB_READY, 0, 0);
    return true;
}

std::vector<std::unique_ptr<CThumbResult>> CThumbLoader::TakeResults()
{
    Lock hold(*this);
    return std::move(m_ready);
}

int CThumbLoader::Progress(UINT, UINT, void* user)
{
    const auto* decoder = static_cast<const CThumbDecoder*>(user);
    const CThumbLoader* loader = decoder->loader;
    if (loader->m_stop || loader->m_paused)
        return 0;
    // A slot given to another request meanwhile: its picture would be dropped anyway.
    const int slot = decoder->slot;
    if (slot >= 0 && loader->slots[static_cast<size_t>(slot)]->m_generation != decoder->generation)
        return 0;
    return 1;
}

int CThumbLoader::TakeNextRequest(CThumbDecoder& decoder, CString& path, unsigned& generation, UINT& boxWidth,
                                  UINT& boxHeight)
{
    Lock hold(*this);
    if (m_stop || m_paused || m_boxWidth <= kMinBox || m_boxHeight <= kMinBox)
        return -1;
    // From the last slot to the first.
    for (int i = kSlotCount - 1; i >= 0; --i) {
        CThumbSlot& slot = *slots[static_cast<size_t>(i)];
        if (!slot.m_keyPath.IsEmpty() && !slot.m_bLoaded && slot.m_bWanted && !slot.m_bTaken) {
            slot.m_bTaken = 1;
            path = slot.m_keyPath;
            generation = slot.m_generation;
            boxWidth = m_boxWidth;
            boxHeight = m_boxHeight;
            decoder.generation = generation;
            decoder.slot = i;
            if (m_busy++ == 0)
                ResetEvent(m_idle);
            return i;
        }
    }
    return -1;
}

void CThumbLoader::EndRequest(CThumbDecoder& decoder, std::unique_ptr<CThumbResult> result)
{
    Lock hold(*this);
    const int index = decoder.slot;
    // Not handed over while paused: made again once loading resumes (unless the slot has
    // been given another request meanwhile).
    if (!(result && QueueLocked(result)) && m_paused && index >= 0 &&
        slots[static_cast<size_t>(index)]->m_generation == decoder.generation)
        slots[static_cast<size_t>(index)]->m_bTaken = 0;
    decoder.slot = -1;
    if (--m_busy == 0)
        SetEvent(m_idle);
}

void CThumbLoader::DecodeLoop(CThumbDecoder& decoder)
{
    VevArevoz::ISSetProgressCallback(&CThumbLoader::Progress, &decoder);
    while (!m_stop) {
        // Cleared before looking, so that a request made after the look wakes the wait.
        ResetEvent(m_wake);
        CString path;
        unsigned generation = 0;
        UINT boxWidth = 0, boxHeight = 0;
        const int index = TakeNextRequest(decoder, path, generation, boxWidth, boxHeight);
        if (index < 0) {
            WaitForSingleObject(m_wake, kIdleWait);
            continue;
        }
        // The request ends however the making ends; a picture left over is wiped as it goes.
        std::unique_ptr<CThumbResult> result;
        try {
            result = std::make_unique<CThumbResult>();
            result->slot = index;
            result->generation = generation;
            decoder.maker.Make(path, boxWidth, boxHeight, result->image);
        } catch (...) {
            EndRequest(decoder, nullptr);
            throw;
        }
        EndRequest(decoder, std::move(result));
    }
    VevArevoz::ISSetProgressCallback(nullptr, nullptr);
}
