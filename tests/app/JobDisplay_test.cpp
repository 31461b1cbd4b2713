// The job's display with the real main frame: a scripted worker sends the real
// notifications through the document's Notify functions, and the tests look at the
// progress window, the log window, Cancel and Terminate.
#include "app/jobs/JobNotifyQueue.h"
#include "app/jobs/LogDlg.h"
#include "app/jobs/LogLine.h"
#include "app/jobs/ProgressDlg.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ParvettoApp.h"
#include "core/FileKeys.h"
#include "framework/base/MessageBox.h"
#include "res/Resource.h"
#include "tests/app/LogListLines.h"
#include "tests/app/ScriptedJob.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

// Blocks of one size (that of the progress window while a test asks for it) come from
// memory that faults when touched after it was freed, so that a window deleted inside
// its own handler and touched afterwards crashes the test.
namespace {

std::atomic<size_t> g_guardSize{0};
constexpr int kMaxGuarded = 32;
void* g_guarded[kMaxGuarded];
std::atomic<int> g_guardedCount{0};

bool IsGuarded(void* block)
{
    const int count = std::min(g_guardedCount.load(), kMaxGuarded);
    for (int i = 0; i < count; ++i) {
        if (g_guarded[i] == block)
            return true;
    }
    return false;
}

} // namespace

void* operator new(size_t size)
{
    if (size != 0 && size == g_guardSize.load()) {
        const int slot = g_guardedCount.load();
        if (slot < kMaxGuarded) {
            void* block = GuardedAlloc(size);
            g_guarded[slot] = block;
            g_guardedCount = slot + 1;
            return block;
        }
    }
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    if (!block)
        return;
    if (IsGuarded(block))
        GuardedFree(block);
    else
        std::free(block);
}

void operator delete(void* block, size_t) noexcept
{
    operator delete(block);
}

namespace {

const wchar_t kName[] = L"50%s %d %%.txt";
const wchar_t kPath[] = L"C:\\data\\50%s %d %%.txt";

CString Line(int text, int back, const CString& plain)
{
    return EncodeLogLine(text, back, plain);
}

CString ItemText(HWND dialog, int id)
{
    wchar_t text[512] = {};
    GetDlgItemTextW(dialog, id, text, 512);
    return text;
}

// What the log window showed when it came up inside its modal loop.
struct LogWindowSeen {
    int shown = 0;
    CString header;
    std::vector<CString> lines;
    std::vector<CString> errorsOnly;
    std::vector<CString> allAgain;
    bool mainEnabled = true;
    bool progressVisible = true;
};

// Watches for the log window from a thread timer (timers run inside modal loops),
// records what it shows, tries "Show Errors Only" on and off, and closes it.
class LogWindowWatch {
public:
    explicit LogWindowWatch(CMainFrame* frame) : m_frame(frame)
    {
        s_watch = this;
        m_timer = SetTimer(nullptr, 0, 20, &LogWindowWatch::Tick);
    }
    ~LogWindowWatch()
    {
        KillTimer(nullptr, m_timer);
        s_watch = nullptr;
    }

    LogWindowSeen seen;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (s_watch)
            s_watch->Look();
    }

    void Look()
    {
        HWND hWnd = FindWindowW(L"#32770", L"Log");
        if (!hWnd || hWnd == m_last || !IsWindowVisible(hWnd))
            return;
        auto* log = dynamic_cast<CLogDlg*>(CWnd::FromHandlePermanent(hWnd));
        if (!log)
            return;
        m_last = hWnd;
        ++seen.shown;
        seen.header = ItemText(hWnd, IDC_LOG_HEADER);
        seen.lines = ListLines(log->m_log);
        seen.mainEnabled = m_frame->IsWindowEnabled() != FALSE;
        CProgressDlg* progress = m_frame->GetProgressDlg();
        seen.progressVisible = progress && progress->IsWindowVisible();
        HWND check = GetDlgItem(hWnd, IDC_SHOW_ERRORS_ONLY);
        for (UINT state : {BST_CHECKED, BST_UNCHECKED}) {
            CheckDlgButton(hWnd, IDC_SHOW_ERRORS_ONLY, state);
            SendMessageW(hWnd, WM_COMMAND, MAKEWPARAM(IDC_SHOW_ERRORS_ONLY, BN_CLICKED), reinterpret_cast<LPARAM>(check));
            (state == BST_CHECKED ? seen.errorsOnly : seen.allAgain) = ListLines(log->m_log);
        }
        PostMessageW(hWnd, WM_COMMAND, IDCANCEL, 0);
    }

    static inline LogWindowWatch* s_watch = nullptr;
    CMainFrame* m_frame;
    UINT_PTR m_timer;
    HWND m_last = nullptr;
};

class JobDisplay : public testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Brightwold");
        AfxWinInit(&g_app, GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOWNORMAL);
        ASSERT_TRUE(g_app.InitInstance());
        frame = dynamic_cast<CMainFrame*>(g_app.m_pMainWnd);
        ASSERT_NE(nullptr, frame);
        doc = new CScriptedDoc;
        doc->Adopt(frame);
        PumpPending();
    }
    void TearDown() override
    {
        // Closing the frame deletes the document, which ends a worker left running.
        if (g_app.m_pMainWnd)
            g_app.m_pMainWnd->SendMessage(WM_CLOSE);
        PumpPending();
        g_app.ExitInstance();
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Brightwold");
        g_stopRequest = 0;
        g_cipherStop = 0;
    }

    CProgressDlg* Progress() { return frame->GetProgressDlg(); }
    std::vector<CString> ProgressLines() { return ListLines(Progress()->GetLog()); }
    void Press(int id)
    {
        HWND dialog = Progress()->m_hWnd;
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    bool TerminateVisible() { return IsWindowVisible(GetDlgItem(Progress()->m_hWnd, IDC_TERMINATE)) != FALSE; }

    CMainFrame* frame = nullptr;
    CScriptedDoc* doc = nullptr;
};

TEST_F(JobDisplay, TheProgressWindowFollowsTheJobAndTheLogWindowShowsItsLines)
{
    ASSERT_TRUE(doc->Begin([](CScriptedDoc& job) {
        job.NotifyBegin(L"Encrypting");
        job.Pause();
        job.NotifyLog(LOG_STEP, L"Counting files", 0);
        job.NotifyTotal(4);
        job.NotifyLog(LOG_INFO, L"Files: %d", 4);
        job.NotifyLog(LOG_HEADING, L"Encrypting files", 0);
        job.NotifyCurrentFile(kPath);
        job.NotifyLog(LOG_STEP, CString(L"Encrypting: ") + kName, LOG_VERBATIM);
        job.NotifyLog(LOG_SUCCESS, L"Binary Compare operation finished: 100%% match", 0);
        job.NotifyLog(LOG_SUCCESS, CString(L"Ok: ") + kName + L" >>> 3f{0123456789-ABCD}.dat", LOG_VERBATIM);
        job.NotifyProgress(1);
        job.Pause();
        job.NotifyLog(LOG_ERROR, L"ERROR code %d - Can't read input file", -2);
        job.NotifyLog(LOG_SKIPPED, CString(L"File: ") + kName + L" seems to be already Encrypted (Skipping)",
                      LOG_VERBATIM);
        job.NotifyProgress(3);
        job.NotifyLog(LOG_SUMMARY, L"Skipped %d items", 1);
        job.NotifyLog(LOG_FINAL_SUCCESS, L"Finished with No Errors", 0);
        job.NotifyLog(40, L"Folders", 0);
        job.NotifyLog(7, L"a code of no colours of its own", 0);
        job.Pause();
        job.NotifyEnd(1, L"Encrypting Folder: ");
    }));

    ASSERT_TRUE(doc->WaitForPause(1));
    ASSERT_NE(nullptr, Progress());
    HWND dialog = Progress()->m_hWnd;
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(frame->m_hWnd, GetWindow(dialog, GW_OWNER));
    EXPECT_FALSE(frame->IsWindowEnabled()) << "no second job can start";
    CString title;
    Progress()->GetWindowText(title);
    EXPECT_EQ(CString(L"Encrypting"), title);
    EXPECT_EQ(CString(L"0%"), ItemText(dialog, IDC_PROGRESS_PERCENT));
    EXPECT_EQ(std::vector<CString>{Line(LC_BLUE, LC_WHITE, L"Start")}, ProgressLines());
    EXPECT_FALSE(TerminateVisible());

    doc->Resume();
    ASSERT_TRUE(doc->WaitForPause(2));
    HWND bar = GetDlgItem(dialog, IDC_PROGRESS_BAR);
    EXPECT_EQ(CString(L"25%"), ItemText(dialog, IDC_PROGRESS_PERCENT));
    EXPECT_EQ(4, SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
    EXPECT_TRUE(PumpUntil([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) == 1; }, 2000))
        << "the bar follows at the next update";
    EXPECT_EQ(CString(kPath), ItemText(dialog, IDC_PROGRESS_STATUS)) << "so does the current file";

    doc->Resume();
    ASSERT_TRUE(doc->WaitForPause(3));
    EXPECT_EQ(CString(L"75%"), ItemText(dialog, IDC_PROGRESS_PERCENT));
    const std::vector<CString> expected = {
        Line(13, 1, L"Start"),
        Line(13, 1, L"Counting files"),
        Line(0, 1, L"Files: 4"),
        Line(1, 13, L"Encrypting files"),
        Line(13, 1, L"Encrypting: 50%s %d %%.txt"),
        Line(3, 1, L"Binary Compare operation finished: 100% match"),
        Line(3, 1, L"Ok: 50%s %d %%.txt >>> 3f{0123456789-ABCD}.dat"),
        Line(10, 1, L"ERROR code -2 - Can't read input file"),
        Line(9, 1, L"File: 50%s %d %%.txt seems to be already Encrypted (Skipping)"),
        Line(1, 10, L"Skipped 1 items"),
        Line(1, 3, L"Finished with No Errors"),
        Line(1, 9, L"Folders"),
        Line(13, 1, L"a code of no colours of its own"),
    };
    EXPECT_EQ(expected, ProgressLines());
    CXListBox& list = Progress()->GetLog();
    EXPECT_TRUE(PumpUntil([&] { return !list.IsDrawingDeferred(); }, 2000)) << "the lines are drawn at the next update";
    CRect newest, client;
    list.SendMessage(LB_GETITEMRECT, list.GetCount() - 1, reinterpret_cast<LPARAM>(&newest));
    list.GetClientRect(&client);
    EXPECT_TRUE(list.GetTopIndex() > 0 && newest.top >= 0 && newest.bottom <= client.bottom)
        << "the newest line is in view";

    LogWindowWatch watch(frame);
    doc->Resume();
    ASSERT_TRUE(doc->WaitForEnd());
    EXPECT_EQ(1, watch.seen.shown);
    EXPECT_EQ(CString(L"Encrypting Folder: "), watch.seen.header);
    EXPECT_EQ(expected, watch.seen.lines);
    EXPECT_FALSE(watch.seen.mainEnabled);
    EXPECT_FALSE(watch.seen.progressVisible);
    EXPECT_EQ(std::vector<CString>{Line(10, 1, L"ERROR code -2 - Can't read input file")}, watch.seen.errorsOnly);
    EXPECT_EQ(expected, watch.seen.allAgain);
    EXPECT_EQ(nullptr, Progress());
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(frame->IsWindowEnabled());
}

TEST(ProgressPercent, IsTheShareOfTheRangeWithoutWrappingOnLargeRanges)
{
    struct Case {
        int pos, low, high, percent;
    } cases[] = {
        {0, 0, 100, 0},
        {1, 0, 1, 100},              // a job of no items has the range 0 to 1
        {35000, 0, 70000, 50},       // beyond 16 bits
        {69999, 0, 70000, 99},
        {70000, 0, 70000, 100},
        {150, 0, 100, 50},           // a second pass over the same range
        {-5, 0, 100, 0},
        {2147483647, 0, 2147483647, 100},
        {1073741823, 0, 2147483647, 49},
        {7, 5, 5, 0},                // an empty range divides by nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.percent, ProgressPercent(c.pos, c.low, c.high)) << c.pos << " of " << c.low << ".." << c.high;
}

TEST_F(JobDisplay, TheBarTakesRangesBeyondSixteenBitsAndTheMarqueeGivesTheRangeBack)
{
    ASSERT_TRUE(doc->Begin([](CScriptedDoc& job) {
        job.NotifyBegin(L"Integrity test");
        job.NotifyTotal(70000);
        job.NotifyProgress(35000);
        job.Pause();
        job.NotifyLongOperation(1);
        job.Pause();
        job.NotifyLongOperation(0);
        job.Pause();
        job.NotifyProgress(52500);
        job.Pause();
        job.NotifyTotal(0);
        job.NotifyProgress(1);
        job.Pause();
        job.NotifyEnd(0, L"done");
    }));
    ASSERT_TRUE(doc->WaitForPause(1));
    HWND dialog = Progress()->m_hWnd;
    HWND bar = GetDlgItem(dialog, IDC_PROGRESS_BAR);
    auto range = [&] {
        PBRANGE r{};
        SendMessageW(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&r));
        return std::make_pair(r.iLow, r.iHigh);
    };
    auto pos = [&] { return static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)); };
    EXPECT_EQ(std::make_pair(0, 70000), range());
    EXPECT_EQ(CString(L"50%"), ItemText(dialog, IDC_PROGRESS_PERCENT));
    Progress()->ShowPending();
    EXPECT_EQ(35000, pos());

    doc->Resume();
    ASSERT_TRUE(doc->WaitForPause(2));
    EXPECT_EQ(CString(L"Long Operation"), ItemText(dialog, IDC_PROGRESS_PERCENT));
    EXPECT_EQ(std::make_pair(0, 100), range());
    std::vector<int> seen;
    PumpUntil([&] {
        if (seen.empty() || seen.back() != pos())
            seen.push_back(pos());
        return seen.size() >= 4;
    }, 5000);
    // The bar keeps its place in the new range until the first step.
    EXPECT_EQ((std::vector<int>{5, 10, 15}), std::vector<int>(seen.begin() + 1, seen.end()))
        << "the bar moves by itself every half second";
    EXPECT_EQ(CString(L"Long Operation"), ItemText(dialog, IDC_PROGRESS_PERCENT));

    doc->Resume();
    ASSERT_TRUE(doc->WaitForPause(3));
    EXPECT_EQ(std::make_pair(0, 70000), range()) << "the job's range is back";
    EXPECT_EQ(0, pos());
    PumpUntil([] { return false; }, 700);
    EXPECT_EQ(0, pos()) << "the bar stands still";

    doc->Resume();
    ASSERT_TRUE(doc->WaitForPause(4));
    Progress()->ShowPending();
    EXPECT_EQ(52500, pos());
    EXPECT_EQ(CString(L"75%"), ItemText(dialog, IDC_PROGRESS_PERCENT));

    doc->Resume();
    ASSERT_TRUE(doc->WaitForPause(5));
    EXPECT_EQ(std::make_pair(0, 1), range());
    EXPECT_EQ(CString(L"100%"), ItemText(dialog, IDC_PROGRESS_PERCENT));
    doc->Resume();
    ASSERT_TRUE(doc->WaitForEnd());
}

TEST_F(JobDisplay, CancelAsksTheJobToStopAndTheWindowStaysUntilTheJobEnds)
{
    std::atomic<int> stoppedAt{-1};
    ASSERT_TRUE(doc->Begin([&](CScriptedDoc& job) {
        job.NotifyBegin(L"Decrypting");
        job.NotifyTotal(100);
        for (int i = 0; i < 100; ++i) {
            job.NotifyCurrentFile(kPath);
            if (i == 3)
                job.Pause();
            if (g_stopRequest) {
                stoppedAt = i;
                break;
            }
            job.NotifyProgress(i);
        }
        job.Pause();
        job.NotifyLog(LOG_SUMMARY, L"Finished with %d Errors", 0);
        job.NotifyEnd(0, L"Decrypting Folder: ");
    }));
    ASSERT_TRUE(doc->WaitForPause(1));
    HWND dialog = Progress()->m_hWnd;
    Press(IDCANCEL);
    EXPECT_EQ(1, g_stopRequest.load());
    EXPECT_EQ(1, g_cipherStop.load());
    EXPECT_EQ(Line(1, 10, L"Stop request received - WAIT for last operation to finish"), ProgressLines().back());
    EXPECT_FALSE(TerminateVisible()) << "only a second Cancel offers Terminate";
    EXPECT_TRUE(IsWindowVisible(dialog)) << "Cancel never closes the window";

    // Escape is Cancel too, and Enter does nothing.
    LogWindowWatch watch(frame);
    doc->Resume();
    ASSERT_TRUE(doc->WaitForPause(2));
    EXPECT_EQ(3, stoppedAt.load()) << "the job stopped at its next test";
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindowVisible(dialog));
    doc->Resume();
    ASSERT_TRUE(doc->WaitForEnd());
    EXPECT_EQ(0, watch.seen.shown) << "an end without the log flag shows no log";
    EXPECT_EQ(nullptr, Progress());
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(frame->IsWindowEnabled());
}

HWND s_terminateDialog;
int s_terminatePresses;

void CALLBACK PressTerminateAgain(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    if (IsWindow(s_terminateDialog)) {
        ++s_terminatePresses;
        SendMessageW(s_terminateDialog, WM_COMMAND, MAKEWPARAM(IDC_TERMINATE, BN_CLICKED), 0);
    }
}

TEST_F(JobDisplay, TerminateEndsAWorkerThatDoesNotStopAfterThreeSecondsAndIsPressedOnce)
{
    ASSERT_TRUE(doc->Begin([](CScriptedDoc& job) {
        job.NotifyBegin(L"Encrypting");
        job.NotifyLog(LOG_HEADING, L"Encrypting files", 0);
        job.Pause();
        for (;;)
            Sleep(20);
    }));
    ASSERT_TRUE(doc->WaitForPause(1));
    const CString stop = Line(1, 10, L"Stop request received - WAIT for last operation to finish");
    const CString enabled = Line(10, 1, L"Terminate button enabled.");
    const CString risk = Line(10, 1, L"You can Terminate the process, but you are risking the last data may be corrupted.");
    Press(IDCANCEL);
    EXPECT_FALSE(TerminateVisible());
    Press(IDCANCEL);
    EXPECT_TRUE(TerminateVisible());
    Press(IDCANCEL);
    std::vector<CString> lines = {Line(13, 1, L"Start"), Line(1, 13, L"Encrypting files"), stop, enabled, risk,
                                  enabled, risk};
    EXPECT_EQ(lines, ProgressLines());
    doc->Resume();

    // Terminate again while the first waits for the worker: nothing more happens.
    s_terminateDialog = Progress()->m_hWnd;
    s_terminatePresses = 0;
    UINT_PTR again = SetTimer(nullptr, 0, 300, &PressTerminateAgain);
    LogWindowWatch watch(frame);
    DWORD start = GetTickCount();
    Press(IDC_TERMINATE);
    DWORD waited = GetTickCount() - start;
    KillTimer(nullptr, again);

    EXPECT_GE(waited, 2900u) << "the worker had 3 s to stop";
    EXPECT_EQ(1, s_terminatePresses);
    EXPECT_FALSE(doc->IsRunning());
    HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, doc->m_dwThreadId);
    ASSERT_NE(nullptr, thread);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 0)) << "the thread was ended";
    CloseHandle(thread);

    EXPECT_EQ(1, watch.seen.shown);
    EXPECT_EQ(CString(L"Encrypting (terminated)"), watch.seen.header) << "the end text names the job";
    lines.push_back(Line(1, 13, L"Received Thread termination request - bad way to exit"));
    lines.push_back(Line(0, 1, L"Thread Closing"));
    EXPECT_EQ(lines, watch.seen.lines);
    EXPECT_EQ((std::vector<CString>{enabled, risk, enabled, risk}), watch.seen.errorsOnly)
        << "red text on any background; the white-on-red line is not an error";
    EXPECT_EQ(nullptr, Progress());
    EXPECT_TRUE(frame->IsWindowEnabled());
}

TEST_F(JobDisplay, AWindowReplacedInsideItsOwnTerminateIsNotTouchedAfterwards)
{
    // The worker starts a new display while the frame waits for it: the first window
    // is deleted inside its own Terminate handler. Its memory faults when touched.
    g_guardSize = sizeof(CProgressDlg);
    ASSERT_TRUE(doc->Begin([](CScriptedDoc& job) {
        job.NotifyBegin(L"Decrypting");
        job.Pause();
        while (!job.m_bStop)   // the frame has begun to wait for the worker
            Sleep(5);
        job.NotifyBegin(L"Second pass");
        job.NotifyLog(LOG_STEP, L"Cleanup...", 0);
    }));
    ASSERT_TRUE(doc->WaitForPause(1));
    g_guardSize = 0;
    CProgressDlg* first = Progress();
    ASSERT_TRUE(IsGuarded(first));
    Press(IDCANCEL);
    Press(IDCANCEL);
    doc->Resume();

    LogWindowWatch watch(frame);
    Press(IDC_TERMINATE);
    EXPECT_EQ(1, watch.seen.shown);
    EXPECT_EQ(CString(L"Decrypting (terminated)"), watch.seen.header);
    // The worker ended by itself: its lines end without the line of a thread ended from
    // outside ("Received Thread termination request").
    const std::vector<CString> lines = {Line(13, 1, L"Start"), Line(13, 1, L"Cleanup..."), Line(0, 1, L"Thread Closing")};
    EXPECT_EQ(lines, watch.seen.lines);
    EXPECT_EQ(nullptr, Progress());
    EXPECT_TRUE(frame->IsWindowEnabled());
}

TEST_F(JobDisplay, TheWorkersOwnEndDuringTerminateEndsTheDisplayOnce)
{
    ASSERT_TRUE(doc->Begin([](CScriptedDoc& job) {
        job.NotifyBegin(L"Verifying");
        job.Pause();
        while (!job.m_bStop)
            Sleep(5);
        job.NotifyLog(LOG_SUMMARY, L"Finished with %d Errors", 1);
        job.NotifyEnd(0, L"Verify: ");
    }));
    ASSERT_TRUE(doc->WaitForPause(1));
    Press(IDCANCEL);
    Press(IDCANCEL);
    doc->Resume();
    LogWindowWatch watch(frame);
    Press(IDC_TERMINATE);
    EXPECT_EQ(0, watch.seen.shown) << "the display had ended: nothing is left to show";
    EXPECT_EQ(nullptr, Progress());
    EXPECT_TRUE(frame->IsWindowEnabled());
}

TEST_F(JobDisplay, NotificationsWithoutADisplayAreDropped)
{
    ASSERT_TRUE(doc->Begin([](CScriptedDoc& job) {
        job.NotifyLog(LOG_ERROR, L"dropped", LOG_VERBATIM);
        job.NotifyTotal(5);
        job.NotifyProgress(2);
        job.NotifyCurrentFile(kPath);
        job.NotifyLongOperation(1);
        job.NotifyEnd(1, L"no display");
    }));
    LogWindowWatch watch(frame);
    ASSERT_TRUE(doc->WaitForEnd());
    EXPECT_EQ(0, watch.seen.shown);
    EXPECT_EQ(nullptr, Progress());
    EXPECT_TRUE(frame->IsWindowEnabled());
}

TEST_F(JobDisplay, ANewJobReplacesALeftoverDisplay)
{
    ASSERT_TRUE(doc->Begin([](CScriptedDoc& job) {
        job.NotifyBegin(L"First");
        job.NotifyLog(LOG_ERROR, L"only in the first", LOG_VERBATIM);
        job.Pause();
        job.NotifyBegin(L"Second");
        job.Pause();
        job.NotifyEnd(0, L"");
    }));
    ASSERT_TRUE(doc->WaitForPause(1));
    HWND first = Progress()->m_hWnd;
    doc->Resume();
    ASSERT_TRUE(doc->WaitForPause(2));
    EXPECT_FALSE(IsWindow(first));
    CString title;
    Progress()->GetWindowText(title);
    EXPECT_EQ(CString(L"Second"), title);
    EXPECT_EQ(std::vector<CString>{Line(13, 1, L"Start")}, ProgressLines());
    EXPECT_FALSE(frame->IsWindowEnabled()) << "the main window stays disabled across the change";
    doc->Resume();
    ASSERT_TRUE(doc->WaitForEnd());
    EXPECT_TRUE(frame->IsWindowEnabled());
}

// Many lines sent without a pause reach the log through the queue, every one in its
// place, also past the point where the worker hands them over synchronously; the end
// comes after all of them, and the counters end where the job left them.
TEST_F(JobDisplay, ManyLinesArriveInOrderAndBeforeTheEnd)
{
    const int lines = static_cast<int>(CJobNotifyQueue::kMaxWaiting) * 2 + 7;
    std::vector<CString> logged;
    ASSERT_TRUE(doc->Begin([lines](CScriptedDoc& job) {
        job.NotifyBegin(L"Many");
        job.NotifyTotal(lines);
        for (int i = 0; i < lines; ++i) {
            CString line;
            line.Format(L"line %d", i);
            job.NotifyCurrentFile(line);
            job.NotifyLog(i % 2 ? LOG_SUCCESS : LOG_STEP, line, LOG_VERBATIM);
            job.NotifyProgress(i + 1);
        }
        job.Pause();
        job.NotifyEnd(0, L"");
    }));
    ASSERT_TRUE(doc->WaitForPause(1, 60000));
    std::vector<CString> expected = {Line(13, 1, L"Start")};
    for (int i = 0; i < lines; ++i) {
        CString line;
        line.Format(L"line %d", i);
        expected.push_back(Line(i % 2 ? 3 : 13, 1, line));
    }
    EXPECT_EQ(expected, ProgressLines());
    HWND dialog = Progress()->m_hWnd;
    EXPECT_EQ(CString(L"100%"), ItemText(dialog, IDC_PROGRESS_PERCENT));
    EXPECT_TRUE(PumpUntil([&] { return ItemText(dialog, IDC_PROGRESS_STATUS) == CString(L"line ") + CString(std::to_wstring(lines - 1).c_str()); }, 2000));
    EXPECT_EQ(0u, g_jobNotifyQueue.Waiting());
    doc->Resume();
    ASSERT_TRUE(doc->WaitForEnd());
    EXPECT_EQ(nullptr, Progress());
}

// A question the worker asks comes after the lines it logged before it.
TEST_F(JobDisplay, AQuestionFromTheJobComesAfterItsLines)
{
    size_t linesAtQuestion = 0;
    AfxSetMessageBoxHandler([&](HWND, const CString&, const CString&, UINT) {
        linesAtQuestion = ProgressLines().size();
        return IDOK;
    });
    ASSERT_TRUE(doc->Begin([](CScriptedDoc& job) {
        job.NotifyBegin(L"Asking");
        for (int i = 0; i < 50; ++i)
            job.NotifyLog(LOG_STEP, L"before the question", 0);
        AfxMessageBox(L"Go on?", MB_OK);
        job.NotifyEnd(0, L"");
    }));
    ASSERT_TRUE(doc->WaitForEnd());
    AfxSetMessageBoxHandler({});
    EXPECT_EQ(51u, linesAtQuestion);
}

} // namespace
