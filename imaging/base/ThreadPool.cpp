#include "imaging/base/ThreadPool.h"

#include "imaging/Errors.h"
#include "imaging/base/LibraryGlobals.h"
#include "imaging/base/ThreadState.h"

#include <algorithm>

namespace VevArevoz {

namespace {

// Set on the pool's own threads: a job never queues jobs of its own, since a batch that
// waits on a worker for other workers could wait for ever.
thread_local bool t_poolWorker = false;
// The worker that runs on this thread, null on other threads.
thread_local CISPoolWorker* t_worker = nullptr;

} // namespace

CISThreadData::CISThreadData()
    : hasProgress(ISHasProgressCallback() ? 1 : 0), cancel(0), progress(0.0), jobIndex(0), jobError(0)
{
}

CISPoolWorker::CISPoolWorker(CISThreadPool* pool) : m_pool(pool)
{
}

CISPoolWorker::~CISPoolWorker()
{
    Join();
}

bool CISPoolWorker::Create()
{
    m_thread = ISCreateSuspendedThread(&CISPoolWorker::ThreadProc, this);
    return m_thread != nullptr;
}

bool CISPoolWorker::Resume()
{
    return m_thread && ISResumeThread(m_thread);
}

void CISPoolWorker::Join()
{
    if (m_thread) {
        ISJoinThread(m_thread);
        m_thread = nullptr;
    }
    m_current = CISPoolJob();
}

unsigned CISPoolWorker::ThreadProc(void* worker)
{
    t_poolWorker = true;
    t_worker = static_cast<CISPoolWorker*>(worker);
    t_worker->Loop();
    t_worker = nullptr;
    return 0;
}

void CISPoolWorker::Loop()
{
    // The worker sleeps on a condition variable, not an event: under Wine every event
    // call is a round trip to the server, which serves one call at a time, while a
    // condition variable only calls into the system to sleep and to wake a sleeper.
    while (m_pool->TakeJob(m_current)) {
        if (m_current.data && m_current.proc && m_current.batch) {
            try {
                m_current.proc(m_current.data);
            } catch (...) {
                // A core lets out only a failed allocation of the standard library.
                if (m_current.data->jobError == 0)
                    m_current.data->jobError = ISErrNoMemory;
            }
            m_pool->EndJob(*m_current.batch);
        }
        m_current = CISPoolJob();
    }
}

CISThreadPool::~CISThreadPool()
{
    // At process exit the pool only releases its storage; img_ShutdownLibrary has
    // stopped the workers. Workers that still run keep waiting on the conditions, which
    // are therefore left in place.
    for (auto& worker : m_workers)
        worker.release();
    if (!m_workers.empty())
        m_conditions.release();
}

void CISThreadPool::Start()
{
    const CISLibraryGlobals& globals = ISLibraryGlobals();
    Start(globals.poolPollInterval, globals.poolWait, globals.poolThreadCount);
}

void CISThreadPool::Start(DWORD pollInterval, DWORD waitTime, UINT threadCount)
{
    CISLockHold hold(m_stateLock);
    if (m_started)
        return;
    m_started = 1;
    m_pollInterval = pollInterval;
    m_waitTime = waitTime;
    m_conditions.reset(new (std::nothrow) Conditions);
    if (!m_conditions)
        return;
    CreateWorkers(threadCount);
    m_running = !m_workers.empty();
}

bool CISThreadPool::CreateWorkers(UINT count)
{
    if (!m_conditions || count == 0)
        return false;
    try {
        m_workers.reserve(count);
    } catch (...) {
        return false;
    }
    // Every thread is made suspended first, so that none runs before all exist.
    for (UINT i = 0; i < count; ++i) {
        std::unique_ptr<CISPoolWorker> worker(new (std::nothrow) CISPoolWorker(this));
        if (!worker || !worker->Create())
            break;
        m_workers.push_back(std::move(worker));
    }
    bool resumed = true;
    for (auto& worker : m_workers)
        resumed = worker->Resume() && resumed;
    return resumed;
}

void CISThreadPool::Stop()
{
    {
        CISLockHold hold(m_stateLock);
        if (m_stopping || !m_started)
            return;
        m_stopping = true;
    }
    CISLockHold hold(m_stateLock);
    if (!m_conditions)
        return;
    // Callers that entered RunJobs before the stop finish their batch first.
    while (m_callers != 0)
        m_conditions->callersLeft.Wait(m_stateLock, kISWaitForever);
    m_running = false;
    {
        CISLockHold queue(m_queueLock);
        m_quit = true;
        m_conditions->jobQueued.WakeAll();
    }
    m_workers.clear();
    m_conditions.reset();
}

bool CISThreadPool::IsRunning()
{
    CISLockHold hold(m_stateLock);
    return m_running;
}

UINT CISThreadPool::WorkerCount()
{
    CISLockHold hold(m_stateLock);
    return static_cast<UINT>(m_workers.size());
}

void CISThreadPool::PushJob(const CISPoolJob& job)
{
    m_queue.push_back(job);
}

bool CISThreadPool::PopJob(CISPoolJob& job)
{
    if (m_queue.empty())
        return false;
    job = m_queue.front();
    m_queue.pop_front();
    return true;
}

bool CISThreadPool::TakeJob(CISPoolJob& job)
{
    CISLockHold hold(m_queueLock);
    for (;;) {
        if (m_quit)
            return false;
        if (PopJob(job))
            return true;
        m_conditions->jobQueued.Wait(m_queueLock, kISWaitForever);
    }
}

// Counts a job of the batch as ended; the last one wakes the batch's caller. The job's
// writes are released to the caller with the count.
void CISThreadPool::EndJob(CISPoolBatch& batch)
{
    if (batch.remaining.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The caller may end the batch as soon as it sees `ended`: it is set, and the caller
    // woken, under the lock the caller waits with, and the batch not touched after.
    CISLockHold hold(m_queueLock);
    batch.ended = true;
    m_conditions->batchEnded.WakeAll();
}

// True once the batch has ended; false when the milliseconds ran out first.
bool CISThreadPool::WaitForBatch(CISPoolBatch& batch, DWORD milliseconds)
{
    CISLockHold hold(m_queueLock);
    while (!batch.ended)
        if (!m_conditions->batchEnded.Wait(m_queueLock, milliseconds))
            return batch.ended;
    return true;
}

int CISThreadPool::RunJobs(ISJobProc proc, CISArray<CISThreadData*>& jobs)
{
    if (t_poolWorker)
        return ISErrPoolNotRunning;
    {
        CISLockHold hold(m_stateLock);
        if (!m_running || m_stopping)
            return ISErrPoolNotRunning;
        ++m_callers;
    }
    int result = RunBatch(proc, jobs);
    CISLockHold hold(m_stateLock);
    if (--m_callers == 0)
        m_conditions->callersLeft.WakeAll();
    return result;
}

int CISThreadPool::RunBatch(ISJobProc proc, CISArray<CISThreadData*>& jobs)
{
    const UINT count = jobs.Count();
    if (count == 0 || jobs.IsEmpty()) {
        ISDebugTrace("No jobs in thread pool.\n");
        return ISErrBadParam;
    }
    // A job a worker would skip would never count its end.
    if (!proc || std::find(jobs.Data(), jobs.Data() + count, nullptr) != jobs.Data() + count)
        return ISErrBadParam;
    // The job that ends last marks the batch ended.
    CISPoolBatch batch;
    batch.remaining.store(count, std::memory_order_relaxed);
    if (!QueueBatch(proc, jobs, batch))
        return ISErrNoMemory;

    const bool polling = ISHasProgressCallback();
    const DWORD slice = polling ? m_pollInterval : m_waitTime;
    int result = 0;
    while (result == 0 && !WaitForBatch(batch, slice)) {
        if (!polling)
            result = ISErrPoolTimeout;
        else if (!ReportBatchProgress(jobs))
            result = ISErrCancelled;
    }
    if (result != 0) {
        // Every job is asked to stop, and waited for: none may outlive the call.
        for (UINT i = 0; i < count; ++i)
            jobs[i]->cancel.store(1, std::memory_order_relaxed);
        WaitForBatch(batch, INFINITE);
    }
    // Every job's writes are seen through the count, whichever job ended last.
    batch.remaining.load(std::memory_order_acquire);
    if (result != 0)
        return result;
    for (UINT i = 0; i < count; ++i)
        if (jobs[i]->jobError != 0)
            return jobs[i]->jobError;
    return 0;
}

// Queues the batch under one hold of the lock, so that its jobs stay together and in
// order; false, with nothing of the batch queued, when the queue cannot grow.
bool CISThreadPool::QueueBatch(ISJobProc proc, CISArray<CISThreadData*>& jobs, CISPoolBatch& batch)
{
    CISLockHold hold(m_queueLock);
    const size_t before = m_queue.size();
    try {
        for (UINT i = 0; i < jobs.Count(); ++i) {
            jobs[i]->jobIndex = static_cast<int>(i);
            PushJob({jobs[i], proc, &batch, static_cast<int>(i)});
        }
    } catch (...) {
        m_queue.resize(before);
        return false;
    }
    m_conditions->jobQueued.WakeAll();
    return true;
}

// The caller's progress report while it waits: the mean of the jobs' progress, when the
// caller is the outermost operation. False when the callback asks to stop.
bool CISThreadPool::ReportBatchProgress(CISArray<CISThreadData*>& jobs)
{
    CISThreadState* state = ISThreadStates().GetThreadState();
    if (!state || state->nestingDepth != 1 || !state->progressCallback)
        return true;
    double sum = 0;
    for (UINT i = 0; i < jobs.Count(); ++i)
        sum += jobs[i]->progress.load(std::memory_order_relaxed);
    const UINT mean = static_cast<UINT>(std::clamp(sum / jobs.Count(), 0.0, 100.0));
    return state->progressCallback(mean, 100, state->progressUser) != 0;
}

CISJobScratch::~CISJobScratch()
{
    // A block of its own wipes itself.
    if (m_worker) {
        ISWipe(m_data, m_bytes);
        m_worker->m_scratchLent = false;
    }
}

BYTE* CISJobScratch::Take(UINT bytes)
{
    if (m_data)
        return nullptr;
    CISPoolWorker* worker = t_worker;
    if (worker && !worker->m_scratchLent && bytes <= kISKeptScratchBytes) {
        // A smaller block is replaced; it was wiped when its last job ended.
        if (worker->m_scratch.Count() < bytes && !worker->m_scratch.Resize(bytes))
            worker->m_scratch.Free();
        if (worker->m_scratch.Count() >= bytes && !worker->m_scratch.IsEmpty()) {
            worker->m_scratchLent = true;
            m_worker = worker;
            m_data = worker->m_scratch.Data();
            m_bytes = bytes;
            return m_data;
        }
    }
    if (!m_own.Resize(bytes) || m_own.IsEmpty())
        return nullptr;
    m_data = m_own.Data();
    m_bytes = bytes;
    return m_data;
}

int ISJobProgressHook(UINT done, UINT total, void* data)
{
    if (!data)
        return 1;
    auto* job = static_cast<CISThreadData*>(data);
    if (total != 0)
        job->progress.store(done * 100.0 / total, std::memory_order_relaxed);
    return job->cancel.load(std::memory_order_relaxed) == 1 ? 0 : 1;
}

UINT ISGetSliceCount()
{
    return ISLibraryGlobals().sliceCount;
}

bool ISUseThreadPool(DWORD flags)
{
    return ISGetSliceCount() >= 2 && !(flags & kISNoThreadsFlag) && !t_poolWorker &&
           ISLibraryGlobals().pool.IsRunning();
}

bool ISCutIntoBands(DWORD flags, UINT extent)
{
    return ISUseThreadPool(flags) && static_cast<uint64_t>(ISGetSliceCount()) * 5 < extent;
}

namespace {

// Band i of n over `extent`: from the previous band's end to extent / n x (i + 1),
// the last band to the extent.
void SplitExtent(CISArray<RECT>& bands, UINT extent, UINT n, bool rows, UINT across)
{
    if (!bands.Resize(n) || n == 0)
        return;
    LONG start = 0;
    for (UINT i = 0; i < n; ++i) {
        LONG end = i + 1 == n ? static_cast<LONG>(extent) : static_cast<LONG>(extent / n * (i + 1));
        if (rows)
            bands[i] = {0, start, static_cast<LONG>(across), end};
        else
            bands[i] = {start, 0, end, static_cast<LONG>(across)};
        start = end;
    }
}

} // namespace

void ISSplitRows(CISArray<RECT>& bands, UINT width, UINT height, UINT n)
{
    SplitExtent(bands, height, n, true, width);
}

void ISSplitColumns(CISArray<RECT>& bands, UINT width, UINT height, UINT n)
{
    SplitExtent(bands, width, n, false, height);
}

} // namespace VevArevoz
