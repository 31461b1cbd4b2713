// Thread-local slot, critical sections, events and threads of the image library on
// POSIX, for the native Linux build. Events are emulated under one process-wide lock
// and condition, which makes waiting for several events at once simple and exact; the
// library waits on a handful of events per batch, so the shared lock costs nothing.
#include "imaging/base/Platform.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

namespace VevArevoz {

namespace {

struct Event {
    bool manualReset;
    bool signalled;
};

// The lock and condition are never destroyed: pool workers still wait on them while a
// process that did not stop the pool exits, and destroying a condition with waiters
// blocks that exit for good.
std::mutex& EventLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::condition_variable& EventChanged()
{
    static auto* changed = new std::condition_variable;
    return *changed;
}

template <typename Ready>
uint32_t WaitUntil(uint32_t milliseconds, Ready ready)
{
    std::unique_lock<std::mutex> hold(EventLock());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        uint32_t result = ready();
        if (result != kISWaitTimeout)
            return result;
        if (milliseconds == 0xFFFFFFFFu)
            EventChanged().wait(hold);
        else if (EventChanged().wait_until(hold, deadline) == std::cv_status::timeout)
            return ready();
    }
}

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

ISEventHandle ISCreateEvent(bool manualReset, bool signalled)
{
    return new (std::nothrow) Event{manualReset, signalled};
}

void ISSetEvent(ISEventHandle event)
{
    std::lock_guard<std::mutex> hold(EventLock());
    static_cast<Event*>(event)->signalled = true;
    EventChanged().notify_all();
}

void ISResetEvent(ISEventHandle event)
{
    std::lock_guard<std::mutex> hold(EventLock());
    static_cast<Event*>(event)->signalled = false;
}

void ISCloseEvent(ISEventHandle event)
{
    delete static_cast<Event*>(event);
}

uint32_t ISWaitForAnyEvent(const ISEventHandle* events, uint32_t count, uint32_t milliseconds)
{
    if (count == 0 || count > kISMaxWaitEvents)
        return kISWaitFailed;
    return WaitUntil(milliseconds, [&]() -> uint32_t {
        for (uint32_t i = 0; i < count; ++i) {
            auto* event = static_cast<Event*>(events[i]);
            if (event->signalled) {
                if (!event->manualReset)
                    event->signalled = false;
                return i;
            }
        }
        return kISWaitTimeout;
    });
}

uint32_t ISWaitForAllEvents(const ISEventHandle* events, uint32_t count, uint32_t milliseconds)
{
    if (count == 0 || count > kISMaxWaitEvents)
        return kISWaitFailed;
    return WaitUntil(milliseconds, [&]() -> uint32_t {
        for (uint32_t i = 0; i < count; ++i)
            if (!static_cast<Event*>(events[i])->signalled)
                return kISWaitTimeout;
        for (uint32_t i = 0; i < count; ++i) {
            auto* event = static_cast<Event*>(events[i]);
            if (!event->manualReset)
                event->signalled = false;
        }
        return 0;
    });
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
