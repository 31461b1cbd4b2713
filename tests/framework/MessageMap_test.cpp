// Message maps: dispatch to handlers by message, base-class fallback, registered messages,
// default handling, exceptions in handlers, and reflection of notifications to controls.
#include "framework/base/Exception.h"
#include "framework/base/MessageBox.h"
#include "framework/Wnd.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const UINT kRegistered = ::RegisterWindowMessageW(L"QuorvelTests.Registered");

class CBaseWnd : public CWnd {
public:
    std::vector<std::string> calls;

    BOOL CreateTop() { return CreateEx(0, nullptr, L"base", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr); }

protected:
    int OnCreate(LPCREATESTRUCT cs)
    {
        calls.push_back("create");
        return CWnd::OnCreate(cs);
    }
    void OnSize(UINT, int cx, int cy) { calls.push_back("base size " + std::to_string(cx) + "x" + std::to_string(cy)); }
    LRESULT OnApp(WPARAM w, LPARAM l) { calls.push_back("app"); return static_cast<LRESULT>(w + l); }
    LRESULT OnRegistered(WPARAM, LPARAM) { calls.push_back("registered"); return 7; }
    void OnRange(UINT id) { calls.push_back("range " + std::to_string(id)); }
    void OnThrow() { AfxThrowFileException(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND, L"missing.txt"); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_MESSAGE(WM_APP + 1, &CBaseWnd::OnApp)
    ON_REGISTERED_MESSAGE(kRegistered, &CBaseWnd::OnRegistered)
    ON_COMMAND_RANGE(200, 209, &CBaseWnd::OnRange)
    ON_COMMAND(300, &CBaseWnd::OnThrow)
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
protected:
    void OnSize(UINT, int, int) { calls.push_back("derived size"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
    ON_WM_SIZE()
END_MESSAGE_MAP()

TEST(MessageMap, DerivedEntriesComeFirstAndBaseEntriesStillApply)
{
    CDerivedWnd wnd;
    ASSERT_TRUE(wnd.CreateTop());
    wnd.calls.clear();
    wnd.SendMessage(WM_SIZE, 0, MAKELPARAM(30, 40));
    EXPECT_EQ(1, wnd.SendMessage(WM_APP + 1, 0, 1));
    EXPECT_EQ(7, wnd.SendMessage(kRegistered));
    wnd.SendMessage(WM_COMMAND, 205);
    wnd.SendMessage(WM_COMMAND, 210);   // outside the range: nobody
    EXPECT_EQ((std::vector<std::string>{"derived size", "app", "registered", "range 205"}), wnd.calls);
    wnd.DestroyWindow();
}

TEST(MessageMap, CreationMessagesReachTheObjectAndUnhandledOnesGetDefaultHandling)
{
    CBaseWnd wnd;
    ASSERT_TRUE(wnd.CreateTop());
    ASSERT_FALSE(wnd.calls.empty());
    EXPECT_EQ("create", wnd.calls.front());
    EXPECT_EQ(&wnd, CWnd::FromHandlePermanent(wnd.m_hWnd));
    wnd.SetWindowText(L"changed");   // WM_SETTEXT has no entry: the default procedure stores it
    CString text;
    wnd.GetWindowText(text);
    EXPECT_EQ(CString(L"changed"), text);
    HWND hWnd = wnd.m_hWnd;
    wnd.DestroyWindow();
    EXPECT_EQ(nullptr, wnd.m_hWnd);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hWnd));
}

TEST(MessageMap, AnExceptionInAHandlerIsReportedFreedAndStopsThere)
{
    std::vector<CString> shown;
    AfxSetMessageBoxHandler([&](HWND, const CString& text, const CString&, UINT) {
        shown.push_back(text);
        return IDOK;
    });
    CBaseWnd wnd;
    ASSERT_TRUE(wnd.CreateTop());
    wnd.SendMessage(WM_COMMAND, 300);
    AfxSetMessageBoxHandler(nullptr);
    ASSERT_EQ(1u, shown.size());
    EXPECT_NE(-1, shown[0].Find(L"missing.txt"));
    EXPECT_EQ(7, wnd.SendMessage(kRegistered));   // the window goes on working
    wnd.DestroyWindow();
}

// A button whose own object may take its click notification (reflection).
class CReflectingButton : public CWnd {
public:
    int clicks = 0;
    BOOL consume = TRUE;

protected:
    BOOL OnClicked()
    {
        ++clicks;
        return consume;
    }
    void OnCustomNotify(NMHDR*, LRESULT* result) { *result = 42; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectingButton, CWnd)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, &CReflectingButton::OnClicked)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CReflectingButton::OnCustomNotify)
END_MESSAGE_MAP()

class CParentWnd : public CBaseWnd {
public:
    int parentClicks = 0;

protected:
    void OnButton() { ++parentClicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CParentWnd, CBaseWnd)
    ON_BN_CLICKED(77, &CParentWnd::OnButton)
END_MESSAGE_MAP()

TEST(MessageMap, ControlNotificationsAreReflectedToTheControlFirst)
{
    CParentWnd parent;
    ASSERT_TRUE(parent.CreateTop());
    CReflectingButton button;
    ASSERT_TRUE(button.CreateEx(0, L"BUTTON", L"b", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 50, 20), &parent, 77));

    button.SendMessage(BM_CLICK);
    EXPECT_EQ(1, button.clicks);
    EXPECT_EQ(0, parent.parentClicks) << "the control took its notification";

    button.consume = FALSE;
    button.SendMessage(BM_CLICK);
    EXPECT_EQ(2, button.clicks);
    EXPECT_EQ(1, parent.parentClicks) << "a declining _EX handler lets the parent route it";

    NMHDR header{button.m_hWnd, 77, static_cast<UINT>(NM_CUSTOMDRAW)};
    EXPECT_EQ(42, parent.SendMessage(WM_NOTIFY, 77, reinterpret_cast<LPARAM>(&header)));
    parent.DestroyWindow();
}

} // namespace
