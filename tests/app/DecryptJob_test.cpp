// The decryption jobs, driven on the document directly: the whole notification
// stream of a success, and the log lines, counters and files of each failure. The
// encrypted fixtures come from the encryption job, or from the independent writer when
// a file must carry what the program never writes.
#include "app/jobs/JobFiles.h"
#include "core/FileCipher.h"
#include "framework/base/FileBeside.h"
#include "tests/app/JobTest.h"
#include "tests/core/CipherTestSupport.h"
#include "tests/support/SmallDrive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

class DecryptJob : public JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        UseKnownOptions(false);
    }

    // Makes `plain` below `folder` and encrypts it with the encryption job.
    void MakeEncrypted(const Tree& plain, const std::wstring& folder)
    {
        CreateDirectoryW(folder.c_str(), nullptr);
        MakeTree(folder, plain);
        RunJob(OP_ENCRYPT_FOLDER, folder);
        ASSERT_THAT(Log(), testing::Contains("30|Finished with No Errors"));
    }
    void MakeEncrypted(const Tree& plain) { MakeEncrypted(plain, m_root); }
};

TEST_F(DecryptJob, ASuccessSendsEveryStepAndRestoresNamesContentsAndDates)
{
    const Tree plain = {{L"a.txt", "hello"}, {L"sub\\", ""}, {L"sub\\b.txt", "hello"}};
    MakeTree(m_root, plain);
    SetWriteTime(m_root + L"\\a.txt", 132000000000000000ull);
    auto times = WriteTimes(m_root);
    RunJob(OP_ENCRYPT_FOLDER, m_root);
    RunJob(OP_DECRYPT_FOLDER, m_root);

    const std::string a = StaticName(L"a.txt"), b = StaticName(L"b.txt"), sub = CipheredName("sub");
    const std::vector<std::string> expected = {
        "begin Decrypting",
        "total 3",
        "1|Files: 3",
        "10|Decrypting Files:",
        "file " + Path(Wide(a)),
        "0|Decrypting: " + a,
        "3|CRC: 3610a686 (OK)",
        "0|Decrypting Filename",
        "0|Original name :a.txt",
        "0|Creating:" + Path(L"a.txt"),
        "3|Ok: " + a + " >>> a.txt",
        "progress 0",
        "progress 1",
        "file " + Path(Wide(sub + "\\" + b)),
        "0|Decrypting: " + b,
        "3|CRC: 3610a686 (OK)",
        "0|Decrypting Filename",
        "0|Original name :b.txt",
        "0|Creating:" + Path(Wide(sub) + L"\\b.txt"),
        "3|Ok: " + b + " >>> b.txt",
        "progress 2",
        "10|Folders",
        "progress 3",
        "3|Encrypted  Folder:" + sub,
        "3|Decrypted Folder:sub",
        "3|Folder Name Changed OK",
        "0|Cleanup...",
        "30|Finished with No Errors",
        "1|Skipped 0 items",
        "end 0 Decryping Folder: ",
        "done",
    };
    EXPECT_EQ(expected, Transcript());
    EXPECT_EQ(plain, ReadTree(m_root));
    auto after = WriteTimes(m_root);
    EXPECT_EQ(times[L"a.txt"], after[L"a.txt"]);
    EXPECT_EQ(times[L"sub\\b.txt"], after[L"sub\\b.txt"]);
    EXPECT_TRUE(TempFiles().empty());
}

// Under another password every file and folder fails and nothing on disk changes.
TEST_F(DecryptJob, AWrongPasswordChangesNothing)
{
    MakeEncrypted({{L"a.txt", "hello"}, {L"sub\\b.txt", "hello"}});
    const Tree encrypted = ReadTree(m_root);
    const auto times = WriteTimes(m_root);
    UsePassword(L"wrong horse");
    RunJob(OP_DECRYPT_FOLDER, m_root);
    const std::string a = StaticName(L"a.txt"), b = StaticName(L"b.txt"), sub = CipheredName("sub");
    // Each failure line names its file.
    auto failed = [](const std::string& path) {
        return std::vector<std::string>{"2|Decryption Failed (Wrong password or not encrypted file): " + path,
                                        "2|ERROR - Decoding Filename failed: " + path};
    };
    const std::vector<std::string> first = failed(Path(Wide(a))), second = failed(Path(Wide(sub + "\\" + b)));
    EXPECT_EQ((std::vector<std::string>{"0|Decrypting: " + a, first[0], first[1], "0|Decrypting: " + b, second[0],
                                        second[1], "10|Folders",
                                        "2|Decrypting folder name failed: Not Encrypted/Bad Password/Folder tamperred "
                                        "with: " + Path(Wide(sub)),
                                        "0|Cleanup...", "20|Finished with 3 Errors", "1|Skipped 3 items"}),
              LogFrom(2));
    EXPECT_EQ("end 1 Decryping Folder: ", Transcript().end()[-2]);
    EXPECT_EQ(encrypted, ReadTree(m_root));
    EXPECT_EQ(times, WriteTimes(m_root));
    EXPECT_TRUE(TempFiles().empty());
}

// A stop request after the k-th file's decryption: the files before it are decrypted, it
// and everything after it (folder names included) stay encrypted.
TEST_F(DecryptJob, AStopAtTheKthFileLeavesItAndTheRestEncrypted)
{
    MakeEncrypted({{L"f1.txt", std::string(3000, '1')}, {L"f2.txt", std::string(3000, '2')},
                   {L"f3.txt", std::string(3000, '3')}, {L"sub\\f4.txt", "4"}});
    std::wstring stoppedAt;
    recorder.m_onNote = [&](const JobNote& note) {
        if (note.kind == NOTIFY_CURRENT_FILE && recorder.Notes(NOTIFY_CURRENT_FILE).size() == 2) {
            stoppedAt = note.text.GetString();
            g_stopRequest = 1;
            g_cipherStop = 1;
        }
    };
    RunJob(OP_DECRYPT_FOLDER, m_root);
    std::vector<std::string> transcript = Transcript();
    const std::vector<std::string> tail = {"0|Cleanup...", "30|Finished with No Errors", "1|Skipped 0 items",
                                           "end 0 Decryping Folder: ", "done"};
    EXPECT_EQ(tail, std::vector<std::string>(transcript.end() - tail.size(), transcript.end()));
    int plainFiles = 0;
    for (const auto& [path, content] : ReadTree(m_root))
        plainFiles += path.find(L".txt") != std::wstring::npos;
    EXPECT_EQ(1, plainFiles) << "only the file before the stop";
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(stoppedAt.c_str())) << "the stopped file stays encrypted";
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((m_root + L"\\" + Wide(CipheredName("sub"))).c_str()));
    EXPECT_TRUE(TempFiles().empty());
}

// Something removes the fresh plaintext before it is moved (as an anti-virus program
// does): the file stays encrypted, the reason is logged, and the next file decrypts.
TEST_F(DecryptJob, PlaintextRemovedUnderTheJobLeavesTheFileEncrypted)
{
    MakeEncrypted({{L"a.txt", "hello"}, {L"b.txt", "hello"}});
    const std::string a = StaticName(L"a.txt"), b = StaticName(L"b.txt");
    const std::string first = std::min(a, b, [](const std::string& x, const std::string& y) {
        return _stricmp(x.c_str(), y.c_str()) < 0;
    });
    recorder.m_onNote = [&](const JobNote& note) {
        if (note.kind == NOTIFY_LOG && note.text.Left(9) == L"Creating:" && recorder.Notes(NOTIFY_LOG).size() < 12) {
            for (const std::wstring& temp : TempFiles())
                DeleteFileW(temp.c_str());
        }
    };
    RunJob(OP_DECRYPT_FOLDER, m_root);
    const std::string name = first == a ? "a.txt" : "b.txt";
    std::vector<std::string> log = Log();
    EXPECT_EQ((std::vector<std::string>{
                  "0|Creating:" + Path(Wide(name)),
                  "2|ERROR - FAILED to create Decrypted File in the destination folder: " + Path(Wide(first)),
                  "2|REASON: The Decrypted file has been deleted just after decryption, (Likely by anti-virus)",
                  "2|The file was probably infected and your Anti-Virus is doing good job watching all file operations",
                  "2|If you are sure he file is clean and want it decrypted you will need to disable your Anti-virus "
                  "during decryption",
                  "1|The file: " + first + " will remain in the destination in its encrypted state",
              }),
              std::vector<std::string>(log.begin() + 6, log.begin() + 12));
    EXPECT_EQ((std::vector<std::string>{"20|Finished with 1 Errors", "1|Skipped 0 items"}),
              std::vector<std::string>(log.end() - 2, log.end()));
    Tree after = ReadTree(m_root);
    EXPECT_EQ(2u, after.size());
    EXPECT_EQ(1u, after.count(Wide(first)));
    EXPECT_TRUE(TempFiles().empty());
}

// Without a temporary folder the plaintext cannot be written, and a file that another
// program holds locked cannot be read: the file stays encrypted, the failure names it,
// and neither is taken for a name that did not decode.
TEST_F(DecryptJob, AFileThatCannotBeReadOrWrittenStaysEncryptedAndIsNamed)
{
    MakeEncrypted({{L"a.txt", "hello"}});
    const Tree encrypted = ReadTree(m_root);
    const std::string file = Path(Wide(StaticName(L"a.txt")));
    SetEnvironmentVariableW(L"TMP", (m_temp + L"\\missing").c_str());
    RunJob(OP_DECRYPT_FOLDER, m_root);
    SetEnvironmentVariableW(L"TMP", m_temp.c_str());
    EXPECT_EQ((std::vector<std::string>{"0|Decrypting: " + StaticName(L"a.txt"),
                                        "2|ERROR code -3 - Can't create output file: " + file, "10|Folders",
                                        "0|Cleanup...", "20|Finished with 1 Errors", "1|Skipped 1 items"}),
              LogFrom(2));
    EXPECT_EQ(encrypted, ReadTree(m_root));

    HANDLE locked = CreateFileW(Wide(file).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, locked);
    RunJob(OP_DECRYPT_FOLDER, m_root);
    CloseHandle(locked);
    EXPECT_EQ((std::vector<std::string>{"0|Decrypting: " + StaticName(L"a.txt"),
                                        "2|ERROR code -2 - Can't read input file: " + file, "10|Folders",
                                        "0|Cleanup...", "20|Finished with 1 Errors", "1|Skipped 1 items"}),
              LogFrom(2));
    EXPECT_EQ(encrypted, ReadTree(m_root));
    EXPECT_TRUE(TempFiles().empty());
}

// A temporary folder on a drive that fills up is a write failure, not a damaged file
// (the CRC test runs only after a complete decryption); the partial plaintext is gone.
TEST_F(DecryptJob, AFullTemporaryDriveIsAWriteFailureNotDamage)
{
    CSmallDrive drive(256 * 1024);
    if (!drive.Ready())
        GTEST_SKIP() << drive.Why();
    MakeEncrypted({{L"a.txt", std::string(600000, 'p')}});
    const Tree encrypted = ReadTree(m_root);
    SetEnvironmentVariableW(L"TMP", (drive.Root() + L"\\").c_str());
    RunJob(OP_DECRYPT_FOLDER, m_root);
    const std::vector<std::string> log = LogFrom(2);
    EXPECT_EQ((std::vector<std::string>{"0|Decrypting: " + StaticName(L"a.txt"),
                                        "2|ERROR code -3 - Can't create output file: " +
                                            Utf8(m_root + L"\\" + Wide(StaticName(L"a.txt"))),
                                        "10|Folders"}),
              std::vector<std::string>(log.begin(), log.begin() + std::min<size_t>(3, log.size())));
    EXPECT_TRUE(encrypted == ReadTree(m_root)) << "the encrypted file changed";
    EXPECT_TRUE(ReadTree(drive.Root()).empty());
}

// A folder on another drive than the temporary folder, and that drive fills up: the
// decrypted file cannot be placed, no partial plaintext is left under its name, and the
// file stays encrypted.
TEST_F(DecryptJob, AFullDriveLeavesNoPartialPlaintext)
{
    CSmallDrive drive(1536 * 1024);
    if (!drive.Ready())
        GTEST_SKIP() << drive.Why();
    const std::wstring folder = drive.Root() + L"\\data";
    MakeEncrypted({{L"a.txt", std::string(600000, 'p')}}, folder);
    const Tree encrypted = ReadTree(folder);
    drive.FillLeaving(300000);
    RunJob(OP_DECRYPT_FOLDER, folder);
    EXPECT_THAT(Log(), testing::Contains("2|ERROR - FAILED to create Decrypted File in the destination folder: " +
                                         Utf8(folder + L"\\" + Wide(StaticName(L"a.txt")))));
    EXPECT_TRUE(encrypted == ReadTree(folder)) << ReadTree(folder).size() << " files";
    EXPECT_TRUE(TempFiles().empty());
}

// A deciphered folder name that is taken is an error; the rename is tried anyway, then
// the first "~N" that is not an existing folder is used.
TEST_F(DecryptJob, ATakenFolderNameFallsBackToTheFirstFreeNumber)
{
    const std::string sub = CipheredName("sub");
    MakeTree(m_root, {{Wide(sub) + L"\\x.txt", "x"}, {L"sub\\", ""}, {L"sub~1\\", ""}});
    RunJob(OP_DECRYPT_FOLDER, m_root);
    EXPECT_EQ((std::vector<std::string>{
                  "10|Folders",
                  "3|Encrypted  Folder:" + sub,
                  "3|Decrypted Folder:sub",
                  "2|Decrypting Folder: sub Error: Folder 'sub' already exist, trying to rename",
                  "2|" + Path(L"sub"),
                  "2|Error: Could Not rename the folder (Folder already Exist?). Trying change the name to:",
                  "4|" + Path(L"sub~1"),
                  "1|" + Path(L"sub~2"),
                  "3|Folder Name Changed OK",
                  "4|Folder name skipped (it is not encrypted)",
                  "4|Folder name skipped (it is not encrypted)",
                  "0|Cleanup...",
                  "20|Finished with 2 Errors",
                  "1|Skipped 3 items",
              }),
              LogFrom(3));
    EXPECT_EQ((Tree{{L"sub\\", ""}, {L"sub~1\\", ""}, {L"sub~2\\", ""}, {L"sub~2\\x.txt", "x"}}), ReadTree(m_root));
}

// A stored name is used only when it is one plain name; otherwise the file stays
// encrypted, and its plaintext is wiped.
TEST_F(DecryptJob, AStoredNameThatIsNotOnePlainNameIsRefused)
{
    const std::string names[] = {"..\\evil.txt", "sub/evil.txt", "CON", "x.txt:stream", "tab\tname"};
    WriteFileBytes(m_base + L"\\plain.bin", Bytes{'s', 'e', 'c', 'r', 'e', 't'});
    int i = 0;
    std::vector<std::string> files;
    for (const std::string& name : names) {
        std::wstring file = m_root + L"\\a" + std::to_wstring(i++) + L"{0000000000-0000}.dat";
        files.push_back(Utf8(file));
        RunFormatTool({"write", HostPath(file), Utf8(kPassword), HostPath(m_base + L"\\plain.bin"),
                       Hex(reinterpret_cast<const unsigned char*>(name.c_str()), name.size() + 1), "00000000"});
    }
    const Tree encrypted = ReadTree(m_root);
    RunJob(OP_DECRYPT_FOLDER, m_root);
    std::vector<std::string> errors = Lines(LOG_ERROR);
    ASSERT_EQ(2 * std::size(names), errors.size());
    for (size_t k = 0; k < std::size(names); ++k) {
        EXPECT_EQ("ERROR - The stored name '" + names[k] + "' is not a plain file name: " + files[k], errors[2 * k]);
        EXPECT_EQ("ERROR - Decoding Filename failed: " + files[k], errors[2 * k + 1]);
    }
    EXPECT_EQ(encrypted, ReadTree(m_root));
    EXPECT_EQ((Tree{{L"data\\", ""}, {L"plain.bin", "secret"}, {L"temp\\", ""}}), [&] {
        Tree top;
        for (const auto& [path, content] : ReadTree(m_base))
            if (path.find(L'\\') == std::wstring::npos || path.find(L'\\') == path.size() - 1)
                top[path] = content;
        return top;
    }());
    EXPECT_TRUE(TempFiles().empty());
}

// Files that carry a stored name ending in dots or spaces (no file name keeps them,
// but other writers store them so): the decrypted file takes the name without them,
// with its content. A name of nothing else says nothing of the password: such a file
// decrypts under the plain substitute name, made unique in the folder like any name,
// and a warning names it and the encrypted file it came from.
TEST_F(DecryptJob, StoredNamesEndingInDotsOrSpacesDecryptWithoutThem)
{
    struct Row {
        std::string stored;
        std::wstring decrypted;   // empty: no name is left, the substitute is used
    };
    const Row rows[] = {{"report ", L"report"}, {"notes.", L"notes"}, {"draft . .", L"draft"}, {". .", L""},
                        {" . ", L""}};
    const std::string warning =
        "Warning - no usable stored name (empty or only dots and spaces), decrypted under a new name: ";
    Tree expected;
    std::map<std::string, std::string> unnamed;   // encrypted file -> content
    for (size_t i = 0; i < std::size(rows); ++i) {
        const std::wstring plain = m_base + L"\\plain" + std::to_wstring(i);
        const std::wstring file = m_root + L"\\a" + std::to_wstring(i) + L"{0000000000-0000}.dat";
        const std::string content = "content of '" + rows[i].stored + "'";
        WriteFileBytes(plain, Bytes(content.begin(), content.end()));
        RunFormatTool({"write", HostPath(file), Utf8(kPassword), HostPath(plain),
                       Hex(reinterpret_cast<const unsigned char*>(rows[i].stored.c_str()), rows[i].stored.size() + 1),
                       "00000000"});
        if (!rows[i].decrypted.empty())
            expected[rows[i].decrypted] = content;
        else
            unnamed[Utf8(file)] = content;
    }
    RunJob(OP_DECRYPT_FOLDER, m_root);
    EXPECT_TRUE(Lines(LOG_ERROR).empty()) << testing::PrintToString(Lines(LOG_ERROR));
    // Which file takes "Unnamed" and which "Unnamed (2)" follows the listing's order:
    // each warning says.
    std::set<std::string> names;
    for (const std::string& line : Lines(LOG_SKIPPED)) {
        if (line.rfind(warning, 0) != 0)
            continue;
        const std::string rest = line.substr(warning.size());
        const size_t arrow = rest.find(" >>> ");
        ASSERT_NE(std::string::npos, arrow) << line;
        const std::string file = rest.substr(0, arrow), name = rest.substr(arrow + 5);
        ASSERT_EQ(1u, unnamed.count(file)) << line;
        expected[Wide(name)] = unnamed[file];
        names.insert(name);
    }
    EXPECT_EQ((std::set<std::string>{"Unnamed", "Unnamed (2)"}), names);
    EXPECT_EQ(expected, ReadTree(m_root));
    EXPECT_THAT(Log(), testing::Contains("20|Warnings: 2 (no usable stored name, decrypted under a new name)"));
    EXPECT_THAT(Log(), testing::Contains("30|Finished with No Errors"));
    EXPECT_TRUE(TempFiles().empty());
}

// A file decrypted under the substitute name is told under the default settings, which
// show the log only on errors: the log opens with its warning, so that the user learns
// where the "Unnamed" file came from. A file decrypted under its own name does not open
// it.
TEST_F(DecryptJob, ASubstituteNameOpensTheLogUnderTheDefaultSettings)
{
    struct Row {
        std::string stored;
        int logShown;
    };
    const Row rows[] = {{". .", 1}, {"report.txt", 0}};
    ASSERT_TRUE(doc->m_bLogOnErrors);
    ASSERT_FALSE(doc->m_bLogOnWarnings);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        const std::wstring folder = m_root + L"\\" + std::to_wstring(&row - rows);
        CreateDirectoryW(folder.c_str(), nullptr);
        const std::wstring plain = m_base + L"\\plain";
        WriteFileBytes(plain, Bytes{'t', 'e', 'x', 't'});
        RunFormatTool({"write", HostPath(folder + L"\\a0{0000000000-0000}.dat"), Utf8(kPassword), HostPath(plain),
                       Hex(reinterpret_cast<const unsigned char*>(row.stored.c_str()), row.stored.size() + 1),
                       "00000000"});
        RunJob(OP_DECRYPT_FOLDER, folder);
        EXPECT_EQ("end " + std::to_string(row.logShown) + " Decryping Folder: ", Transcript().end()[-2]);
        EXPECT_EQ((Tree{{row.logShown ? L"Unnamed" : L"report.txt", "text"}}), ReadTree(folder));
    }
}

// A file that the right password opens but that is damaged, cut short or with changed
// data, is reported as damaged; only a header that does not read under the key (another
// password, or a file cut inside it) is a wrong password and a name that cannot be
// decoded. The file stays encrypted and unchanged.
TEST_F(DecryptJob, ADamagedFileIsToldFromAWrongPassword)
{
    const std::string content(1000, 'x');
    MakeEncrypted({{L"a.txt", content}});
    const std::wstring file = m_root + L"\\" + Wide(StaticName(L"a.txt"));
    const std::string report = RunFormatTool({"read", HostPath(file), Utf8(kPassword), HostPath(m_base + L"\\out")});
    const Bytes sound = ReadFileBytes(file);
    const std::string damaged = "Decryption Failed (Damaged file: its data is cut short): " + Utf8(file);
    const std::vector<std::string> wrongPassword = {
        "Decryption Failed (Wrong password or not encrypted file): " + Utf8(file),
        "ERROR - Decoding Filename failed: " + Utf8(file)};
    struct Row {
        const char* label;
        size_t size;         // the bytes kept of the file
        size_t flip;         // a byte changed, when not 0
        const wchar_t* password;
        std::vector<std::string> errors;
    };
    const Row rows[] = {
        {"cut inside its data", 3 * 128 + 5 * 128 + 17, 0, kPassword, {damaged}},
        {"cut before its data", 2 * 128 + 40, 0, kPassword, {damaged}},
        {"changed data", sound.size(), 3 * 128 + 200, kPassword,
         {"Data Error - CRC failed: " + Utf8(file), "CRC: " + JsonField(report, "crc_hex") + " (Failed)"}},
        {"another password", sound.size(), 0, L"wrong horse", wrongPassword},
        {"cut inside the name's header", 128 + 100, 0, kPassword, wrongPassword},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        Bytes bytes(sound.begin(), sound.begin() + static_cast<ptrdiff_t>(row.size));
        if (row.flip)
            bytes[row.flip] ^= 0x40;
        WriteFileBytes(file, bytes);
        UsePassword(row.password);
        RunJob(OP_DECRYPT_FOLDER, m_root);
        EXPECT_EQ(row.errors, Lines(LOG_ERROR));
        EXPECT_THAT(Log(), testing::Contains("20|Finished with 1 Errors"));
        EXPECT_TRUE(bytes == ReadFileBytes(file)) << "the file changed";
        EXPECT_TRUE(TempFiles().empty());
    }
}

// Decryption never replaces an existing file: the decrypted file takes the first free
// "name (N).ext", and the log says so.
TEST_F(DecryptJob, AnExistingFileIsNeverReplaced)
{
    doc->m_bRandomNames = 1;
    MakeEncrypted({{L"report.txt", "one"}});
    MakeEncrypted({{L"report.txt", "two"}});
    WriteFileBytes(m_root + L"\\report.txt", Bytes{'n', 'e', 'w'});
    RunJob(OP_DECRYPT_FOLDER, m_root);
    EXPECT_THAT(Lines(LOG_SKIPPED), testing::ElementsAre(
                                        "File report.txt already exists, the decrypted file is named: report (2).txt",
                                        "File report.txt already exists, the decrypted file is named: report (3).txt",
                                        "report.txt :>>>Not Encoded (skipping)<<<"));
    Tree after = ReadTree(m_root);
    ASSERT_EQ(3u, after.size());
    EXPECT_EQ("new", after[L"report.txt"]);
    EXPECT_EQ((std::set<std::string>{"one", "two"}), (std::set<std::string>{after[L"report (2).txt"], after[L"report (3).txt"]}));
}

// A damaged file: with the CRC test it fails and stays encrypted, and the plaintext it
// left in the temporary file is wiped; without the test it decrypts as it is.
TEST_F(DecryptJob, ADamagedFileFailsTheCrcUnlessTheTestIsOff)
{
    const std::string content(1000, 'x');
    MakeEncrypted({{L"a.txt", content}});
    const std::wstring file = m_root + L"\\" + Wide(StaticName(L"a.txt"));
    std::string report = RunFormatTool({"read", HostPath(file), Utf8(kPassword), HostPath(m_base + L"\\read.out")});
    Bytes bytes = ReadFileBytes(file);
    bytes[3 * 128 + 200] ^= 0x40;
    WriteFileBytes(file, bytes);

    std::vector<std::wstring> links;
    recorder.m_onNote = [&](const JobNote& note) {
        if (note.kind == NOTIFY_CURRENT_FILE)
            links.push_back(Link(TempFiles().at(0)));
    };
    RunJob(OP_DECRYPT_FOLDER, m_root);
    std::vector<std::string> log = Log();
    // The name decoded: a damaged file is not a name failure.
    EXPECT_EQ((std::vector<std::string>{"0|Decrypting: " + StaticName(L"a.txt"),
                                        "2|Data Error - CRC failed: " + Utf8(file),
                                        "2|CRC: " + JsonField(report, "crc_hex") + " (Failed)", "10|Folders"}),
              std::vector<std::string>(log.begin() + 2, log.begin() + 6));
    ASSERT_EQ(1u, links.size());
    EXPECT_EQ(std::string::npos, Content(links[0]).find("xxxxxxxxxxxxxxxx")) << "the plaintext was wiped";
    EXPECT_EQ(1u, ReadTree(m_root).count(Wide(StaticName(L"a.txt"))));

    recorder.m_onNote = nullptr;
    doc->m_bCrcCheck = 0;
    RunJob(OP_DECRYPT_FOLDER, m_root);
    Tree after = ReadTree(m_root);
    ASSERT_EQ(1u, after.count(L"a.txt"));
    EXPECT_EQ(content.size(), after[L"a.txt"].size());
    EXPECT_NE(content, after[L"a.txt"]);
    EXPECT_THAT(Log(), testing::Not(testing::Contains(testing::HasSubstr("CRC"))));
}

// Plain files are skipped as warnings: the log opens for them only when asked.
TEST_F(DecryptJob, PlainFilesAreSkippedAsWarnings)
{
    MakeTree(m_root, {{L"notes.txt", "plain"}});
    for (int warnings : {0, 1}) {
        doc->m_bLogOnWarnings = warnings;
        RunJob(OP_DECRYPT_FOLDER, m_root);
        EXPECT_EQ((std::vector<std::string>{"4|notes.txt :>>>Not Encoded (skipping)<<<", "10|Folders", "0|Cleanup...",
                                            "30|Finished with No Errors", "1|Skipped 1 items"}),
                  LogFrom(2));
        EXPECT_EQ("end " + std::to_string(warnings) + " Decryping Folder: ", Transcript().end()[-2]);
    }
}

// "DeCrypt Selected To...": the selected items are copied into the destination and only
// the copies are decrypted, even when the source folder is spelt in another case; an
// item whose copy fails is an error and is not decrypted anywhere.
TEST_F(DecryptJob, DecryptingIntoAnotherFolderNeverChangesTheSource)
{
    const std::wstring source = m_root + L"\\src", destination = m_root + L"\\dst";
    const Tree plain = {{L"a.txt", "hello"}, {L"dir\\", ""}, {L"dir\\b.txt", "hello"}, {L"keep.txt", "keep"}};
    MakeEncrypted(plain, source);
    CreateDirectoryW(destination.c_str(), nullptr);
    const Tree encrypted = ReadTree(source);
    const auto times = WriteTimes(source);
    const std::wstring a = source + L"\\" + Wide(StaticName(L"a.txt")), dir = source + L"\\" + Wide(CipheredName("dir"));
    const std::wstring gone = source + L"\\gone.txt";
    doc->m_selectedPaths.RemoveAll();
    for (const std::wstring& path : {a, dir, gone})
        doc->m_selectedPaths.Add(path.c_str());
    CString upper = source.c_str();
    upper.MakeUpper();
    doc->m_fromPath = upper + L"\\";
    doc->m_toPath = (destination + L"\\").c_str();
    RunJob(OP_DECRYPT_SELECTED);

    const std::wstring dirCopy = destination + L"\\" + Wide(CipheredName("dir"));
    std::vector<std::string> transcript = Transcript();
    EXPECT_EQ((std::vector<std::string>{
                  "begin DeCrypting Selected Files",
                  "0|Counting files",
                  "long 1",
                  "0|Copy: " + Utf8(a) + " >>> " + Utf8(destination + L"\\" + Wide(StaticName(L"a.txt"))),
                  "3|File Copy ok",
                  "0|Copy Folder: " + Utf8(dir) + " >>> " + Utf8(dirCopy),
                  "0|May take some time depending on the file sizes...",
                  "3|Copy ok",
                  "0|Copy: " + Utf8(gone) + " >>> " + Utf8(destination + L"\\gone.txt"),
                  "2|File Copy FAILED: " + Utf8(gone),
                  "long 0",
                  "total 3",
              }),
              std::vector<std::string>(transcript.begin(), transcript.begin() + 12));
    EXPECT_EQ((std::vector<std::string>{"20|Finished with 1 Errors", "1|Skipped 0 items"}),
              std::vector<std::string>(transcript.end() - 4, transcript.end() - 2));
    EXPECT_EQ(encrypted, ReadTree(source));
    EXPECT_EQ(times, WriteTimes(source));
    EXPECT_EQ((Tree{{L"a.txt", "hello"}, {L"dir\\", ""}, {L"dir\\b.txt", "hello"}}), ReadTree(destination));
    EXPECT_TRUE(doc->m_fromPath.IsEmpty());
    EXPECT_TRUE(doc->m_toPath.IsEmpty());
}

// An item already in the destination is neither replaced by the copy nor merged
// into: it stays as it was, the item is counted as an error, the others go on.
TEST_F(DecryptJob, DecryptingIntoAnotherFolderNeverReplacesWhatIsThere)
{
    const std::wstring source = m_root + L"\\src", destination = m_root + L"\\dst";
    MakeEncrypted({{L"a.txt", "new"}, {L"b.txt", "bee"}, {L"dir\\", ""}, {L"dir\\c.txt", "sea"}}, source);
    const std::wstring a = Wide(StaticName(L"a.txt")), b = Wide(StaticName(L"b.txt")), dir = Wide(CipheredName("dir"));
    CreateDirectoryW(destination.c_str(), nullptr);
    MakeTree(destination, {{a, "older encrypted copy"}, {dir + L"\\", ""}, {dir + L"\\own.txt", "own"}});
    const Tree before = ReadTree(destination);
    doc->m_selectedPaths.RemoveAll();
    for (const std::wstring& name : {a, b, dir})
        doc->m_selectedPaths.Add((source + L"\\" + name).c_str());
    doc->m_fromPath = (source + L"\\").c_str();
    doc->m_toPath = (destination + L"\\").c_str();
    RunJob(OP_DECRYPT_SELECTED);

    std::vector<std::string> transcript = Transcript();
    for (const std::wstring& name : {a, dir})
        EXPECT_NE(transcript.end(), std::find(transcript.begin(), transcript.end(),
                                              "2|ERROR - Already exists in the destination: " + Utf8(destination + L"\\" + name)));
    EXPECT_EQ((std::vector<std::string>{"20|Finished with 2 Errors", "1|Skipped 0 items"}),
              std::vector<std::string>(transcript.end() - 4, transcript.end() - 2));
    Tree expected = before;
    expected[L"b.txt"] = "bee";
    EXPECT_EQ(expected, ReadTree(destination));
}

// "DeCrypt Selected To..." of read-only files, as every file of a CD is, and of hidden
// ones: the copies made in the destination keep the attributes, which Windows gives a
// copy, read-only included, and each file decrypts there with them, a folder of
// read-only files too. The source stays as it was.
TEST_F(DecryptJob, ReadOnlyAndHiddenFilesDecryptIntoAnotherFolderWithTheirAttributes)
{
    const std::wstring source = m_root + L"\\src", destination = m_root + L"\\dst";
    const Tree plain = {{L"a.txt", "read-only"}, {L"b.txt", "hidden"}, {L"dir\\", ""}, {L"dir\\c.txt", "c"},
                        {L"dir\\d.txt", "d"}};
    MakeEncrypted(plain, source);
    CreateDirectoryW(destination.c_str(), nullptr);
    const std::wstring dir = source + L"\\" + Wide(CipheredName("dir"));
    const struct {
        std::wstring encrypted;
        const wchar_t* decrypted;   // below the destination
        DWORD attributes;
    } files[] = {
        {source + L"\\" + Wide(StaticName(L"a.txt")), L"a.txt", FILE_ATTRIBUTE_READONLY},
        {source + L"\\" + Wide(StaticName(L"b.txt")), L"b.txt", FILE_ATTRIBUTE_HIDDEN},
        {dir + L"\\" + Wide(StaticName(L"c.txt")), L"dir\\c.txt", FILE_ATTRIBUTE_READONLY},
        {dir + L"\\" + Wide(StaticName(L"d.txt")), L"dir\\d.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
    };
    for (const auto& file : files)
        ASSERT_TRUE(SetFileAttributesW(file.encrypted.c_str(), file.attributes));
    const Tree encrypted = ReadTree(source);
    doc->m_selectedPaths.RemoveAll();
    for (const std::wstring& path : {files[0].encrypted, files[1].encrypted, dir})
        doc->m_selectedPaths.Add(path.c_str());
    doc->m_fromPath = (source + L"\\").c_str();
    doc->m_toPath = (destination + L"\\").c_str();
    RunJob(OP_DECRYPT_SELECTED);

    EXPECT_THAT(Log(), testing::Contains("30|Finished with No Errors"));
    EXPECT_EQ(plain, ReadTree(destination));
    for (const auto& file : files) {
        SCOPED_TRACE(Utf8(file.decrypted));
        const std::wstring decrypted = destination + L"\\" + file.decrypted;
        EXPECT_EQ(file.attributes, GetFileAttributesW(decrypted.c_str()) & kKeptFileAttributes);
        EXPECT_EQ(file.attributes, GetFileAttributesW(file.encrypted.c_str()) & kKeptFileAttributes);
    }
    EXPECT_EQ(encrypted, ReadTree(source));
}

} // namespace
