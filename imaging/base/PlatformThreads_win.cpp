// Thread-local slot, critical sections, condition variables and threads of the image
// library on Win32.
#include "imaging/base/Platform.h"

#include <windows.h>

#include <process.h>

#include <new>

namespace VevArevoz {

namespace {

DWORD g_slot = TLS_OUT_OF_INDEXES;
ISThreadEndCallback g_onThreadEnd = nullptr;

// Called by the loader in every thread that ends (the thread-detach notification of the
// executable's TLS callbacks), so that the slot's value is released with its thread.
void NTAPI OnThreadNotification(PVOID, DWORD reason, PVOID)
{
    if (reason != DLL_THREAD_DETACH || g_slot == TLS_OUT_OF_INDEXES || !g_onThreadEnd)
        return;
    void* value = TlsGetValue(g_slot);
    if (value) {
        TlsSetValue(g_slot, nullptr);
        g_onThreadEnd(value);
    }
}

struct ThreadStart {
    ISThreadProc proc;
    void* argument;
};

unsigned __stdcall ThreadTrampoline(void* start)
{
    ThreadStart copy = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    return copy.proc(copy.argument);
}

} // namespace

} // namespace VevArevoz

// The C runtime's TLS directory calls every callback placed between .CRT$XLA and
// .CRT$XLZ; `used` keeps the pointer although nothing refers to it.
extern "C" __attribute__((section(".CRT$XLF"), used))
const PIMAGE_TLS_CALLBACK g_imagingThreadNotification = VevArevoz::OnThreadNotification;

namespace VevArevoz {

uint32_t ISTlsAlloc(ISThreadEndCallback onThreadEnd)
{
    DWORD slot = TlsAlloc();
    if (slot == TLS_OUT_OF_INDEXES)
        return kISNoTlsSlot;
    g_onThreadEnd = onThreadEnd;
    g_slot = slot;
    return slot;
}

void ISTlsFree(uint32_t slot)
{
    if (slot == g_slot)
        g_slot = TLS_OUT_OF_INDEXES;
    TlsFree(slot);
}

void* ISTlsGetValue(uint32_t slot)
{
    return TlsGetValue(slot);
}

bool ISTlsSetValue(uint32_t slot, void* value)
{
    return TlsSetValue(slot, value) != FALSE;
}

CISCriticalSection::CISCriticalSection() : m_impl(new CRITICAL_SECTION)
{
    InitializeCriticalSection(static_cast<CRITICAL_SECTION*>(m_impl));
}

CISCriticalSection::~CISCriticalSection()
{
    DeleteCriticalSection(static_cast<CRITICAL_SECTION*>(m_impl));
    delete static_cast<CRITICAL_SECTION*>(m_impl);
}

void CISCriticalSection::Enter()
{
    EnterCriticalSection(static_cast<CRITICAL_SECTION*>(m_impl));
}

void CISCriticalSection::Leave()
{
    LeaveCriticalSection(static_cast<CRITICAL_SECTION*>(m_impl));
}

CISConditionVariable::CISConditionVariable() : m_impl(new CONDITION_VARIABLE)
{
    InitializeConditionVariable(static_cast<CONDITION_VARIABLE*>(m_impl));
}

// A Win32 condition variable needs no call to end it; only its storage goes.
CISConditionVariable::~CISConditionVariable()
{
    delete static_cast<CONDITION_VARIABLE*>(m_impl);
}

bool CISConditionVariable::Wait(CISCriticalSection& lock, uint32_t milliseconds)
{
    return SleepConditionVariableCS(static_cast<CONDITION_VARIABLE*>(m_impl),
                                    static_cast<CRITICAL_SECTION*>(lock.m_impl), milliseconds) != FALSE;
}

void CISConditionVariable::WakeAll()
{
    WakeAllConditionVariable(static_cast<CONDITION_VARIABLE*>(m_impl));
}

ISThreadHandle ISCreateSuspendedThread(ISThreadProc proc, void* argument)
{
    auto* start = new (std::nothrow) ThreadStart{proc, argument};
    if (!start)
        return nullptr;
    unsigned id = 0;
    uintptr_t thread = _beginthreadex(nullptr, 0, ThreadTrampoline, start, CREATE_SUSPENDED, &id);
    if (!thread) {
        delete start;
        return nullptr;
    }
    return reinterpret_cast<ISThreadHandle>(thread);
}

bool ISResumeThread(ISThreadHandle thread)
{
    return ResumeThread(thread) != static_cast<DWORD>(-1);
}

void ISJoinThread(ISThreadHandle thread)
{
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

} // namespace VevArevoz
