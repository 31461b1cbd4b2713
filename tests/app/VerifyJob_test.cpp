// The recovery-record jobs on real encrypted files: made by the file cipher with a
// record appended, then damaged at chosen offsets. Verification reports every file and
// changes nothing; repair rebuilds exactly the files with one bad block, byte for byte.
#include "core/FileCipher.h"
#include "core/RecoveryRecord.h"
#include "framework/Dialog.h"
#include "tests/app/JobTest.h"
#include "tests/support/DriveImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Block size of the records here: files below 204,800 bytes get the smallest, 1,024.
constexpr size_t kBlock = 1024;

class VerifyJob : public JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        UsePassword(kPassword);
    }

    // Encrypts `content` as the file `name` into `folder` under its static encrypted
    // name, with a recovery record unless told otherwise; returns the encrypted path.
    std::wstring MakeEncrypted(const std::wstring& folder, const std::wstring& name, const std::string& content,
                               bool record = true)
    {
        const std::wstring plain = m_base + L"\\" + name;
        WriteFileBytes(plain, Bytes(content.begin(), content.end()));
        const std::wstring path = folder + L"\\" + CFileCipher::MakeStaticName(name.c_str()).GetString();
        CString stored;
        CFileCipher cipher;
        EXPECT_EQ(0, cipher.ProcessFile(plain.c_str(), path.c_str(), 0, stored, nullptr, TRUE));
        if (record) {
            EXPECT_EQ(0, CRecoveryRecord().Append(path.c_str()));
        }
        DeleteFileW(plain.c_str());
        return path;
    }

    // Flips one byte of each given block of the file.
    static void Damage(const std::wstring& path, std::initializer_list<size_t> blocks)
    {
        Bytes data = ReadFileBytes(path);
        for (size_t block : blocks)
            data[block * kBlock + 77] ^= 0x5A;
        WriteFileBytes(path, data);
    }

    static std::string Name(const std::wstring& path) { return Utf8(path.substr(path.rfind(L'\\') + 1)); }

    // Encrypted size of a plaintext of n bytes: IV and two header blocks, padded data.
    static size_t Blocks(size_t plain) { return (384 + (plain + 127) / 128 * 128 + kBlock - 1) / kBlock; }
};

// One folder with every outcome: good, no record, one bad block, two bad blocks, a file
// that is not encrypted, and a sub-folder. Without a key the files are named as they are.
TEST_F(VerifyJob, VerificationReportsEveryFileAndChangesNothing)
{
    const std::string text(5000, 'v');
    CreateDirectoryW((m_root + L"\\sub").c_str(), nullptr);
    const std::wstring good = MakeEncrypted(m_root, L"good.txt", text);
    const std::wstring bare = MakeEncrypted(m_root, L"bare.txt", text, false);
    const std::wstring one = MakeEncrypted(m_root + L"\\sub", L"one.txt", text);
    const std::wstring two = MakeEncrypted(m_root, L"two.txt", text);
    Damage(one, {2});
    Damage(two, {0, 4});
    MakeTree(m_root, {{L"plain.txt", "not encrypted"}});
    const Tree before = ReadTree(m_root);

    UsePassword(L"");
    RunJob(OP_VERIFY_RECOVERY, m_root);
    std::vector<std::string> expected = {"begin Verify parity", "total 6", "1|Files: 6"};
    // The listing's order: files sorted by path, then the sub-folder's.
    std::map<std::string, std::vector<std::string>> lines = {
        {Name(good), {"3|File: " + Name(good) + "  CRC Matches in all " + std::to_string(Blocks(5000)) + " blocks"}},
        {Name(bare), {"4|File: " + Name(bare) + "  has No recovery record"}},
        {Name(two), {"2|File: " + Name(two), "2|ERROR: 2 blocks are damaged - unrecoverable file!"}},
    };
    for (const auto& [name, log] : lines) {
        expected.push_back("file " + Path(Wide(name)));
        expected.insert(expected.end(), log.begin(), log.end());
    }
    expected.insert(expected.end(), {"file " + Utf8(one), "2|File: " + Name(one), "2|Block number 2 is damaged ",
                                     "0|******* Finished ***********", "2|Damaged but can be repaired: 1 ",
                                     "2|Damaged beyonf repair: 1 ", "end 1 Verify log: ", "done"});
    EXPECT_EQ(expected, Transcript());
    EXPECT_EQ(before, ReadTree(m_root));
}

// Repair rebuilds the file with one bad block and says nothing of files without a
// record; a second verification then finds every block good.
TEST_F(VerifyJob, RepairRestoresTheFileWithOneBadBlock)
{
    const std::string text(9000, 'r');
    const std::wstring one = MakeEncrypted(m_root, L"one.txt", text);
    const Bytes intact = ReadFileBytes(one);
    Damage(one, {5});
    MakeEncrypted(m_root, L"bare.txt", text, false);
    const std::wstring two = MakeEncrypted(m_root, L"two.txt", text);
    Damage(two, {1, 3});

    RunJob(OP_REPAIR, m_root);
    const std::string blocks = std::to_string(Blocks(9000));
    EXPECT_EQ((std::vector<std::string>{
                  "1|Files: 3",
                  "0|Searching for repairable files.....",
                  "2|File: one.txt",
                  "2|Block number 5 is damaged ",
                  "1|RECOVERING",
                  "0|Recovery block found, replacing and veryfying again.....",
                  "3|Good: CRC matches in all " + blocks + " blocks",
                  "3|Recovery Successfull.",
                  "0|Continue Searching for repairable files.....",
                  "2|File: two.txt",
                  "2|ERROR: 2 blocks are damaged - unrecoverable file!",
                  "0|******* Finished ***********",
                  "2|Damaged beyonf repair: 1 ",
              }),
              Log());
    EXPECT_EQ(intact, ReadFileBytes(one));

    RunJob(OP_VERIFY_RECOVERY, m_root);
    EXPECT_EQ("3|File: one.txt  CRC Matches in all " + blocks + " blocks", Log()[2]);
}

// On a drive that fails after the damage was stored, Repair says a file is repaired
// only once the block is on the drive. A full drive still takes an overwrite in place,
// so the repair is stored and said; a drive that went takes no write at all: Repair
// says why the repair failed and counts the file as one that can still be repaired,
// and once the drive is back the file is as damaged as before, and repairable.
TEST_F(VerifyJob, ARepairIsSaidDoneOnlyOnceItIsOnTheDrive)
{
    const struct {
        const char* what;
        CDriveImage::Failure failure;
        bool stored;
    } cases[] = {
        {"a full drive", CDriveImage::Failure::Full, true},
        {"a drive that went", CDriveImage::Failure::Gone, false},
    };
    const std::string text(20000, 'r');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDriveImage drive(16 << 20, CDriveImage::Kind::FailingLater);
        if (!drive.Ready())
            GTEST_SKIP() << drive.Why();
        const std::wstring folder = drive.Root() + L"\\repair";
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        const std::wstring path = MakeEncrypted(folder, L"one.txt", text);
        const Bytes intact = ReadFileBytes(path);
        Damage(path, {7});
        const Bytes damaged = ReadFileBytes(path);
        ASSERT_TRUE(drive.Fail(c.failure));

        RunJob(OP_REPAIR, folder);
        const std::vector<std::string> log = Log();
        if (c.stored) {
            EXPECT_THAT(log, testing::Contains("3|Recovery Successfull.")) << testing::PrintToString(log);
        } else {
            EXPECT_THAT(log, testing::Not(testing::Contains("3|Recovery Successfull.")));
            EXPECT_THAT(log, testing::Contains("2|Error, file had not been recovered "));
            const std::string start = LogLine(LOG_ERROR, L"Error, the repaired block of " + path);
            const auto said = std::find_if(log.begin(), log.end(),
                                           [&](const std::string& line) { return line.rfind(start, 0) == 0; });
            EXPECT_TRUE(SaysNotOnDrive(said == log.end() ? "" : *said, start)) << testing::PrintToString(log);
            EXPECT_EQ("2|Damaged but can be repaired: 1 ", log.back());
        }
        ASSERT_TRUE(drive.Remount());
        EXPECT_TRUE(ReadFileBytes(path) == (c.stored ? intact : damaged));
        if (!c.stored) {
            EXPECT_EQ(0, CRecoveryRecord().Repair(path.c_str()));
            EXPECT_TRUE(ReadFileBytes(path) == intact);
        }
    }
}

// A record that cannot be read and a file that cannot be opened are errors of both jobs.
TEST_F(VerifyJob, RecordsThatCannotBeCheckedAreErrors)
{
    const std::wstring bad = MakeEncrypted(m_root, L"bad.txt", std::string(3000, 'b'));
    Bytes data = ReadFileBytes(bad);
    const size_t d = data[data.size() - 8] | data[data.size() - 7] << 8 | data[data.size() - 6] << 16;
    ++data.at(data.size() - d - 8 + 4);   // the block size no longer fits the record's length
    WriteFileBytes(bad, data);
    for (int job : {OP_VERIFY_RECOVERY, OP_REPAIR}) {
        RunJob(job, m_root);
        const std::vector<std::string> log = Log();
        EXPECT_EQ((std::vector<std::string>{"2|File: bad.txt", "2|The Recovery block seems to be damaged"}),
                  std::vector<std::string>(log.end() - 3, log.end() - 1));
    }
    EXPECT_EQ(data, ReadFileBytes(bad));

    DeleteFileW(bad.c_str());
    const std::wstring held = MakeEncrypted(m_root, L"held.txt", "h");
    HANDLE h = CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    RunJob(OP_VERIFY_RECOVERY, m_root);
    CloseHandle(h);
    const std::vector<std::string> log = Log();
    // Its stored name cannot be read either.
    EXPECT_EQ((std::vector<std::string>{"2|File: BAD PASSWORD? " + Name(held), "2|Cannot open file"}),
              std::vector<std::string>(log.end() - 3, log.end() - 1));
}

// The log names a file by its stored name under the right key, by "BAD PASSWORD? " and
// its encrypted name under another, and never reads a name as a format.
TEST_F(VerifyJob, FilesAreNamedByTheKeyInEffect)
{
    const std::wstring path = MakeEncrypted(m_root, L"100%d of %s.txt", "x");
    const std::string blocks = "  CRC Matches in all 1 blocks";
    const struct {
        const wchar_t* password;
        std::string line;
    } cases[] = {
        {kPassword, "3|File: 100%d of %s.txt" + blocks},
        {L"wrong horse", "3|File: BAD PASSWORD? " + Name(path) + blocks},
        {L"", "3|File: " + Name(path) + blocks},
    };
    for (const auto& c : cases) {
        UsePassword(c.password);
        RunJob(OP_VERIFY_RECOVERY, m_root);
        EXPECT_EQ(c.line, Log().at(1)) << Utf8(c.password);
    }
}

// A folder without encrypted files: only the count and the end, and the log window.
// A stop request ends the walk before the next file; the summary still follows.
TEST_F(VerifyJob, EmptyWalksAndStopsEndWithTheSummary)
{
    MakeTree(m_root, {{L"a.txt", "a"}, {L"sub\\b.txt", "b"}});
    RunJob(OP_REPAIR, m_root);
    EXPECT_EQ((std::vector<std::string>{"begin Verify parity", "total 3", "1|Files: 3",
                                        "0|Searching for repairable files.....", "0|******* Finished ***********",
                                        "end 1 Verify log: ", "done"}),
              Transcript());

    const std::string text(3000, 's');
    Damage(MakeEncrypted(m_root, L"first.txt", text), {1});
    Damage(MakeEncrypted(m_root, L"second.txt", text), {1});
    recorder.m_onNote = [](const JobNote& note) {
        if (note.kind == NOTIFY_CURRENT_FILE)
            g_stopRequest = 1;
    };
    UsePassword(L"");
    RunJob(OP_VERIFY_RECOVERY, m_root);
    EXPECT_EQ(1u, recorder.Notes(NOTIFY_CURRENT_FILE).size());
    const std::vector<std::string> log = Log();
    EXPECT_EQ((std::vector<std::string>{"0|******* Finished ***********", "2|Damaged but can be repaired: 1 "}),
              std::vector<std::string>(log.end() - 2, log.end()));
    EXPECT_EQ("end 1 Verify log: ", Transcript().end()[-2]);
}

// The commands start their job at once, without a dialog; no folder starts nothing.
TEST_F(VerifyJob, TheCommandsStartTheirJobWithoutADialog)
{
    int dialogs = 0;
    AfxSetDoModalHandler([&](CDialog&) {
        ++dialogs;
        return static_cast<INT_PTR>(IDCANCEL);
    });
    MakeEncrypted(m_root, L"a.txt", "a");
    for (int repair : {0, 1}) {
        recorder.m_notes.clear();
        doc->m_toPath = L"x";
        EXPECT_FALSE(doc->VerifyRecovery(m_root.c_str(), repair));
        EXPECT_EQ(repair ? OP_REPAIR : OP_VERIFY_RECOVERY, g_jobCode);
        while (doc->IsRunning())
            doc->WaitForThread(100);
        EXPECT_EQ(CString(m_root.c_str()), doc->m_sourcePath);
        EXPECT_TRUE(doc->m_toPath.IsEmpty());
        EXPECT_EQ(3u, Log().size()) << repair;
    }
    recorder.m_notes.clear();
    EXPECT_FALSE(doc->VerifyRecovery(L"", 0));
    doc->WaitForThread(1000);
    EXPECT_TRUE(recorder.m_notes.empty());
    EXPECT_EQ(0, dialogs);
    EXPECT_EQ(CString(kPassword), doc->m_password) << "verification leaves the password alone";
}

} // namespace
