// The folder backup and restore: archives packed by the document are read back by
// Python's zipfile, unzip and 7z, and archives of those tools are restored by ours;
// entry names plain and enciphered, with accents and CJK; refusals; files that cannot
// be packed stay where they are, and so does everything on a drive that cannot store
// the result.
#include "tests/app/JobTest.h"
#include "tests/core/CipherTestSupport.h"
#include "tests/support/DriveImage.h"
#include "tests/support/SmallDrive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <sstream>

namespace {

const char kRootRefused[] = "For security reasons adding root folder into single protected archive is forbidden";
const char kLeftOut[] = "Error - these items could not be packed and stay in the folder:";
const char kCheckFailed[] = "Error when checking package. \nThe original files will not be removed for safety.";

// Every entry of an archive as Python's zipfile reads it: "name" -> content (folders
// end in "/" with empty content), after zipfile's own test of every entry.
const char kListArchive[] = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    if bad:
        sys.exit('bad entry ' + bad)
    for info in z.infolist():
        data = b'' if info.is_dir() else z.read(info)
        sys.stdout.buffer.write(info.filename.encode('utf-8') + b'\0' + data.hex().encode() + b'\n')
)";

class FolderBackup : public JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        RecordMessageBoxes();
    }

    // A temporary archive name as the view makes it: a new empty file.
    std::wstring TempArchive() const
    {
        wchar_t name[MAX_PATH];
        EXPECT_NE(0u, GetTempFileNameW(m_temp.c_str(), L"ENC", 0, name));
        return name;
    }

    bool Pack(const std::wstring& folder) { return doc->ZipFolder(folder.c_str(), TempArchive().c_str()); }
    std::wstring Archive() const { return m_root + L"\\compressed.zip"; }

    // The entries of the archive as Python reads them.
    static Tree Entries(const std::wstring& archive)
    {
        HostToolResult listed = RunHostPython(kListArchive, {HostPath(archive)});
        EXPECT_EQ(0, listed.exitCode) << listed.err;
        Tree entries;
        std::istringstream lines(listed.out);
        for (std::string line; std::getline(lines, line);) {
            size_t cut = line.find('\0');
            std::string content;
            for (size_t i = cut + 1; i + 1 < line.size(); i += 2)
                content += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
            entries[Wide(line.substr(0, cut))] = content;
        }
        return entries;
    }

    // The tree as archive entries: "/" separators.
    static Tree AsEntries(const Tree& tree)
    {
        Tree entries;
        for (const auto& [path, content] : tree) {
            std::wstring name = path;
            std::replace(name.begin(), name.end(), L'\\', L'/');
            entries[name] = content;
        }
        return entries;
    }

    static void ExpectToolsAccept(const std::wstring& archive)
    {
        HostToolResult unzip = RunHostTool({"unzip", "-tq", HostPath(archive)});
        EXPECT_EQ(0, unzip.exitCode) << unzip.out << unzip.err;
        HostToolResult sevenZip = RunHostTool({"7z", "t", HostPath(archive)});
        EXPECT_EQ(0, sevenZip.exitCode) << sevenZip.out << sevenZip.err;
    }

};

const Tree kTree = {
    {L"Résumé.txt", "curriculum"},
    {L"empty\\", ""},
    {L"sub\\", ""},
    {L"sub\\naïve 100%.txt", std::string(20000, 'n')},
    {L"sub\\deep\\", ""},
    {L"sub\\deep\\zero.bin", ""},
};

// Without a password the entries carry the plain relative paths; the folder keeps only
// the archive, which the real tools read, and which restores the tree.
TEST_F(FolderBackup, PlainNamesPackAndRestore)
{
    UsePassword(L"");
    MakeTree(m_root, kTree);
    ASSERT_TRUE(Pack(m_root));
    EXPECT_TRUE(m_messages.empty());
    const Tree packed = ReadTree(m_root);
    ASSERT_EQ(1u, packed.size());
    EXPECT_EQ(L"compressed.zip", packed.begin()->first);
    EXPECT_TRUE(TempFiles().empty()) << "the temporary archive goes";
    EXPECT_EQ(AsEntries(kTree), Entries(Archive()));
    ExpectToolsAccept(Archive());

    EXPECT_TRUE(doc->UnzipArchive(m_root.c_str(), Archive().c_str()));
    Tree expected = kTree;
    expected[L"compressed.zip"] = packed.begin()->second;
    EXPECT_EQ(expected, ReadTree(m_root));

    // A target already in the long "\\?\" form is taken as it is.
    const std::wstring other = m_base + L"\\other";
    CreateDirectoryW(other.c_str(), nullptr);
    EXPECT_TRUE(doc->UnzipArchive((L"\\\\?\\" + other).c_str(), Archive().c_str()));
    EXPECT_EQ(kTree, ReadTree(other));
}

// With a password every component of every entry name is enciphered (checked against the
// independent implementation); the same password restores the plain names, another one
// leaves them enciphered.
TEST_F(FolderBackup, EncipheredNamesRestoreUnderTheirPassword)
{
    UsePassword(kPassword);
    Tree tree = kTree;
    tree[L"日本語\\"] = "";
    tree[L"日本語\\中文.txt"] = "cjk";
    MakeTree(m_root, tree);
    ASSERT_TRUE(Pack(m_root));
    EXPECT_TRUE(m_messages.empty());

    Tree expected;
    for (const auto& [path, content] : tree) {
        std::string name, component;
        std::istringstream parts(Utf8(path));
        while (std::getline(parts, component, '\\'))
            name += CipheredName(component) + "/";
        if (path.back() != L'\\')
            name.pop_back();
        expected[Wide(name)] = content;
    }
    EXPECT_EQ(expected, Entries(Archive()));
    ExpectToolsAccept(Archive());

    const Bytes archive = ReadFileBytes(Archive());
    EXPECT_TRUE(doc->UnzipArchive(m_root.c_str(), Archive().c_str()));
    tree[L"compressed.zip"] = std::string(archive.begin(), archive.end());
    EXPECT_EQ(tree, ReadTree(m_root));

    const std::wstring other = m_base + L"\\other";
    CreateDirectoryW(other.c_str(), nullptr);
    UsePassword(L"wrong horse");
    EXPECT_TRUE(doc->UnzipArchive(other.c_str(), Archive().c_str()));
    const Tree restored = ReadTree(other);
    EXPECT_EQ(tree.size() - 1, restored.size());
    for (const auto& [path, content] : restored)
        EXPECT_TRUE(std::regex_match(Utf8(path), std::regex(R"((\{[^{}\\]+\}\\?)+)"))) << Utf8(path);
}

// A name the archive's code page cannot hold would come back as another name: the
// check fails and every original stays, beside the archive left for inspection.
TEST_F(FolderBackup, NamesTheArchiveCannotHoldKeepTheOriginals)
{
    UsePassword(L"");
    const Tree tree = {{L"a.txt", "a"}, {L"中文.txt", "cjk"}};
    MakeTree(m_root, tree);
    EXPECT_FALSE(Pack(m_root));
    EXPECT_EQ(std::vector<std::string>{kCheckFailed}, m_messages);
    Tree after = ReadTree(m_root);
    EXPECT_EQ(1u, after.erase(L"compressed.zip"));
    EXPECT_EQ(tree, after);
    EXPECT_TRUE(TempFiles().empty());
}

// A file that cannot be read is left out of the archive and stays in the folder; so
// does the folder that holds it. The rest is packed and removed; the message names what
// was left out, and the backup does not count as done.
TEST_F(FolderBackup, FilesThatCannotBePackedStayAndAreNamed)
{
    UsePassword(L"");
    MakeTree(m_root, {{L"a.txt", "a"}, {L"sub\\held.txt", "held"}, {L"sub\\b.txt", "b"}});
    // Deleting is allowed, reading is not: only a file in the archive may go.
    const std::wstring held = m_root + L"\\sub\\held.txt";
    HANDLE h = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    const bool packed = Pack(m_root);
    CloseHandle(h);
    EXPECT_FALSE(packed);
    EXPECT_EQ(std::vector<std::string>{std::string(kLeftOut) + "\nsub\\held.txt"}, m_messages);
    Tree after = ReadTree(m_root);
    EXPECT_EQ(1u, after.erase(L"compressed.zip"));
    EXPECT_EQ((Tree{{L"sub\\", ""}, {L"sub\\held.txt", "held"}}), after);
    EXPECT_EQ((Tree{{L"a.txt", "a"}, {L"sub/", ""}, {L"sub/b.txt", "b"}}), Entries(Archive()));
    EXPECT_TRUE(TempFiles().empty());
}

// An older archive that cannot be packed is not replaced by the new one, which does not
// hold it: the message names it as the cause, the new archive stays in the temporary
// folder, where the message says, and nothing is removed.
TEST_F(FolderBackup, AnOlderArchiveThatCannotBePackedIsNotReplaced)
{
    UsePassword(L"");
    MakeTree(m_root, {{L"a.txt", "a"}});
    ASSERT_TRUE(Pack(m_root));
    const Bytes older = ReadFileBytes(Archive());
    MakeTree(m_root, {{L"b.txt", "b"}});
    HANDLE h = CreateFileW(Archive().c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    const std::wstring temp = TempArchive();
    const bool packed = doc->ZipFolder(m_root.c_str(), temp.c_str());
    CloseHandle(h);
    EXPECT_FALSE(packed);
    ASSERT_EQ(2u, m_messages.size());
    EXPECT_EQ(0u, m_messages[0].find("Error - the archive already in the folder cannot be read (another program may "
                                     "hold it open), so it is neither packed nor replaced:\n" +
                                     Utf8(Archive()) + "\n"))
        << m_messages[0];
    EXPECT_NE(std::string::npos, m_messages[0].find("The new archive is kept at: " + Utf8(temp))) << m_messages[0];
    EXPECT_EQ(std::string(kLeftOut) + "\ncompressed.zip", m_messages[1]);
    EXPECT_TRUE(older == ReadFileBytes(Archive()));
    EXPECT_EQ(2u, ReadTree(m_root).size());
    EXPECT_EQ((Tree{{L"b.txt", "b"}}), Entries(temp));
}

// Every file held by another program: nothing can be packed, so no archive is placed
// (not even one of folder entries alone) and nothing is removed; the one message says
// so and names what stays. An older archive, held as well, stays as it was.
TEST_F(FolderBackup, NothingPackedLeavesNoNewArchive)
{
    UsePassword(L"");
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "with an older archive" : "without an archive");
        MakeTree(m_root, {{L"a.txt", "a"}, {L"sub\\b.txt", "b"}});
        if (older)
            WriteFileBytes(Archive(), RandomBytes(3000, 11));
        const Tree before = ReadTree(m_root);
        std::vector<HANDLE> held;
        for (const auto& [path, content] : before) {
            if (path.back() == L'\\')
                continue;
            held.push_back(CreateFileW((m_root + L"\\" + path).c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, 0, nullptr));
            ASSERT_NE(INVALID_HANDLE_VALUE, held.back()) << Utf8(path);
        }
        m_messages.clear();
        const bool packed = Pack(m_root);
        for (HANDLE h : held)
            CloseHandle(h);
        EXPECT_FALSE(packed);
        EXPECT_EQ(before, ReadTree(m_root));
        EXPECT_TRUE(TempFiles().empty()) << "no new archive anywhere";
        ASSERT_EQ(1u, m_messages.size());
        EXPECT_EQ(0u, m_messages[0].find("Error - no file could be packed, so no archive was made. These items stay "
                                         "in the folder:\n"))
            << m_messages[0];
        for (const char* name : {"\na.txt", "\nsub\\b.txt"})
            EXPECT_NE(std::string::npos, m_messages[0].find(name)) << m_messages[0];
        EXPECT_EQ(older, m_messages[0].find("\ncompressed.zip") != std::string::npos) << m_messages[0];
    }
}

// An archive already in the folder is packed like any file and replaced by the new one.
TEST_F(FolderBackup, AnOlderArchiveIsPackedAndReplaced)
{
    UsePassword(L"");
    MakeTree(m_root, {{L"a.txt", "a"}});
    ASSERT_TRUE(Pack(m_root));
    const Bytes older = ReadFileBytes(Archive());
    MakeTree(m_root, {{L"b.txt", "b"}});
    ASSERT_TRUE(Pack(m_root));
    EXPECT_EQ(1u, ReadTree(m_root).size());
    EXPECT_EQ((Tree{{L"b.txt", "b"}, {L"compressed.zip", std::string(older.begin(), older.end())}}),
              Entries(Archive()));
}

// Drive roots and folders of more than 2,000,000,000 bytes are refused before anything
// is written.
TEST_F(FolderBackup, RootsAndLargeFoldersAreRefused)
{
    for (const wchar_t* root : {L"C:\\", L"C:", L"C:\\\\", L""}) {
        m_messages.clear();
        EXPECT_FALSE(Pack(root)) << Utf8(root);
        EXPECT_EQ(std::vector<std::string>{kRootRefused}, m_messages) << Utf8(root);
    }
    m_messages.clear();
    MakeSparseFile(m_root + L"\\big.bin", 2000000000);
    MakeTree(m_root, {{L"sub\\one.txt", "1"}});
    const std::wstring temp = TempArchive();
    EXPECT_FALSE(doc->ZipFolder(m_root.c_str(), temp.c_str()));
    EXPECT_EQ(std::vector<std::string>{"The result archive must be < 2GB\nAborting."}, m_messages);
    EXPECT_EQ(-1, FileSize(temp)) << "no archive";
    EXPECT_EQ(-1, FileSize(Archive()));
    EXPECT_EQ(2000000000, FileSize(m_root + L"\\big.bin"));
    EXPECT_EQ(1, FileSize(m_root + L"\\sub\\one.txt"));
}

// A temporary archive that cannot be made ends the backup with the library's report;
// nothing in the folder changes.
TEST_F(FolderBackup, AnArchiveThatCannotBeMadeChangesNothing)
{
    const Tree tree = {{L"a.txt", "a"}};
    MakeTree(m_root, tree);
    EXPECT_FALSE(doc->ZipFolder(m_root.c_str(), (m_base + L"\\missing\\t.zip").c_str()));
    ASSERT_EQ(2u, m_messages.size());
    EXPECT_EQ("Error - temp file not removed", m_messages[0]) << "there was none to remove";
    EXPECT_FALSE(m_messages[1].empty()) << "the library's own report";
    EXPECT_EQ(tree, ReadTree(m_root));
}

// Archives of the real tools, names with accents and CJK, restore byte for byte.
TEST_F(FolderBackup, ArchivesOfOtherToolsRestore)
{
    UsePassword(L"");
    const Tree tree = {{L"Résumé.txt", "curriculum"}, {L"日本語\\", ""}, {L"日本語\\中文.txt", std::string(5000, 'c')},
                       {L"sub\\", ""}, {L"sub\\plain.bin", std::string(70000, 'p')}};
    const std::string python = "import os, sys, zipfile\n"
                               "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                               "    for root, dirs, files in sorted(os.walk('.')):\n"
                               "        for d in sorted(dirs): z.write(os.path.join(root, d))\n"
                               "        for f in sorted(files): z.write(os.path.join(root, f))\n";
    const struct {
        const char* name;
        std::function<std::vector<std::string>(const std::string& archive)> argv;   // run in the source folder
    } tools[] = {
        {"python", [&](const std::string& a) { return std::vector<std::string>{"/usr/bin/python3", "-c", python, a}; }},
        {"zip", [](const std::string& a) { return std::vector<std::string>{"zip", "-q", "-r", a, "."}; }},
        {"7z", [](const std::string& a) { return std::vector<std::string>{"7z", "a", "-tzip", "-bd", a, "*"}; }},
    };
    const std::wstring source = m_base + L"\\source";
    CreateDirectoryW(source.c_str(), nullptr);
    MakeTree(source, tree);
    int n = 0;
    for (const auto& tool : tools) {
        const std::wstring archive = m_base + L"\\tool" + std::to_wstring(++n) + L".zip";
        HostToolResult made = RunHostTool(tool.argv(HostPath(archive)), HostPath(source));
        ASSERT_EQ(0, made.exitCode) << tool.name << made.out << made.err;
        const std::wstring target = m_base + L"\\restored" + std::to_wstring(n);
        CreateDirectoryW(target.c_str(), nullptr);
        EXPECT_TRUE(doc->UnzipArchive(target.c_str(), archive.c_str())) << tool.name;
        Tree restored = ReadTree(target);
        restored.erase(L".\\");
        EXPECT_EQ(tree, restored) << tool.name;
    }
    EXPECT_TRUE(m_messages.empty());
}

// An entry that cannot be unpacked (a folder stands where its file would go) fails the
// restore, and the entries after it are unpacked all the same.
TEST_F(FolderBackup, UnpackingGoesOnAfterAFailedEntry)
{
    UsePassword(L"");
    MakeTree(m_root, {{L"a.txt", "a"}, {L"b.txt", "b"}});
    ASSERT_TRUE(Pack(m_root));
    MakeTree(m_root, {{L"a.txt\\", ""}});
    EXPECT_FALSE(doc->UnzipArchive(m_root.c_str(), Archive().c_str()));
    Tree after = ReadTree(m_root);
    after.erase(L"compressed.zip");
    EXPECT_EQ((Tree{{L"a.txt\\", ""}, {L"b.txt", "b"}}), after);
}

// What is not an archive is refused with a message and nothing is written.
TEST_F(FolderBackup, UnpackingRefusesWhatIsNotAnArchive)
{
    const std::wstring target = m_base + L"\\target";
    CreateDirectoryW(target.c_str(), nullptr);
    const struct {
        const char* name;
        std::string content;   // empty: no file at all
        std::vector<std::string> messages;
    } cases[] = {
        {"missing", "", {"incorrect header file"}},
        {"text", "PK no archive", {"incorrect header file"}},
        {"local header, no directory", std::string("PK\3\4", 4) + std::string(200, 'x'), {"incorrect file", ""}},
    };
    for (const auto& c : cases) {
        const std::wstring path = m_base + L"\\in.zip";
        DeleteFileW(path.c_str());
        if (!c.content.empty())
            WriteFileBytes(path, Bytes(c.content.begin(), c.content.end()));
        m_messages.clear();
        EXPECT_FALSE(doc->UnzipArchive(target.c_str(), path.c_str())) << c.name;
        ASSERT_EQ(c.messages.size(), m_messages.size()) << c.name;
        EXPECT_EQ(c.messages[0], m_messages[0]) << c.name;
        if (c.messages.size() > 1) {
            EXPECT_FALSE(m_messages[1].empty()) << "the library's own report";
        }
        EXPECT_TRUE(ReadTree(target).empty()) << c.name;
        if (!c.content.empty()) {
            EXPECT_EQ(c.content.size(), static_cast<size_t>(FileSize(path))) << "never written to";
        }
    }
}

// The check tests every entry and compares each file entry with its file on disk, also
// under enciphered names.
TEST_F(FolderBackup, TheCheckComparesEntriesWithTheirFiles)
{
    UsePassword(kPassword);
    const Bytes random = RandomBytes(3000, 7);
    const std::string a(random.begin(), random.end());
    MakeTree(m_root, {{L"a.txt", a}, {L"sub\\b.txt", std::string(40000, 'b')}});
    ASSERT_TRUE(Pack(m_root));
    const std::wstring archive = m_base + L"\\copy.zip";
    ASSERT_TRUE(CopyFileW(Archive().c_str(), archive.c_str(), FALSE));
    ASSERT_TRUE(doc->UnzipArchive(m_root.c_str(), archive.c_str()));
    EXPECT_TRUE(doc->CheckArchive(m_root.c_str(), archive.c_str()));

    MakeTree(m_root, {{L"a.txt", a + "!"}});
    EXPECT_FALSE(doc->CheckArchive(m_root.c_str(), archive.c_str())) << "a size differs";
    MakeTree(m_root, {{L"a.txt", a}});
    DeleteFileW((m_root + L"\\sub\\b.txt").c_str());
    EXPECT_FALSE(doc->CheckArchive(m_root.c_str(), archive.c_str())) << "a file is missing";
    MakeTree(m_root, {{L"sub\\b.txt", std::string(40000, 'b')}});
    EXPECT_TRUE(doc->CheckArchive(m_root.c_str(), archive.c_str()));

    Bytes data = ReadFileBytes(archive);
    data[1000] ^= 0xFF;   // inside the first entry's data: a.txt, random, deflates to about its size
    WriteFileBytes(archive, data);
    EXPECT_FALSE(doc->CheckArchive(m_root.c_str(), archive.c_str())) << "an entry does not test good";
    EXPECT_EQ(data, ReadFileBytes(archive)) << "never written to";
}

// The new archive replaces an older "compressed.zip" only once it is complete in the
// folder: on a drive that fills up the older archive keeps its bytes (it may hold files
// that nothing else holds), nothing packed is removed, and the new archive stays in the
// temporary folder, whose path the message gives.
TEST_F(FolderBackup, AFullDriveKeepsTheOlderArchiveTheFilesAndTheNewArchive)
{
    CSmallDrive drive(1024 * 1024);
    if (!drive.Ready())
        GTEST_SKIP() << drive.Why();
    UsePassword(L"");
    const std::wstring folder = drive.Root() + L"\\backup";
    const Bytes a = RandomBytes(300000, 9), older = RandomBytes(200000, 10);
    Tree tree = {{L"a.bin", std::string(a.begin(), a.end())}, {L"b.txt", "b"}};
    tree[L"compressed.zip"] = std::string(older.begin(), older.end());
    CreateDirectoryW(folder.c_str(), nullptr);
    MakeTree(folder, tree);
    // Random bytes do not deflate: the new archive needs about 500,000 bytes.
    drive.FillLeaving(300000);
    const std::wstring temp = TempArchive();
    EXPECT_FALSE(doc->ZipFolder(folder.c_str(), temp.c_str()));
    ASSERT_EQ(1u, m_messages.size());
    EXPECT_NE(std::string::npos, m_messages[0].find("The new archive is kept at: " + Utf8(temp))) << m_messages[0];
    EXPECT_TRUE(tree == ReadTree(folder)) << "the folder changed";
    EXPECT_TRUE(AsEntries(tree) == Entries(temp)) << "the new archive is not complete";
}

// On a drive that fails after the folder was stored, nothing packed is removed: the
// new archive does not reach the drive, so it neither takes the name "compressed.zip"
// nor replaces an older archive there, and the message names it and says why. A full
// drive would still take the rename and the removals, which are no new data; a drive
// that went takes nothing. With the temporary archive on that drive, closing it fails
// already. Mounted again, the drive holds the folder as it was.
TEST_F(FolderBackup, NothingIsRemovedForAnArchiveThatIsNotOnTheDrive)
{
    UsePassword(L"");
    const struct {
        const char* what;
        CDriveImage::Failure failure;
        bool olderArchive;
        bool tempOnDrive;   // else in the test's temporary folder, on another drive
    } cases[] = {
        {"a full drive", CDriveImage::Failure::Full, false, false},
        {"a full drive with an older archive", CDriveImage::Failure::Full, true, false},
        {"a drive that went, with an older archive", CDriveImage::Failure::Gone, true, false},
        {"the temporary archive on a full drive", CDriveImage::Failure::Full, false, true},
    };
    const Bytes a = RandomBytes(30000, 21), older = RandomBytes(20000, 22);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDriveImage drive(16 << 20, CDriveImage::Kind::FailingLater);
        if (!drive.Ready())
            GTEST_SKIP() << drive.Why();
        const std::wstring folder = drive.Root() + L"\\backup";
        Tree tree = {{L"a.bin", std::string(a.begin(), a.end())}, {L"sub\\", ""}, {L"sub\\b.txt", "b"}};
        if (c.olderArchive)
            tree[L"compressed.zip"] = std::string(older.begin(), older.end());
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        MakeTree(folder, tree);
        std::wstring temp = TempArchive();
        if (c.tempOnDrive) {
            DeleteFileW(temp.c_str());
            temp = drive.Root() + L"\\ENC1.tmp";
            WriteFileBytes(temp, {});
        }
        ASSERT_TRUE(drive.Fail(c.failure));

        m_messages.clear();
        EXPECT_FALSE(doc->ZipFolder(folder.c_str(), temp.c_str()));
        EXPECT_EQ(1u, m_messages.size());
        const std::string message = m_messages.empty() ? "" : m_messages[0];
        const std::string archive = Utf8(c.tempOnDrive ? temp : folder + L"\\compressed.zip");
        EXPECT_TRUE(SaysNotOnDrive(message, std::string(c.tempOnDrive ? "the new archive " : "the archive ") + archive));
        EXPECT_EQ(0u, message.find("Error - ")) << message;
        EXPECT_NE(std::string::npos, message.find("\nThe original files will not be removed.")) << message;

        ASSERT_TRUE(drive.Remount());
        EXPECT_TRUE(tree == ReadTree(folder)) << "the folder changed";
    }
}

// Unpacking over a file of the same name replaces it only with a file that is on the
// drive: on a drive that fails after the file was stored, the unpacking fails and the
// file keeps its old content once the drive is mounted again.
TEST_F(FolderBackup, UnpackingReplacesAFileOnlyOnceTheNewOneIsOnTheDrive)
{
    UsePassword(L"");
    MakeTree(m_root, {{L"a.txt", std::string(30000, 'n')}});
    ASSERT_TRUE(Pack(m_root));
    for (CDriveImage::Failure failure : {CDriveImage::Failure::Full, CDriveImage::Failure::Gone}) {
        SCOPED_TRACE(failure == CDriveImage::Failure::Full ? "a full drive" : "a drive that went");
        CDriveImage drive(16 << 20, CDriveImage::Kind::FailingLater);
        if (!drive.Ready())
            GTEST_SKIP() << drive.Why();
        const std::wstring folder = drive.Root() + L"\\restore";
        const Tree tree = {{L"a.txt", std::string(30000, 'o')}};
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        MakeTree(folder, tree);
        ASSERT_TRUE(drive.Fail(failure));

        EXPECT_FALSE(doc->UnzipArchive(folder.c_str(), Archive().c_str()));
        ASSERT_TRUE(drive.Remount());
        EXPECT_TRUE(tree == ReadTree(folder)) << "the old file changed";
    }
}

TEST_F(FolderBackup, RemoveTempFileReportsOnlyWhenAsked)
{
    const std::wstring file = m_base + L"\\t.tmp";
    WriteFileBytes(file, Bytes{1});
    EXPECT_TRUE(doc->RemoveTempFile(file.c_str(), true));
    EXPECT_EQ(-1, FileSize(file));
    EXPECT_FALSE(doc->RemoveTempFile(file.c_str(), false));
    EXPECT_TRUE(m_messages.empty());
    EXPECT_FALSE(doc->RemoveTempFile(file.c_str(), true));
    EXPECT_FALSE(doc->RemoveTempFile(L"", true));
    EXPECT_EQ(std::vector<std::string>{"Error - temp file not removed"}, m_messages);
}

} // namespace
