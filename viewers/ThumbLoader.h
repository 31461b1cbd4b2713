// CThumbLoader: the thumbnail browser's loader state and its decoder threads. It owns
// the ring of slots (their requests and, on the UI thread, their pictures), the box that
// thumbnails fit, and the decoders. A few decoder threads each take a request (a slot's
// key, generation and box) under the lock, make the picture privately and hand it over:
// into a queue, with WM_THUMB_READY posted to the browser's window, which takes the
// pictures from there on the UI thread. So a decoder never waits for the UI thread and
// never writes anything the painter reads.
//
// Lifetime: the browser and every running decoder thread hold this object through a
// shared pointer. A decoder that is still inside a slow read when the browser goes (a
// network drive that does not answer) keeps it alive and ends on its own when the read
// returns; it never touches the browser, and is never terminated. Stopping drops the
// window and whatever is handed over from then on (wiped as it goes).
#pragma once

#include "viewers/BrowserEntry.h"
#include "viewers/ISImageEx.h"
#include "viewers/ThumbnailMaker.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <vector>

// From the decoders to the browser's window, posted: pictures wait in the loader's queue
// (CThumbLoader::TakeResults). wParam and lParam are 0.
constexpr UINT WM_THUMB_READY = 0x7F8;

class CThumbLoader;

// A picture a decoder made for a slot.
struct CThumbResult {
    CISImageEx image;
    int slot = -1;
    unsigned generation = 0;   // the slot's generation when the request was taken
};

// One decoding thread's own part: its thumbnail maker and the request it works on, which
// the progress callback checks.
struct CThumbDecoder {
    CThumbLoader* loader = nullptr;
    CThumbnailMaker maker;
    std::atomic<int> slot{-1};
    std::atomic<unsigned> generation{0};
    std::atomic<bool> running{false};   // its thread runs
};

class CThumbLoader {
public:
    static constexpr int kSlotCount = 200;

    // Made on the UI thread: the decoders' ciphers clear the cipher's global stop request
    // when they are built.
    explicit CThumbLoader(size_t decoderCount);
    ~CThumbLoader();
    CThumbLoader(const CThumbLoader&) = delete;
    CThumbLoader& operator=(const CThumbLoader&) = delete;

    // Starts a thread for each decoder that is not running; each holds `self` until it
    // ends. False when stopped, or when no thread could be made.
    static bool StartDecoders(const std::shared_ptr<CThumbLoader>& self);
    // Asks the decoders to end; nothing is handed over from now on. Does not wait.
    void Stop();
    // Waits up to `milliseconds` for Stop; true when stopped.
    bool WaitForStop(DWORD milliseconds) const;

    // No request is taken while paused, and a decode in progress is cancelled. Waits up
    // to `milliseconds` until no decoder holds a file, dispatching no message (a decoder
    // needs nothing of the UI thread to finish); true when none does.
    bool Pause(DWORD milliseconds);
    void Resume();
    bool IsPaused() const { return m_paused; }

    // The window told of handed-over pictures; null: none.
    void SetWindow(HWND window);
    // The box thumbnails are made to fit.
    void SetBox(UINT width, UINT height);
    // Wakes the idle decoders: a request was made.
    void Wake();
    // Queues a finished picture for the UI thread and posts WM_THUMB_READY; dropped once
    // stopped or paused.
    void HandOver(std::unique_ptr<CThumbResult> result);
    // The pictures handed over since the last call (UI thread).
    std::vector<std::unique_ptr<CThumbResult>> TakeResults();

    // The decoders' progress callback in the image library (`user`: the CThumbDecoder):
    // 0, which cancels the decode, once the loader is stopped or paused or the slot being
    // made has been given to another request.
    static int Progress(UINT done, UINT total, void* user);

    // Guards the slots' keys, flags and generations, the box, and the queue.
    class Lock {
    public:
        explicit Lock(const CThumbLoader& loader) : m_lock(loader.m_lock) { EnterCriticalSection(&m_lock); }
        ~Lock() { LeaveCriticalSection(&m_lock); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        CRITICAL_SECTION& m_lock;
    };

    // Written on the UI thread under the lock; the pictures only ever on the UI thread.
    std::vector<std::unique_ptr<CThumbSlot>> slots;
    // Fixed at construction.
    std::vector<std::unique_ptr<CThumbDecoder>> decoders;

private:
    // Under the lock: the wanted, unloaded slot that no decoder has taken (-1: none),
    // marked as taken, with its path, generation and the box; the decoder counts as busy.
    int TakeNextRequest(CThumbDecoder& decoder, CString& path, unsigned& generation, UINT& boxWidth,
                        UINT& boxHeight);
    // A busy decoder is done with its request: the picture (null: none) is queued, or,
    // while paused, the request is left to be made again.
    void EndRequest(CThumbDecoder& decoder, std::unique_ptr<CThumbResult> result);
    // Under the lock: queues the picture and posts WM_THUMB_READY; false (the picture
    // left with the caller) once stopped or paused, or without a window.
    bool QueueLocked(std::unique_ptr<CThumbResult>& result);
    void DecodeLoop(CThumbDecoder& decoder);

    mutable CRITICAL_SECTION m_lock;
    HANDLE m_wake = nullptr;     // manual reset: every idle decoder wakes for a new request
    HANDLE m_idle = nullptr;     // manual reset: set while no decoder is busy
    HANDLE m_stopped = nullptr;  // manual reset: set by Stop
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_paused{false};
    int m_busy = 0;
    UINT m_boxWidth = 100, m_boxHeight = 100;
    HWND m_window = nullptr;
    std::vector<std::unique_ptr<CThumbResult>> m_ready;
};
