// The streaming monitor, run modally for real on a file that a second process (a
// stand-in player, HoldFile.exe) holds open, driven by a thread timer from inside the
// dialog's own loop: it waits while the file is held, refuses the button then, wipes
// the file once it is free, and cannot be cancelled. Its wipe is the wipe list's: a
// second link the player made holds no plaintext afterwards, and a file that took the
// copy's name is overwritten only when that name is its only one.
#include "app/jobs/CleanUp.h"
#include "app/jobs/TempWipeList.h"
#include "core/FileIdentity.h"
#include "tests/app/SlowStartProgram.h"
#include "tests/core/CipherTestSupport.h"
#include "tests/support/HostTool.h"
#include "tests/support/LinuxHolder.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// HoldFile.exe, beside this test program, holding `path` open until Release.
class CHeldFile {
public:
    explicit CHeldFile(const std::wstring& path)
    {
        static int serial = 0;
        const std::wstring base = L"quorvel-hold-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(++serial);
        m_held = CreateEventW(nullptr, TRUE, FALSE, (base + L"-held").c_str());
        m_release = CreateEventW(nullptr, TRUE, FALSE, (base + L"-release").c_str());
        const std::wstring exe = ProgramBesideTest(L"hold_file.exe");
        std::wstring command = L"\"" + exe + L"\" \"" + path + L"\" " + base;
        STARTUPINFOW startup{sizeof(startup)};
        EXPECT_TRUE(CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &m_process));
        HANDLE waits[2] = {m_held, m_process.hProcess};
        EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, waits, FALSE, 30000)) << "the holder did not open the file";
    }
    ~CHeldFile()
    {
        Release();
        CloseHandle(m_process.hProcess);
        CloseHandle(m_process.hThread);
        CloseHandle(m_held);
        CloseHandle(m_release);
    }
    // The player closes the file (and ends).
    void Release()
    {
        SetEvent(m_release);
        WaitForSingleObject(m_process.hProcess, 30000);
    }

private:
    HANDLE m_held, m_release;
    PROCESS_INFORMATION m_process{};
};

// What a wiped file leaves behind a descriptor held open: as many bytes, of which hardly
// any equals what it held at the same place (the fixtures are random).
testing::AssertionResult Overwritten(const Bytes& seen, const Bytes& held)
{
    if (seen.size() != held.size())
        return testing::AssertionFailure() << seen.size() << " bytes instead of " << held.size();
    size_t same = 0;
    for (size_t i = 0; i < seen.size(); ++i)
        same += seen[i] == held[i];
    if (same > seen.size() / 16)
        return testing::AssertionFailure() << same << " of " << seen.size() << " bytes are still there";
    return testing::AssertionSuccess();
}

// Runs `step` every 100 ms on this thread while the dialog's modal loop runs; the step
// gets the count of ticks so far.
std::function<void(int)> g_step;
int g_ticks = 0;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_step)
        g_step(++g_ticks);
}

class CleanUpTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = TestFolder();
        const std::wstring temp = m_folder + L"\\temp";
        CreateDirectoryW(temp.c_str(), nullptr);
        wchar_t old[MAX_PATH] = {};
        GetEnvironmentVariableW(L"TMP", old, MAX_PATH);
        m_oldTmp = old;
        SetEnvironmentVariableW(L"TMP", temp.c_str());
        m_path = temp + L"\\ENC1A2B.tmp.mp4";
        m_plain = RandomBytes(200000, 21);
        WriteFileBytes(m_path, m_plain);
        m_wipes.Add(m_path.c_str());
        // The player's second link to the copy, made after the copy was handed to it.
        m_link = m_folder + L"\\seen";
        EXPECT_EQ(0, RunHostTool({"/bin/ln", HostPath(m_path), HostPath(m_link)}).exitCode);
        m_dialog.m_filePath = m_path.c_str();
        m_dialog.m_pWipes = &m_wipes;
    }
    void TearDown() override
    {
        g_step = nullptr;
        SetEnvironmentVariableW(L"TMP", m_oldTmp.empty() ? nullptr : m_oldTmp.c_str());
    }

    // DoModal with `step` driving it; gives up (closing the dialog) after 60 s.
    INT_PTR Run(std::function<void(int)> step)
    {
        g_ticks = 0;
        g_step = [this, step](int tick) {
            if (!m_dialog.m_hWnd)
                return;
            if (tick > 600) {
                ADD_FAILURE() << "the monitor did not close";
                m_dialog.EndDialog(IDABORT);
                return;
            }
            step(tick);
        };
        UINT_PTR timer = SetTimer(nullptr, 0, 100, &Tick);
        INT_PTR result = m_dialog.DoModal();
        KillTimer(nullptr, timer);
        g_step = nullptr;
        return result;
    }

    void Press(UINT id) { m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    CString ButtonText() const
    {
        CString text;
        m_dialog.GetDlgItem(IDOK)->GetWindowText(text);
        return text;
    }
    bool ButtonEnabled() const { return ::IsWindowEnabled(m_dialog.GetDlgItem(IDOK)->m_hWnd) != FALSE; }
    bool Wiped() const
    {
        const Bytes seen = ReadFileBytes(m_link);
        return FileSize(m_path) == -1 && seen.size() == m_plain.size() && seen != m_plain;
    }

    std::wstring m_folder, m_path, m_link, m_oldTmp;
    Bytes m_plain;
    CTempWipeList m_wipes;
    CCleanUp m_dialog;
};

TEST_F(CleanUpTest, WaitsWhileThePlayerHoldsTheFileThenWipesIt)
{
    CHeldFile player(m_path);
    std::vector<std::string> seen;
    int backAt = 0;
    ULONGLONG refusedAt = 0, backAtTime = 0;
    INT_PTR result = Run([&](int tick) {
        if (tick == 1) {
            // Escape and the close request do nothing; the button is refused.
            Press(IDCANCEL);
            m_dialog.SendMessage(WM_CLOSE);
            Press(IDOK);
            refusedAt = GetTickCount64();
            seen.push_back(Utf8(ButtonText().GetString()) + (ButtonEnabled() ? " on" : " off"));
        } else if (!backAt && ButtonEnabled()) {
            backAt = tick;
            backAtTime = GetTickCount64();
            seen.push_back(Utf8(ButtonText().GetString()) + " on");
        } else if (backAt && tick == backAt + 30) {
            // Polled for 3 seconds more while held: the file must still be there.
            seen.push_back(FileSize(m_path) == static_cast<int64_t>(m_plain.size()) ? "kept" : "gone");
            player.Release();
        }
    });
    EXPECT_EQ(IDOK, result);
    const std::vector<std::string> expected = {"The file is still in use! off", "Secure Cleanup on", "kept"};
    EXPECT_EQ(expected, seen);
    // The refusal shows until the fourth half-second poll after the first look at 2 s.
    EXPECT_GE(backAtTime - refusedAt, 3000u);
    EXPECT_TRUE(Wiped());
}

TEST_F(CleanUpTest, ButtonWipesAFreeFileAtOnce)
{
    bool wipedByPress = false;
    INT_PTR result = Run([&](int tick) {
        if (tick == 1) {
            Press(IDOK);
            wipedByPress = Wiped();
        }
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_TRUE(wipedByPress);
}

TEST_F(CleanUpTest, TimerWipesAFreeFileAndAGoneFileEndsTheWatch)
{
    EXPECT_EQ(IDOK, Run([](int) {}));
    EXPECT_TRUE(Wiped());

    // Nothing left to watch (the file was removed by hand): the monitor closes too.
    EXPECT_EQ(IDOK, Run([](int) {}));
}

// A player still loading when the monitor looks has not opened the file yet, though
// nobody holds it: the monitor leaves it to the player, past the grace time after the
// hand-over too, until the player is ready for input; then it wipes the free file. Every
// look at a copy that waits for its program asks the list's clock: the test counts them.
TEST_F(CleanUpTest, AFileIsLeftToAPlayerThatIsStillLoading)
{
    CSlowStartProgram player;
    ULONGLONG now = 0;
    int looks = 0;
    m_wipes.SetClock([&] {
        ++looks;
        return now;
    });
    m_wipes.HandOver(m_path.c_str(), player.Started());
    now = CTempWipeList::kHandOverGrace;
    looks = 0;
    bool keptWhileLoading = false;
    const INT_PTR result = Run([&](int) {
        if (looks >= 2 && !keptWhileLoading) {
            keptWhileLoading = FileSize(m_path) == static_cast<int64_t>(m_plain.size());
            player.BecomeReady();
        }
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_TRUE(keptWhileLoading) << "wiped before the player had loaded";
    EXPECT_TRUE(Wiped());
}

// A file that took the copy's name after the copy was handed to the player is wiped by
// how the name stands to its bytes: overwritten and deleted when the name is its only
// one (renamed over the copy), deleted by its name when it is a hard link of a file that
// keeps another name, left alone when it is a symbolic link to another file. The monitor
// ends in each case, and the list names the copy, which went without an overwrite.
TEST_F(CleanUpTest, AFileThatTookTheCopysNameIsOverwrittenOnlyWhenTheNameIsItsOnlyOne)
{
    const std::wstring users = m_folder + L"\\film.mp4", usersLink = m_folder + L"\\film link.mp4";
    const Bytes theirs = RandomBytes(150000, 22);
    struct Row {
        const char* label;
        bool nameGoes;      // the name is deleted
        bool overwritten;   // the file under the name is overwritten
        std::function<void()> take;
    };
    const Row rows[] = {
        {"renamed over the copy", true, true,
         [&] { EXPECT_TRUE(MoveFileExW(users.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING)); }},
        {"a hard link of another file renamed over the copy", true, false,
         [&] {
             EXPECT_TRUE(CreateHardLinkW(usersLink.c_str(), users.c_str(), nullptr));
             EXPECT_TRUE(MoveFileExW(usersLink.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING));
         }},
        {"a symbolic link to another file in its place", false, false,
         [&] {
             EXPECT_TRUE(DeleteFileW(m_path.c_str()));
             EXPECT_EQ(0, RunHostTool({"/bin/ln", "-s", HostPath(users), HostPath(m_path)}).exitCode);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        if (FileSize(m_path) == -1) {
            // The copy the program makes for this row.
            WriteFileBytes(m_path, m_plain);
        }
        CTempWipeList wipes;
        CFileIdentity made;
        ASSERT_TRUE(made.Read(m_path.c_str()));
        wipes.Made(m_path.c_str(), made);
        wipes.Add(m_path.c_str());
        m_dialog.m_pWipes = &wipes;
        WriteFileBytes(users, theirs);
        CLinuxHolder seen(users, m_folder);
        row.take();
        EXPECT_EQ(IDOK, Run([](int) {}));
        m_dialog.m_pWipes = &m_wipes;
        EXPECT_EQ(row.nameGoes, FileSize(m_path) == -1);
        if (row.overwritten) {
            EXPECT_TRUE(Overwritten(seen.Read(), theirs));
        } else {
            EXPECT_TRUE(seen.Read() == theirs);
        }
        CStringArray notOverwritten;
        wipes.GetNotOverwritten(notOverwritten);
        ASSERT_EQ(1, notOverwritten.GetSize());
        EXPECT_EQ(CString(m_path.c_str()), notOverwritten[0]);
        RunHostTool({"/bin/rm", "-f", HostPath(m_path), HostPath(users)});
    }
}

} // namespace
