// The integrity test: the whole notification stream of a success, faults injected at
// exact points (a source changed before its comparison, ciphertext damaged before its
// decryption, a source gone, a stop), and the entry with its dialog. After every run
// the sources are unchanged, no temporary file is left and the password is gone.
#include "app/jobs/TestIntegrityDlg.h"
#include "core/FileKeys.h"
#include "framework/Dialog.h"
#include "tests/app/JobTest.h"
#include "tests/core/CipherTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

namespace {

class IntegrityTest : public JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        UsePassword(L"test pass");
    }

    // Runs the test and checks what every run leaves behind.
    void RunTest()
    {
        const Tree before = ReadTree(m_root);
        RunJob(OP_INTEGRITY_TEST, m_root);
        EXPECT_EQ(before, ReadTree(m_root)) << "the sources are only read";
        EXPECT_TRUE(TempFiles().empty());
        EXPECT_TRUE(doc->m_password.IsEmpty());
        EXPECT_FALSE(IsFileKeySet());
        EXPECT_EQ(0, g_nameKey[0] | g_nameKey[31]);
    }

    // The log lines (or the whole transcript) with the time taken written as "T".
    static std::vector<std::string> Timeless(std::vector<std::string> lines)
    {
        for (std::string& line : lines)
            line = std::regex_replace(line, std::regex("^1\\|Finished in [0-9]+ ms"), "1|Finished in T ms");
        return lines;
    }

    // The temporary file that holds ciphertext while the test decrypts it.
    std::wstring Ciphertext() const
    {
        for (const std::wstring& file : TempFiles()) {
            if (FileSize(file) > 0)
                return file;
        }
        return {};
    }
};

TEST_F(IntegrityTest, ASuccessSendsEveryStep)
{
    MakeTree(m_root, {{L"a.txt", "hello"}, {L"sub\\", ""}, {L"sub\\b.bin", std::string(300000, 'b')}});
    bool keyed = false;
    std::vector<size_t> tempFiles;
    recorder.m_onNote = [&](const JobNote& note) {
        if (note.kind == NOTIFY_TOTAL)
            keyed = KeysAreFrom("test pass");
        if (note.kind == NOTIFY_CURRENT_FILE)
            tempFiles.push_back(TempFiles().size());
    };
    RunTest();
    EXPECT_TRUE(keyed) << "the files are encrypted under the test password";
    // The plaintext copy of the first file is wiped before the second is encrypted.
    EXPECT_EQ((std::vector<size_t>{2, 1}), tempFiles);
    const std::string a = Path(L"a.txt"), b = Path(L"sub\\b.bin");
    const std::string crc = RunHostPython("import zlib; print('%08x' % zlib.crc32(b'b' * 300000), end='')").out;
    EXPECT_EQ((std::vector<std::string>{
                  "begin Integrity test",
                  "total 3",
                  "file " + a,
                  "0|Encrypting:" + a,
                  "0|Decrypting the file back",
                  "3|CRC: 3610a686 (OK)",
                  "0|Comparing with original bit by bit",
                  "3|Compare 100% Match",
                  "progress 0",
                  "progress 1",
                  "file " + b,
                  "0|Encrypting:" + b,
                  "0|Decrypting the file back",
                  "3|CRC: " + crc + " (OK)",
                  "0|Comparing with original bit by bit",
                  "3|Compare 100% Match",
                  "progress 2",
                  "1|Finished in T ms, processed 3 files",
                  "30|Integrity Test Finished with Zero Compare Errors.",
                  "1|Chewed through 0.286 MB of data",
                  "1|Skipped 0 items (not allowed to encrypt)",
                  "end 1 Integrity Test",
                  "done",
              }),
              Timeless(Transcript()));
}

// Each fault is met at its point of the run and counted in the summary.
TEST_F(IntegrityTest, FaultsAreLoggedAndCounted)
{
    const std::wstring source = m_root + L"\\a.txt";
    const std::string encrypting = "0|Encrypting:" + Utf8(source), back = "0|Decrypting the file back",
                      finished = "1|Finished in T ms, processed 1 files", chewed = "1|Chewed through 0.000 MB of data",
                      zero = "30|Integrity Test Finished with Zero Compare Errors.",
                      skippedNone = "1|Skipped 0 items (not allowed to encrypt)";
    const struct {
        const char* name;
        std::string at;   // the log line at which the fault is made
        std::function<void()> fault;
        std::vector<std::string> log;
    } cases[] = {
        {"source changed before its comparison", "0|Comparing with original bit by bit",
         [&] { WriteFileBytes(source, Bytes{'c', 'h', 'a', 'n', 'g', 'e'}); },
         {encrypting, back, "3|CRC: 3610a686 (OK)", "0|Comparing with original bit by bit",
          "2|ERROR - Files are not the same", finished, "20|Finished with 1 Compare Errors", chewed, skippedNone}},
        {"ciphertext damaged before its decryption", back,
         [this] {
             const std::wstring e = Ciphertext();
             Bytes data = ReadFileBytes(e);
             data.at(400) ^= 1;
             WriteFileBytes(e, data);
         },
         {encrypting, back, "2|Data Error - CRC failed", "2|CRC: 3610a686 (Failed)", finished, zero, chewed,
          skippedNone, "20|Failed to Decrypt 1 items"}},
        {"source gone before its encryption", encrypting, [&] { DeleteFileW(source.c_str()); },
         {encrypting, "2|>>> Skipping <<<< Read ERROR code -2", finished, zero, chewed,
          "1|Skipped 1 items (not allowed to encrypt)"}},
    };
    for (const auto& c : cases) {
        MakeTree(m_root, {{L"a.txt", "hello"}});
        recorder.m_onNote = [&](const JobNote& note) {
            if (note.kind == NOTIFY_LOG && LogLine(static_cast<int>(note.value), note.text.GetString()) == c.at)
                c.fault();
        };
        UsePassword(L"test pass");
        RunJob(OP_INTEGRITY_TEST, m_root);
        EXPECT_EQ(c.log, Timeless(Log())) << c.name;
        EXPECT_TRUE(TempFiles().empty()) << c.name;
        EXPECT_FALSE(IsFileKeySet()) << c.name;
        DeleteFileW(source.c_str());
    }
}

// A source over the encryption limit is skipped but its size is still counted.
TEST_F(IntegrityTest, TooLargeFilesAreSkippedAndCounted)
{
    MakeSparseFile(m_root + L"\\big.bin", 5ull << 30);
    MakeTree(m_root, {{L"small.txt", std::string(1048576, 's')}});
    RunJob(OP_INTEGRITY_TEST, m_root);
    EXPECT_TRUE(TempFiles().empty());
    EXPECT_THAT(Log(), testing::Contains("1|>>> Skipping <<<< The file is too big to encrypt"));
    const std::vector<std::string> log = Timeless(Log());
    EXPECT_EQ((std::vector<std::string>{"1|Finished in T ms, processed 2 files",
                                        "30|Integrity Test Finished with Zero Compare Errors.",
                                        "1|Chewed through 5121.000 MB of data",
                                        "1|Skipped 1 items (not allowed to encrypt)"}),
              std::vector<std::string>(log.end() - 4, log.end()));
}

// A stop during a decryption ends the run after it: the plaintext copy is wiped, the
// summary follows and the password is gone.
TEST_F(IntegrityTest, AStopEndsTheRunAndWipesTheCopies)
{
    MakeTree(m_root, {{L"a.bin", std::string(200000, 'a')}, {L"b.bin", std::string(200000, 'b')}});
    recorder.m_onNote = [&](const JobNote& note) {
        if (note.kind == NOTIFY_LOG && note.text == L"Decrypting the file back") {
            g_stopRequest = 1;
            g_cipherStop = 1;
        }
    };
    RunTest();
    EXPECT_EQ(1u, recorder.Notes(NOTIFY_CURRENT_FILE).size());
    EXPECT_THAT(Log(), testing::Not(testing::Contains("0|Comparing with original bit by bit")));
    EXPECT_THAT(Timeless(Log()), testing::Contains("1|Finished in T ms, processed 2 files"));
    EXPECT_EQ("end 1 Integrity Test", Transcript().end()[-2]);
}

// The entry proposes a fresh random password, runs the test under the one confirmed in
// the dialog, and starts nothing on Cancel or with the field emptied.
TEST_F(IntegrityTest, TheEntryRunsUnderTheConfirmedPassword)
{
    MakeTree(m_root, {{L"a.txt", "hello"}});
    std::vector<std::wstring> proposals;
    const wchar_t* reply = nullptr;   // null keeps the proposal
    INT_PTR button = IDOK;
    AfxSetDoModalHandler([&](CDialog& dialog) {
        auto* integrity = dynamic_cast<CTestIntegrityDlg*>(&dialog);
        EXPECT_NE(nullptr, integrity);
        if (!integrity)
            return static_cast<INT_PTR>(IDCANCEL);
        proposals.push_back(integrity->m_password.GetString());
        if (reply)
            integrity->m_password = reply;
        return button;
    });
    bool keyed = false;
    recorder.m_onNote = [&](const JobNote& note) {
        if (note.kind == NOTIFY_TOTAL)
            keyed = KeysAreFrom(reply ? Utf8(reply).c_str() : Utf8(proposals.back()).c_str());
    };
    // True when a test ran.
    auto run = [&](const wchar_t* typed, INT_PTR pressed) {
        reply = typed;
        button = pressed;
        keyed = false;
        recorder.m_notes.clear();
        EXPECT_FALSE(doc->IntegrityTest(m_root.c_str()));
        while (doc->IsRunning())
            doc->WaitForThread(100);
        return !recorder.m_notes.empty();
    };

    EXPECT_TRUE(run(nullptr, IDOK));
    EXPECT_TRUE(keyed) << "the proposal, kept";
    EXPECT_TRUE(run(L"my own", IDOK));
    EXPECT_TRUE(keyed) << "the password typed instead";
    EXPECT_EQ(CString(m_root.c_str()), doc->m_sourcePath);
    EXPECT_TRUE(doc->m_password.IsEmpty());

    UsePassword(L"real");
    EXPECT_FALSE(run(L"other", IDCANCEL)) << "Cancel starts nothing";
    EXPECT_EQ(CString(L"real"), doc->m_password) << "and keeps the password";
    EXPECT_FALSE(run(L"", IDOK)) << "an emptied field starts nothing";

    ASSERT_EQ(4u, proposals.size());
    for (const std::wstring& p : proposals)
        EXPECT_TRUE(std::regex_match(Utf8(p), std::regex("[0-9a-f]{32}"))) << Utf8(p);
    std::sort(proposals.begin(), proposals.end());
    EXPECT_EQ(proposals.end(), std::adjacent_find(proposals.begin(), proposals.end())) << "a new one every time";
}

} // namespace
