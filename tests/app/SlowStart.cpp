// A default application that is slow to start, for the tests of copies handed to
// programs: SlowStart NAME opens an event pair and waits, reading no input, until the
// event NAME-ready is set (it is still loading); then it waits for input, which the
// system counts as ready (WaitForInputIdle), until NAME-end is set. NAME-end set first
// ends it before it ever waited for input. Exit code 0; 2 on a wrong command line.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    const std::wstring base = argv[1];
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, (base + L"-ready").c_str());
    HANDLE end = CreateEventW(nullptr, TRUE, FALSE, (base + L"-end").c_str());
    HANDLE loading[2] = {end, ready};
    if (WaitForMultipleObjects(2, loading, FALSE, 120000) == WAIT_OBJECT_0 + 1) {
        while (MsgWaitForMultipleObjects(1, &end, FALSE, 120000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
        }
    }
    CloseHandle(ready);
    CloseHandle(end);
    return 0;
}
