// A stand-in for a default application, registered in the test prefix as the handler of
// test file types: StandInViewer FILE CONTROL opens FILE for reading (sharing reads
// only, as viewers do, so that nobody can overwrite or delete it meanwhile; a file still
// being written is opened sharing writes too, as a player does),
// reads what is there, appends "size<TAB>FNV-1a 64 of the bytes read<TAB>FILE" as one
// line to CONTROL\opened.txt, and holds the file open until CONTROL\release exists
// (at most two minutes). Exit code 0, 1 when FILE could not be opened.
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

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
        return 2;
    const std::wstring control = argv[2];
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
    std::vector<unsigned char> buffer(1 << 16);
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
        size += got;
    }
    char line[64];
    snprintf(line, sizeof line, "%llu\t%016llx\t", size, hash);
    AppendLine(control + L"\\opened.txt", line + Utf8(argv[1]) + "\n");
    const std::wstring release = control + L"\\release";
    for (int i = 0; i < 1200 && GetFileAttributesW(release.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(100);
    CloseHandle(file);
    return 0;
}
