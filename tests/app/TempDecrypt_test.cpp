// Temporary decryption for viewing: the file decrypted at once or by the streaming job,
// its output read while it grows, the wipe of every plaintext a failure or a stop
// leaves, the preview decisions of a new selection and the secure editor's text.
#include "app/jobs/PasswordSet.h"
#include "app/jobs/TempFiles.h"
#include "app/jobs/TempWipeList.h"
#include "core/FileCipher.h"
#include "framework/Dialog.h"
#include "framework/base/MessageBox.h"
#include "framework/WinApp.h"
#include "res/Resource.h"
#include "tests/app/JobTest.h"
#include "tests/core/CipherTestSupport.h"
#include "tests/support/LinuxHolder.h"
#include "tests/support/SmallDrive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {

class TempDecrypt : public JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        UsePassword(kPassword);
        RecordMessageBoxes();
    }

    // Encrypts `plain` as a file called `name` into m_root under its static name.
    std::wstring Encrypt(const wchar_t* name, const Bytes& plain)
    {
        const std::wstring source = m_base + L"\\" + name;
        WriteFileBytes(source, plain);
        const std::wstring encrypted = m_root + L"\\" + Wide(StaticName(name));
        CString stored;
        BYTE crc[4];
        EXPECT_EQ(0, CFileCipher().ProcessFile(source.c_str(), encrypted.c_str(), 0, stored, crc, TRUE));
        DeleteFileW(source.c_str());
        return encrypted;
    }

    // An empty file at `path`, hard-linked from outside: the link shows whatever is
    // written into the file and stays when the file is deleted.
    std::wstring LinkedTarget(const std::wstring& path)
    {
        WriteFileBytes(path, {});
        return Link(path);
    }

    std::vector<std::wstring> NonEmptyTempFiles() const
    {
        std::vector<std::wstring> files;
        for (const std::wstring& file : TempFiles())
            if (!ReadFileBytes(file).empty())
                files.push_back(file);
        return files;
    }

    // Runs the streaming job into `target` on the first `count` bytes of `encrypted`,
    // fed through a pipe so that the job waits for more; `midway` runs once those
    // bytes are sent, before the source ends.
    void RunJobOnPipe(const Bytes& encrypted, size_t count, const std::wstring& target,
                      const std::function<void()>& midway)
    {
        CPipeSource pipe;
        std::thread feeder([&] {
            pipe.Connect();
            pipe.Write(encrypted.data(), count);
            midway();
            pipe.Close();
        });
        doc->m_fromPath = pipe.Path().c_str();
        doc->m_toPath = target.c_str();
        RunJob(OP_TEMP_DECRYPT);
        pipe.ReleaseConnect();
        feeder.join();
    }

    void WaitForWorker()
    {
        for (int i = 0; i < 600 && doc->WaitForThread(100); ++i) {
        }
        ASSERT_FALSE(doc->IsRunning());
    }
};

// What a wiped file leaves in a hard link: bytes, of which hardly any equals the
// plaintext at the same place (the plaintext fixtures are random).
testing::AssertionResult Overwritten(const Bytes& seen, const Bytes& plain)
{
    if (seen.empty())
        return testing::AssertionFailure() << "nothing was written";
    size_t same = 0;
    for (size_t i = 0; i < seen.size() && i < plain.size(); ++i)
        same += seen[i] == plain[i];
    if (same > seen.size() / 16)
        return testing::AssertionFailure() << same << " of " << seen.size() << " bytes are still plaintext";
    return testing::AssertionSuccess();
}

// How a failed or stopped streaming job ends: with the log window, then the views are
// told (they find no file to open).
const std::vector<std::string> kFailedEnd = {"end 1 Temporary Decrypt: ", "stream 0"};
const std::vector<std::string> kSucceededEnd = {"end 0 Temporary Decrypt: ", "stream 1"};

std::vector<std::string> LastTwo(const std::vector<std::string>& lines)
{
    return std::vector<std::string>(lines.end() - std::min<ptrdiff_t>(2, lines.size()), lines.end());
}

const char kWrongPasswordLine[] =
    "The current active password cannot unlock this file. Click on 'Enter Password' to enter the correct password";

TEST_F(TempDecrypt, SmallFileIsDecryptedAtOnceUnderItsOriginalExtension)
{
    const Bytes plain = RandomBytes(5000, 1);
    const std::wstring encrypted = Encrypt(L"photo.JPG", plain);
    int entered = 9, background = 9, large = 9;
    CString opened = doc->OpenEncryptedFile(encrypted.c_str(), entered, background, large);

    EXPECT_EQ(0, entered);
    EXPECT_EQ(0, background);
    EXPECT_EQ(0, large);
    EXPECT_EQ(0, opened.Find(m_temp.c_str())) << Utf8(opened.GetString());
    EXPECT_EQ(L".JPG", opened.Right(4));
    EXPECT_TRUE(ReadFileBytes(opened.GetString()) == plain);
    EXPECT_TRUE(recorder.m_notes.empty());
    EXPECT_FALSE(doc->IsRunning());
    EXPECT_TRUE(m_messages.empty());

    // A name without the encrypted form is opened as it is, with no temporary file.
    for (const std::wstring& file : TempFiles())
        DeleteFileW(file.c_str());
    const std::wstring ordinary = m_root + L"\\notes.txt";
    WriteFileBytes(ordinary, {'h', 'i'});
    EXPECT_STREQ(ordinary.c_str(), doc->OpenEncryptedFile(ordinary.c_str(), entered, background, large));
    EXPECT_TRUE(TempFiles().empty());
}

TEST_F(TempDecrypt, SmallFileThatDoesNotDecryptShowsWhyAndLeavesNoPlaintext)
{
    const Bytes plain = RandomBytes(300000, 2);
    enum Damage { kNone, kChangedByte, kCutShort };
    struct Case {
        const char* label;
        Damage damage;   // a changed byte: all of it decrypts, the CRC fails; cut short: a part does
        const wchar_t* password;
        const char* message;
    };
    const Case cases[] = {
        {"damaged", kChangedByte, kPassword,
         "CRC failed, the file may be damaged. If the file has a recovery record, you may try to repair it... (Menu "
         "Tools)"},
        {"cut short", kCutShort, kPassword, "The file is damaged: its data is cut short, so it cannot be decrypted."},
        {"other password", kNone, L"another one", kWrongPasswordLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UsePassword(kPassword);
        std::wstring encrypted = Encrypt(L"report.txt", plain);
        Bytes bytes = ReadFileBytes(encrypted);
        if (c.damage == kChangedByte)
            bytes[bytes.size() / 2] ^= 0x40;
        if (c.damage == kCutShort)
            bytes.resize(bytes.size() / 2);
        WriteFileBytes(encrypted, bytes);
        UsePassword(c.password);
        // The message shows while the decrypted bytes are still there: hold them open then.
        std::vector<std::unique_ptr<CLinuxHolder>> seen;
        AfxSetMessageBoxHandler([&](HWND, const CString& text, const CString&, UINT) {
            m_messages.push_back(Utf8(text.GetString()));
            for (const std::wstring& file : NonEmptyTempFiles())
                seen.push_back(std::make_unique<CLinuxHolder>(file, m_base));
            return IDOK;
        });
        m_messages.clear();
        int entered, background, large;
        EXPECT_TRUE(doc->OpenEncryptedFile(encrypted.c_str(), entered, background, large).IsEmpty());
        EXPECT_EQ(std::vector<std::string>{c.message}, m_messages);
        EXPECT_TRUE(NonEmptyTempFiles().empty());
        EXPECT_EQ(c.damage != kNone ? 1u : 0u, seen.size());
        for (const auto& holder : seen)
            EXPECT_TRUE(Overwritten(holder->Read(), plain));
    }
}

// The stored name is outside text: only an extension that stays inside the file name
// reaches the temporary path.
TEST_F(TempDecrypt, OnlyAPlainExtensionOfTheStoredNameIsUsed)
{
    const Bytes plain = RandomBytes(500, 11);
    WriteFileBytes(m_base + L"\\plain.bin", plain);
    struct Case {
        const char* stored;
        const wchar_t* ending;
    };
    const Case cases[] = {
        {"movie.tar.gz", L".tmp.gz"},
        {"a.b\\..\\..\\x", L".tmp"},
        {"a.b/../x", L".tmp"},
        {"a.txt:hidden", L".tmp"},
        {"noextension", L".tmp"},
        // Trailing dots and spaces are no part of a name, nor of its extension.
        {"report ", L".tmp"},
        {"notes.", L".tmp"},
        {"draft . .", L".tmp"},
        {"photo.qvx. ", L".tmp.qvx"},
        // Nothing left of the name: the file opens all the same, without a type.
        {". .", L".tmp"},
        {" . ", L".tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::wstring file = m_root + L"\\ab{0123456789-ABCD}.dat";
        RunFormatTool({"write", HostPath(file), Utf8(kPassword), HostPath(m_base + L"\\plain.bin"),
                       Hex(reinterpret_cast<const BYTE*>(c.stored), strlen(c.stored)), "00000000"});
        int entered, background, large;
        CString opened = doc->OpenEncryptedFile(file.c_str(), entered, background, large);
        EXPECT_EQ(0, opened.Find(m_temp.c_str())) << Utf8(opened.GetString());
        EXPECT_EQ(-1, opened.Mid(static_cast<int>(m_temp.size()) + 1).FindOneOf(L"\\/:"));
        EXPECT_EQ(c.ending, opened.Right(static_cast<int>(wcslen(c.ending))));
        EXPECT_TRUE(ReadFileBytes(opened.GetString()) == plain);
    }
}

// Without a temporary folder no copy can be made, and the user is told why.
TEST_F(TempDecrypt, NoCopyWithoutATemporaryFolderSaysWhy)
{
    const std::wstring encrypted = Encrypt(L"a.txt", RandomBytes(1000, 15));
    const std::wstring missing = m_temp + L"\\missing\\";
    SetEnvironmentVariableW(L"TMP", missing.c_str());
    int entered, background, large;
    EXPECT_TRUE(doc->OpenEncryptedFile(encrypted.c_str(), entered, background, large).IsEmpty());
    EXPECT_EQ(std::vector<std::string>{"No decrypted copy can be made: no new file can be created in the temporary "
                                       "folder " + Utf8(missing)},
              m_messages);
}

TEST_F(TempDecrypt, WithoutPasswordTheUserIsAsked)
{
    const Bytes plain = RandomBytes(1000, 3);
    const std::wstring encrypted = Encrypt(L"a.txt", plain);
    for (INT_PTR answer : {IDCANCEL, IDOK}) {
        UsePassword(L"");
        AfxSetDoModalHandler([&](CDialog& dialog) {
            dynamic_cast<PasswordSet&>(dialog).m_password = kPassword;
            return answer;
        });
        int entered = 0, background, large;
        CString opened = doc->OpenEncryptedFile(encrypted.c_str(), entered, background, large);
        EXPECT_EQ(1, entered);
        if (answer == IDCANCEL)
            EXPECT_TRUE(opened.IsEmpty());
        else
            EXPECT_TRUE(ReadFileBytes(opened.GetString()) == plain);
    }
}

TEST_F(TempDecrypt, LargeFileIsDecryptedByTheStreamingJob)
{
    const Bytes plain = RandomBytes(10000000, 4);
    const std::wstring encrypted = Encrypt(L"clip.mp4", plain);
    int entered, background = 0, large = 9;
    CString opened = doc->OpenEncryptedFile(encrypted.c_str(), entered, background, large);
    EXPECT_EQ(1, background);
    EXPECT_EQ(0, large);
    EXPECT_EQ(L".mp4", opened.Right(4));
    WaitForWorker();

    const std::wstring name = opened.Mid(opened.ReverseFind(L'\\') + 1).GetString();
    const std::vector<std::string> expected = {
        "begin DeCrypting Temporary",
        "0|File " + Utf8(encrypted) + " >>>> " + Utf8(name),
        "0|ASYNC Decrypting Large file - you can cancel any time",
        "1|Start Decrypting...",
        "1|Requesting FAST Asynchronous Playback",
        "3|Finished decrypting with No Errors",
        "end 0 Temporary Decrypt: ",
        "stream 1",
    };
    EXPECT_EQ(expected, Transcript());
    EXPECT_TRUE(ReadFileBytes(opened.GetString()) == plain);
    EXPECT_TRUE(doc->m_fromPath.IsEmpty());
    EXPECT_TRUE(doc->m_toPath.IsEmpty());
}

// The streaming job's copy is handed to a program only when the job's end reaches the
// views (NOTIFY_STREAM_READY, after NOTIFY_END): a look at the wipe list in between, as
// the wipe timer makes while an earlier copy is still held open, leaves it alone.
TEST_F(TempDecrypt, AFinishedStreamIsNotWipedBeforeItIsHandedOver)
{
    const Bytes plain = RandomBytes(10000200, 12);
    const std::wstring encrypted = Encrypt(L"film.qvt", plain);
    recorder.m_onNote = [&](const JobNote& note) {
        if (note.kind == NOTIFY_END || note.kind == NOTIFY_STREAM_READY)
            doc->m_tempWipes.WipeReleased();
    };
    int entered, background = 0, large;
    const CString opened = doc->OpenEncryptedFile(encrypted.c_str(), entered, background, large);
    ASSERT_EQ(1, background);
    WaitForWorker();
    EXPECT_EQ(kSucceededEnd, LastTwo(Transcript()));
    EXPECT_TRUE(ReadFileBytes(opened.GetString()) == plain);
}

// A temporary folder on a full drive: the decrypted copy cannot be written, and the user
// is told so, not that the password is wrong; at once and by the streaming job alike,
// and no plaintext stays on the drive.
TEST_F(TempDecrypt, AFullTemporaryDriveIsReportedAsFull)
{
    CSmallDrive drive(256 * 1024);
    if (!drive.Ready())
        GTEST_SKIP() << drive.Why();
    const std::wstring small = Encrypt(L"letter.txt", RandomBytes(600000, 13));
    const std::wstring streamed = Encrypt(L"film.qvt", RandomBytes(10000200, 14));
    SetEnvironmentVariableW(L"TMP", (drive.Root() + L"\\").c_str());
    const std::string full = "The temporary drive is full: the decrypted file does not fit into " +
                             Utf8(drive.Root()) + "\\ - free some space on that drive and try again.";
    int entered, background, large;
    EXPECT_TRUE(doc->OpenEncryptedFile(small.c_str(), entered, background, large).IsEmpty());
    EXPECT_EQ(std::vector<std::string>{full}, m_messages);
    EXPECT_EQ(0, background);

    m_messages.clear();
    EXPECT_FALSE(doc->OpenEncryptedFile(streamed.c_str(), entered, background, large).IsEmpty());
    EXPECT_EQ(1, background);
    WaitForWorker();
    EXPECT_THAT(Log(), testing::Contains("2|" + full));
    EXPECT_EQ(kFailedEnd, LastTwo(Transcript()));
    EXPECT_TRUE(m_messages.empty());
    for (const std::wstring& file : FilesIn(drive.Root()))
        EXPECT_TRUE(ReadFileBytes(file).empty()) << Utf8(file);
}

TEST_F(TempDecrypt, FastPlaybackIsRequestedForMediaWhenAsyncVideoIsOn)
{
    const std::wstring encrypted = Encrypt(L"x.bin", RandomBytes(1000, 5));
    struct Case {
        int asyncVideo;
        const wchar_t* extension;
        bool requested;
    };
    for (const Case& c : {Case{1, L".webm", true}, Case{0, L".mp4", false}, Case{1, L".txt", false}}) {
        SCOPED_TRACE(Utf8(c.extension) + " " + std::to_string(c.asyncVideo));
        AfxGetApp()->WriteProfileInt(L"Settings", L"AsyncVideo", c.asyncVideo);
        doc->m_fromPath = encrypted.c_str();
        doc->m_toPath = (m_temp + L"\\out" + c.extension).c_str();
        RunJob(OP_TEMP_DECRYPT);
        EXPECT_EQ(c.requested, testing::Value(Log(), testing::Contains("1|Requesting FAST Asynchronous Playback")));
        EXPECT_THAT(Log(), testing::Contains("3|Finished decrypting with No Errors"));
    }
}

// The source arrives through a pipe, so the job can be caught with part of the file
// written: a player reads that part, then the user stops the job.
TEST_F(TempDecrypt, OutputIsReadableWhileItGrowsAndAStopWipesIt)
{
    const Bytes plain = RandomBytes(3000000, 6);
    const Bytes encrypted = ReadFileBytes(Encrypt(L"movie.mkv", plain));
    const std::wstring target = m_temp + L"\\movie.mkv";
    const std::wstring link = LinkedTarget(target);
    Bytes seen;
    RunJobOnPipe(encrypted, 1600000, target, [&] {
        for (int i = 0; i < 1000 && FileSize(target) <= 0; ++i)
            Sleep(10);
        HANDLE player = CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        if (player != INVALID_HANDLE_VALUE) {
            seen.resize(plain.size());
            DWORD got = 0;
            ReadFile(player, seen.data(), static_cast<DWORD>(seen.size()), &got, nullptr);
            seen.resize(got);
            CloseHandle(player);
        }
        // What the progress window's Cancel does; the source then ends, so the job
        // stops whether the cipher saw the stop or the end first.
        g_stopRequest = 1;
        g_cipherStop = 1;
    });

    ASSERT_FALSE(seen.empty());
    EXPECT_LT(seen.size(), plain.size());
    EXPECT_TRUE(std::equal(seen.begin(), seen.end(), plain.begin()));
    const std::vector<std::string> log = Log();
    EXPECT_THAT(log, testing::IsSupersetOf({"2|Stop received .... cleaning traces", "2|Aborted during decrypting."}));
    EXPECT_EQ(kFailedEnd, LastTwo(Transcript()));
    EXPECT_EQ(-1, FileSize(target));
    EXPECT_TRUE(Overwritten(ReadFileBytes(link), plain));
}

TEST_F(TempDecrypt, FailedJobWipesWhatItWrote)
{
    const Bytes plain = RandomBytes(3000000, 7);
    const Bytes encrypted = ReadFileBytes(Encrypt(L"song.mp3", plain));
    const std::wstring target = m_temp + L"\\song.mp3";
    const std::wstring link = LinkedTarget(target);
    // The source ends after a third of the file.
    RunJobOnPipe(encrypted, 1200000, target, [] {});

    EXPECT_THAT(Log(), testing::Contains(std::string("2|") + kWrongPasswordLine));
    EXPECT_EQ(kFailedEnd, LastTwo(Transcript()));
    EXPECT_EQ(-1, FileSize(target));
    EXPECT_TRUE(Overwritten(ReadFileBytes(link), plain));
}

// A file cut short that the password opens is damaged, not locked by another password;
// what was written of it is wiped.
TEST_F(TempDecrypt, AStreamOfAFileCutShortSaysItIsDamaged)
{
    const Bytes plain = RandomBytes(3000000, 16);
    const std::wstring encrypted = Encrypt(L"song.mp3", plain);
    Bytes bytes = ReadFileBytes(encrypted);
    bytes.resize(1200000);
    WriteFileBytes(encrypted, bytes);
    const std::wstring target = m_temp + L"\\song.mp3";
    const std::wstring link = LinkedTarget(target);
    doc->m_fromPath = encrypted.c_str();
    doc->m_toPath = target.c_str();
    RunJob(OP_TEMP_DECRYPT);
    EXPECT_THAT(Log(), testing::Contains("2|The file is damaged: its data is cut short, so it cannot be decrypted."));
    EXPECT_EQ(kFailedEnd, LastTwo(Transcript()));
    EXPECT_EQ(-1, FileSize(target));
    EXPECT_TRUE(Overwritten(ReadFileBytes(link), plain));
}

// A file that took the streaming job's copy's name once the job let it go, before the
// job wipes it after a stop or a failure, is wiped by the wipe list's rules: overwritten
// and deleted when the name is its only one (renamed over the copy), deleted by its name
// when it is a hard link of a file that keeps another name, whose bytes stay.
TEST_F(TempDecrypt, AStreamsWipeOverwritesAFileThatReplacedItsCopyOnlyWhenItHasNoOtherName)
{
    const Bytes plain = RandomBytes(3000000, 17), theirs = RandomBytes(50000, 18);
    const Bytes encrypted = ReadFileBytes(Encrypt(L"clip.mkv", plain));
    const std::wstring target = m_temp + L"\\ENC9.tmp.mkv", other = m_root + L"\\home.mkv",
                       link = m_root + L"\\home link.mkv";
    const std::string stopped = "2|Stop received .... cleaning traces",
                      failed = std::string("2|") + kWrongPasswordLine;
    struct Case {
        const char* label;
        bool stop;
        std::string line;   // the log line after which the job wipes its copy
        bool linked;        // the file renamed over the copy keeps another name, `other`
    };
    const Case cases[] = {
        {"stopped, renamed over", true, stopped, false},
        {"failed, renamed over", false, failed, false},
        {"stopped, a hard link of another file renamed over", true, stopped, true},
        {"failed, a hard link of another file renamed over", false, failed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFileBytes(other, theirs);
        CLinuxHolder seen(other, m_base);
        if (c.linked) {
            ASSERT_TRUE(CreateHardLinkW(link.c_str(), other.c_str(), nullptr));
        }
        const std::wstring replacing = c.linked ? link : other;
        bool replaced = false;
        recorder.m_onNote = [&](const JobNote& note) {
            if (note.kind == NOTIFY_LOG && LogLine(static_cast<int>(note.value), note.text.GetString()) == c.line)
                replaced = MoveFileExW(replacing.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
        };
        RunJobOnPipe(encrypted, 1200000, target, [&] {
            if (!c.stop)
                return;
            for (int i = 0; i < 1000 && FileSize(target) <= 0; ++i)
                Sleep(10);
            g_stopRequest = 1;
            g_cipherStop = 1;
        });
        recorder.m_onNote = nullptr;
        ASSERT_TRUE(replaced);
        EXPECT_EQ(kFailedEnd, LastTwo(Transcript()));
        EXPECT_EQ(-1, FileSize(target));
        if (c.linked) {
            EXPECT_TRUE(seen.Read() == theirs);
            EXPECT_TRUE(ReadFileBytes(other) == theirs);
        } else {
            EXPECT_TRUE(Overwritten(seen.Read(), theirs));
        }
        DeleteFileW(other.c_str());
    }
}

TEST_F(TempDecrypt, SelectionPreviewsImagesOnly)
{
    const std::wstring storedJpg = Encrypt(L"holiday.jpg", RandomBytes(100, 8));
    const std::wstring storedDoc = Encrypt(L"letter.doc", RandomBytes(100, 9));
    const std::wstring encrypted = m_root + L"\\ab{0123456789-ABCD}.dat";
    struct Case {
        std::wstring path;
        const wchar_t* displayName;
        bool kept;   // previewed: the path is remembered, so it is not shown twice
    };
    const Case cases[] = {
        {m_root + L"\\Picture.JPEG", L"", true},
        {m_root + L"\\scan.tif", L"scan.tif", true},
        {m_root + L"\\notes.txt", L"notes.txt", false},
        {encrypted, L"photo.png*", true},
        {encrypted, L"letter.doc*", false},
        {encrypted, L"x", true},            // too short a name: nothing happens
        {storedJpg, L"", true},             // from the thumbnail browser: the stored name
        {storedDoc, L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.path) + " " + Utf8(c.displayName));
        doc->m_lastPreviewPath = L"something else";
        doc->OnSelectionChanged(c.path.c_str(), c.displayName);
        EXPECT_STREQ(c.kept ? c.path.c_str() : L"", doc->m_lastPreviewPath);
    }
}

TEST_F(TempDecrypt, SecureEditorTextIsTheDecryptedFileInMemory)
{
    const Bytes plain = RandomBytes(7000, 10);
    const std::wstring encrypted = Encrypt(L"source.cpp", plain);
    CViewerText text;
    ASSERT_EQ(0, text.Load(encrypted.c_str()));
    EXPECT_TRUE(text.m_bytes == plain);
    EXPECT_STREQ(L"source.cpp", text.m_displayName);
    EXPECT_TRUE(TempFiles().empty());

    const std::wstring ordinary = m_root + L"\\readme.md";
    WriteFileBytes(ordinary, {'#', ' ', 'x'});
    ASSERT_EQ(0, text.Load(ordinary.c_str()));
    EXPECT_EQ(3u, text.m_bytes.size());
    EXPECT_STREQ(L"readme.md", text.m_displayName);

    UsePassword(L"another one");
    EXPECT_EQ(-1, text.Load(encrypted.c_str()));
    EXPECT_TRUE(text.m_bytes.empty());
    EXPECT_EQ(-2, text.Load((m_root + L"\\missing.txt").c_str()));
}

// The editor window opened on a file: the decrypted text, never on disk, under the stored
// name; a plain file under its own name; a file that cannot be read says why and opens
// nothing.
TEST_F(TempDecrypt, SecureEditorOpensOnTheTextOrSaysWhyNot)
{
    const std::string code = "int main() { return 0; }\r\n";
    const std::wstring encrypted = Encrypt(L"source.cpp", Bytes(code.begin(), code.end()));
    const std::wstring ordinary = m_root + L"\\readme.md";
    WriteFileBytes(ordinary, {'#', ' ', 'x'});
    struct Case {
        std::wstring path;
        const wchar_t* title;   // null: no window, a message
        const wchar_t* text;
    };
    const Case cases[] = {
        {encrypted, L"Secure File: [source.cpp]", L"int main() { return 0; }\n"},
        {ordinary, L"Secure File: [readme.md]", L"# x"},
        {m_root + L"\\missing.txt", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.path));
        m_messages.clear();
        doc->OpenInSecureViewer(c.path.c_str(), 0);
        if (!c.title) {
            ASSERT_EQ(1u, m_messages.size());
            EXPECT_NE(std::string::npos, m_messages[0].find("missing.txt"));
            continue;
        }
        EXPECT_TRUE(m_messages.empty());
        HWND editor = ::FindWindowW(nullptr, c.title);
        ASSERT_TRUE(editor);
        wchar_t shown[100] = {};
        ::GetWindowTextW(::GetDlgItem(editor, 1), shown, 100);
        EXPECT_STREQ(c.text, shown);
        EXPECT_TRUE(TempFiles().empty());
        ::SendMessageW(editor, WM_COMMAND, IDCANCEL, 0);
        EXPECT_FALSE(::IsWindow(editor));
    }
    UsePassword(L"another one");
    m_messages.clear();
    doc->OpenInSecureViewer(encrypted.c_str(), 0);
    ASSERT_EQ(1u, m_messages.size());
    EXPECT_NE(std::string::npos, m_messages[0].find("cannot unlock this file"));
    EXPECT_FALSE(::FindWindowW(nullptr, L"Secure File: [source.cpp]"));
}

// A text whose data does not match its stored CRC: the user is told that the file is
// damaged and what may restore it before the window shows; the window shows the text
// read-only, and Save writes nothing over the file.
TEST_F(TempDecrypt, SecureEditorTellsADamagedTextFirstAndNeverSavesIt)
{
    // 261 bytes: of an odd length, the text loads as ANSI whatever the changed block
    // decrypts to (a zero byte in it would otherwise make it look like UTF-16).
    std::string text;
    for (int i = 1; i <= 30; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    ASSERT_EQ(1u, text.size() % 2);
    const std::wstring encrypted = Encrypt(L"notes.txt", Bytes(text.begin(), text.end()));
    Bytes file = ReadFileBytes(encrypted);
    file[384 + 128 + 7] ^= 0x41;   // in the second data block
    WriteFileBytes(encrypted, file);
    const wchar_t* title = L"Secure File: [notes.txt] (damaged, read-only)";
    bool shownFirst = false;
    AfxSetMessageBoxHandler([&](HWND, const CString& said, const CString&, UINT) {
        m_messages.push_back(Utf8(said.GetString()));
        shownFirst = shownFirst || ::FindWindowW(nullptr, title) || ::FindWindowW(nullptr, L"Secure File: [notes.txt]");
        return IDOK;
    });
    doc->OpenInSecureViewer(encrypted.c_str(), 0);
    ASSERT_EQ(1u, m_messages.size());
    for (const char* words : {"damaged", "\"Verify Recovery Records\"", "\"Repair Damaged Files\"", "read-only"})
        EXPECT_NE(std::string::npos, m_messages[0].find(words)) << m_messages[0];
    EXPECT_EQ(std::string::npos, m_messages[0].find("password")) << m_messages[0];
    EXPECT_FALSE(shownFirst) << "the text showed before the message";

    HWND editor = ::FindWindowW(nullptr, title);
    ASSERT_TRUE(editor);
    HWND edit = ::GetDlgItem(editor, 1);
    wchar_t before[1000] = {}, after[1000] = {};
    ::GetWindowTextW(edit, before, 1000);
    EXPECT_EQ(0, wcsncmp(L"line 1\n", before, 7));
    ::SendMessageW(edit, WM_CHAR, 'X', 0);
    ::GetWindowTextW(edit, after, 1000);
    EXPECT_STREQ(before, after) << "the text takes no typing";
    m_messages.clear();
    ::SendMessageW(editor, WM_COMMAND, ID_EDITOR_SAVE, 0);
    ASSERT_EQ(1u, m_messages.size());
    EXPECT_NE(std::string::npos, m_messages[0].find("damaged")) << m_messages[0];
    EXPECT_NE(std::string::npos, m_messages[0].find("unchanged")) << m_messages[0];
    EXPECT_TRUE(ReadFileBytes(encrypted) == file);
    ::SendMessageW(editor, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(::IsWindow(editor));
    EXPECT_EQ(1u, m_messages.size()) << "closing asks nothing";
}

// The copies handed to other programs: wiped once nobody holds them, and again whenever
// the program that had one writes it again (an editor that does not hold its file saves
// it), in this run and at the next start; a copy still held at the end is wiped at the
// next start; a remembered path outside the temporary folder is ignored. A Linux process
// that holds a copy open sees what the wipe wrote.
TEST_F(TempDecrypt, HandedCopiesAreWipedWheneverTheyAreThereInThisRunAndTheNext)
{
    const std::wstring held = m_temp + L"\\ENC1.tmp.txt", saved = m_temp + L"\\ENC2.tmp.txt";
    const Bytes plain = RandomBytes(30000, 31);
    WriteFileBytes(held, plain);
    WriteFileBytes(saved, plain);
    auto savedSeen = std::make_unique<CLinuxHolder>(saved, m_base);
    HANDLE viewer = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, viewer);

    CTempWipeList list;
    list.Add(held.c_str());
    list.Add(saved.c_str());
    list.Add(saved.c_str());
    EXPECT_EQ(1, list.WipeReleased());
    EXPECT_TRUE(Overwritten(savedSeen->Read(), plain));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(saved.c_str()));
    EXPECT_TRUE(ReadFileBytes(held) == plain);
    // Saved again under the same name: the next look wipes it again.
    WriteFileBytes(saved, plain);
    savedSeen = std::make_unique<CLinuxHolder>(saved, m_base);
    EXPECT_EQ(1, list.WipeReleased());
    EXPECT_TRUE(Overwritten(savedSeen->Read(), plain));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(saved.c_str()));
    EXPECT_EQ(2, list.GetCount());
    list.Save();

    // A changed setting cannot name other files to wipe.
    const std::wstring outside = m_root + L"\\ENC3.tmp";
    WriteFileBytes(outside, plain);
    CString value = AfxGetApp()->GetProfileString(L"Settings", L"TempFilesLeft", L"");
    AfxGetApp()->WriteProfileString(L"Settings", L"TempFilesLeft",
                                    value + L"|" + outside.c_str() + L"|" + m_temp.c_str() + L"\\..\\data\\ENC3.tmp|" +
                                        m_temp.c_str() + L"\\notours.tmp|");
    // Saved once more after the program ended: the next start wipes it.
    WriteFileBytes(saved, plain);
    savedSeen = std::make_unique<CLinuxHolder>(saved, m_base);
    CLinuxHolder heldSeen(held, m_base);
    CTempWipeList next;
    next.Load();
    ASSERT_EQ(2, next.GetCount());
    EXPECT_EQ(CString(held.c_str()), next.GetAt(0));
    EXPECT_EQ(CString(saved.c_str()), next.GetAt(1));
    CloseHandle(viewer);
    EXPECT_EQ(0, next.WipeReleased());
    EXPECT_TRUE(Overwritten(heldSeen.Read(), plain));
    EXPECT_TRUE(Overwritten(savedSeen->Read(), plain));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(saved.c_str()));
    EXPECT_TRUE(ReadFileBytes(outside) == plain);
    // The names of the last run leave the list once they are gone.
    EXPECT_EQ(0, next.GetCount());
    next.Save();
    EXPECT_EQ(CString(L"<none>"), AfxGetApp()->GetProfileString(L"Settings", L"TempFilesLeft", L"<none>"));
}

TEST_F(TempDecrypt, ExecutableTypesAreKnownByTheirWholeExtension)
{
    for (const wchar_t* name : {L"a.exe", L"b.tmp.BAT", L"c.cmd", L"d.js", L"e.lnk", L"f.msi", L"g.ps1", L"h.scr",
                                L"i.vbs", L"j.exe.", L"k.com ", L"l.pif", L"m.appx", L"n.MSIX", L"o.AppInstaller",
                                L"p.diagcab", L"q.Website", L"r.searchConnector-ms", L"s.WSC", L"t.sct", L"u.XLL"})
        EXPECT_TRUE(HasExecutableExtension(name)) << Utf8(name);
    for (const wchar_t* name : {L"a.txt", L"b.mp3", L"c.exe.txt", L"d.json", L"e", L"f.jsx", L"dir.exe\\file"})
        EXPECT_FALSE(HasExecutableExtension(name)) << Utf8(name);
}

} // namespace
