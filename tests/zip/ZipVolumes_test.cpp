// Split (a.z01 ... a.zip), binary-split (a.zip.001 ...) and spanned archives.
#include "tests/zip/ZipTestSupport.h"

#include "zip/ZipException.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

FileTree VolumeTree()
{
    return {
        {L"docs\\", {}},
        {L"docs\\a.txt", Bytes(40000, 'a')},
        {L"noise.bin", RandomBytes(150000, 5)},
        {L"more.bin", RandomBytes(60000, 6)},
        {L"empty.txt", {}},
    };
}

void PackSegmented(const std::wstring& path, const std::wstring& root, const FileTree& tree, int mode,
                   ULONGLONG volumeSize, const wchar_t* password = nullptr)
{
    CZipArchive zip;
    ASSERT_TRUE(zip.OpenOrCreate(path.c_str(), mode, volumeSize));
    zip.AssignRootFolder(root.c_str());
    if (password)
        zip.AssignPassword(password);
    for (const auto& [name, content] : tree) {
        CZipAddRequest request((root + L"\\" + name).c_str(), false);
        request.m_smartness = CZipAddRequest::smartFolderPlain | CZipAddRequest::smartStoreIfNoGain;
        EXPECT_TRUE(zip.AppendFile(request)) << Utf8(name);
    }
    zip.FinishAndClose();
}

std::vector<std::string> FilesOf(const std::wstring& folder)
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        if (item.is_regular_file())
            names.push_back(Utf8(item.path().filename().wstring()));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ZipVolumes, SplitArchivesWeWrite)
{
    std::wstring folder = TestFolder();
    FileTree tree = VolumeTree();
    WriteTree(folder + L"\\in", tree);
    std::wstring out = folder + L"\\split";
    std::filesystem::create_directories(out);
    PackSegmented(out + L"\\a.zip", folder + L"\\in", tree, CZipStorage::modeCreate | CZipStorage::modeSplit, 65536);
    EXPECT_EQ((std::vector<std::string>{"a.z01", "a.z02", "a.z03", "a.zip"}), FilesOf(out));
    for (const std::string& f : FilesOf(out))
        EXPECT_LE(ReadFileBytes(out + L"\\" + Wide(f)).size(), 65536u) << f;
    HostToolResult t = RunHostTool({"7z", "t", HostPath(out + L"\\a.zip")});
    EXPECT_EQ(0, t.exitCode) << t.out << t.err;
    ASSERT_TRUE(UnpackAll(out + L"\\a.zip", folder + L"\\back"));
    EXPECT_EQ(TreeSummary(tree), TreeSummary(ReadTree(folder + L"\\back")));
}

TEST(ZipVolumes, BinarySplitArchivesWeWrite)
{
    std::wstring folder = TestFolder();
    FileTree tree = VolumeTree();
    WriteTree(folder + L"\\in", tree);
    std::wstring out = folder + L"\\bin";
    std::filesystem::create_directories(out);
    PackSegmented(out + L"\\a.zip", folder + L"\\in", tree, CZipStorage::modeCreate | CZipStorage::modeBinarySplit,
                  65536, L"pw");
    std::vector<std::string> files = FilesOf(out);
    ASSERT_GE(files.size(), 4u);
    EXPECT_EQ("a.zip.001", files.front());
    HostToolResult t = RunHostTool({"7z", "t", "-ppw", HostPath(out + L"\\a.zip.001")});
    EXPECT_EQ(0, t.exitCode) << t.out << t.err;
    Bytes joined;
    for (const std::string& f : files) {
        Bytes part = ReadFileBytes(out + L"\\" + Wide(f));
        joined.insert(joined.end(), part.begin(), part.end());
    }
    WriteFileBytes(folder + L"\\joined.zip", joined);
    HostToolResult u = RunHostTool({"unzip", "-t", "-q", "-P", "pw", HostPath(folder + L"\\joined.zip")});
    EXPECT_EQ(0, u.exitCode) << u.out << u.err;
    HostToolResult p = RunHostPython("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1]); z.setpassword(b'pw')\n"
                                     "sys.exit(1 if z.testzip() else 0)\n",
                                     {HostPath(folder + L"\\joined.zip")});
    EXPECT_EQ(0, p.exitCode) << p.out << p.err;
    std::wstring last = out + L"\\" + Wide(files.back());
    CZipArchive zip;
    ASSERT_TRUE(zip.OpenOrCreate(last.c_str(), CZipStorage::modeOpenReadOnly | CZipStorage::modeBinarySplit));
    zip.AssignPassword(L"pw");
    for (WORD i = 0; i < zip.GetEntryCount(); ++i)
        EXPECT_TRUE(zip.VerifyEntry(i));
    bool ok = true;
    for (WORD i = 0; i < zip.GetEntryCount(); ++i)
        ok = zip.UnpackEntry(i, (folder + L"\\back").c_str()) && ok;
    zip.FinishAndClose();
    EXPECT_TRUE(ok);
    EXPECT_EQ(TreeSummary(tree), TreeSummary(ReadTree(folder + L"\\back")));
}

TEST(ZipVolumes, ArchivesOfOtherToolsInVolumes)
{
    struct Case {
        const char* name;
        std::vector<std::string> argv;  // run in the source folder
        const wchar_t* last;
        int mode;
    };
    const Case cases[] = {
        {"zip -s", {"zip", "-q", "-r", "-s", "64k", "../v/a.zip", "."}, L"a.zip", CZipStorage::modeOpenReadOnly},
        {"7z -v", {"7z", "a", "-tzip", "-v50k", "../v/a.zip", "."}, nullptr,
         CZipStorage::modeOpenReadOnly | CZipStorage::modeBinarySplit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring folder = TestFolder();
        FileTree tree = VolumeTree();
        WriteTree(folder + L"\\src", tree);
        std::filesystem::create_directories(folder + L"\\v");
        HostToolResult made = RunHostTool(c.argv, HostPath(folder + L"\\src"));
        ASSERT_EQ(0, made.exitCode) << made.out << made.err;
        std::vector<std::string> files = FilesOf(folder + L"\\v");
        ASSERT_GE(files.size(), 3u);
        std::wstring last = folder + L"\\v\\" + (c.last ? std::wstring(c.last) : Wide(files.back()));
        CZipArchive zip;
        ASSERT_TRUE(zip.OpenOrCreate(last.c_str(), c.mode));
        for (WORD i = 0; i < zip.GetEntryCount(); ++i)
            EXPECT_TRUE(zip.VerifyEntry(i));
        bool ok = true;
        for (WORD i = 0; i < zip.GetEntryCount(); ++i)
            ok = zip.UnpackEntry(i, (folder + L"\\out").c_str()) && ok;
        zip.FinishAndClose();
        EXPECT_TRUE(ok);
        FileTree back = ReadTree(folder + L"\\out");
        back.erase(L".\\");
        EXPECT_EQ(TreeSummary(tree), TreeSummary(back));
    }
}

TEST(ZipVolumes, ArchiveThatFitsItsFirstVolumeBecomesPlain)
{
    for (int kind : {CZipStorage::modeSplit, CZipStorage::modeBinarySplit}) {
        SCOPED_TRACE(kind);
        std::wstring folder = TestFolder();
        FileTree tree = {{L"d\\", {}}, {L"d\\x.txt", Bytes(3000, 'x')}, {L"y.bin", RandomBytes(2000, 1)}};
        WriteTree(folder + L"\\in", tree);
        std::wstring out = folder + L"\\out";
        std::filesystem::create_directories(out);
        PackSegmented(out + L"\\a.zip", folder + L"\\in", tree, CZipStorage::modeCreate | kind, 1 << 20);
        std::vector<std::string> files = FilesOf(out);
        ASSERT_EQ(1u, files.size());
        std::wstring archive = out + L"\\" + Wide(files[0]);
        Bytes bytes = ReadFileBytes(archive);
        ASSERT_GT(bytes.size(), 4u);
        EXPECT_EQ(Bytes({0x50, 0x4B, 0x03, 0x04}), Bytes(bytes.begin(), bytes.begin() + 4));
        EXPECT_EQ("", CheckWithTools(archive));
        CZipArchive zip;
        ASSERT_TRUE(zip.OpenOrCreate(archive.c_str(), CZipStorage::modeOpenReadOnly));
        for (WORD i = 0; i < zip.GetEntryCount(); ++i) {
            CZipFileHeader h;
            zip.CopyEntryHeader(h, i);
            EXPECT_EQ(0, h.m_flags & CZipFileHeader::flagDataDescriptor) << Utf8(h.GetEntryName().GetString());
        }
        zip.FinishAndClose();
    }
}

} // namespace
