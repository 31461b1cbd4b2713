// Thread-local slot, critical sections, condition variables and threads of the image
// library on POSIX, for the native Linux build.
#include "imaging/base/Platform.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace VevArevoz {

namespace {

struct Thread {
    pthread_t id;
    ISThreadProc proc;
    void* argument;
    std::mutex lock;
    std::condition_variable resumed;
    bool running = false;
};

void* ThreadEntry(void* object)
{
    auto* thread = static_cast<Thread*>(object);
    {
        std::unique_lock<std::mutex> hold(thread->lock);
        thread->resumed.wait(hold, [thread] { return thread->running; });
    }
    thread->proc(thread->argument);
    return nullptr;
}

} // namespace

uint32_t ISTlsAlloc(ISThreadEndCallback onThreadEnd)
{
    pthread_key_t key;
    if (pthread_key_create(&key, onThreadEnd) != 0)
        return kISNoTlsSlot;
    return static_cast<uint32_t>(key);
}

void ISTlsFree(uint32_t slot)
{
    pthread_key_delete(static_cast<pthread_key_t>(slot));
}

void* ISTlsGetValue(uint32_t slot)
{
    return pthread_getspecific(static_cast<pthread_key_t>(slot));
}

bool ISTlsSetValue(uint32_t slot, void* value)
{
    return pthread_setspecific(static_cast<pthread_key_t>(slot), value) == 0;
}

// Critical sections may be entered again by the thread that holds them.
CISCriticalSection::CISCriticalSection() : m_impl(new std::recursive_mutex)
{
}

CISCriticalSection::~CISCriticalSection()
{
    delete static_cast<std::recursive_mutex*>(m_impl);
}

void CISCriticalSection::Enter()
{
    static_cast<std::recursive_mutex*>(m_impl)->lock();
}

void CISCriticalSection::Leave()
{
    static_cast<std::recursive_mutex*>(m_impl)->unlock();
}

CISConditionVariable::CISConditionVariable() : m_impl(new std::condition_variable_any)
{
}

CISConditionVariable::~CISConditionVariable()
{
    delete static_cast<std::condition_variable_any*>(m_impl);
}

bool CISConditionVariable::Wait(CISCriticalSection& lock, uint32_t milliseconds)
{
    auto& condition = *static_cast<std::condition_variable_any*>(m_impl);
    // The caller holds the lock once; the wait releases and retakes it.
    std::unique_lock<std::recursive_mutex> hold(*static_cast<std::recursive_mutex*>(lock.m_impl), std::adopt_lock);
    bool woken = true;
    if (milliseconds == kISWaitForever)
        condition.wait(hold);
    else
        woken = condition.wait_for(hold, std::chrono::milliseconds(milliseconds)) == std::cv_status::no_timeout;
    hold.release();
    return woken;
}

void CISConditionVariable::WakeAll()
{
    static_cast<std::condition_variable_any*>(m_impl)->notify_all();
}

ISThreadHandle ISCreateSuspendedThread(ISThreadProc proc, void* argument)
{
    auto* thread = new (std::nothrow) Thread;
    if (!thread)
        return nullptr;
    thread->proc = proc;
    thread->argument = argument;
    if (pthread_create(&thread->id, nullptr, ThreadEntry, thread) != 0) {
        delete thread;
        return nullptr;
    }
    return thread;
}

bool ISResumeThread(ISThreadHandle handle)
{
    auto* thread = static_cast<Thread*>(handle);
    std::lock_guard<std::mutex> hold(thread->lock);
    thread->running = true;
    thread->resumed.notify_all();
    return true;
}

void ISJoinThread(ISThreadHandle handle)
{
    auto* thread = static_cast<Thread*>(handle);
    pthread_join(thread->id, nullptr);
    delete thread;
}

} // namespace VevArevoz
