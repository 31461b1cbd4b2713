#include "app/jobs/StartedProgram.h"

#include <utility>

CStartedProgram::CStartedProgram(CStartedProgram&& other) noexcept : m_process(std::exchange(other.m_process, nullptr))
{
}

CStartedProgram& CStartedProgram::operator=(CStartedProgram&& other) noexcept
{
    if (this != &other) {
        Close();
        m_process = std::exchange(other.m_process, nullptr);
    }
    return *this;
}

void CStartedProgram::Close()
{
    if (m_process)
        ::CloseHandle(m_process);
    m_process = nullptr;
}

bool CStartedProgram::IsReady()
{
    if (!m_process)
        return true;
    // The end is asked first: Wine answers WaitForInputIdle on an ended process with a
    // failure, as Windows does for a process without a message queue.
    bool ready = ::WaitForSingleObject(m_process, 0) != WAIT_TIMEOUT;
    // WAIT_FAILED: a program that has no input to wait for never becomes idle; the
    // grace time after the hand-over is all it gets.
    if (!ready)
        ready = ::WaitForInputIdle(m_process, 0) != WAIT_TIMEOUT;
    if (ready)
        Close();
    return ready;
}
