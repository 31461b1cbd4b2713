// The test's side of SlowStart.exe (beside the test program): a program the shell might
// have started for a copy, which the test lets become ready for input or end.
#pragma once

#include "app/jobs/StartedProgram.h"

#include <windows.h>

class CSlowStartProgram {
public:
    // Starts SlowStart.exe, still loading.
    CSlowStartProgram();
    // Ends it when it still runs.
    ~CSlowStartProgram();
    CSlowStartProgram(const CSlowStartProgram&) = delete;
    CSlowStartProgram& operator=(const CSlowStartProgram&) = delete;

    // The process as the shell would give it: a handle of its own.
    CStartedProgram Started() const;
    // It has loaded and waits for input: returns once the system says so.
    void BecomeReady();
    // It ends; returns once it has.
    void End();

private:
    HANDLE m_ready = nullptr;
    HANDLE m_end = nullptr;
    PROCESS_INFORMATION m_process{};
};
