// Split (a.z01 ... a.zip), binary-split (a.zip.001 ...) and spanned archives.
#include "tests/zip/ZipTestSupport.h"

#include "zip/ZipException.h"
#include "zip/ZipPlatform.h"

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

namespace {

// Disks are folders disk1, disk2, ... of `capacity` bytes each; the one a path lies in
// is the one asked about.
class SimulatedDisks : public CZipDriveProbe {
public:
    SimulatedDisks(std::wstring root, ULONGLONG capacity) : m_root(std::move(root)), m_capacity(capacity)
    {
        ZipSetDriveProbe(this);
    }
    ~SimulatedDisks() override { ZipSetDriveProbe(nullptr); }

    bool IsRemovable(LPCWSTR path) override { return std::wstring(path).rfind(m_root, 0) == 0; }
    ULONGLONG FreeSpace(LPCWSTR path) override
    {
        ULONGLONG used = 0;
        std::error_code error;
        std::filesystem::path folder = std::filesystem::path(path).parent_path();
        for (const auto& item : std::filesystem::directory_iterator(folder, error))
            used += item.is_regular_file(error) ? item.file_size(error) : 0;
        if (error)
            ADD_FAILURE() << "free space of " << Utf8(path) << ": " << error.message();
        return used < m_capacity ? m_capacity - used : 0;
    }
    bool SetLabel(LPCWSTR path, LPCWSTR label) override
    {
        if (m_failLabels > 0) {
            --m_failLabels;
            return false;
        }
        m_labels.push_back(Utf8(label));
        return true;
    }

    std::wstring m_root;
    ULONGLONG m_capacity;
    int m_failLabels = 0;
    std::vector<std::string> m_labels;
};

// Answers each request with the file on disk N (N = the volume asked for) and logs
// the codes; `abortAt` aborts the request with that index.
class DiskChanger : public CZipVolumeCallback {
public:
    explicit DiskChanger(std::wstring root) : m_root(std::move(root)) {}
    bool OnVolume(LONGLONG needed) override
    {
        m_log.push_back(std::to_string(m_code) + ":" + std::to_string(m_volume));
        if (static_cast<int>(m_log.size()) - 1 == m_abortAt)
            return false;
        std::wstring disk = m_root + L"\\disk" + std::to_wstring(m_volume);
        std::filesystem::create_directories(disk);
        m_path = (disk + L"\\a.zip").c_str();
        return true;
    }
    std::wstring m_root;
    std::vector<std::string> m_log;
    int m_abortAt = -1;
};

TEST(ZipVolumes, SpannedArchivesThroughTheVolumeCallback)
{
    std::wstring folder = TestFolder();
    FileTree tree = VolumeTree();
    WriteTree(folder + L"\\in", tree);
    std::wstring media = folder + L"\\media";
    SimulatedDisks disks(media, 100000);
    disks.m_failLabels = 1;
    DiskChanger changer(media);
    // A file already on the second disk is reported (code 2) and overwritten.
    WriteTree(media + L"\\disk2", {{L"a.zip", {'o', 'l', 'd'}}});
    CZipArchive writer;
    int written = ZipErrorOf([&] {
        CZipArchive& zip = writer;
        zip.SetVolumeCallbacks(&changer, nullptr);
        ASSERT_TRUE(zip.OpenOrCreate((media + L"\\disk1\\a.zip").c_str(),
                                     CZipStorage::modeCreate | CZipStorage::modeSpanned));
        zip.AssignRootFolder((folder + L"\\in").c_str());
        for (const auto& [name, content] : tree) {
            CZipAddRequest request((folder + L"\\in\\" + name).c_str(), false);
            request.m_smartness = CZipAddRequest::smartFolderPlain;
            ASSERT_TRUE(zip.AppendFile(request));
        }
        zip.FinishAndClose();
    });
    ASSERT_EQ(0, written) << ::testing::PrintToString(changer.m_log);
    EXPECT_EQ((std::vector<std::string>{"1:1", "3:1", "1:2", "2:2", "1:3"}), changer.m_log);
    EXPECT_EQ((std::vector<std::string>{"pkback# 002", "pkback# 003"}), disks.m_labels);
    for (int d = 1; d <= 3; ++d)
        EXPECT_LE(ReadFileBytes(media + L"\\disk" + std::to_wstring(d) + L"\\a.zip").size(), 100000u);

    // Reading asks for each disk (code 0) as the data crosses them.
    changer.m_log.clear();
    CZipArchive zip;
    zip.SetVolumeCallbacks(&changer, nullptr);
    bool ok = true;
    EXPECT_EQ(0, ZipErrorOf([&] {
        ASSERT_TRUE(zip.OpenOrCreate((media + L"\\disk3\\a.zip").c_str(), CZipStorage::modeOpenReadOnly));
        for (WORD i = 0; i < zip.GetEntryCount(); ++i)
            ok = zip.UnpackEntry(i, (folder + L"\\out").c_str()) && ok;
    })) << ::testing::PrintToString(changer.m_log);
    zip.FinishAndClose();
    EXPECT_TRUE(ok);
    EXPECT_EQ(TreeSummary(tree), TreeSummary(ReadTree(folder + L"\\out")));
    ASSERT_FALSE(changer.m_log.empty());
    EXPECT_EQ('0', changer.m_log.front()[0]);

    // Refusing a disk stops with 205; a spanned archive needs a removable drive and a callback.
    changer.m_log.clear();
    changer.m_abortAt = 0;
    ASSERT_TRUE(zip.OpenOrCreate((media + L"\\disk3\\a.zip").c_str(), CZipStorage::modeOpenReadOnly));
    EXPECT_EQ(CZipException::volumeChangeAborted, ZipErrorOf([&] { zip.VerifyEntry(1); }));
    zip.EndEntryRead(nullptr, true);
    zip.FinishAndClose();
    CZipArchive other;
    EXPECT_EQ(CZipException::noVolumeCallback,
              ZipErrorOf([&] { other.OpenOrCreate((media + L"\\x.zip").c_str(), CZipStorage::modeCreate | CZipStorage::modeSpanned); }));
    other.SetVolumeCallbacks(&changer, nullptr);
    EXPECT_EQ(CZipException::notRemovableDevice,
              ZipErrorOf([&] { other.OpenOrCreate((folder + L"\\x.zip").c_str(), CZipStorage::modeCreate | CZipStorage::modeSpanned); }));
    EXPECT_EQ(CZipException::noVolumeSize,
              ZipErrorOf([&] { other.OpenOrCreate((folder + L"\\x.zip").c_str(), CZipStorage::modeCreate | CZipStorage::modeSplit); }));
}

TEST(ZipVolumes, VolumeNames)
{
    CZipRegularSplitNamesHandler regular;
    regular.BindArchivePath(L"C:\\x\\a.zip");
    EXPECT_EQ(L"C:\\x\\a.z01", regular.MakeVolumePath(L"C:\\x\\a.zip", 1, 0));
    EXPECT_EQ(L"C:\\x\\a.z99", regular.MakeVolumePath(L"C:\\x\\a.zip", 99, 0));
    EXPECT_EQ(L"C:\\x\\a.z100", regular.MakeVolumePath(L"C:\\x\\a.zip", 100, 0));
    EXPECT_EQ(L"C:\\x\\a.zip", regular.MakeVolumePath(L"C:\\x\\a.zip", 7, CZipSplitNamesHandler::lastVolume));
    EXPECT_EQ(L".\\a.z02", regular.MakeVolumePath(L"a.zip", 2, 0));
    CZipBinSplitNamesHandler binary;
    EXPECT_EQ(L"a.zip.001", binary.MakeVolumePath(L"a.zip", 1, 0));
    EXPECT_EQ(L"a.zip.999", binary.MakeVolumePath(L"a.zip", 999, 0));
    EXPECT_EQ(L"a.zip.1000", binary.MakeVolumePath(L"a.zip", 1000, 0));
    EXPECT_EQ(L"C:\\a.zip.001", binary.MakeVolumePath(L"C:\\a.zip.007", 1, CZipSplitNamesHandler::replaceExtension));
    EXPECT_EQ(7, binary.ReadVolumeCount(L"a.zip.007"));
    EXPECT_EQ(0, binary.ReadVolumeCount(L"a.zip"));
    EXPECT_EQ(0, binary.ReadVolumeCount(L"a.zip.000"));
}

} // namespace
