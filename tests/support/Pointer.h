// The mouse pointer moved, and its buttons pressed and released, through the system's
// input queue for tests of windows, so that where the pointer stands never depends on how
// fast the display follows.
//
// Under Wine's virtual desktop the display carries out each move a program makes, and when
// the pointer leaves a window for it, the desktop process reports the place it left as
// input of its own, late on a loaded machine: a report of an earlier place can come after
// the pointer was sent on, and put it back there (a drop lands early; a drag ends where it
// began). A window that goes from under the pointer is reported the same way. These
// helpers therefore keep a window of their own under the whole screen but for a strip at
// its bottom edge, so that every place the pointer leaves is reported and nothing else
// is; they wait for the last report that is due, and make the last step of a move from the
// strip, which no report follows. At the end of the program the pointer is left in the
// strip, so that nothing is reported once the program's windows are gone.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

// Pointer input put into the system's input queue, as a mouse gives it: the pointer moved
// to a screen point and, with `buttons` (MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, ...),
// those buttons pressed or released there. Input queued so is taken in order, and each
// message carries the point it was given with: a release lands where it was sent. `time`
// (0: now) is the input's time stamp, as GetTickCount counts, which double-click
// detection compares. Returns whether the system took the input.
bool SendPointerInput(POINT screen, DWORD buttons = 0, DWORD time = 0);
// Waits until the desktop process has reported the last place the pointer left since
// SendPointerInput moved it; reports come in order, so no report of an earlier place can
// follow. Input still queued stays queued (a press waiting to start a drag). Each wait
// is bounded on its own: a report that does not come before the deadline fails this wait,
// naming the place, and is no longer waited for, so that it fails no later wait.
testing::AssertionResult WaitForPointerReports(DWORD timeoutMs = 30000);
// Moves the pointer to a screen point, the last step from the strip, after the report of
// the place it left: from then on it stays where it was put. A failure says what failed.
testing::AssertionResult MovePointerTo(POINT screen);
