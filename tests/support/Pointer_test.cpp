// The pointer helpers (Pointer.h) when a report of the display never comes: only the wait
// that expected it fails, and says which place it waited for.
#include "tests/support/Pointer.h"
#include "tests/support/WindowTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Whether the newest entry of the pointer's history at a place is the display's own, not
// input of the helpers (which all carry extra information).
bool LastAtIsTheDisplays(POINT place)
{
    MOUSEMOVEPOINT at{place.x, place.y, 0, 0}, history[64]{};
    return GetMouseMovePointsEx(sizeof at, &at, history, 64, GMMP_USE_DISPLAY_POINTS) > 0 &&
           history[0].dwExtraInfo == 0;
}

// The helpers take the pointer over their backdrop to (300, 300); then it goes back to the
// strip behind their back, and the display reports it leaving (300, 300) before the
// helpers move it on. As the helpers see it, their next move leaves (300, 300): a report
// of that comes never.
TEST(PointerInput, AReportThatNeverComesFailsOnlyTheWaitThatExpectedIt)
{
    const int bottom = ::GetSystemMetrics(SM_CYSCREEN) - 4;
    const POINT strip{4, bottom}, away{300, 300};
    ASSERT_TRUE(MovePointerTo(strip));
    ASSERT_TRUE(SendPointerInput(away));
    ASSERT_TRUE(PumpUntil([&] { return !LastAtIsTheDisplays(away); }, 30000)) << "the move never came";
    ASSERT_TRUE(::SetCursorPos(strip.x, strip.y));
    ASSERT_TRUE(PumpUntil([&] { return LastAtIsTheDisplays(away); }, 30000))
        << "the display never reported the pointer leaving (300, 300)";

    ASSERT_TRUE(SendPointerInput({36, bottom}));
    const testing::AssertionResult missed = WaitForPointerReports(500);
    EXPECT_FALSE(missed);
    EXPECT_NE(std::string::npos, std::string(missed.message()).find("left (300, 300)")) << missed.message();

    // Moves that leave no window since: nothing is due, nothing is waited for.
    ASSERT_TRUE(SendPointerInput({68, bottom}));
    EXPECT_TRUE(WaitForPointerReports(500));
    EXPECT_TRUE(MovePointerTo(strip));
}

} // namespace
