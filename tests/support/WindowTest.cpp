#include "tests/support/WindowTest.h"

#include <new>
#include <stdexcept>
#include <string>

namespace {

bool DispatchOne(bool* quit)
{
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        return false;
    if (msg.message == WM_QUIT) {
        if (quit)
            *quit = true;
        return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    return true;
}

} // namespace

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs, bool* quit)
{
    DWORD start = GetTickCount();
    bool sawQuit = false;
    while (!done()) {
        if (sawQuit || GetTickCount() - start > timeoutMs)
            break;
        if (!DispatchOne(&sawQuit) && !sawQuit)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    if (quit)
        *quit = *quit || sawQuit;
    return done();
}

void PumpPending(bool* quit)
{
    bool sawQuit = false;
    while (DispatchOne(&sawQuit)) {
    }
    if (quit)
        *quit = *quit || sawQuit;
}

void RequireWindow(bool created, const char* what)
{
    if (created)
        return;
    const DWORD error = GetLastError();
    throw std::runtime_error(std::string(what) + " could not be created (system error " + std::to_string(error) +
                             "): the test cannot go on without it");
}

void* GuardedAlloc(size_t size)
{
    void* block = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void GuardedFree(void* block)
{
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(block, &info, sizeof info);
    DWORD old = 0;
    VirtualProtect(block, info.RegionSize, PAGE_NOACCESS, &old);
}
