#include "tests/zip/ZipTestSupport.h"

#include <gtest/gtest.h>

namespace {

FileTree MixedTree()
{
    return {
        {L"docs\\", {}},
        {L"docs\\readme.txt", Bytes(5000, 'a')},
        {L"docs\\empty.txt", {}},
        {L"random.bin", RandomBytes(70000, 7)},
        {L"tiny.txt", {'h', 'i'}},
        {L"sub\\", {}},
        {L"sub\\deeper\\", {}},
        {L"sub\\deeper\\note.txt", Bytes(300000, 'z')},
    };
}

TEST(ZipWrite, ArchivesPassTheRealTools)
{
    struct Case {
        const char* name;
        int level;
        const wchar_t* password;
    };
    for (const Case& c : {Case{"deflated", -1, nullptr}, Case{"stored", 0, nullptr}, Case{"encrypted", 9, L"s3cret"},
                          Case{"encrypted stored", 0, L"s3cret"}}) {
        SCOPED_TRACE(c.name);
        std::wstring folder = TestFolder();
        FileTree tree = MixedTree();
        WriteTree(folder + L"\\in", tree);
        std::wstring archive = folder + L"\\out.zip";
        PackTree(archive, folder + L"\\in", tree, c.level, c.password);
        EXPECT_EQ("", CheckWithTools(archive, c.password ? Utf8(c.password) : std::string()));
        ASSERT_TRUE(UnpackAll(archive, folder + L"\\back", c.password));
        EXPECT_EQ(TreeSummary(tree), TreeSummary(ReadTree(folder + L"\\back")));
    }
}

// Files deflated ahead on other threads give the same archive, byte for byte, as files
// deflated while they are added: whole pieces, a last short piece, an empty file, a
// path in the list that is never added, and one added that is not in the list; and
// more files than threads, so that each thread's stream serves several files.
TEST(ZipWrite, DeflatingAheadGivesTheSameBytes)
{
    std::wstring folder = TestFolder();
    Bytes text;
    for (int i = 0; text.size() < 200000; ++i) {
        std::string word = "entry " + std::to_string(i % 97) + (i % 13 ? " data" : "\r\n");
        text.insert(text.end(), word.begin(), word.end());
    }
    FileTree tree = {
        {L"docs\\", {}},
        {L"docs\\empty.txt", {}},
        {L"docs\\piece.bin", RandomBytes(65536, 3)},
        {L"docs\\text.txt", text},
        {L"random.bin", RandomBytes(200001, 5)},
        {L"tiny.txt", {'h', 'i'}},
        {L"zeros.bin", Bytes(300000, 0)},
    };
    for (int i = 0; i < 40; ++i) {
        Bytes part(text.begin() + i * 997, text.begin() + i * 997 + 1000 * (i % 7) + i);
        if (i % 3 == 0)
            part = RandomBytes(30000 + i, 100 + i);
        tree[L"many\\" + std::to_wstring(i) + L".txt"] = part;
    }
    WriteTree(folder + L"\\in", tree);
    auto pack = [&](const std::wstring& archive, bool ahead) {
        CZipArchive zip;
        ASSERT_TRUE(zip.OpenOrCreate(archive.c_str(), CZipStorage::modeCreate));
        zip.AssignRootFolder((folder + L"\\in").c_str());
        std::vector<CString> paths;
        for (const auto& [name, data] : tree) {
            if (name != L"zeros.bin")
                paths.push_back((folder + L"\\in\\" + name).c_str());
        }
        paths.insert(paths.begin() + 2, (folder + L"\\in\\not added.txt").c_str());
        if (ahead)
            zip.DeflateAhead(paths, 6);
        for (const auto& [name, data] : tree) {
            CZipAddRequest request((folder + L"\\in\\" + name).c_str(), false);
            request.m_level = 6;
            ASSERT_TRUE(zip.AppendFile(request)) << Utf8(name);
        }
        zip.FinishAndClose();
    };
    pack(folder + L"\\here.zip", false);
    pack(folder + L"\\ahead.zip", true);
    EXPECT_TRUE(ReadFileBytes(folder + L"\\here.zip") == ReadFileBytes(folder + L"\\ahead.zip"));
    EXPECT_EQ("", CheckWithTools(folder + L"\\ahead.zip"));
}

} // namespace

namespace {

TEST(ZipWrite, ZipinfoShowsHostAttributesVersionAndComments)
{
    std::wstring folder = TestFolder();
    WriteTree(folder, {{L"dir\\", {}}, {L"dir\\a.txt", Bytes(1000, 'q')}, {L"ro.txt", {'r'}}});
    SetFileAttributesW((folder + L"\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    std::wstring archive = folder + L"\\c.zip";
    {
        CZipArchive zip;
        ASSERT_TRUE(zip.OpenOrCreate(archive.c_str(), CZipStorage::modeCreate));
        zip.AssignRootFolder(folder.c_str());
        for (const wchar_t* name : {L"dir", L"dir\\a.txt", L"ro.txt"}) {
            CZipAddRequest request((folder + L"\\" + name).c_str(), false);
            ASSERT_TRUE(zip.AppendFile(request));
        }
        // An entry written from memory, with its own comment.
        CZipFileHeader templ;
        templ.SetEntryName(L"memo.txt");
        templ.SetComment(L"entry comment");
        ASSERT_TRUE(zip.BeginEntryWrite(templ, 6, 0xFFFF));
        ASSERT_TRUE(zip.WriteEntryData("memo memo memo", 14));
        ASSERT_TRUE(zip.EndEntryWrite());
        ASSERT_TRUE(zip.SetArchiveComment(L"archive comment"));
        zip.FinishAndClose();
    }
    EXPECT_EQ("", CheckWithTools(archive));
    HostToolResult info = RunHostTool({"zipinfo", "-v", HostPath(archive)});
    ASSERT_EQ(0, info.exitCode) << info.err;
    const std::string& out = info.out;
    EXPECT_NE(std::string::npos, out.find("archive comment"));
    EXPECT_NE(std::string::npos, out.find("entry comment"));
    EXPECT_NE(std::string::npos, out.find("file system or operating system of origin:      MS-DOS, OS/2 or NT FAT"));
    EXPECT_NE(std::string::npos, out.find("version of encoding software:                   2.0"));
    EXPECT_EQ(std::string::npos, out.find("extended local header:                          yes"));
    // Folder: 0x41FD0010; read-only file: Unix r--r--r-- and the DOS read-only bit.
    EXPECT_NE(std::string::npos, out.find("non-MSDOS external file attributes:             41FD00 hex"));
    EXPECT_NE(std::string::npos, out.find("MS-DOS file attributes (10 hex):                dir"));
    EXPECT_NE(std::string::npos, out.find("non-MSDOS external file attributes:             812400 hex"));
    EXPECT_NE(std::string::npos, out.find("MS-DOS file attributes (21 hex):                rdo arc"));
    EXPECT_NE(std::string::npos, out.find("minimum software version required to extract:   1.0"));

    CZipArchive zip;
    ASSERT_TRUE(zip.OpenOrCreate(archive.c_str(), CZipStorage::modeOpenReadOnly));
    EXPECT_EQ(L"archive comment", zip.GetArchiveComment());
    CZipFileHeader memo;
    ASSERT_TRUE(zip.CopyEntryHeader(memo, 3));
    EXPECT_EQ(L"memo.txt", memo.GetEntryName());
    EXPECT_EQ(L"entry comment", memo.GetComment());
    EXPECT_EQ(0x0014, memo.m_versionMadeBy | memo.m_hostSystem << 8);
    zip.FinishAndClose();
}

TEST(ZipWrite, EncryptedEntriesUseDescriptorsAndTheTimeCheckByte)
{
    std::wstring folder = TestFolder();
    std::wstring archive = folder + L"\\e.zip";
    CZipFileHeader templ;
    templ.SetEntryName(L"x.txt");
    templ.m_dosTime = 0x6C41;  // 13:34:02
    templ.m_dosDate = 0x5A21;
    WriteSingleEntry(archive, templ, "secret", -1, L"pw");

    HostToolResult info = RunHostTool({"zipinfo", "-v", HostPath(archive)});
    EXPECT_NE(std::string::npos, info.out.find("extended local header:                          yes"));
    EXPECT_EQ("", CheckWithTools(archive, "pw"));
    // Decrypting the 12-byte header with the password gives the time's high byte last.
    HostToolResult check = RunHostPython(
        "import sys, zipfile, zlib\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "k = [0x12345678, 0x23456789, 0x34567890]\n"
        "crc = lambda c, b: zlib.crc32(bytes([b]), c ^ 0xffffffff) ^ 0xffffffff\n"
        "def upd(b):\n"
        "    k[0] = crc(k[0], b); k[1] = ((k[1] + (k[0] & 0xff)) * 134775813 + 1) & 0xffffffff\n"
        "    k[2] = crc(k[2], k[1] >> 24)\n"
        "for b in b'pw': upd(b)\n"
        "off = 30 + int.from_bytes(data[26:28], 'little') + int.from_bytes(data[28:30], 'little')\n"
        "out = []\n"
        "for c in data[off:off + 12]:\n"
        "    t = (k[2] | 2) & 0xffff; p = c ^ ((t * (t ^ 1)) >> 8) & 0xff; upd(p); out.append(p)\n"
        "print(hex(out[-1]))\n",
        {HostPath(archive)});
    EXPECT_EQ("0x6c\n", check.out) << check.err;
}

} // namespace
