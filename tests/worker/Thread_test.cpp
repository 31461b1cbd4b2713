// The worker-thread base: start, the cooperative and the forced stop, and waits that
// keep dispatching the waiting thread's messages.
#include "worker/Thread.h"
#include "framework/base/Exception.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A thread whose body the test gives.
class CTestThread : public CThread {
public:
    explicit CTestThread(std::function<void(CTestThread&)> body) : m_body(std::move(body)) {}
    ~CTestThread() override { Stop(); }
    void Run() override { m_body(*this); }

    DWORD ExitCode() const
    {
        HANDLE thread = OpenThread(SYNCHRONIZE | THREAD_QUERY_LIMITED_INFORMATION, FALSE, m_dwThreadId);
        DWORD code = 12345;
        if (thread) {
            if (WaitForSingleObject(thread, 0) == WAIT_OBJECT_0)
                GetExitCodeThread(thread, &code);
            CloseHandle(thread);
        }
        return code;
    }

    std::atomic<int> m_runs{0};

private:
    std::function<void(CTestThread&)> m_body;
};

// A message-only window of the calling thread that counts the messages it receives.
struct CountingWindow {
    static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_USER)
            ++*reinterpret_cast<int*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
        return DefWindowProcW(hWnd, message, wParam, lParam);
    }
    CountingWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = L"QuorvelCountingWindow";
        RegisterClassW(&wc);
        hWnd = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&count));
    }
    ~CountingWindow() { DestroyWindow(hWnd); }
    HWND hWnd;
    int count = 0;
};

TEST(Thread, AJobThatEndsAtOnceLeavesNothingToWaitFor)
{
    // A thread that ends before its creator has stored the handle must not leave that
    // handle behind for later waits to take for a running thread. On one processor,
    // with the creator at the lowest priority, the new thread often runs first.
    DWORD_PTR processMask = 0, systemMask = 0;
    GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask);
    SetProcessAffinityMask(GetCurrentProcess(), 1);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
    constexpr int kStarts = 500;
    CTestThread thread([](CTestThread& self) { ++self.m_runs; });
    for (int i = 0; i < kStarts; ++i) {
        ASSERT_TRUE(thread.Start());
        ASSERT_FALSE(thread.WaitForThread(10000)) << "start " << i;
        ASSERT_FALSE(thread.IsRunning()) << "start " << i;
    }
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    SetProcessAffinityMask(GetCurrentProcess(), processMask);
    EXPECT_EQ(kStarts, thread.m_runs);
    EXPECT_TRUE(thread.Stop()) << "an idle thread stops at once";
}

TEST(Thread, StopEndsACooperativeRunAndStartRestartsIt)
{
    bool sleptInRun = true;
    CTestThread thread([&sleptInRun](CTestThread& self) {
        ++self.m_runs;
        // Waiting for itself is a message-pumping sleep: the thread still runs.
        while (!self.m_bStop)
            sleptInRun = self.WaitForThread(5) && sleptInRun;
    });
    ASSERT_TRUE(thread.Start());
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_TRUE(thread.WaitForThread(50)) << "still running after the time-out";
    // Start on a running thread stops the old run first and clears the flag again.
    ASSERT_TRUE(thread.Start());
    EXPECT_FALSE(thread.m_bStop);
    EXPECT_TRUE(thread.Stop());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(0u, thread.ExitCode());
    EXPECT_EQ(2, thread.m_runs);
    EXPECT_TRUE(sleptInRun);
}

TEST(Thread, StopTerminatesAThreadThatIgnoresTheFlagAfterItsWait)
{
    CTestThread thread([](CTestThread&) {
        for (;;)
            Sleep(20);
    });
    ASSERT_TRUE(thread.Start());
    DWORD start = GetTickCount();
    EXPECT_FALSE(thread.Stop());
    EXPECT_GE(GetTickCount() - start, 2900u) << "the thread had its 3000 ms to end";
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(1u, thread.ExitCode()) << "terminated and ended";
}

TEST(Thread, WaitsDispatchTheWorkersSentMessagesAndKeepAQuit)
{
    CountingWindow window;
    HWND target = window.hWnd;
    CTestThread thread([target](CTestThread&) {
        for (int i = 0; i < 3; ++i)
            SendMessageW(target, WM_USER, 0, 0);   // returns only once the waiter dispatched it
    });
    PostQuitMessage(7);
    ASSERT_TRUE(thread.Start());
    EXPECT_FALSE(thread.WaitForThread(10000));
    EXPECT_EQ(3, window.count);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the loop must still see the quit";
    EXPECT_EQ(7u, msg.wParam);
}

TEST(Thread, AnExceptionInRunEndsTheThreadCleanly)
{
    CTestThread thread([](CTestThread& self) {
        ++self.m_runs;
        AfxThrowInvalidArgException();
    });
    ASSERT_TRUE(thread.Start());
    EXPECT_FALSE(thread.WaitForThread(10000));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(0u, thread.ExitCode());
    EXPECT_EQ(1, thread.m_runs);
}

} // namespace
