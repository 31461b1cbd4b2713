// The application's message loop: idle updates to the main window and all its
// descendants, the PreTranslateMessage walk, and a window object deleted inside its own
// message handler.
#include "framework/WinApp.h"
#include "framework/Wnd.h"
#include "tests/support/WindowTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_seen;

class CCountingWnd : public CWnd {
public:
    explicit CCountingWnd(std::string name, BOOL swallow = FALSE) : m_name(std::move(name)), m_swallow(swallow) {}
    int idleUpdates = 0;

    BOOL CreateChild(CWnd* parent)
    {
        return CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), parent, 1);
    }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_APP)
            g_seen.push_back(m_name);
        return m_swallow;
    }

protected:
    LRESULT OnIdleUpdate(WPARAM, LPARAM)
    {
        ++idleUpdates;
        return 0;
    }
    std::string m_name;
    BOOL m_swallow;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCountingWnd, CWnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, &CCountingWnd::OnIdleUpdate)
END_MESSAGE_MAP()

TEST(WinApp, IdleSendsUpdatesToTheMainWindowAndEveryDescendant)
{
    CWinApp app(L"IdleTest");
    CCountingWnd top("top"), child("child"), grandchild("grandchild");
    ASSERT_TRUE(top.CreateEx(0, nullptr, L"top", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr));
    ASSERT_TRUE(child.CreateChild(&top));
    ASSERT_TRUE(grandchild.CreateChild(&child));
    app.m_pMainWnd = &top;

    EXPECT_TRUE(app.OnIdle(0));
    EXPECT_EQ(0, top.idleUpdates) << "a hidden main window gets no updates";
    top.ShowWindow(SW_SHOWNA);
    EXPECT_TRUE(app.OnIdle(0));
    EXPECT_EQ(1, top.idleUpdates);
    EXPECT_EQ(1, child.idleUpdates);
    EXPECT_EQ(1, grandchild.idleUpdates);
    EXPECT_FALSE(app.OnIdle(1)) << "after the clean-up there is nothing more to do";
    app.m_pMainWnd = nullptr;
    top.DestroyWindow();
}

TEST(WinApp, MessagesAreOfferedFromTheirWindowUpToTheMainWindow)
{
    CWinApp app(L"WalkTest");
    CCountingWnd top("top"), child("child", TRUE), grandchild("grandchild");
    ASSERT_TRUE(top.CreateEx(0, nullptr, L"top", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr));
    ASSERT_TRUE(child.CreateChild(&top));
    ASSERT_TRUE(grandchild.CreateChild(&child));
    app.m_pMainWnd = &top;

    MSG msg{grandchild.m_hWnd, WM_APP, 0, 0, 0, {}};
    EXPECT_TRUE(app.PreTranslateMessage(&msg));
    EXPECT_EQ((std::vector<std::string>{"grandchild", "child"}), g_seen) << "the child takes it: the walk stops";

    g_seen.clear();
    msg.hwnd = top.m_hWnd;
    EXPECT_FALSE(app.PreTranslateMessage(&msg));
    EXPECT_EQ((std::vector<std::string>{"top"}), g_seen);
    app.m_pMainWnd = nullptr;
    top.DestroyWindow();
}

// Destroys its window and deletes itself inside its own handler. Its memory faults when
// touched afterwards, so dispatch that used the object after the handler would crash.
class CSelfDeletingWnd : public CWnd {
public:
    static void* operator new(size_t size) { return GuardedAlloc(size); }
    static void operator delete(void* block) { GuardedFree(block); }

protected:
    LRESULT OnGone(WPARAM, LPARAM)
    {
        DestroyWindow();
        delete this;
        return 5;
    }
    void OnCommandGone()
    {
        DestroyWindow();
        delete this;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelfDeletingWnd, CWnd)
    ON_MESSAGE(WM_APP + 2, &CSelfDeletingWnd::OnGone)
    ON_COMMAND(500, &CSelfDeletingWnd::OnCommandGone)
END_MESSAGE_MAP()

TEST(WinApp, AWindowObjectDeletedInItsOwnHandlerIsNotTouchedAfterwards)
{
    for (UINT message : {static_cast<UINT>(WM_APP + 2), static_cast<UINT>(WM_COMMAND)}) {
        auto* wnd = new CSelfDeletingWnd;
        ASSERT_TRUE(wnd->CreateEx(0, nullptr, L"gone", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr));
        HWND hWnd = wnd->m_hWnd;
        LRESULT result = SendMessageW(hWnd, message, message == WM_COMMAND ? 500 : 0, 0);
        if (message != WM_COMMAND) {
            EXPECT_EQ(5, result);
        }
        EXPECT_FALSE(IsWindow(hWnd));
        EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hWnd));
    }
}

} // namespace
