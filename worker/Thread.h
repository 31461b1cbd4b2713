// CThread: the base of every object that owns one worker thread (the document's job
// worker and the viewers' loaders). The thread runs the derived class's Run and then
// clears the handle slot itself, so IsRunning reads false as soon as Run has returned.
// Every wait for the thread keeps dispatching the waiting thread's window messages, so
// that a worker's synchronous SendMessage to a window of the waiter is handled instead
// of deadlocking.
//
// Start, Stop and the destructor are called from one controlling thread (the UI
// thread); a derived class whose Run uses its own members stops the thread in its own
// destructor, before those members go.
#pragma once

#include <windows.h>

#include <atomic>

class CThread {
public:
    CThread() = default;
    // Stops a running thread (terminating it after 3000 ms) and closes its handle.
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Stops a running thread first, clears m_bStop and creates a new thread at above
    // normal priority; false when no thread could be created.
    virtual bool Start();
    // Sets m_bStop and waits up to 3000 ms; true when the thread ended within that
    // time, false when it had to be terminated (exit code 1).
    virtual bool Stop();
    // The thread's body.
    virtual void Run() = 0;

    bool IsRunning() const { return m_hThread.load() != nullptr; }
    // Waits up to `milliseconds` for the thread to end, dispatching messages; true when
    // it still runs afterwards. Called from Run itself it is a message-pumping sleep.
    bool WaitForThread(DWORD milliseconds);

    // The running thread's handle; null while no thread runs.
    std::atomic<HANDLE> m_hThread{nullptr};
    DWORD m_dwThreadId = 0;
    // Asks a Run that loops to end; set by Stop, cleared by Start.
    std::atomic<bool> m_bStop{false};

protected:
    bool CreateWorkerThread();
    static DWORD WINAPI ThreadProc(LPVOID parameter);
    void ThreadMain();

private:
    void CloseEndedHandle();

    // The handle of the last thread created. The thread only clears m_hThread, so the
    // handle stays valid for every waiter; it is closed once that thread has ended and
    // the controlling thread starts another one, terminates it or goes away.
    HANDLE m_hOwned = nullptr;
};

// Waits until the handle in `slot` is null or signalled, or `milliseconds` have passed,
// removing and dispatching every message of the calling thread meanwhile. False when
// the thread has ended, true on time-out. A WM_QUIT met while waiting is posted again
// when the wait returns, so that the message loop still ends.
bool WaitForThreadHandle(std::atomic<HANDLE>* slot, DWORD milliseconds);
