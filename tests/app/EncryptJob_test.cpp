// The encryption jobs, driven on the document directly: the whole notification
// stream of a success, and the log lines, counters and files of each failure.
#include "core/FileCipher.h"
#include "core/FileKeys.h"
#include "core/RecoveryRecord.h"
#include "tests/app/JobTest.h"
#include "tests/core/CipherTestSupport.h"
#include "tests/support/LinuxHolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

class EncryptJob : public JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        UseKnownOptions(true);
    }

};

TEST_F(EncryptJob, ASuccessSendsEveryStepAndWritesTheFormat)
{
    const std::string percentName = "50% off %d.txt";
    MakeTree(m_root, {{L"a.txt", "hello"}, {L"sub\\" + Wide(percentName), "hello"}});
    const uint64_t kTime = 132000000000000000ull;
    SetWriteTime(m_root + L"\\a.txt", kTime);
    RunJob(OP_ENCRYPT_FOLDER, m_root);

    const std::string a = StaticName(L"a.txt"), p = StaticName(Wide(percentName).c_str()), sub = CipheredName("sub");
    auto fileSteps = [](const std::string& path, const std::string& name, const std::string& encrypted) {
        return std::vector<std::string>{
            "file " + path,
            "0|Encrypting: " + name,
            "0|Veryfying encryption",
            "3|CRC: 3610a686 (OK)",   // CRC-32 of "hello"
            "0|Binary Comparing Files",
            "3|Binary Compare operation finished: 100% match",
            "0|Encrypting Filename",
            "0|" + encrypted,
            "0|Attempt to create:" + path.substr(0, path.rfind('\\') + 1) + encrypted,
            "3|Ok: " + name + " >>> " + encrypted,
        };
    };
    std::vector<std::string> expected = {"begin Encrypting", "0|Counting files", "total 3", "1|Files: 3",
                                         "10|Encrypting files"};
    for (const std::string& line : fileSteps(Path(L"a.txt"), "a.txt", a))
        expected.push_back(line);
    expected.insert(expected.end(), {"progress 0", "progress 1"});
    for (const std::string& line : fileSteps(Path(L"sub\\" + Wide(percentName)), percentName, p))
        expected.push_back(line);
    expected.insert(expected.end(), {
        "progress 2",
        "10|Encrypting folders",
        "file " + Path(L"sub"),
        "0|Encrypting Folder to:sub",
        "0|Verify by dedcripting:sub",
        "3|OK :" + Path(Wide(sub)),
        "0|Cleanup...",
        "30|Finished with No Errors",
        "end 0 Encrypting Folder: ",
        "done",
    });
    EXPECT_EQ(expected, Transcript());

    // The independent reader takes the files back: names, contents, CRCs.
    Tree tree = ReadTree(m_root);
    std::vector<std::wstring> names;
    for (const auto& entry : tree)
        names.push_back(entry.first);
    EXPECT_EQ((std::vector<std::wstring>{Wide(a), Wide(sub) + L"\\", Wide(sub) + L"\\" + Wide(p)}), names);
    for (const auto& [file, original] : std::vector<std::pair<std::wstring, std::string>>{
             {Wide(a), "a.txt"}, {Wide(sub) + L"\\" + Wide(p), percentName}}) {
        ASSERT_TRUE(tree.count(file)) << Utf8(file);
        std::wstring out = m_temp + L"\\read.out";
        std::string report = RunFormatTool({"read", HostPath(m_root + L"\\" + file), Utf8(kPassword), HostPath(out)});
        // The UTF-8 name with its NUL.
        EXPECT_EQ(Hex(reinterpret_cast<const unsigned char*>(original.c_str()), original.size() + 1),
                  JsonField(report, "name_hex"));
        EXPECT_EQ("true", JsonField(report, "crc_ok"));
        EXPECT_EQ("0", JsonField(report, "trailing"));
        Bytes plain = ReadFileBytes(out);
        EXPECT_EQ("hello", std::string(plain.begin(), plain.end()));
        DeleteFileW(out.c_str());
    }
    EXPECT_EQ(kTime, WriteTimes(m_root)[Wide(a)]) << "the dates are kept";
    EXPECT_TRUE(TempFiles().empty()) << "no temporary file is left";
}

// Files that look encrypted are skipped only in the exact form the program gives; a
// plain name with braces is encrypted. Skipped items open the log when asked.
TEST_F(EncryptJob, OnlyTheExactEncryptedFormIsSkipped)
{
    MakeTree(m_root, {{L"b6{2C1CCCBFB6-F73C}.dat", "x"}, {L"Meeting {2023-01-15}.docx", "hello"}});
    doc->m_bLogOnWarnings = 1;
    RunJob(OP_ENCRYPT_FOLDER, m_root);
    std::vector<std::string> log = Log();
    EXPECT_THAT(log, testing::Contains("4|File: b6{2C1CCCBFB6-F73C}.dat seems to be already Encrypted (Skipping)"));
    EXPECT_THAT(log, testing::Contains("3|Ok: Meeting {2023-01-15}.docx >>> " + StaticName(L"Meeting {2023-01-15}.docx")));
    EXPECT_EQ((std::vector<std::string>{"0|Cleanup...", "30|Finished with No Errors", "20|Skipped 1 items"}),
              std::vector<std::string>(log.end() - 3, log.end()));
    EXPECT_EQ("end 1 Encrypting Folder: ", Transcript().end()[-2]);
}

// A source over the size limit is refused before anything is written; alone it ends in
// the success colour, beside another error it is counted apart. The other error here is
// an original that cannot be deleted because another handle holds it.
TEST_F(EncryptJob, TooLargeFilesAreCountedApart)
{
    MakeSparseFile(m_root + L"\\big.bin", 5ull << 30);
    RunJob(OP_ENCRYPT_FOLDER, m_root);
    EXPECT_EQ((std::vector<std::string>{"0|Encrypting: big.bin",
                                        "2|(Skippig) Input file too big to encrypt: " + Path(L"big.bin"),
                                        "10|Encrypting folders", "0|Cleanup...",
                                        "3|Finished with 1 file(s) not allowed to encrypt (4GB size restriction)",
                                        "20|Skipped 1 items"}),
              LogFrom(3));

    MakeTree(m_root, {{L"a.txt", "hello"}});
    HANDLE held = CreateFileW((m_root + L"\\a.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    RunJob(OP_ENCRYPT_FOLDER, m_root);
    CloseHandle(held);
    std::vector<std::string> log = Log();
    EXPECT_EQ((std::vector<std::string>{"2|Finished with 1 Erros and 1 restricted (>4GB) file(s)", "20|Skipped 1 items"}),
              std::vector<std::string>(log.end() - 2, log.end()));
    EXPECT_EQ("end 1 Encrypting Folder: ", Transcript().end()[-2]);
}

// The encrypted copy is in place, but an original that is still there (or, with secure
// delete, was not overwritten) is an error, never "Ok".
TEST_F(EncryptJob, AnOriginalThatCannotBeDeletedIsAnError)
{
    for (int secureDelete : {0, 1}) {
        MakeTree(m_root, {{L"a.txt", "hello"}});
        doc->m_bSecureDelete = secureDelete;
        std::wstring original = m_root + L"\\a.txt";
        HANDLE held = CreateFileW(original.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        RunJob(OP_ENCRYPT_FOLDER, m_root);
        CloseHandle(held);
        std::vector<std::string> tail = {"2|Error, can't delete original (file is open?): " + Utf8(original),
                                         "progress 0", "10|Encrypting folders", "0|Cleanup...",
                                         "2|Finished with 1 Erros and 0 restricted (>4GB) file(s)",
                                         "end 1 Encrypting Folder: ", "done"};
        if (secureDelete)
            tail.insert(tail.begin(), "4|Secure Delete Original");
        std::vector<std::string> transcript = Transcript();
        EXPECT_EQ(tail, std::vector<std::string>(transcript.end() - tail.size(), transcript.end())) << secureDelete;
        EXPECT_EQ(2u, ReadTree(m_root).size()) << "the original and its encrypted copy";
        DeleteFileW(original.c_str());
        DeleteFileW((m_root + L"\\" + Wide(StaticName(L"a.txt"))).c_str());
    }
}

// Secure delete overwrites the original in place, and the verification's plaintext
// copy is wiped whatever the option says. The original is watched from a Linux process
// that holds it open (a second name would keep the job from overwriting it), the
// temporary files through second names, which do not keep them from being overwritten.
TEST_F(EncryptJob, OriginalsAndPlaintextCopiesAreOverwritten)
{
    const std::string secret(5000, 's');
    for (int secureDelete : {1, 0}) {
        MakeTree(m_root, {{L"a.txt", secret}});
        doc->m_bSecureDelete = secureDelete;
        CLinuxHolder original(m_root + L"\\a.txt", m_base);
        std::vector<std::wstring> links;
        recorder.m_onNote = [&](const JobNote& note) {
            if (note.kind == NOTIFY_LOG && note.text == L"Veryfying encryption") {
                for (const std::wstring& temp : TempFiles())
                    links.push_back(Link(temp));
            }
        };
        RunJob(OP_ENCRYPT_FOLDER, m_root);
        ASSERT_EQ(2u, links.size()) << "the two temporary files";
        const Bytes seen = original.Read();
        EXPECT_EQ(secureDelete != 0, std::string(seen.begin(), seen.end()) != secret) << secureDelete;
        EXPECT_EQ(secret.size(), seen.size());
        for (size_t i = 0; i < links.size(); ++i)
            EXPECT_EQ(std::string::npos, Content(links[i]).find(secret.substr(0, 128))) << secureDelete;
        EXPECT_TRUE(TempFiles().empty());
        DeleteFileW((m_root + L"\\" + Wide(StaticName(L"a.txt"))).c_str());
    }
}

// The two temporary files keep their names taken from the start of the run to the
// clean-up: after each verification the wiped copy's name is held by an empty file, so
// that no new temporary name (the next file's ciphertext above all) can be the same
// name, whatever the system's name counter shows then.
TEST_F(EncryptJob, TheTemporaryNamesStayTakenUntilTheCleanUp)
{
    MakeTree(m_root, {{L"a.txt", "hello"}, {L"b.txt", "hello"}, {L"c.txt", "hello"}});
    std::wstring copy;   // the verification copy: the empty one of the two at the first verification
    std::vector<std::map<std::wstring, std::string>> afterVerification;
    recorder.m_onNote = [&](const JobNote& note) {
        if (note.kind != NOTIFY_LOG)
            return;
        if (note.text == L"Veryfying encryption" && copy.empty()) {
            for (const std::wstring& file : TempFiles()) {
                if (Content(file).empty())
                    copy = file;
            }
        } else if (note.text == L"Encrypting Filename") {
            std::map<std::wstring, std::string> files;
            for (const std::wstring& file : TempFiles())
                files[file] = Content(file);
            afterVerification.push_back(files);
        }
    };
    RunJob(OP_ENCRYPT_FOLDER, m_root);
    ASSERT_FALSE(copy.empty());
    ASSERT_EQ(3u, afterVerification.size());
    for (const auto& files : afterVerification) {
        EXPECT_EQ(2u, files.size()) << "the ciphertext and the verification copy";
        ASSERT_EQ(1u, files.count(copy)) << "the verification copy's name is still taken";
        EXPECT_EQ("", files.at(copy)) << "by an empty file: the plaintext went";
    }
    EXPECT_TRUE(TempFiles().empty());
}

// A stop request seen after the k-th file's encryption: the files before it are done,
// it and everything after it (folder names included) stay as they were.
TEST_F(EncryptJob, AStopAtTheKthFileLeavesItAndTheRestUntouched)
{
    const Tree plain = {{L"f1.txt", std::string(1000, '1')}, {L"f2.txt", std::string(1000, '2')},
                        {L"f3.txt", "3"}, {L"sub\\", ""}, {L"sub\\f4.txt", "4"}};
    MakeTree(m_root, plain);
    recorder.m_onNote = [&](const JobNote& note) {
        if (note.kind == NOTIFY_CURRENT_FILE && recorder.Notes(NOTIFY_CURRENT_FILE).size() == 2) {
            g_stopRequest = 1;
            g_cipherStop = 1;
        }
    };
    RunJob(OP_ENCRYPT_FOLDER, m_root);
    std::vector<std::string> transcript = Transcript();
    const std::vector<std::string> tail = {"file " + Path(L"f2.txt"), "0|Encrypting: f2.txt", "0|Cleanup...",
                                           "30|Finished with No Errors", "end 0 Encrypting Folder: ", "done"};
    EXPECT_EQ(tail, std::vector<std::string>(transcript.end() - tail.size(), transcript.end()));
    Tree expected = plain;
    expected.erase(L"f1.txt");
    expected[Wide(StaticName(L"f1.txt"))] = "";
    Tree after = ReadTree(m_root);
    after[Wide(StaticName(L"f1.txt"))] = "";
    EXPECT_EQ(expected, after);
    EXPECT_TRUE(TempFiles().empty());
}

// Where the source cannot be read, the ciphertext cannot be written, or not moved to its
// name, the file stays as it was and counts as an error, named in the failure line; no
// temporary file is left.
TEST_F(EncryptJob, ADestinationThatCannotBeWrittenLeavesTheFile)
{
    struct Case {
        const char* what;
        bool missingTempFolder;
        bool locked;   // another program holds the file without sharing it
        std::vector<std::string> lines;
    } cases[] = {
        {"no temporary folder", true, false,
         {"0|Encrypting: a.txt", "2|ERROR code -3 - Can't create output file: " + Path(L"a.txt"), "0|Cleanup...",
          "2|Finished with 1 Erros and 0 restricted (>4GB) file(s)", "20|Skipped 1 items"}},
        {"a locked file", false, true,
         {"0|Encrypting: a.txt", "2|ERROR code -2 - Can't read input file: " + Path(L"a.txt"), "0|Cleanup...",
          "2|Finished with 1 Erros and 0 restricted (>4GB) file(s)", "20|Skipped 1 items"}},
        {"a folder holds the encrypted name", false, false,
         {"0|Encrypting: a.txt", "0|Veryfying encryption", "3|CRC: 3610a686 (OK)", "0|Binary Comparing Files",
          "3|Binary Compare operation finished: 100% match", "0|Encrypting Filename", "0|" + StaticName(L"a.txt"),
          "0|Attempt to create:" + Path(Wide(StaticName(L"a.txt"))),
          "2|ERROR - FAILED to move encrypted FILE to destination folder: " + Path(L"a.txt"), "0|Cleanup...",
          "2|Finished with 1 Erros and 0 restricted (>4GB) file(s)"}},
    };
    doc->m_bEncryptFolderNames = 0;
    for (const Case& c : cases) {
        Tree plain = {{L"a.txt", "hello"}};
        if (!c.missingTempFolder)
            plain[Wide(StaticName(L"a.txt")) + L"\\"] = "";
        MakeTree(m_root, plain);
        if (c.missingTempFolder)
            SetEnvironmentVariableW(L"TMP", (m_temp + L"\\missing").c_str());
        HANDLE locked = c.locked ? CreateFileW((m_root + L"\\a.txt").c_str(), GENERIC_READ, 0, nullptr,
                                               OPEN_EXISTING, 0, nullptr)
                                 : INVALID_HANDLE_VALUE;
        RunJob(OP_ENCRYPT_FOLDER, m_root);
        if (locked != INVALID_HANDLE_VALUE)
            CloseHandle(locked);
        SetEnvironmentVariableW(L"TMP", m_temp.c_str());
        EXPECT_EQ(c.lines, LogFrom(3)) << c.what;
        EXPECT_EQ(plain, ReadTree(m_root)) << c.what;
        EXPECT_TRUE(TempFiles().empty()) << c.what;
    }
}

// The encrypted file holds 115 characters and 117 bytes of its original name. A name
// that does not fit is shortened: it keeps its start, and its extension when it has one
// (a short last part after a dot, without spaces), and never ends in a dot or a space,
// so that the decryption accepts it. The file is encrypted, but never logged "Ok": a
// warning names it and the name it will have when decrypted, the summary counts the
// warnings, and they keep the log open when the user asked to see warnings. The
// decryption then gives exactly that name, and the content.
TEST_F(EncryptJob, ANameTooLongToKeepWholeIsAWarningNamingWhatItBecomes)
{
    struct Row {
        std::wstring name;
        std::wstring decrypted;   // equal to the name: kept whole
    };
    const wchar_t e = L'\u00e9';   // two bytes in UTF-8
    const std::wstring a114(114, L'a'), d114(114, L'd');
    std::wstring words = L"v1.word";   // the only dot near the start: no extension
    for (int i = 0; i < 22; ++i)
        words += L" word";
    const std::vector<Row> rows = {
        {std::wstring(111, L'k') + L".txt", std::wstring(111, L'k') + L".txt"},   // 115 characters: fits
        {std::wstring(112, L's') + L".txt", std::wstring(111, L's') + L".txt"},   // 116: shortened to 115
        {std::wstring(234, L'l') + L".txt", std::wstring(111, L'l') + L".txt"},   // 238
        {std::wstring(108, e) + L".txt", std::wstring(56, e) + L".txt"},          // 112, but 220 bytes
        // No extension, and the cut at 115 characters ends in a space or a dot.
        {a114 + L" bbbbb", a114},
        {d114 + L".b c d", d114},
        {words + L" end", words.substr(0, 115)},
        // A last part too long to be an extension is cut with the rest.
        {std::wstring(100, L'p') + L"." + std::wstring(30, L'x'),
         std::wstring(100, L'p') + L"." + std::wstring(14, L'x')},
        // The 117-byte cut ends in a space.
        {std::wstring(58, e) + L" " + std::wstring(60, e), std::wstring(58, e)},
        // The extension is kept, and the title's cut ends in a space.
        {std::wstring(110, L't') + L" " + std::wstring(10, L'u') + L".txt", std::wstring(110, L't') + L".txt"},
    };
    Tree plain;
    for (const Row& row : rows)
        plain[row.name] = Utf8(row.name);
    MakeTree(m_root, plain);
    doc->m_bLogOnWarnings = 1;
    RunJob(OP_ENCRYPT_FOLDER, m_root);

    const std::vector<std::string> log = Log();
    for (const Row& row : rows) {
        const std::string name = Utf8(row.name), encrypted = StaticName(row.name.c_str());
        const std::string ok = "3|Ok: " + name + " >>> " + encrypted;
        const std::string warning = "4|Warning - name too long to be kept whole: " + Path(row.name) + " >>> " +
                                    encrypted + ", decrypts as: " + Utf8(row.decrypted);
        const bool kept = row.decrypted == row.name;
        EXPECT_EQ(kept, std::count(log.begin(), log.end(), ok) == 1) << name.size();
        EXPECT_EQ(!kept, std::count(log.begin(), log.end(), warning) == 1) << name.size();
    }
    EXPECT_EQ((std::vector<std::string>{"0|Cleanup...", "30|Finished with No Errors",
                                        "20|Warnings: 9 (file names shortened)"}),
              std::vector<std::string>(log.end() - 3, log.end()));
    EXPECT_EQ("end 1 Encrypting Folder: ", Transcript().end()[-2]);

    RunJob(OP_DECRYPT_FOLDER, m_root);
    Tree expected;
    for (const Row& row : rows)
        expected[row.decrypted] = Utf8(row.name);
    EXPECT_EQ(expected, ReadTree(m_root));
}

// A folder that cannot be renamed to its encrypted name says why: a long name whose
// encrypted form no folder may carry, or the system's reason for a failed rename (here
// another handle that does not share the folder). Never a guess at a file held open.
TEST_F(EncryptJob, AFolderThatCannotBeRenamedSaysWhy)
{
    const std::wstring longName(200, L'f');
    MakeTree(m_root, {{longName + L"\\a.txt", "hello"}, {L"held\\", ""}});
    HANDLE held = CreateFileW((m_root + L"\\held").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    RunJob(OP_ENCRYPT_FOLDER, m_root);
    CloseHandle(held);

    const std::vector<std::string> errors = Lines(LOG_ERROR);
    ASSERT_EQ(4u, errors.size()) << testing::PrintToString(errors);
    // The folders from the last listed to the first: "held", then the long one.
    EXPECT_EQ(Path(Wide(CipheredName("held"))), errors[0]);
    const std::string renameFailure = "ERROR - The folder cannot be renamed: " + Path(L"held") + " (";
    EXPECT_EQ(renameFailure, errors[1].substr(0, renameFailure.size()));
    EXPECT_GT(errors[1].size(), renameFailure.size() + 1) << "a reason is given";
    EXPECT_EQ(std::string::npos, errors[1].find("No error"));
    // 200 characters encipher into 2 + 4 * ceil(203 / 3) = 274.
    EXPECT_EQ("Error Encrypting Folder - its encrypted name would have 274 characters, more than the 255 a name may "
              "have. Folder name will stay un-encrypted: " + Path(longName),
              errors[2]);
    EXPECT_EQ("Finished with 2 Erros and 0 restricted (>4GB) file(s)", errors[3]);
    EXPECT_EQ((Tree{{L"held\\", ""}, {longName + L"\\", ""}, {longName + L"\\" + Wide(StaticName(L"a.txt")), ""}}),
              [&] {
                  Tree tree = ReadTree(m_root);
                  for (auto& [path, content] : tree)
                      content.clear();
                  return tree;
              }());
}

// A folder the listing cannot read is an error of the job, never "No Errors".
TEST_F(EncryptJob, AFolderThatCannotBeListedIsAnError)
{
    const std::wstring missing = m_root + L"\\missing";
    RunJob(OP_ENCRYPT_FOLDER, missing);
    EXPECT_EQ((std::vector<std::string>{"0|Counting files", "2|ERROR - Can't list folder: " + Utf8(missing),
                                        "1|Files: 0", "10|Encrypting files", "10|Encrypting folders", "0|Cleanup...",
                                        "2|Finished with 1 Erros and 0 restricted (>4GB) file(s)"}),
              Log());
    EXPECT_EQ("end 1 Encrypting Folder: ", Transcript().end()[-2]);
}

// Folder names are encrypted innermost first; a folder whose encrypted name is taken
// keeps its name, one that is already encrypted is skipped. Without "remember" the
// password and both keys are gone afterwards.
TEST_F(EncryptJob, FolderNamesThatCollideKeepTheirNames)
{
    const std::string sub = CipheredName("sub"), inner = CipheredName("inner");
    MakeTree(m_root, {{L"sub\\inner\\", ""}, {L"taken\\", ""}, {Wide(CipheredName("taken")) + L"\\", ""}});
    doc->m_bRememberPassword = 0;
    RunJob(OP_ENCRYPT_FOLDER, m_root);
    const std::string taken = CipheredName("taken");
    EXPECT_EQ((std::vector<std::string>{
                  "10|Encrypting folders",
                  "4|Folder Already Encrypted (skipping):" + taken,
                  "0|Encrypting Folder to:taken",
                  "0|Verify by dedcripting:taken",
                  "2|Error Encrypting Folder: " + Path(L"taken"),
                  "2|Folder: '" + taken + "' already exist. Folder name will stay un-encrypted: " + taken,
                  "0|Encrypting Folder to:inner",
                  "0|Verify by dedcripting:inner",
                  "3|OK :" + Path(L"sub\\" + Wide(inner)),
                  "0|Encrypting Folder to:sub",
                  "0|Verify by dedcripting:sub",
                  "3|OK :" + Path(Wide(sub)),
                  "0|Cleanup...",
                  "2|Finished with 1 Erros and 0 restricted (>4GB) file(s)",
                  "20|Skipped 1 items",
              }),
              LogFrom(3));
    EXPECT_EQ((Tree{{Wide(sub) + L"\\", ""}, {Wide(sub) + L"\\" + Wide(inner) + L"\\", ""}, {L"taken\\", ""},
                    {Wide(taken) + L"\\", ""}}),
              ReadTree(m_root));
    EXPECT_TRUE(doc->m_password.IsEmpty());
    EXPECT_FALSE(IsFileKeySet());
    EXPECT_EQ(0, g_nameKey[0]);
}

// A selected folder comes before its contents, so its own name is encrypted last; with
// the option on, each file carries a recovery record the reader accepts.
TEST_F(EncryptJob, TheSelectionEncryptsFoldersAfterTheirContentsWithRecoveryRecords)
{
    MakeTree(m_root, {{L"x.txt", "hello"}, {L"dir\\y.txt", "hello"}, {L"other.txt", "left alone"}});
    doc->m_selectedPaths.Add((m_root + L"\\dir").c_str());
    doc->m_selectedPaths.Add((m_root + L"\\x.txt").c_str());
    doc->m_bAddRecovery = 1;
    RunJob(OP_ENCRYPT_SELECTED);
    std::vector<std::string> transcript = Transcript();
    EXPECT_EQ((std::vector<std::string>{"begin Encrypting Selected Files", "0|Counting files", "total 3", "1|Files: 3",
                                        "10|Encrypting files", "progress 0", "file " + Path(L"dir\\y.txt")}),
              std::vector<std::string>(transcript.begin(), transcript.begin() + 7));
    EXPECT_THAT(transcript, testing::Contains("0|Adding Recovery Record"));
    const std::string dir = CipheredName("dir");
    const std::wstring y = Wide(dir) + L"\\" + Wide(StaticName(L"y.txt")), x = Wide(StaticName(L"x.txt"));
    EXPECT_EQ((std::vector<std::wstring>{x, L"other.txt", Wide(dir) + L"\\", y}), [&] {
        std::vector<std::wstring> names;
        for (const auto& entry : ReadTree(m_root))
            names.push_back(entry.first);
        return names;
    }());
    for (const std::wstring& file : {x, y}) {
        int badIndex = 0, badCount = 0;
        EXPECT_EQ(0, CRecoveryRecord().Verify((m_root + L"\\" + file).c_str(), badIndex, badCount)) << Utf8(file);
        std::string report = RunFormatTool({"read", HostPath(m_root + L"\\" + file), Utf8(kPassword),
                                            HostPath(m_base + L"\\read.out")});
        EXPECT_EQ("true", JsonField(report, "crc_ok"));
        EXPECT_NE("0", JsonField(report, "trailing"));
    }
}

} // namespace
