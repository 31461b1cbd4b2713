// The thumbnail loader's decoders and the browser's life: decoders held inside a decode
// (as by a drive that does not answer) while the browser goes never touch it, and end
// on their own with the loader's state; pausing for a job dispatches no message, so
// nothing can close the browser while it waits. The browser lives in memory that
// faults when touched after it was freed.
#include "viewers/MultipleSelectorBrowser.h"

#include "tests/support/WindowTest.h"
#include "tests/viewers/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <thread>

namespace {

// Holds every thread but the test's own at its first freed picture (as each decoder
// frees its work picture when a decode ends) until Release, as a read from a drive that
// does not answer would hold it.
class HeldDecoders {
public:
    HeldDecoders()
    {
        s_ui = GetCurrentThreadId();
        s_release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        s_held = 0;
        SetImageFreeHook(Hold);
    }
    ~HeldDecoders()
    {
        Release();
        SetImageFreeHook(nullptr);
    }
    HeldDecoders(const HeldDecoders&) = delete;
    HeldDecoders& operator=(const HeldDecoders&) = delete;
    static int Count() { return s_held; }
    static void Release() { SetEvent(s_release); }

private:
    static void Hold(const BYTE*, size_t)
    {
        if (GetCurrentThreadId() == s_ui)
            return;
        ++s_held;
        WaitForSingleObject(s_release, INFINITE);
    }
    static inline DWORD s_ui = 0;
    static inline HANDLE s_release = nullptr;
    static inline std::atomic<int> s_held{0};
};

// A window that runs `action` when it handles WM_APP: a message that closes the browser.
LRESULT CALLBACK ActionProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP) {
        (*reinterpret_cast<std::function<void()>*>(GetWindowLongPtrW(window, GWLP_USERDATA)))();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeActionWindow(std::function<void()>* action)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ActionProc;
    windowClass.lpszClassName = L"QuorvelTestAction";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"QuorvelTestAction", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(action));
    return window;
}

class ThumbLoaderLife : public testing::Test {
protected:
    static void SetUpTestSuite() { SampleFolder(); }
    void SetUp() override
    {
        for (int i = 0; i < 8; ++i)
            std::filesystem::copy_file(Sample(L"box1000x750.jpg"), m_dir + L"\\photo" + std::to_wstring(i) + L".jpg");
        m_host = CreateWindowW(L"STATIC", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 700, 500, nullptr, nullptr, nullptr,
                               nullptr);
        ASSERT_TRUE(m_host);
        m_memory = GuardedAlloc(sizeof(CMultipleSelectorBrowser));
        m_browser = new (m_memory) CMultipleSelectorBrowser;
        ASSERT_TRUE(m_browser->CreateAndShow(CRect(0, 0, 700, 500), CWnd::FromHandle(m_host)));
        m_browser->RecalcLayout();
        m_browser->SetupThumbnailCells();
    }
    void TearDown() override
    {
        Close();
        DestroyWindow(m_host);
        CWnd::DeleteTempMap();
    }
    // Asks for the thumbnails of the first screen; the decoders take them.
    void Browse()
    {
        m_browser->BrowseFolder(m_dir.c_str());
        m_browser->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    // Destroys and deletes the browser; from here on any touch of it faults.
    void Close()
    {
        if (!m_browser)
            return;
        m_browser->DestroyWindow();
        m_browser->~CMultipleSelectorBrowser();
        m_browser = nullptr;
        GuardedFree(m_memory);
    }

    std::wstring m_dir = TestFolder();
    HWND m_host = nullptr;
    void* m_memory = nullptr;
    CMultipleSelectorBrowser* m_browser = nullptr;
};

// Every decoder is inside a decode that does not return when the browser goes: the
// browser goes at once, and once the decodes return, the decoders end without touching
// it and let go of the loader's state.
TEST_F(ThumbLoaderLife, DecodersHeldWhileTheBrowserGoesNeverTouchIt)
{
    const HeldDecoders held;
    const std::weak_ptr<CThumbLoader> loader = m_browser->m_loader;
    const int decoders = static_cast<int>(m_browser->m_loader->decoders.size());
    Browse();
    ASSERT_TRUE(PumpUntil([&] { return HeldDecoders::Count() == decoders; }, 20000));

    Close();
    EXPECT_FALSE(loader.expired());
    HeldDecoders::Release();
    EXPECT_TRUE(PumpUntil([&] { return loader.expired(); }, 20000));
}

// Pausing for a job while a decoder is inside a decode waits for the decode to be
// cancelled without dispatching messages: a waiting message that closes the browser is
// handled only after the pause has returned.
TEST_F(ThumbLoaderLife, PausingDispatchesNothingThatCouldCloseTheBrowser)
{
    const HeldDecoders held;
    const std::shared_ptr<CThumbLoader> loader = m_browser->m_loader;
    Browse();
    ASSERT_TRUE(PumpUntil([&] { return HeldDecoders::Count() > 0; }, 20000));

    bool closed = false;
    std::function<void()> close = [&] {
        Close();
        closed = true;
    };
    const HWND closer = MakeActionWindow(&close);
    PostMessageW(closer, WM_APP, 0, 0);
    // The held decoders go on once the pause has begun, as a slow read ends.
    std::thread releaser([&] {
        while (!loader->IsPaused())
            Sleep(1);
        HeldDecoders::Release();
    });
    m_browser->PauseLoading();
    EXPECT_FALSE(closed);
    releaser.join();
    for (const auto& decoder : loader->decoders)
        EXPECT_EQ(-1, decoder->slot.load());

    EXPECT_TRUE(PumpUntil([&] { return closed; }, 5000));
    DestroyWindow(closer);
}

} // namespace
