#include "tests/support/Pointer.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

// The pointer input the tests send carries a mark and a number in its extra information,
// so that it can be told from the desktop process's reports, and its own place among them
// found, in the pointer's history.
constexpr ULONG_PTR kMarkMask = 0xFFFF0000;
constexpr ULONG_PTR kMark = 0x51540000;
// Rows at the bottom edge of the screen that the backdrop leaves bare.
constexpr int kStripRows = 8;

struct PointerState {
    HWND backdrop = nullptr;
    bool placeKnown = false;
    POINT place{};                // where the display's pointer stands, as last sent
    bool reportDue = false;
    POINT reported{};             // the last place left over a window: its report is due
    ULONG_PTR reportAfter = 0;    // after the input with this mark
    WORD number = 0;
};

PointerState g_pointer;

bool SamePoint(POINT a, POINT b)
{
    return a.x == b.x && a.y == b.y;
}

// Whether a window stands at a screen point: the pointer leaving it is reported.
bool WindowAt(POINT screen)
{
    const HWND desktop = GetDesktopWindow();
    const HWND under = ChildWindowFromPointEx(desktop, screen, CWP_SKIPINVISIBLE);
    return under && under != desktop;
}

// A window under the whole screen but the strip, never activated and taking no input.
// The display stacks windows in the order they were made (Wine raises windows there but
// never lowers one), and a window the display finds under the pointer is raised for input
// too: the backdrop is made before any window of the tests, so that it stays under them.
bool MakeBackdrop()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"Pointer backdrop";
    RegisterClassW(&windowClass);
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    g_pointer.backdrop = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"",
                                         WS_POPUP | WS_DISABLED, 0, 0, width, height - kStripRows, nullptr, nullptr,
                                         windowClass.hInstance, nullptr);
    if (!g_pointer.backdrop)
        return false;
    SetWindowPos(g_pointer.backdrop, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return true;
}

// A point of the strip with no window over it; FALSE when windows cover all of it.
bool BarePoint(POINT& bare)
{
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    for (int x = 4; x < width; x += 32) {
        bare = {x, height - kStripRows / 2};
        if (!WindowAt(bare))
            return true;
    }
    return false;
}

// The backdrop comes before the tests; without it each test that moves the pointer fails
// on its own. At the end of the program the pointer goes to the strip, its report taken
// in, so that the program's windows go without a report of the place they leave. That
// wait tests nothing: a report that does not come is told, and fails no test, since the
// next program moves the pointer from the strip itself before it relies on its place.
class PointerEnvironment : public testing::Environment {
public:
    void SetUp() override { EXPECT_TRUE(MakeBackdrop()) << "the pointer's backdrop could not be created"; }
    void TearDown() override
    {
        POINT bare;
        if (g_pointer.backdrop && BarePoint(bare)) {
            EXPECT_TRUE(SendPointerInput(bare)) << "the pointer could not be sent to the strip";
            if (testing::AssertionResult reported = WaitForPointerReports(); !reported)
                std::cerr << "note: the pointer was left in the strip, but " << reported.message() << "\n";
        }
    }
};

[[maybe_unused]] testing::Environment* const g_pointerEnvironment =
    testing::AddGlobalTestEnvironment(new PointerEnvironment);

} // namespace

bool SendPointerInput(POINT screen, DWORD buttons, DWORD time)
{
    if (!g_pointer.backdrop)
        return false;
    if (!g_pointer.placeKnown) {
        // Not moved by this program yet: the display's pointer stands where the system
        // says, which it reads from the display once the pointer has been still a while.
        if (!GetCursorPos(&g_pointer.place))
            return false;
        g_pointer.placeKnown = true;
    }
    // Absolute coordinates run from 0 to 65535 over the primary screen; the system maps
    // them back by multiplying with the screen's size and dropping the fraction, so each is
    // rounded up to land on the pixel itself.
    const LONGLONG width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    if (width <= 0 || height <= 0)
        return false;
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>((screen.x * 65536LL + width - 1) / width);
    input.mi.dy = static_cast<LONG>((screen.y * 65536LL + height - 1) / height);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
    input.mi.time = time;
    input.mi.dwExtraInfo = kMark | ++g_pointer.number;
    if (SendInput(1, &input, sizeof input) != 1)
        return false;
    if (!SamePoint(screen, g_pointer.place)) {
        if (WindowAt(g_pointer.place)) {
            g_pointer.reportDue = true;
            g_pointer.reported = g_pointer.place;
            g_pointer.reportAfter = input.mi.dwExtraInfo;
        }
        g_pointer.place = screen;
    }
    return true;
}

testing::AssertionResult WaitForPointerReports(DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (g_pointer.reportDue) {
        // The pointer's history, newest first, from the last time it stood at the place:
        // the report there, made after the input that left the place.
        MOUSEMOVEPOINT at{g_pointer.reported.x, g_pointer.reported.y, 0, 0}, history[64]{};
        const int count = GetMouseMovePointsEx(sizeof at, &at, history, 64, GMMP_USE_DISPLAY_POINTS);
        if (count > 0 && (history[0].dwExtraInfo & kMarkMask) != kMark) {
            for (int i = 1; i < count; ++i)
                if (history[i].dwExtraInfo == g_pointer.reportAfter)
                    g_pointer.reportDue = false;
        }
        if (!g_pointer.reportDue)
            break;
        if (GetTickCount() - start > timeoutMs) {
            // Given up: a later wait waits only for the places left after this one. Kept
            // due, this report would be waited for by every later wait of the program
            // whose moves leave no window (each step from the strip), and fail them all.
            g_pointer.reportDue = false;
            return testing::AssertionFailure() << "the display did not report within " << timeoutMs
                                               << " ms that the pointer left (" << g_pointer.reported.x << ", "
                                               << g_pointer.reported.y << ")";
        }
        // Looking at the queue without taking anything off it lets the report in.
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult MovePointerTo(POINT screen)
{
    POINT bare;
    if (!BarePoint(bare))
        return testing::AssertionFailure() << "windows cover the whole strip at the bottom of the screen";
    if (!SendPointerInput(bare))
        return testing::AssertionFailure() << "the system did not take the move to the strip";
    if (testing::AssertionResult reported = WaitForPointerReports(); !reported)
        return reported;
    if (!SendPointerInput(screen))
        return testing::AssertionFailure() << "the system did not take the move to (" << screen.x << ", " << screen.y
                                           << ")";
    return testing::AssertionSuccess();
}
