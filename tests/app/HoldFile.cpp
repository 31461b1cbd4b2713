// A second process that keeps a file open, as a media player does, until it is told to
// let go: HoldFile PATH NAME opens PATH for reading (sharing everything, so that only
// a check for other openers can tell), sets the event NAME-held and waits for the
// event NAME-release. Exit code 0, or 1 when the file could not be opened.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
        return 2;
    const std::wstring base = argv[2];
    HANDLE held = CreateEventW(nullptr, TRUE, FALSE, (base + L"-held").c_str());
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, (base + L"-release").c_str());
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    SetEvent(held);
    WaitForSingleObject(release, 120000);
    CloseHandle(file);
    CloseHandle(held);
    CloseHandle(release);
    return 0;
}
