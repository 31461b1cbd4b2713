// The image library's worker pool: a fixed set of threads, started once by
// img_Initialize and stopped by img_ShutdownLibrary, that runs the bands of long
// operations in parallel. Also the rule every parallel operation follows to decide
// whether to go parallel and how to cut its image into bands.
//
// A parallel operation runs on the calling thread unless ISCutIntoBands(flags, extent)
// for the extent it cuts (rows or columns). Otherwise it builds ISGetSliceCount()
// records derived from CISThreadData, one per band of ISSplitRows or ISSplitColumns,
// and hands them to RunJobs. A job procedure installs ISJobProgressHook with its record
// when the record's hasProgress is set, runs the operation's core on its band, stores
// the core's code as the job error and removes the hook again.
#pragma once

#include "imaging/base/Array.h"
#include "imaging/base/Platform.h"
#include "imaging/base/Wipe.h"

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

namespace VevArevoz {

// Base of every per-job record. RunJobs writes the job index and the cancel flag; the
// job writes its progress and error.
class CISThreadData {
public:
    CISThreadData();
    virtual ~CISThreadData() = default;
    CISThreadData(const CISThreadData&) = delete;
    CISThreadData& operator=(const CISThreadData&) = delete;

    BYTE hasProgress;          // the constructing thread had a progress callback
    std::atomic<BYTE> cancel;  // 1: the job is asked to stop
    std::atomic<double> progress; // per cent of the job done
    int jobIndex;              // position in the batch
    int jobError;              // the code the job ended with
};

// A job procedure leaves its result in the record's job error.
using ISJobProc = int (*)(CISThreadData* data);

// Flag bit that keeps an operation on the calling thread.
constexpr DWORD kISNoThreadsFlag = 0x100000;

// What the workers share of one RunJobs call: the jobs not yet ended, and whether the
// last of them has ended (guarded by the pool's queue lock).
struct CISPoolBatch {
    std::atomic<UINT> remaining{0};
    bool ended = false;
};

struct CISPoolJob {
    CISThreadData* data = nullptr;
    ISJobProc proc = nullptr;
    CISPoolBatch* batch = nullptr;
    int index = -1;
};

class CISThreadPool;

// One worker thread: waits for work or quit, runs queued jobs one at a time.
class CISPoolWorker {
public:
    explicit CISPoolWorker(CISThreadPool* pool);
    ~CISPoolWorker(); // joins the thread first: a worker is never deleted while it runs
    CISPoolWorker(const CISPoolWorker&) = delete;
    CISPoolWorker& operator=(const CISPoolWorker&) = delete;

    bool Create(); // the thread, suspended
    bool Resume();
    void Join();

private:
    friend class CISJobScratch;

    static unsigned ThreadProc(void* worker);
    void Loop();

    CISThreadPool* m_pool;
    CISPoolJob m_current;
    ISThreadHandle m_thread = nullptr;
    // The block CISJobScratch lends to the worker's jobs: zero or undefined bytes while
    // it is not lent out.
    CISScratchBytes m_scratch;
    bool m_scratchLent = false;
};

class CISThreadPool {
public:
    CISThreadPool() = default;
    ~CISThreadPool();
    CISThreadPool(const CISThreadPool&) = delete;
    CISThreadPool& operator=(const CISThreadPool&) = delete;

    // Starts the workers with the settings of the library globals; only the first start
    // of a pool does anything.
    void Start();
    void Start(DWORD pollInterval, DWORD waitTime, UINT threadCount);
    // Waits until no caller is inside RunJobs, then ends and joins every worker. A pool
    // is not started again.
    void Stop();
    bool IsRunning();
    UINT WorkerCount();

    // Runs proc once per record on the workers and waits for all of them. Returns the
    // first non-zero job error in job order, or: 14 when the caller's progress callback
    // cancelled, 84 on a time-out, 89 when the pool is not running (also on a worker
    // thread of the pool), 5 for no jobs, a null procedure or a null record, 1 when the
    // queue cannot grow.
    int RunJobs(ISJobProc proc, CISArray<CISThreadData*>& jobs);

private:
    friend class CISPoolWorker;

    // The pool's conditions. They are made by Start and released by Stop; a pool that
    // was never stopped leaves them to the process's end, since its workers still wait
    // on them.
    struct Conditions {
        CISConditionVariable jobQueued;   // a job was queued, or the pool quits
        CISConditionVariable batchEnded;  // the last job of some batch ended
        CISConditionVariable callersLeft; // no caller is inside RunJobs any more
    };

    bool CreateWorkers(UINT count);
    int RunBatch(ISJobProc proc, CISArray<CISThreadData*>& jobs);
    bool QueueBatch(ISJobProc proc, CISArray<CISThreadData*>& jobs, CISPoolBatch& batch);
    void PushJob(const CISPoolJob& job); // the caller holds the queue lock
    bool PopJob(CISPoolJob& job);        // the caller holds the queue lock
    bool TakeJob(CISPoolJob& job);       // waits for a job; false once the pool quits
    void EndJob(CISPoolBatch& batch);
    bool WaitForBatch(CISPoolBatch& batch, DWORD milliseconds);
    bool ReportBatchProgress(CISArray<CISThreadData*>& jobs);

    DWORD m_pollInterval = 200;
    DWORD m_waitTime = INFINITE;
    std::vector<std::unique_ptr<CISPoolWorker>> m_workers;
    std::unique_ptr<Conditions> m_conditions;
    // Guarded by the queue lock: the jobs, and the order to leave.
    std::deque<CISPoolJob> m_queue;
    bool m_quit = false;
    CISCriticalSection m_queueLock;
    BYTE m_started = 0;

    // Callers inside RunJobs, so that Stop can wait for them to leave.
    CISCriticalSection m_stateLock;
    bool m_running = false;
    bool m_stopping = false;
    UINT m_callers = 0;
};

// Scratch bytes of one job. On a pool worker they are the worker's own block, kept from
// job to job: a block of a few hundred kilobytes taken fresh for every band maps new
// pages, one page fault each, and its release flushes the translation buffers of every
// core that runs the process, so bands that take and release their blocks side by side
// stall one another. Elsewhere, while the worker's block is taken, or for more than
// kISKeptScratchBytes, the scratch owns a block of its own, released when it ends: a
// worker keeps no more than that from one large image for the rest of the library's
// life. The bytes handed out are wiped when the scratch ends, and the worker's block
// again when the pool stops; their content at the start is undefined.
constexpr UINT kISKeptScratchBytes = 16u << 20;

class CISJobScratch {
public:
    CISJobScratch() = default;
    ~CISJobScratch();
    CISJobScratch(const CISJobScratch&) = delete;
    CISJobScratch& operator=(const CISJobScratch&) = delete;

    // At least `bytes` bytes, aligned as operator new aligns; null when they cannot be had.
    // Only the first call of a scratch takes a block.
    BYTE* Take(UINT bytes);

private:
    CISScratchBytes m_own;
    CISPoolWorker* m_worker = nullptr; // the worker whose block is taken
    BYTE* m_data = nullptr;
    UINT m_bytes = 0;
};

// A progress callback for a job on a worker: stores done / total into the record (the
// user value) and answers 0 once the record's cancel flag is set.
int ISJobProgressHook(UINT done, UINT total, void* data);

UINT ISGetSliceCount();
// True when the slice count is at least 2, the library's pool runs, flags lack
// kISNoThreadsFlag and the caller is not itself a worker of the pool.
bool ISUseThreadPool(DWORD flags);
// True when the pool is usable for `flags` and the extent exceeds 5 x the slice count
// (20 with 4 slices): smaller images are never cut.
bool ISCutIntoBands(DWORD flags, UINT extent);
// Cut height rows (width columns) into n bands; each band but the last is
// height / n (width / n) long, the last takes the rest.
void ISSplitRows(CISArray<RECT>& bands, UINT width, UINT height, UINT n);
void ISSplitColumns(CISArray<RECT>& bands, UINT width, UINT height, UINT n);

} // namespace VevArevoz
