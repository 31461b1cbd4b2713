#include "worker/Thread.h"

#include "framework/base/Exception.h"
#include "framework/base/Trace.h"

namespace {

// How long Stop waits for a cooperative end before it terminates the thread.
constexpr DWORD kStopWaitMs = 3000;
// TerminateThread only starts the termination; this bounds the wait for its end.
constexpr DWORD kTerminateWaitMs = 5000;

void DispatchPending(bool& quit, WPARAM& quitCode)
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quit = true;
            quitCode = msg.wParam;
            continue;
        }
        try {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        } catch (CException* e) {
            e->Delete();
        } catch (...) {
        }
    }
}

} // namespace

bool WaitForThreadHandle(std::atomic<HANDLE>* slot, DWORD milliseconds)
{
    bool quit = false;
    WPARAM quitCode = 0;
    bool running = true;
    DWORD start = ::GetTickCount();
    for (;;) {
        DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= milliseconds)
            break;
        HANDLE handle = slot->load();
        if (!handle) {
            running = false;
            break;
        }
        DWORD result = ::MsgWaitForMultipleObjects(1, &handle, FALSE, milliseconds - elapsed, QS_ALLINPUT);
        if (result == WAIT_TIMEOUT)
            break;
        if (result == WAIT_OBJECT_0) {
            // Signalled: the thread is gone even if nobody cleared the slot.
            running = false;
            break;
        }
        DispatchPending(quit, quitCode);
    }
    if (quit)
        ::PostQuitMessage(static_cast<int>(quitCode));
    return running;
}

CThread::~CThread()
{
    Stop();
    CloseEndedHandle();
}

bool CThread::Start()
{
    if (IsRunning())
        Stop();
    m_bStop = false;
    CloseEndedHandle();
    return CreateWorkerThread();
}

bool CThread::Stop()
{
    m_bStop = true;
    if (!WaitForThread(kStopWaitMs))
        return true;
    HANDLE handle = m_hThread.load();
    if (!handle)
        return true;   // it ended just as the wait ran out
    if (::TerminateThread(handle, 1)) {
        ::WaitForSingleObject(handle, kTerminateWaitMs);
        m_hThread = nullptr;
        TRACE(L"worker: thread terminated after the stop wait");
    }
    return false;
}

bool CThread::WaitForThread(DWORD milliseconds)
{
    return WaitForThreadHandle(&m_hThread, milliseconds);
}

bool CThread::CreateWorkerThread()
{
    // Created suspended: the handle must be in the slot before the thread can run, or a
    // Run that returns at once would clear the slot first and leave a stale handle
    // that every later wait would take for a running thread.
    DWORD id = 0;
    HANDLE handle = ::CreateThread(nullptr, 0, &CThread::ThreadProc, this, CREATE_SUSPENDED, &id);
    if (!handle)
        return false;
    m_dwThreadId = id;
    m_hOwned = handle;
    m_hThread = handle;
    ::SetThreadPriority(handle, THREAD_PRIORITY_ABOVE_NORMAL);
    ::ResumeThread(handle);
    return true;
}

DWORD WINAPI CThread::ThreadProc(LPVOID parameter)
{
    static_cast<CThread*>(parameter)->ThreadMain();
    return 0;
}

void CThread::ThreadMain()
{
    try {
        Run();
    } catch (CException* e) {
        e->Delete();
        TRACE(L"worker: an exception ended the thread's work");
    } catch (...) {
        TRACE(L"worker: an exception ended the thread's work");
    }
    // The last touch of the object: its owner may delete it as soon as this is seen.
    m_hThread = nullptr;
}

void CThread::CloseEndedHandle()
{
    if (m_hOwned && !IsRunning()) {
        ::CloseHandle(m_hOwned);
        m_hOwned = nullptr;
    }
}
