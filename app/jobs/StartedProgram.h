// CStartedProgram: the process the shell started to open a temporary copy, watched only
// for whether it has had the chance to open that copy: once it waits for input with none
// pending (it has loaded what it was given and shows it) or has ended. The wipe list
// leaves a copy alone until then.
//
// Owns the process handle, which it closes once the process is ready or when it goes.
// Empty when the shell started no process it could give (the file went to a program
// that was running already, or through a broker): then nothing but time tells.
#pragma once

#include <windows.h>

class CStartedProgram {
public:
    CStartedProgram() = default;
    // Takes `process` (null: none).
    explicit CStartedProgram(HANDLE process) : m_process(process) {}
    ~CStartedProgram() { Close(); }
    CStartedProgram(CStartedProgram&& other) noexcept;
    CStartedProgram& operator=(CStartedProgram&& other) noexcept;
    CStartedProgram(const CStartedProgram&) = delete;
    CStartedProgram& operator=(const CStartedProgram&) = delete;

    // True once the process has waited for input or has ended; also when there is none,
    // and for a program that never waits for input (a console program). From the first
    // true on the handle is closed and the answer stays true.
    bool IsReady();
    bool IsEmpty() const { return m_process == nullptr; }

private:
    void Close();

    HANDLE m_process = nullptr;
};
