#include "tests/app/SlowStartProgram.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>

CSlowStartProgram::CSlowStartProgram()
{
    static int serial = 0;
    const std::wstring base =
        L"quorvel-slow-start-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++serial);
    m_ready = CreateEventW(nullptr, TRUE, FALSE, (base + L"-ready").c_str());
    m_end = CreateEventW(nullptr, TRUE, FALSE, (base + L"-end").c_str());
    const std::wstring exe = ProgramBesideTest(L"slow_start.exe");
    std::wstring command = L"\"" + exe + L"\" " + base;
    STARTUPINFOW startup{sizeof(startup)};
    EXPECT_TRUE(CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &m_process));
}

CSlowStartProgram::~CSlowStartProgram()
{
    if (m_process.hProcess) {
        End();
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
    }
    CloseHandle(m_ready);
    CloseHandle(m_end);
}

CStartedProgram CSlowStartProgram::Started() const
{
    HANDLE process = nullptr;
    EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), m_process.hProcess, GetCurrentProcess(), &process, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    return CStartedProgram(process);
}

void CSlowStartProgram::BecomeReady()
{
    SetEvent(m_ready);
    EXPECT_EQ(0u, WaitForInputIdle(m_process.hProcess, 30000)) << "the program did not become ready";
}

void CSlowStartProgram::End()
{
    SetEvent(m_end);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m_process.hProcess, 30000)) << "the program did not end";
}
