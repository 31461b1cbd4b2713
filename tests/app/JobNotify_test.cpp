// The document's worker: the dispatcher, the notifications as the main window receives
// them, the forced stop and the wait of the destructor, recorded by the stand-in main
// window of the job tests.
#include "app/jobs/JobNotifyQueue.h"
#include "app/jobs/ParvettoDoc.h"
#include "app/shell/ParvettoApp.h"
#include "core/FileKeys.h"
#include "tests/app/JobRecorder.h"
#include "tests/support/WindowTest.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

const wchar_t kBrightwold[] = L"Software\\Brightwold";

class Worker : public testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kBrightwold);
        g_app.SelectProfile();
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kBrightwold); }

    CJobRecorder recorder;
};

// A job that sends one of each kind, then ends through the document's dispatcher.
class CScriptedDoc : public CParvettoDoc {
public:
    void Run() override
    {
        NotifyBegin(L"Encrypting");
        NotifyLog(LOG_STEP, L"Counting files", 0);
        NotifyTotal(2);
        NotifyCurrentFile(L"C:\\data\\50%d off.txt");
        NotifyLog(LOG_SUCCESS, L"Ok: 50%d off.txt", LOG_VERBATIM);
        NotifyLog(LOG_INFO, L"Files: %d", 2);
        NotifyLog(LOG_SUCCESS, L"Binary Compare operation finished: 100%% match", 0);
        NotifyProgress(1);
        NotifyLongOperation(1);
        NotifyEnd(5, L"Finished");
        CParvettoDoc::Run();
    }
};

TEST_F(Worker, TheNotificationStreamArrivesInOrderWithItsTexts)
{
    CScriptedDoc doc;
    ASSERT_TRUE(recorder.RunJob(doc, 2));
    const std::vector<JobNote> expected = {
        {NOTIFY_BEGIN, 0, L"Encrypting"},
        {NOTIFY_LOG, LOG_STEP, L"Counting files"},
        {NOTIFY_TOTAL, 2, L"Counting files"},
        {NOTIFY_CURRENT_FILE, 0, L"C:\\data\\50%d off.txt"},
        {NOTIFY_LOG, LOG_SUCCESS, L"Ok: 50%d off.txt"},   // a name is never a format
        {NOTIFY_LOG, LOG_INFO, L"Files: 2"},
        {NOTIFY_LOG, LOG_SUCCESS, L"Binary Compare operation finished: 100% match"},
        {NOTIFY_PROGRESS, 1, L"Binary Compare operation finished: 100% match"},
        {NOTIFY_LONG_OPERATION, 1, L"Binary Compare operation finished: 100% match"},
        {NOTIFY_END, 1, L"Finished"},
        {NOTIFY_DONE, 0, L"Finished"},
    };
    EXPECT_EQ(expected, recorder.m_notes);
    EXPECT_EQ(0x801u, WM_JOB_NOTIFY);
}

TEST_F(Worker, CodesWithoutAJobOnlyAnnounceTheEndWithTheStopFlagsCleared)
{
    CParvettoDoc doc;
    for (int code : {2, 11, -1}) {
        recorder.m_notes.clear();
        g_stopRequest = 1;
        g_cipherStop = 1;
        bool flagsCleared = false;
        recorder.m_onNote = [&](const JobNote&) { flagsCleared = g_stopRequest == 0 && g_cipherStop == 0; };
        ASSERT_TRUE(recorder.RunJob(doc, code));
        ASSERT_EQ(1u, recorder.m_notes.size()) << "code " << code;
        EXPECT_EQ(NOTIFY_DONE, recorder.m_notes[0].kind);
        EXPECT_TRUE(flagsCleared) << "code " << code;
    }
}

// Each item is announced, then the stop request is tested, as the jobs do.
class CItemsDoc : public CParvettoDoc {
public:
    void Run() override
    {
        for (m_handled = 0; m_handled < 5; ++m_handled) {
            NotifyCurrentFile(L"item");
            if (g_stopRequest)
                break;
        }
    }
    int m_handled = 0;
};

TEST_F(Worker, TheRecorderActsWhileTheWorkerWaitsInsideANotification)
{
    CItemsDoc doc;
    recorder.m_onNote = [&](const JobNote&) {
        if (recorder.Notes(NOTIFY_CURRENT_FILE).size() == 3)
            g_stopRequest = 1;
    };
    ASSERT_TRUE(recorder.RunJob(doc, 2));
    EXPECT_EQ(2, doc.m_handled) << "the stop set at the third item is seen right after it";
    g_stopRequest = 0;
}

TEST_F(Worker, WithoutAMainWindowNothingIsSetOrSent)
{
    CParvettoDoc doc;
    CWnd* recorderWnd = g_app.m_pMainWnd;
    g_app.m_pMainWnd = nullptr;
    g_jobText = L"before";
    doc.NotifyLog(LOG_ERROR, L"dropped", LOG_VERBATIM);
    doc.NotifyBegin(L"dropped");
    g_app.m_pMainWnd = recorderWnd;
    EXPECT_EQ(CString(L"before"), g_jobText);
    EXPECT_TRUE(recorder.m_notes.empty());
}

// A job that ignores every stop request.
class CStuckDoc : public CParvettoDoc {
public:
    void Run() override
    {
        NotifyBegin(L"Stuck");
        for (;;)
            Sleep(20);
    }
};

TEST_F(Worker, StopWorkerEndsAJobThatIgnoresTheStopFlags)
{
    CStuckDoc doc;
    g_jobCode = 2;
    ASSERT_TRUE(doc.Start());
    ASSERT_TRUE(PumpUntil([&] { return !recorder.m_notes.empty(); }));
    DWORD start = GetTickCount();
    EXPECT_EQ(0, doc.StopWorker());
    EXPECT_GE(GetTickCount() - start, 2900u);
    EXPECT_FALSE(doc.IsRunning());
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, doc.m_dwThreadId);
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 0)) << "the thread has ended";
    CloseHandle(thread);
}

// A job that runs until it is asked to stop, then reads what the registry holds.
class CPatientDoc : public CParvettoDoc {
public:
    void Run() override
    {
        NotifyBegin(L"Patient");
        while (!g_stopRequest)
            Sleep(10);
        s_keepDatesAtEnd = static_cast<int>(g_app.GetProfileInt(L"Settings", L"KeepDates", -1));
        s_cipherStopAtEnd = g_cipherStop;
        s_ended = true;
    }
    static inline std::atomic<bool> s_ended{false};
    static inline int s_keepDatesAtEnd = -1;
    static inline BYTE s_cipherStopAtEnd = 0;
};

TEST_F(Worker, ClosingDuringAJobSavesTheOptionsThenWaitsForTheWorker)
{
    auto* doc = new CPatientDoc;
    doc->m_bKeepDates = 0;
    g_jobCode = 2;
    ASSERT_TRUE(doc->Start());
    ASSERT_TRUE(PumpUntil([&] { return !recorder.m_notes.empty(); }));
    delete doc;
    EXPECT_TRUE(CPatientDoc::s_ended) << "the document went only after its worker";
    EXPECT_EQ(0, CPatientDoc::s_keepDatesAtEnd) << "the options were saved before the wait";
    EXPECT_EQ(1, CPatientDoc::s_cipherStopAtEnd);
    g_stopRequest = 0;
    g_cipherStop = 0;
}

// The queue of informing notifications: oldest first, one wake-up while notes wait
// (the next after the receiver took them), and nothing lost or reordered while a
// worker appends as the receiver takes.
TEST(JobNotifyQueue, KeepsTheOrderAndWakesOncePerBatch)
{
    CJobNotifyQueue queue;
    EXPECT_TRUE(queue.Push(NOTIFY_LOG, LOG_STEP, L"first"));
    EXPECT_FALSE(queue.Push(NOTIFY_PROGRESS, 1, CString()));
    EXPECT_FALSE(queue.Push(NOTIFY_LOG, LOG_ERROR, L"third"));
    EXPECT_EQ(3u, queue.Waiting());
    std::vector<JobNotification> notes = queue.TakeAll();
    ASSERT_EQ(3u, notes.size());
    EXPECT_EQ(CString(L"first"), notes[0].text);
    EXPECT_EQ(NOTIFY_PROGRESS, notes[1].kind);
    EXPECT_EQ(static_cast<WPARAM>(LOG_ERROR), notes[2].value);
    EXPECT_EQ(0u, queue.Waiting());
    EXPECT_TRUE(queue.TakeAll().empty());
    EXPECT_TRUE(queue.Push(NOTIFY_LOG, LOG_STEP, L"again")) << "a new batch wakes the receiver again";

    CJobNotifyQueue busy;
    const int count = 20000;
    std::thread worker([&] {
        for (int i = 0; i < count; ++i)
            busy.Push(NOTIFY_PROGRESS, static_cast<WPARAM>(i), CString());
    });
    std::vector<WPARAM> seen;
    while (seen.size() < static_cast<size_t>(count)) {
        for (const JobNotification& note : busy.TakeAll())
            seen.push_back(note.value);
    }
    worker.join();
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(static_cast<WPARAM>(i), seen[static_cast<size_t>(i)]);
}

} // namespace
