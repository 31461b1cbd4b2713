#include "imaging/ImgApi.h"
#include "imaging/base/LibraryGlobals.h"
#include "imaging/base/ThreadPool.h"
#include "imaging/base/ThreadState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace VevArevoz;

namespace {

CISThreadPool& LibraryPool()
{
    return ISLibraryGlobals().pool;
}

// A job shaped like every parallel operation's: it installs the progress hook when its
// caller had a callback and runs a "core" of `units` steps that reports progress as the
// outermost operation on its worker and stops with 14 when asked to.
struct TestJob : CISThreadData {
    int units = 3;
    int stepMilliseconds = 0;
    int endError = 0;
    bool onPoolThread = false;
    bool nestedRunJobs = false; // tries to queue jobs of its own
    int nestedResult = -1;
    bool nestedUseThreadPool = true;
    int unitsDone = 0;
    std::atomic<int>* running = nullptr;
    std::atomic<int>* started = nullptr;
};

int TestJobProc(CISThreadData* data)
{
    auto* job = static_cast<TestJob*>(data);
    if (job->running)
        ++*job->running;
    if (job->started)
        ++*job->started;
    if (job->hasProgress)
        ISSetProgressCallback(ISJobProgressHook, job);
    {
        CISCallScope core;
        const bool progress = ISHasProgressCallback();
        job->jobError = job->endError;
        for (int u = 0; u < job->units; ++u) {
            std::this_thread::sleep_for(std::chrono::milliseconds(job->stepMilliseconds));
            ++job->unitsDone;
            if (!ISReportProgress(progress, u, job->units)) {
                job->jobError = 14;
                break;
            }
        }
    }
    if (job->nestedRunJobs) {
        CISArray<CISThreadData*> none(1);
        none[0] = job;
        job->nestedResult = LibraryPool().RunJobs(TestJobProc, none);
        job->nestedUseThreadPool = ISUseThreadPool(0);
    }
    if (job->hasProgress)
        ISSetProgressCallback(nullptr, nullptr);
    if (job->running)
        --*job->running;
    return job->jobError;
}

// A batch of n test jobs of `units` steps each, and the array of their pointers. The
// records take the calling thread's progress callback as they are made.
struct Batch {
    explicit Batch(UINT n, int units = 3, int stepMilliseconds = 0) : pointers(n)
    {
        for (UINT i = 0; i < n; ++i) {
            jobs.push_back(std::make_unique<TestJob>());
            pointers[i] = jobs.back().get();
            jobs.back()->units = units;
            jobs.back()->stepMilliseconds = stepMilliseconds;
            jobs.back()->running = &running;
            jobs.back()->started = &started;
        }
    }
    TestJob& operator[](UINT i) { return *jobs[i]; }

    std::vector<std::unique_ptr<TestJob>> jobs;
    CISArray<CISThreadData*> pointers;
    std::atomic<int> running{0};
    std::atomic<int> started{0};
};

// Installs a progress callback on the calling thread for the lifetime of the scope.
class CallbackScope {
public:
    explicit CallbackScope(ISProgressCallback callback) { ISSetProgressCallback(callback, nullptr); }
    ~CallbackScope() { ISSetProgressCallback(nullptr, nullptr); }
};

// RunJobs on the library's pool from inside `depth` open operations.
int RunAtDepth(Batch& batch, int depth)
{
    for (int i = 0; i < depth; ++i)
        ISEnterCall();
    const int result = LibraryPool().RunJobs(TestJobProc, batch.pointers);
    for (int i = 0; i < depth; ++i)
        ISLeaveCall();
    return result;
}

TEST(ThreadPool, SplitIntoBands)
{
    const struct {
        bool rows;
        UINT extent, across, n;
        std::vector<LONG> ends;
    } cases[] = {
        {true, 10, 5, 4, {2, 4, 6, 10}},
        {false, 7, 3, 4, {1, 2, 3, 7}},
        {true, 21, 9, 4, {5, 10, 15, 21}},
        {true, 3, 1, 4, {0, 0, 0, 3}},
        {false, 100, 2, 1, {100}},
    };
    for (const auto& c : cases) {
        CISArray<RECT> bands;
        if (c.rows)
            ISSplitRows(bands, c.across, c.extent, c.n);
        else
            ISSplitColumns(bands, c.extent, c.across, c.n);
        ASSERT_EQ(c.n, bands.Count());
        LONG start = 0;
        for (UINT i = 0; i < c.n; ++i) {
            const RECT& b = bands[i];
            EXPECT_EQ(c.ends[i], c.rows ? b.bottom : b.right) << c.extent << " band " << i;
            EXPECT_EQ(start, c.rows ? b.top : b.left);
            EXPECT_EQ(0, c.rows ? b.left : b.top);
            EXPECT_EQ(static_cast<LONG>(c.across), c.rows ? b.right : b.bottom);
            start = c.ends[i];
        }
    }
}

TEST(ThreadPool, InitializeStartsEightWorkersOnce)
{
    EXPECT_TRUE(LibraryPool().IsRunning());
    EXPECT_EQ(8u, LibraryPool().WorkerCount());
    ISReportError(5, "img_ReadPNG");
    img_Initialize();
    EXPECT_EQ(0, img_LastError());
    EXPECT_EQ(8u, LibraryPool().WorkerCount());
}

TEST(ThreadPool, WhenToCut)
{
    EXPECT_EQ(4u, ISGetSliceCount());
    const struct {
        DWORD flags;
        UINT extent;
        bool cut;
    } cases[] = {
        {0, 20, false}, {0, 21, true}, {kISNoThreadsFlag, 21, false}, {kISNoThreadsFlag, 5000, false}, {0x200, 5000, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.cut, ISCutIntoBands(c.flags, c.extent)) << c.flags << " " << c.extent;
    EXPECT_TRUE(ISUseThreadPool(0));
    EXPECT_FALSE(ISUseThreadPool(kISNoThreadsFlag));
}

TEST(ThreadPool, ReturnsTheFirstJobErrorAfterEveryJobRan)
{
    Batch batch(4);
    const int errors[] = {0, 7, 0, 3};
    for (UINT i = 0; i < 4; ++i) {
        batch[i].endError = errors[i];
        batch[i].stepMilliseconds = i == 3 ? 20 : 0;
    }
    EXPECT_EQ(7, LibraryPool().RunJobs(TestJobProc, batch.pointers));
    for (UINT i = 0; i < 4; ++i) {
        EXPECT_EQ(static_cast<int>(i), batch[i].jobIndex);
        EXPECT_EQ(3, batch[i].unitsDone);
    }
    EXPECT_EQ(0, batch.running);
}

TEST(ThreadPool, LongBatchRunsEveryJob)
{
    Batch batch(150); // more jobs than one wait can take
    EXPECT_EQ(0, LibraryPool().RunJobs(TestJobProc, batch.pointers));
    for (UINT i = 0; i < 150; ++i)
        EXPECT_EQ(3, batch[i].unitsDone) << i;
}

TEST(ThreadPool, RefusesBatchesItCannotRun)
{
    Batch none(0);
    EXPECT_EQ(5, LibraryPool().RunJobs(TestJobProc, none.pointers));
    Batch one(1);
    EXPECT_EQ(5, LibraryPool().RunJobs(nullptr, one.pointers));
    CISArray<CISThreadData*> holes(2);
    holes[0] = one.pointers[0];
    holes[1] = nullptr;
    EXPECT_EQ(5, LibraryPool().RunJobs(TestJobProc, holes));
    EXPECT_EQ(0, one[0].unitsDone);
}

TEST(ThreadPool, RunJobsBeforeStartAndAfterStop)
{
    CISThreadPool pool;
    Batch batch(2);
    EXPECT_FALSE(pool.IsRunning());
    EXPECT_EQ(89, pool.RunJobs(TestJobProc, batch.pointers));
    pool.Start(200, INFINITE, 3);
    pool.Start(200, INFINITE, 5); // a second start does nothing
    EXPECT_EQ(3u, pool.WorkerCount());
    EXPECT_EQ(0, pool.RunJobs(TestJobProc, batch.pointers));
    pool.Stop();
    EXPECT_FALSE(pool.IsRunning());
    EXPECT_EQ(0u, pool.WorkerCount());
    EXPECT_EQ(89, pool.RunJobs(TestJobProc, batch.pointers));
    pool.Start(200, INFINITE, 3); // a stopped pool is not started again
    EXPECT_EQ(89, pool.RunJobs(TestJobProc, batch.pointers));
}

TEST(ThreadPool, StopWaitsForCallersInsideRunJobs)
{
    CISThreadPool pool;
    pool.Start(200, INFINITE, 2);
    Batch batch(2, 3, 50);
    int result = -1;
    std::thread caller([&] { result = pool.RunJobs(TestJobProc, batch.pointers); });
    while (batch.started == 0) // the caller is inside RunJobs once a job has started
        std::this_thread::yield();
    pool.Stop();
    EXPECT_EQ(3, batch[0].unitsDone);
    EXPECT_EQ(3, batch[1].unitsDone);
    caller.join();
    EXPECT_EQ(0, result);
}

TEST(ThreadPool, CallersAtOnceEachWaitForTheirOwnBatch)
{
    // Batches of different lengths end in another order than they began: each caller
    // must come back only once all of its own jobs have ended, with its own error.
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < 4; ++c)
        callers.emplace_back([&wrong, c] {
            for (int round = 0; round < 20; ++round) {
                Batch batch(3 + c, 2, c % 2);
                batch[1 + c % 2].endError = 40 + c;
                if (LibraryPool().RunJobs(TestJobProc, batch.pointers) != 40 + c)
                    ++wrong;
                for (UINT i = 0; i < batch.jobs.size(); ++i)
                    if (batch[i].unitsDone != 2)
                        ++wrong;
                if (batch.running != 0)
                    ++wrong;
            }
        });
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(0, wrong);
}

TEST(ThreadPool, CancelReturns14WithNoJobStillRunning)
{
    static int calls;
    calls = 0;
    CallbackScope scope([](UINT done, UINT total, void*) {
        ++calls;
        EXPECT_LE(done, 100u);
        EXPECT_EQ(100u, total);
        return 0;
    });
    Batch batch(4, 1000, 2);
    EXPECT_EQ(14, RunAtDepth(batch, 1));
    EXPECT_EQ(1, calls);
    EXPECT_EQ(0, batch.running);
    for (UINT i = 0; i < 4; ++i) {
        EXPECT_EQ(1, batch[i].cancel.load());
        EXPECT_EQ(14, batch[i].jobError);
        EXPECT_LT(batch[i].unitsDone, 1000);
    }
}

TEST(ThreadPool, ReportsTheMeanProgressOfTheJobs)
{
    static std::vector<UINT> reports;
    reports.clear();
    CallbackScope scope([](UINT done, UINT, void*) {
        reports.push_back(done);
        return 1;
    });
    Batch batch(4, 10, 60);
    EXPECT_EQ(0, RunAtDepth(batch, 1));
    ASSERT_GE(reports.size(), 1u);
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_LE(reports[i], 100u);
        if (i) {
            EXPECT_GE(reports[i], reports[i - 1]);
        }
    }
    EXPECT_GT(reports.back(), 0u);
}

TEST(ThreadPool, CallbackIsNotCalledBelowTheOutermostOperation)
{
    static int calls;
    calls = 0;
    CallbackScope scope([](UINT, UINT, void*) {
        ++calls;
        return 0;
    });
    Batch batch(2, 3, 150);
    EXPECT_EQ(0, RunAtDepth(batch, 2));
    EXPECT_EQ(0, calls);
}

TEST(ThreadPool, TimeOutWaitsForTheJobsAndReturns84)
{
    CISThreadPool pool;
    pool.Start(200, 30, 2);
    Batch batch(2, 4, 40);
    EXPECT_EQ(84, pool.RunJobs(TestJobProc, batch.pointers));
    EXPECT_EQ(0, batch.running);
    EXPECT_EQ(1, batch[0].cancel.load());
    pool.Stop();
}

TEST(ThreadPool, WorkersDoNotQueueJobs)
{
    Batch batch(2);
    batch[0].nestedRunJobs = true;
    EXPECT_EQ(0, LibraryPool().RunJobs(TestJobProc, batch.pointers));
    EXPECT_EQ(89, batch[0].nestedResult);
    EXPECT_FALSE(batch[0].nestedUseThreadPool);
}

TEST(ThreadPool, ProgressHook)
{
    EXPECT_EQ(1, ISJobProgressHook(1, 2, nullptr));
    TestJob job;
    EXPECT_EQ(1, ISJobProgressHook(1, 4, &job));
    EXPECT_EQ(25.0, job.progress.load());
    job.cancel = 1;
    EXPECT_EQ(0, ISJobProgressHook(3, 4, &job));
    EXPECT_EQ(75.0, job.progress.load());
}

} // namespace

namespace {

// A job that takes a scratch block of `bytes`, reports what it found in its first 64
// bytes, and leaves its own bytes there; with `nested`, a second scratch taken while the
// first is held.
struct ScratchJob : CISThreadData {
    UINT bytes = 64;
    BYTE* block = nullptr;
    bool foundZeros = false;
    bool nested = false;
    BYTE* nestedBlock = nullptr;
};

int ScratchJobProc(CISThreadData* data)
{
    auto* job = static_cast<ScratchJob*>(data);
    CISJobScratch scratch;
    job->block = scratch.Take(job->bytes);
    if (!job->block)
        return 1;
    job->foundZeros = std::all_of(job->block, job->block + 64, [](BYTE b) { return b == 0; });
    std::fill(job->block, job->block + 64, BYTE{0xAB});
    if (job->nested) {
        CISJobScratch inner;
        job->nestedBlock = inner.Take(64);
        if (job->nestedBlock)
            std::fill(job->nestedBlock, job->nestedBlock + 64, BYTE{0xCD});
    }
    return 0;
}

} // namespace

// A worker lends its jobs the same block one after another, wiped between them; a
// second scratch while the block is lent gets a block of its own, as do a scratch on a
// thread outside the pool and a job that needs more than a worker keeps, whose block
// does not take the kept block's place.
TEST(ThreadPool, WorkerScratchIsKeptAndWipedBetweenJobs)
{
    CISThreadPool pool;
    pool.Start(200, INFINITE, 1);
    ScratchJob first, second, large, after;
    second.nested = true;
    large.bytes = kISKeptScratchBytes + 1;
    for (ScratchJob* job : {&first, &second, &large, &after}) {
        CISArray<CISThreadData*> batch(1);
        batch[0] = job;
        ASSERT_EQ(0, pool.RunJobs(ScratchJobProc, batch));
    }
    // Taken while the worker still holds its block.
    CISJobScratch outside;
    BYTE* own = outside.Take(64);
    pool.Stop();
    ASSERT_NE(nullptr, first.block);
    EXPECT_EQ(first.block, second.block);
    EXPECT_TRUE(second.foundZeros);
    ASSERT_NE(nullptr, second.nestedBlock);
    EXPECT_NE(second.block, second.nestedBlock);
    ASSERT_NE(nullptr, large.block);
    EXPECT_NE(first.block, large.block);
    EXPECT_EQ(first.block, after.block);
    EXPECT_TRUE(after.foundZeros);
    ASSERT_NE(nullptr, own);
    EXPECT_NE(first.block, own);
    EXPECT_EQ(nullptr, outside.Take(64)); // one block per scratch
}
