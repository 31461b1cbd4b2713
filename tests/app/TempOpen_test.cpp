// Encrypted files opened from the list in the running program: the decrypted copy in
// the temporary folder, handed to the default application and wiped once its program has
// had the chance to open it and no program holds it any more (the wipe timer, the
// streaming monitor, early playback, a stopped stream), program types decrypted only on
// the user's word, and the copies still held at exit, wiped at the next start. The wipe
// list's clock is the test's: the grace time after a hand-over passes when a test says.
#include "app/jobs/CleanUp.h"
#include "app/jobs/ParvettoDoc.h"
#include "app/jobs/TempFiles.h"
#include "app/shell/ParvettoView.h"
#include "core/FileCipher.h"
#include "core/FileIdentity.h"
#include "framework/Dialog.h"
#include "framework/base/MessageBox.h"
#include "framework/WinApp.h"
#include "res/Resource.h"
#include "tests/app/ProgramTest.h"
#include "tests/support/LinuxHolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowTest.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const wchar_t kPasswordText[] = L"temp open password";
const wchar_t kSettings[] = L"Software\\Brightwold\\Quorvel\\Settings";

// Bytes of which hardly any equals the plaintext at the same place: a wiped file, seen
// by a Linux process that held it open (the plaintext fixtures are random).
bool Overwritten(const Bytes& seen, const Bytes& plain)
{
    if (seen.size() != plain.size() || seen.empty())
        return false;
    size_t same = 0;
    for (size_t i = 0; i < seen.size(); ++i)
        same += seen[i] == plain[i];
    return same < seen.size() / 16;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// An open handle that lets others read only, as a viewer keeps it: nobody can
// overwrite or delete the file meanwhile.
class Holder {
public:
    explicit Holder(const std::wstring& path)
        : m_handle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr))
    {
    }
    ~Holder() { Release(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool Holds() const { return m_handle != INVALID_HANDLE_VALUE; }
    void Release()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE m_handle;
};

// The test types that have a default application (read_once.exe beside this test
// program, which reads its file and ends) while the tests run; ".wsc" is a program type.
const wchar_t* const kOpenedTypes[] = {L".qvx", L".flac", L".mkv", L".wsc"};
const wchar_t kHandler[] = L"QuorvelReadOnce";

void RegisterReadOnce()
{
    const std::wstring exe = ProgramBesideTest(L"read_once.exe");
    const std::wstring command = L"\"" + exe + L"\" \"%1\"";
    const std::wstring key = std::wstring(kHandler) + L"\\shell\\open\\command";
    RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, command.c_str(),
                    static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
    for (const wchar_t* type : kOpenedTypes)
        RegSetKeyValueW(HKEY_CLASSES_ROOT, type, nullptr, REG_SZ, kHandler,
                        static_cast<DWORD>((wcslen(kHandler) + 1) * sizeof(wchar_t)));
}

void UnregisterReadOnce()
{
    for (const wchar_t* type : kOpenedTypes)
        RegDeleteTreeW(HKEY_CLASSES_ROOT, type);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kHandler);
}

class TempOpen : public ProgramTest {
protected:
    void SetUp() override
    {
        RegisterReadOnce();
        m_base = TestFolder();
        m_root = m_base + L"\\data";
        m_temp = m_base + L"\\temp";
        CreateDirectoryW(m_root.c_str(), nullptr);
        CreateDirectoryW(m_temp.c_str(), nullptr);
        wchar_t old[MAX_PATH] = {};
        GetEnvironmentVariableW(L"TMP", old, MAX_PATH);
        m_oldTmp = old;
        SetEnvironmentVariableW(L"TMP", m_temp.c_str());
        // A program that could not start (no window) stops the test here.
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        view = dynamic_cast<CParvettoView*>(frame->GetActiveView());
        ASSERT_NE(nullptr, view);
        doc = view->GetDocument();
        doc->m_password = kPasswordText;
        doc->SetPassword(kPasswordText);
        doc->m_tempWipes.SetClock([this] { return now; });
        AfxSetMessageBoxHandler([this](HWND, const CString& text, const CString&, UINT) {
            boxes.push_back(text);
            return answer;
        });
        AfxSetDoModalHandler([this](CDialog& dialog) {
            if (auto* monitor = dynamic_cast<CCleanUp*>(&dialog))
                monitored.push_back(monitor->m_filePath);
            return static_cast<INT_PTR>(IDOK);
        });
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        AfxSetMessageBoxHandler(nullptr);
        AfxSetDoModalHandler(nullptr);
        SetEnvironmentVariableW(L"TMP", m_oldTmp.empty() ? nullptr : m_oldTmp.c_str());
        UnregisterReadOnce();
    }

    // Encrypts `plain` under the stored name `name` into the data folder; its path.
    std::wstring Encrypt(const wchar_t* name, const Bytes& plain)
    {
        const std::wstring source = m_base + L"\\" + name;
        WriteFileBytes(source, plain);
        const std::wstring encrypted = m_root + L"\\ab{0123456789-ABC" + std::to_wstring(m_files++) + L"}.dat";
        CString stored;
        BYTE crc[4];
        EXPECT_EQ(0, CFileCipher().ProcessFile(source.c_str(), encrypted.c_str(), 0, stored, crc, TRUE));
        DeleteFileW(source.c_str());
        return encrypted;
    }

    // The grace time after a copy was handed to its program is over.
    void PassGrace() { now += CTempWipeList::kHandOverGrace; }

    // "Open" in the context menu of the list's item with that path: the list sends the
    // view its command.
    void OpenFromContextMenu(const std::wstring& path)
    {
        view->GetFileList().m_contextPath = path.c_str();
        view->SendMessage(WM_LIST_COMMAND, ID_OPEN_TEMP_DECRYPT);
    }

    // Double-click (or Enter) on the list's item with that path.
    void OpenFromList(const std::wstring& path)
    {
        CMyMFCShellListCtrl& list = view->GetFileList();
        list.DisplayFolder(m_root.c_str());
        for (int i = 0; i < list.GetItemCount(); ++i) {
            CString itemPath;
            list.GetItemPath(itemPath, i);
            if (itemPath.CompareNoCase(path.c_str()) == 0) {
                list.SetItemState(i, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
                list.DoDefault(i);
                return;
            }
        }
        ADD_FAILURE() << "not listed";
    }

    // The files in the temporary folder; those that hold something.
    std::vector<std::wstring> Copies() const { return FilesIn(m_temp); }
    std::vector<std::wstring> NonEmptyCopies() const
    {
        std::vector<std::wstring> files;
        for (const std::wstring& file : Copies())
            if (!ReadFileBytes(file).empty())
                files.push_back(file);
        return files;
    }

    CParvettoView* view = nullptr;
    CParvettoDoc* doc = nullptr;
    std::wstring m_base, m_root, m_temp;
    std::vector<CString> boxes;
    std::vector<CString> monitored;
    int answer = IDOK;
    ULONGLONG now = 0;

private:
    std::wstring m_oldTmp;
    int m_files = 0;
};

TEST_F(TempOpen, ACopyIsWipedOnceItsProgramLetsGo)
{
    const Bytes plain = RandomBytes(80000, 21);
    OpenFromList(Encrypt(L"notes.qvx", plain));
    PassGrace();
    const std::vector<std::wstring> copies = NonEmptyCopies();
    ASSERT_EQ(1u, copies.size());
    const std::wstring copy = copies[0];
    EXPECT_EQ(L".qvx", copy.substr(copy.size() - 4));
    EXPECT_TRUE(ReadFileBytes(copy) == plain);
    EXPECT_EQ(CString(copy.c_str()), view->m_fileToWipe);
    CLinuxHolder seen(copy, m_base);

    // The program still reads it past the first look of the wipe timer.
    Holder viewer(copy);
    ASSERT_TRUE(viewer.Holds());
    PumpUntil([] { return false; }, CParvettoView::kWipeDelay + 800);
    EXPECT_TRUE(ReadFileBytes(copy) == plain);
    viewer.Release();
    EXPECT_TRUE(PumpUntil([&] { return !Exists(copy); }, 3000));
    EXPECT_TRUE(Overwritten(seen.Read(), plain));
    // The empty file that reserved the name goes too.
    EXPECT_TRUE(PumpUntil([&] { return Copies().empty(); }, 1000));
    EXPECT_TRUE(boxes.empty());
}

// A program or script type is decrypted only on the user's word, asked before anything
// is written: "No" leaves nothing in the temporary folder (no copy, no empty file that
// reserved a name, no job), from a double-click as from the context menu, for a file
// decrypted at once as for one the streaming job would decrypt; "Yes" decrypts it and
// hands the copy to its program.
TEST_F(TempOpen, AProgramTypeIsAskedAboutBeforeAnythingIsDecrypted)
{
    struct Row {
        const char* label;
        const wchar_t* name;
        size_t size;
        bool contextMenu;
        int answer;
    };
    const Row rows[] = {
        {"double-click, No", L"setup.exe", 5000, false, IDNO},
        {"context menu, No", L"tool.js", 5000, true, IDNO},
        {"a file the streaming job decrypts, No", L"install.bat", 10000000, false, IDNO},
        // Run by the program that opens them, or mounted as a drive.
        {"Python script", L"tool.py", 5000, false, IDNO},
        {"Python script without a console", L"tool.PYW", 5000, false, IDNO},
        {"Python zip application", L"tool.pyz", 5000, false, IDNO},
        {"Python zip application without a console", L"tool.pyzw", 5000, true, IDNO},
        {"compiled Python", L"tool.pyc", 5000, false, IDNO},
        {"optimised compiled Python", L"tool.pyo", 5000, false, IDNO},
        {"Java Web Start", L"app.jnlp", 5000, false, IDNO},
        {"sandbox configuration", L"box.wsb", 5000, false, IDNO},
        {"browser application", L"app.xbap", 5000, false, IDNO},
        {"remote desktop connection", L"server.rdp", 5000, true, IDNO},
        {"web archive", L"page.mht", 5000, false, IDNO},
        {"web archive, long type", L"page.mhtml", 5000, false, IDNO},
        {"disc image", L"disc.iso", 5000, false, IDNO},
        {"disk image", L"disk.img", 5000, false, IDNO},
        {"virtual disk", L"disk.vhd", 5000, false, IDNO},
        {"virtual disk, new format, streamed", L"disk.vhdx", 10000000, false, IDNO},
        {"database", L"data.mdb", 5000, false, IDNO},
        {"database, new format", L"data.accdb", 5000, false, IDNO},
        {"compiled database", L"data.accde", 5000, false, IDNO},
        {"database in runtime mode", L"data.accdr", 5000, false, IDNO},
        {"compiled database, old format", L"data.mde", 5000, false, IDNO},
        {"database project", L"data.adp", 5000, false, IDNO},
        {"compiled database project", L"data.ade", 5000, true, IDNO},
        // Last: its copy stays for its program.
        {"double-click, Yes", L"macro.wsc", 5000, false, IDYES},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const Bytes plain = RandomBytes(row.size, 22);
        const std::wstring encrypted = Encrypt(row.name, plain);
        std::vector<CString> questions;
        std::vector<std::wstring> atQuestion;
        AfxSetMessageBoxHandler([&](HWND, const CString& text, const CString&, UINT) {
            questions.push_back(text);
            atQuestion = Copies();
            return row.answer;
        });
        if (row.contextMenu)
            OpenFromContextMenu(encrypted);
        else
            OpenFromList(encrypted);
        AfxSetMessageBoxHandler(nullptr);
        const CString type = wcsrchr(row.name, L'.');
        const CString question = L"The decrypted file is of the type \"" + type +
                                 L"\", which runs as a program when it is opened.\n\nOpen it anyway?";
        EXPECT_EQ(std::vector<CString>{question}, questions);
        EXPECT_TRUE(atQuestion.empty()) << "decrypted before the question: " << Utf8(atQuestion.at(0));
        EXPECT_FALSE(doc->IsRunning());
        if (row.answer == IDNO) {
            EXPECT_TRUE(Copies().empty());
            continue;
        }
        // Within the grace time the copy is there for its program, whatever it does.
        const std::vector<std::wstring> copies = NonEmptyCopies();
        ASSERT_EQ(1u, copies.size());
        EXPECT_TRUE(ReadFileBytes(copies[0]) == plain);
        EXPECT_EQ(CString(copies[0].c_str()), view->m_fileToWipe);
    }
    AfxSetMessageBoxHandler([this](HWND, const CString& text, const CString&, UINT) {
        boxes.push_back(text);
        return answer;
    });
}

// A type no program opens on this computer, or no type at all: a message names the type
// or says there is none, for a plain file as for an encrypted one, whose decrypted copy
// is wiped at once (a stored name's trailing dot is no type).
TEST_F(TempOpen, AFileNoProgramOpensSaysItsTypeAndItsCopyIsWiped)
{
    for (const wchar_t* type : {L".bin", L".dat", L".tmp"}) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, type, 0, KEY_READ, &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
            GTEST_FAIL() << "a program opens " << Utf8(type) << " files here";
        }
    }
    const CString wiped = L" The decrypted copy has been wiped.";
    struct Row {
        const wchar_t* name;
        bool encrypted;
        CString message;
    };
    const Row rows[] = {
        {L"program.bin", true, L"No program on this computer opens files of the type \".bin\"." + wiped},
        {L"program.dat", true, L"No program on this computer opens files of the type \".dat\"." + wiped},
        {L"README", true, L"No program on this computer opens files without a type." + wiped},
        {L"notes.", true, L"No program on this computer opens files without a type." + wiped},
        {L"plain.bin", false, L"No program on this computer opens files of the type \".bin\"."},
        {L"LICENSE", false, L"No program on this computer opens files without a type."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Utf8(row.name));
        boxes.clear();
        const Bytes content = RandomBytes(20000, 26);
        std::wstring path = m_root + L"\\" + row.name;
        if (row.encrypted)
            path = Encrypt(row.name, content);
        else
            WriteFileBytes(path, content);
        OpenFromList(path);
        EXPECT_EQ(std::vector<CString>{row.message}, boxes);
        EXPECT_TRUE(Copies().empty());
        if (!row.encrypted) {
            EXPECT_TRUE(ReadFileBytes(path) == content) << "a plain file stays as it is";
        }
    }
}

// A decrypted copy no program opens is wiped at once, and the message says so only of a
// copy that was wiped: one another program holds is wiped once it lets go, and one that
// a file renamed over its name displaced went without an overwrite. That file is wiped
// by the list's rules: overwritten when the name is its only one, deleted by its name
// when it is a hard link of a file that keeps another name, whose bytes stay. A second
// hard link to the copy holds no plaintext after the wipe. Each row acts on the copy a
// streaming job wrote before the job's end hands it to the shell.
TEST_F(TempOpen, TheNoProgramMessageSaysWipedOnlyOfAWipedCopy)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L".xll", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
        GTEST_FAIL() << "a program opens .xll files here";
    }
    const CString noProgram = L"No program on this computer opens files of the type \".xll\".";
    const CString notOverwritten = L" The decrypted copy could not be overwritten before it went, so what it held "
                                   L"may still be readable on the drive.";
    const Bytes plain = RandomBytes(30000, 27), theirs = RandomBytes(20000, 28);
    const std::wstring other = m_base + L"\\other.xll", otherLink = m_base + L"\\other link.xll",
                       cache = m_base + L"\\cache.xll";
    std::unique_ptr<Holder> viewer;
    std::unique_ptr<CLinuxHolder> seen;
    const auto writeOther = [&] {
        WriteFileBytes(other, theirs);
        seen = std::make_unique<CLinuxHolder>(other, m_base);
    };
    struct Row {
        const char* label;
        std::function<void(const std::wstring& copy)> act;
        CString fate;
        std::function<void(const std::wstring& copy)> left;   // what is left once the message showed
    };
    const Row rows[] = {
        {"held by another program", [&](const std::wstring& copy) { viewer = std::make_unique<Holder>(copy); },
         L" The decrypted copy could not be wiped yet: Quorvel wipes it once no program holds it open.",
         [&](const std::wstring& copy) {
             EXPECT_TRUE(ReadFileBytes(copy) == plain);
             viewer.reset();
             EXPECT_TRUE(PumpUntil([&] { return !Exists(copy); }, 3000));
         }},
        {"replaced by rename",
         [&](const std::wstring& copy) {
             writeOther();
             EXPECT_TRUE(MoveFileExW(other.c_str(), copy.c_str(), MOVEFILE_REPLACE_EXISTING));
         },
         notOverwritten,
         [&](const std::wstring& copy) {
             EXPECT_FALSE(Exists(copy));
             EXPECT_TRUE(Overwritten(seen->Read(), theirs));
         }},
        {"replaced by a hard link of another file",
         [&](const std::wstring& copy) {
             writeOther();
             EXPECT_TRUE(CreateHardLinkW(otherLink.c_str(), other.c_str(), nullptr));
             EXPECT_TRUE(MoveFileExW(otherLink.c_str(), copy.c_str(), MOVEFILE_REPLACE_EXISTING));
         },
         notOverwritten,
         [&](const std::wstring& copy) {
             EXPECT_FALSE(Exists(copy));
             EXPECT_TRUE(seen->Read() == theirs);
             EXPECT_TRUE(ReadFileBytes(other) == theirs);
         }},
        {"linked a second time",
         [&](const std::wstring& copy) { EXPECT_TRUE(CreateHardLinkW(cache.c_str(), copy.c_str(), nullptr)); },
         L" The decrypted copy has been wiped.",
         [&](const std::wstring& copy) {
             EXPECT_FALSE(Exists(copy));
             EXPECT_TRUE(Overwritten(ReadFileBytes(cache), plain));
         }},
    };
    int copies = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::vector<CString> messages;
        AfxSetMessageBoxHandler([&](HWND, const CString& text, const CString&, UINT) {
            messages.push_back(text);
            return IDOK;
        });
        const std::wstring copy = m_temp + L"\\ENC9" + std::to_wstring(++copies) + L".tmp.xll";
        WriteFileBytes(copy, plain);
        CFileIdentity made;
        ASSERT_TRUE(made.Read(copy.c_str()));
        doc->m_tempWipes.Made(copy.c_str(), made);
        row.act(copy);
        view->m_playingFile = copy.c_str();
        view->m_playbackState = CParvettoView::PLAYBACK_NONE;
        view->OpenDecodedStream(true);
        EXPECT_EQ(std::vector<CString>{noProgram + row.fate}, messages);
        row.left(copy);
        seen.reset();
        DeleteFileW(other.c_str());
    }
    // The program's end, which names the displaced copies, goes to the fixture's record
    // again: the rows' handler refers to the loop's variables.
    AfxSetMessageBoxHandler([this](HWND, const CString& text, const CString&, UINT) {
        boxes.push_back(text);
        return answer;
    });
}

TEST_F(TempOpen, MediaCopiesAreLeftToTheStreamingMonitor)
{
    const Bytes plain = RandomBytes(30000, 23);
    OpenFromList(Encrypt(L"song.FLAC", plain));
    const std::vector<std::wstring> copies = NonEmptyCopies();
    ASSERT_EQ(1u, copies.size());
    ASSERT_EQ(1u, monitored.size());
    EXPECT_EQ(CString(copies[0].c_str()), monitored[0]);
}

TEST_F(TempOpen, AStreamThatEndedEarlyIsWipedAndNeverOpened)
{
    const std::wstring file = m_temp + L"\\ENC5.tmp.mkv";
    const Bytes plain = RandomBytes(20000, 24);
    struct Case {
        const char* label;
        BYTE state;
        bool monitored;   // a player that started early still has the file
    };
    for (const Case& c : {Case{"not playing", CParvettoView::PLAYBACK_NONE, false},
                          Case{"pending", CParvettoView::PLAYBACK_PENDING, false},
                          Case{"playing", CParvettoView::PLAYBACK_STARTED, true}}) {
        SCOPED_TRACE(c.label);
        monitored.clear();
        WriteFileBytes(file, plain);
        CLinuxHolder seen(file, m_base);
        CFileIdentity made;
        ASSERT_TRUE(made.Read(file.c_str()));
        doc->m_tempWipes.Made(file.c_str(), made);
        view->m_playingFile = file.c_str();
        view->m_playbackState = c.state;
        view->OpenDecodedStream(false);
        EXPECT_TRUE(view->m_playingFile.IsEmpty());
        EXPECT_EQ(c.monitored ? 1u : 0u, monitored.size());
        if (!c.monitored) {
            EXPECT_FALSE(Exists(file));
            EXPECT_TRUE(Overwritten(seen.Read(), plain));
        }
        DeleteFileW(file.c_str());
    }
}

TEST_F(TempOpen, EarlyPlaybackStartsOnceEnoughIsWritten)
{
    const std::wstring file = m_temp + L"\\ENC6.tmp.mkv";
    WriteFileBytes(file, Bytes(1000000, 1));
    view->m_playingFile = file.c_str();
    view->m_playbackState = CParvettoView::PLAYBACK_PENDING;
    view->SetTimer(CParvettoView::kPlaybackTimer, 10, nullptr);
    PumpUntil([] { return false; }, 1200);
    EXPECT_EQ(CParvettoView::PLAYBACK_PENDING, view->m_playbackState) << "a second of playing is not there yet";
    WriteFileBytes(file, Bytes(static_cast<size_t>(CParvettoView::kEarlyPlaybackBytes), 1));
    EXPECT_TRUE(PumpUntil([&] { return view->m_playbackState == CParvettoView::PLAYBACK_STARTED; }, 3000));

    // The end of the job does not open it again: it goes to the monitor.
    view->OpenDecodedStream(true);
    EXPECT_EQ(std::vector<CString>{CString(file.c_str())}, monitored);
}

// When the program ends, the user is told of every copy it could not overwrite: one still
// open in another program, and those that a file renamed over their names displaced, be
// it a file whose only name that is (which the list overwrote) or a hard link of another
// file (deleted by its name, the other name keeps its bytes). Not of a copy overwritten
// through a second hard link, nor of one that its program saved again after the wipe,
// which the list overwrote again.
TEST_F(TempOpen, TheExitMessageNamesEveryCopyNotOverwritten)
{
    const Bytes plain = RandomBytes(25000, 29), theirs = RandomBytes(10000, 30);
    const std::wstring held = m_temp + L"\\ENC71.tmp.txt", replaced = m_temp + L"\\ENC72.tmp.txt",
                       linked = m_temp + L"\\ENC73.tmp.txt", saved = m_temp + L"\\ENC74.tmp.txt",
                       relinked = m_temp + L"\\ENC75.tmp.txt", other = m_base + L"\\other.txt",
                       kept = m_base + L"\\kept.txt", keptLink = m_base + L"\\kept link.txt",
                       cache = m_base + L"\\cache.txt";
    const auto make = [&](const std::wstring& copy) {
        WriteFileBytes(copy, plain);
        CFileIdentity made;
        ASSERT_TRUE(made.Read(copy.c_str()));
        doc->m_tempWipes.Made(copy.c_str(), made);
        doc->m_tempWipes.Add(copy.c_str());
    };
    // Wiped first, then saved again by its program.
    make(saved);
    EXPECT_EQ(0, doc->m_tempWipes.WipeReleased());
    ASSERT_FALSE(Exists(saved));
    WriteFileBytes(saved, plain);
    CLinuxHolder savedSeen(saved, m_base);
    for (const std::wstring& copy : {held, replaced, linked, relinked})
        make(copy);
    Holder viewer(held);
    ASSERT_TRUE(viewer.Holds());
    WriteFileBytes(other, theirs);
    CLinuxHolder replacedSeen(other, m_base);
    ASSERT_TRUE(MoveFileExW(other.c_str(), replaced.c_str(), MOVEFILE_REPLACE_EXISTING));
    WriteFileBytes(kept, theirs);
    ASSERT_TRUE(CreateHardLinkW(keptLink.c_str(), kept.c_str(), nullptr));
    ASSERT_TRUE(MoveFileExW(keptLink.c_str(), relinked.c_str(), MOVEFILE_REPLACE_EXISTING));
    ASSERT_TRUE(CreateHardLinkW(cache.c_str(), linked.c_str(), nullptr));
    Stop();
    const CString expected =
        CString(L"These temporary decrypted files are still open in another program and could not be wiped:\n\n") +
        held.c_str() +
        L"\n\nThey will be wiped the next time Quorvel starts. If another program changes, replaces or removes one "
        L"of them before then, what it held may remain readable on the drive; Quorvel names it when it ends.\n\n"
        L"Quorvel could not overwrite these temporary decrypted files before they went: another program removed "
        L"or replaced them, or changed them while Quorvel was not running, or the overwrite failed. What they "
        L"held may still be readable on the drive:\n\n" +
        replaced.c_str() + L"\n" + relinked.c_str() + L"\n";
    EXPECT_EQ(std::vector<CString>{expected}, boxes);
    for (const std::wstring& copy : {replaced, linked, saved, relinked})
        EXPECT_FALSE(Exists(copy)) << Utf8(copy);
    EXPECT_TRUE(Overwritten(replacedSeen.Read(), theirs));
    EXPECT_TRUE(ReadFileBytes(kept) == theirs);
    EXPECT_TRUE(Overwritten(ReadFileBytes(cache), plain));
    EXPECT_TRUE(Overwritten(savedSeen.Read(), plain));
    viewer.Release();
    Start();
}

TEST_F(TempOpen, CopiesStillHeldAtExitAreWipedAtTheNextStart)
{
    const std::wstring file = m_temp + L"\\ENC7.tmp.txt";
    const Bytes plain = RandomBytes(40000, 25);
    WriteFileBytes(file, plain);
    CLinuxHolder seen(file, m_base);
    auto viewer = std::make_unique<Holder>(file);
    ASSERT_TRUE(viewer->Holds());
    doc->m_tempWipes.Add(file.c_str());
    Stop();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(-1, boxes[0].Find(file.c_str()));
    EXPECT_NE(-1, boxes[0].Find(L"will be wiped the next time"));
    EXPECT_TRUE(ReadFileBytes(file) == plain);

    viewer.reset();
    Start();
    view = dynamic_cast<CParvettoView*>(frame->GetActiveView());
    EXPECT_FALSE(Exists(file));
    EXPECT_TRUE(Overwritten(seen.Read(), plain));
    wchar_t value[512];
    DWORD size = sizeof value;
    EXPECT_NE(ERROR_SUCCESS,
              RegGetValueW(HKEY_CURRENT_USER, kSettings, L"TempFilesLeft", RRF_RT_REG_SZ, nullptr, value, &size));
}

} // namespace
