// The operating-system services the image library needs, behind one small seam:
// thread-local slots, locks, condition variables, threads, global memory, the clock,
// debug output and wide file names. PlatformThreads_win.cpp and PlatformSystem_win.cpp implement it
// with Win32 for the program; the *_posix.cpp twins implement it for the native Linux
// build that runs the library under the sanitizers and the fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace VevArevoz {

// ---- Thread-local slot -------------------------------------------------------------
// One process-wide slot; `onThreadEnd` runs in a thread that ends while its slot holds
// a non-null value, with that value (the thread-detach notification).
constexpr uint32_t kISNoTlsSlot = 0xFFFFFFFFu;
using ISThreadEndCallback = void (*)(void* value);
uint32_t ISTlsAlloc(ISThreadEndCallback onThreadEnd);
void ISTlsFree(uint32_t slot);
void* ISTlsGetValue(uint32_t slot);
bool ISTlsSetValue(uint32_t slot, void* value);

// ---- Lock --------------------------------------------------------------------------
class CISCriticalSection {
public:
    CISCriticalSection();
    ~CISCriticalSection();
    CISCriticalSection(const CISCriticalSection&) = delete;
    CISCriticalSection& operator=(const CISCriticalSection&) = delete;
    void Enter();
    void Leave();

private:
    friend class CISConditionVariable;
    void* m_impl;
};

// Holds a critical section for the lifetime of the scope.
class CISLockHold {
public:
    explicit CISLockHold(CISCriticalSection& lock) : m_lock(lock) { m_lock.Enter(); }
    ~CISLockHold() { m_lock.Leave(); }
    CISLockHold(const CISLockHold&) = delete;
    CISLockHold& operator=(const CISLockHold&) = delete;

private:
    CISCriticalSection& m_lock;
};

// ---- Condition variable ------------------------------------------------------------
// A thread waits on it while it holds a critical section (entered once), which the wait
// releases and takes again before it returns. A wait may also end without a wake, so a
// waiter checks its condition again. Waking calls into the system only when a thread
// sleeps on the variable, and neither call is a round trip to Wine's server, as every
// call on an event is.
constexpr uint32_t kISWaitForever = 0xFFFFFFFFu;
class CISConditionVariable {
public:
    CISConditionVariable();
    ~CISConditionVariable();
    CISConditionVariable(const CISConditionVariable&) = delete;
    CISConditionVariable& operator=(const CISConditionVariable&) = delete;
    // False when the milliseconds ran out (kISWaitForever: never).
    bool Wait(CISCriticalSection& lock, uint32_t milliseconds);
    void WakeAll();

private:
    void* m_impl;
};

// ---- Threads -----------------------------------------------------------------------
using ISThreadHandle = void*;
using ISThreadProc = unsigned (*)(void* argument);
// A thread that does not run `proc` before ISResumeThread; null on failure.
ISThreadHandle ISCreateSuspendedThread(ISThreadProc proc, void* argument);
bool ISResumeThread(ISThreadHandle thread);
// Waits until the thread has ended, then releases the handle.
void ISJoinThread(ISThreadHandle thread);

// ---- Global memory -----------------------------------------------------------------
// Fixed blocks: the block pointer is its handle. Callers check sizes before calling.
void* ISGlobalAllocZeroed(size_t bytes);
void* ISGlobalReAllocMoveable(void* block, size_t bytes); // null on failure, block kept
void ISGlobalFreeBlock(void* block);
// True when some byte of [block, block + bytes) cannot be written.
bool ISIsBadWritePtr(void* block, size_t bytes);
// Brings the pages that lie wholly inside a block about to be written into memory a
// stretch at a time, instead of one page fault each as they are first written: a fresh
// block of many megabytes otherwise pays thousands of faults. On Linux the block's whole
// 2 MB stretches are asked for as huge pages. Only a hint; where the system declines,
// the pages come as they are written.
void ISPopulatePages(void* block, size_t bytes);

// ---- System ------------------------------------------------------------------------
void ISGetLocalTime(int& hour, int& minute, int& second);
void ISOutputDebugText(const char* text);
// The text in the system's narrow (ANSI) code page; empty for null, empty or
// unconvertible text.
std::string ISWideToAnsi(const wchar_t* text);
// Opens a file by its wide name for binary reading ("rb").
FILE* ISOpenFileForReading(const wchar_t* name);
bool ISFileLength(FILE* file, uint64_t& length);
bool ISFileSetPosition(FILE* file, uint64_t position);
bool ISFileGetPosition(FILE* file, uint64_t& position);
// Reads up to `count` bytes of the file at `position`, whatever the stream's position
// and buffer hold: several threads may read a file so at once. The bytes read, fewer
// at the end of the file or on an error. The stream's position is undefined afterwards
// (on Windows the read moves the handle's file pointer): set it before its next read.
uint32_t ISFileReadAt(FILE* file, uint64_t position, void* buffer, uint32_t count);

} // namespace VevArevoz
