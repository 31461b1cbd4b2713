// A stand-in for a default application, registered in the test prefix as the handler of
// test file types: StandInViewer FILE CONTROL opens FILE for reading (sharing reads
// only, as viewers do, so that nobody can overwrite or delete it meanwhile; a file still
// being written is opened sharing writes too, as a player does),
// reads what is there, appends "size<TAB>FNV-1a 64 of the bytes read<TAB>FILE" as one
// line to CONTROL\opened.txt, and holds the file open until CONTROL\release exists
// (at most two minutes). Exit code 0, 1 when FILE could not be opened.
//
// StandInViewer FILE CONTROL save is an editor that does not hold its file: it reads
// FILE and closes it at once, as above; then, each time CONTROL\save appears, it writes
// what it read back into FILE under the same name, appends "size<TAB>FILE" to
// CONTROL\saved.txt and keeps FILE open (sharing nothing) until CONTROL\save is gone,
// as an editor does while it saves; until CONTROL\release exists.
//
// StandInViewer FILE CONTROL late is a viewer that is slow to start: it appends FILE as a
// line to CONTROL\started.txt and goes on loading, reading no input, until CONTROL\open
// (or CONTROL\release) exists, at most two minutes; then it opens FILE as the viewer does.
//
// Once it has opened its file, each waits for input as a program with a window does, so
// that the system counts it ready for input (WaitForInputIdle); before, none does.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void AppendLine(const std::wstring& path, const std::string& line)
{
    HANDLE log = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             0, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(log);
}

std::string Utf8(const std::wstring& text)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Up to `ms` milliseconds waiting for input, as a program's message loop waits.
void WaitForInput(DWORD ms)
{
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

// The editor's saves: `data` written back into `path` whenever the test asks.
void SaveOnRequest(const std::wstring& path, const std::wstring& control, const std::vector<unsigned char>& data)
{
    const std::wstring save = control + L"\\save", release = control + L"\\release";
    for (int i = 0; i < 1200 && !Exists(release); ++i) {
        if (!Exists(save)) {
            WaitForInput(100);
            continue;
        }
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        if (file != INVALID_HANDLE_VALUE)
            WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
        AppendLine(control + L"\\saved.txt", std::to_string(written) + "\t" + Utf8(path) + "\n");
        for (int j = 0; j < 1200 && Exists(save) && !Exists(release); ++j)
            WaitForInput(50);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool editor = argc == 4 && std::wstring(argv[3]) == L"save";
    const bool late = argc == 4 && std::wstring(argv[3]) == L"late";
    if (argc != 3 && !editor && !late)
        return 2;
    const std::wstring control = argv[2];
    if (late) {
        AppendLine(control + L"\\started.txt", Utf8(argv[1]) + "\n");
        for (int i = 0; i < 1200 && !Exists(control + L"\\open") && !Exists(control + L"\\release"); ++i)
            Sleep(100);
    }
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION)
        file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        AppendLine(control + L"\\opened.txt", "failed\t0\t" + Utf8(argv[1]) + "\n");
        return 1;
    }
    // What is there when it opens: a file still being written grows meanwhile.
    LARGE_INTEGER atOpen{};
    GetFileSizeEx(file, &atOpen);
    unsigned long long hash = 14695981039346656037ull, size = 0;
    std::vector<unsigned char> buffer(1 << 16), content;
    DWORD got = 0;
    while (size < static_cast<unsigned long long>(atOpen.QuadPart) &&
           ReadFile(file, buffer.data(),
                    static_cast<DWORD>(std::min<unsigned long long>(buffer.size(), atOpen.QuadPart - size)), &got,
                    nullptr) &&
           got > 0) {
        for (DWORD i = 0; i < got; ++i) {
            hash ^= buffer[i];
            hash *= 1099511628211ull;
        }
        if (editor)
            content.insert(content.end(), buffer.begin(), buffer.begin() + got);
        size += got;
    }
    char line[64];
    snprintf(line, sizeof line, "%llu\t%016llx\t", size, hash);
    if (editor)
        CloseHandle(file);
    AppendLine(control + L"\\opened.txt", line + Utf8(argv[1]) + "\n");
    if (editor) {
        SaveOnRequest(argv[1], control, content);
        return 0;
    }
    const std::wstring release = control + L"\\release";
    for (int i = 0; i < 1200 && !Exists(release); ++i)
        WaitForInput(100);
    CloseHandle(file);
    return 0;
}
