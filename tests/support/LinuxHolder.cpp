#include "tests/support/LinuxHolder.h"

#include "tests/support/HostTool.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Opens the file, says so through the first signal file, waits for the second and then
// writes what the descriptor reads from the start. Ends by itself after five minutes.
const char kHold[] = R"(
import os, sys, time
path, ready, go = sys.argv[1:4]
fd = os.open(path, os.O_RDONLY)
open(ready, 'w').close()
deadline = time.monotonic() + 300
while not os.path.exists(go):
    if time.monotonic() > deadline:
        sys.exit('never asked to read')
    time.sleep(0.02)
sys.stdout.buffer.write(os.pread(fd, os.fstat(fd).st_size, 0))
)";

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

CLinuxHolder::CLinuxHolder(const std::wstring& path, const std::wstring& control)
{
    static std::atomic<int> count{0};
    const std::wstring base = control + L"\\holder" + std::to_wstring(++count);
    const std::wstring ready = base + L"-ready";
    m_go = base + L"-go";
    const std::vector<std::string> args = {HostPath(path), HostPath(ready), HostPath(m_go)};
    m_process = std::thread([this, args] {
        HostToolResult result = RunHostPython(kHold, args);
        if (result.exitCode == 0)
            m_out = result.out;
        m_ended = true;
    });
    // The process reports the open file, or ends without it.
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (!Exists(ready) && !m_ended && GetTickCount64() < deadline)
        Sleep(10);
    if (!Exists(ready))
        ADD_FAILURE() << "the Linux process could not open " << Utf8(path);
}

CLinuxHolder::~CLinuxHolder()
{
    Finish();
}

void CLinuxHolder::Finish()
{
    if (!m_process.joinable())
        return;
    HANDLE go = CreateFileW(m_go.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (go != INVALID_HANDLE_VALUE)
        CloseHandle(go);
    m_process.join();
}

Bytes CLinuxHolder::Read()
{
    Finish();
    return Bytes(m_out.begin(), m_out.end());
}
