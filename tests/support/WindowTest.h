// Helpers for tests of windows: message pumping, a window a test cannot go on without, and
// memory that faults when touched after it was freed.
#pragma once

#include <windows.h>

#include <functional>

// Dispatches this thread's messages until `done` answers true or `timeoutMs` has passed;
// returns whether `done` became true. A WM_QUIT met on the way is kept in *quit (when
// given) and ends the wait.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000, bool* quit = nullptr);
// Dispatches what is queued now, without waiting.
void PumpPending(bool* quit = nullptr);

// Ends the running test with a clear failure, naming `what` and the system's error, when
// a window it needs was not created (`created` false), instead of letting it go on to a
// crash on the missing window: throws, and GoogleTest reports the text as the test's
// failure. For fixtures, whose constructors cannot stop the test themselves.
void RequireWindow(bool created, const char* what);

// Memory whose pages become inaccessible when freed (and stay reserved), so that any
// later read or write faults at once. For objects whose deletion a test checks:
//   static void* operator new(size_t n) { return GuardedAlloc(n); }
//   static void operator delete(void* p) { GuardedFree(p); }
void* GuardedAlloc(size_t size);
void GuardedFree(void* block);
