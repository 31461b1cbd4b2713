// Shared by the cipher tests: setting the password as the program does, and the
// independent Python implementation of the encrypted file format and folder names
// (tests/core/encrypted_file.py) run on the host.
#pragma once

#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdint>

#include <string>
#include <vector>

// Name key from the password, then the file key from the name key (no key for an
// empty password).
void UsePassword(const wchar_t* password);

// Runs encrypted_file.py with `args`; fails the test when it does not exit with 0.
std::string RunFormatTool(const std::vector<std::string>& args);

// A key set, every processor path allowed and no stop pending; keys cleared after.
class CipherTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The raw text of a field of the flat JSON object printed by encrypted_file.py
// (strings without their quotes); empty when missing.
std::string JsonField(const std::string& json, const std::string& key);

// `size` bytes of a file that occupies no disk space.
void MakeSparseFile(const std::wstring& path, uint64_t size);
// The file's size, or -1 when it does not exist.
int64_t FileSize(const std::wstring& path);

// A source fed through a pipe: the test decides when each byte arrives, so a reader
// can be caught in the middle of a file (a stop request before the rest, the output
// of a decryption while it grows).
class CPipeSource {
public:
    CPipeSource()
    {
        static std::atomic<int> serial{0};
        m_path = L"\\\\.\\pipe\\quorvel-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(++serial);
        m_pipe = CreateNamedPipeW(m_path.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1 << 16,
                                  1 << 16, 0, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, m_pipe);
    }
    ~CPipeSource() { Close(); }
    const std::wstring& Path() const { return m_path; }
    void Connect()
    {
        BOOL ok = ConnectNamedPipe(m_pipe, nullptr);
        EXPECT_TRUE(ok || GetLastError() == ERROR_PIPE_CONNECTED);
    }
    void Write(const BYTE* data, size_t count)
    {
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(m_pipe, data, static_cast<DWORD>(count), &written, nullptr) && written == count);
    }
    // Called by the reading side when it is done: if it never opened the pipe, this
    // opens it, so that Connect cannot wait forever.
    void ReleaseConnect() const
    {
        HANDLE h = CreateFileW(m_path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    void Close()
    {
        if (m_pipe != INVALID_HANDLE_VALUE)
            CloseHandle(m_pipe);
        m_pipe = INVALID_HANDLE_VALUE;
    }

private:
    std::wstring m_path;
    HANDLE m_pipe = INVALID_HANDLE_VALUE;
};
