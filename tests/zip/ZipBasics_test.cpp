// The library's building blocks: memory file, paths, attributes and times of entries,
// names, the compressor's edge cases and the engine's limits.
#include "tests/zip/ZipTestSupport.h"

#include "zip/ZipException.h"
#include "zip/ZipMemFile.h"
#include "zip/ZipPathComponent.h"
#include "zip/ZipPlatform.h"

#include <gtest/gtest.h>

namespace {

TEST(ZipBasics, MemoryFileGrowsInStepsAndRefusesBadMoves)
{
    CZipMemFile f;
    for (int i = 0; i < 1500; ++i)
        f.Write("x", 1);
    EXPECT_EQ(1500u, f.GetLength());
    EXPECT_EQ(3000u, f.MoveTo(1500, CZipAbstractFile::current));
    EXPECT_EQ(1500u, f.GetLength());  // moving past the end does not lengthen the data
    EXPECT_EQ(10u, f.SeekFromEdge(10, true));
    EXPECT_EQ(1490u, f.SeekFromEdge(10, false));
    EXPECT_EQ(1510u, f.SeekFromEdge(static_cast<ULONGLONG>(-10ll), false));
    f.RewindToStart();
    EXPECT_EQ(505, ZipErrorOf([&] { f.MoveTo(-1, CZipAbstractFile::current); }));
    EXPECT_EQ(505, ZipErrorOf([&] { f.MoveTo(1ll << 32, CZipAbstractFile::begin); }));
    f.Close();
    EXPECT_EQ(505, ZipErrorOf([&] { f.Write("x", 1); }));
}

TEST(ZipBasics, PathsAndLongPrefixes)
{
    EXPECT_EQ(L"\\\\?\\unc\\server\\share\\x", ZipAddLongPrefix(L"\\\\server\\share\\x"));
    EXPECT_EQ(L"\\\\?\\C:\\x", ZipAddLongPrefix(L"C:\\x"));
    EXPECT_EQ(L"\\\\?\\C:\\x", ZipAddLongPrefix(L"\\\\?\\C:\\x"));
    EXPECT_EQ(L"C:\\short", ZipLongPathForm(L"C:\\short", false));
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* joined;
        const wchar_t* withoutDrive;
    };
    const Case cases[] = {
        {L"C:\\data\\a\\b.txt", L"C:\\data\\a", L"b.txt", L"C:\\data\\a\\b.txt", L"data\\a\\b.txt"},
        {L"b.txt", L"", L"b.txt", L".\\b.txt", L"b.txt"},
        {L"\\\\?\\D:\\x\\y", L"\\\\?\\D:\\x", L"y", L"\\\\?\\D:\\x\\y", L"x\\y"},
        {L"dir\\", L"dir", L"", L"dir", L"dir"},
    };
    for (const Case& c : cases) {
        CZipPathComponent p(c.path);
        EXPECT_EQ(c.folder, p.FolderPart()) << Utf8(c.path);
        EXPECT_EQ(c.name, p.FileNamePart()) << Utf8(c.path);
        EXPECT_EQ(c.joined, p.JoinedPath()) << Utf8(c.path);
        EXPECT_EQ(c.withoutDrive, p.PathWithoutDrive()) << Utf8(c.path);
    }
    EXPECT_EQ(L"", ZipMakeTempFileName(TestFolder().c_str(), 1ull << 62));
}

TEST(ZipBasics, HostAttributesConvertBothWays)
{
    struct Case {
        BYTE host;
        DWORD external;
        const wchar_t* name;
        DWORD windows;
    };
    const Case read[] = {
        {3, 0x81A40000, L"f", 0x20},   // rw-r--r--
        {3, 0x41ED0000, L"d\\", 0x10}, // rwxr-xr-x folder
        {3, 0x81800000, L"f", 0x22},   // rw------- : hidden
        {0, 0x00000021, L"f", 0x21},
        {0, 0, L"d\\", 0x10},          // a trailing separator makes a folder
        {7, 0x000000FF, L"f", 0x11},
        {1, 0x12345678, L"d/", 0x10},  // unknown host: from the name
        {1, 0x12345678, L"f", 0x20},
    };
    for (const Case& c : read) {
        CZipFileHeader h;
        h.m_hostSystem = c.host;
        h.m_externalAttributes = c.external;
        h.SetEntryName(c.name);
        EXPECT_EQ(c.windows, h.GetSystemAttributes()) << c.host << " " << std::hex << c.external;
    }
    const std::pair<DWORD, DWORD> written[] = {{0x20, 0x81B40020}, {0x10, 0x41FD0010}, {0x21, 0x81240021}};
    for (const auto& [windows, external] : written) {
        CZipFileHeader h;
        h.m_hostSystem = 0;
        h.SetSystemAttributes(windows);
        EXPECT_EQ(external, h.m_externalAttributes);
    }
    CZipFileHeader unix;
    unix.m_hostSystem = 3;
    unix.SetSystemAttributes(0x21);
    EXPECT_EQ(0x81240000u, unix.m_externalAttributes);
    CZipFileHeader amiga;
    amiga.m_hostSystem = 1;
    EXPECT_EQ(220, ZipErrorOf([&] { amiga.SetSystemAttributes(0x20); }));
}

TEST(ZipBasics, DosTimesAndNames)
{
    struct Case {
        time_t seconds;
        WORD date;
        WORD time;
    };
    const Case cases[] = {
        {315532800, 0x0021, 0x0000},   // 1980-01-01 00:00:00
        {315532799, 0x019F, 0xBF7D},   // 1979-12-31 23:59:59: year field 0
        {1767225600, 0x5C21, 0x0000},  // 2026-01-01: year field 46
        {1600000000, 0x512D, 0x6354},  // 2020-09-13 12:26:40
    };
    for (const Case& c : cases) {
        CZipFileHeader h;
        h.SetModificationTime(c.seconds, false);
        EXPECT_EQ(c.date, h.m_dosDate) << c.seconds;
        EXPECT_EQ(c.time, h.m_dosTime) << c.seconds;
        if (c.seconds >= 315532800) {
            EXPECT_EQ(c.seconds, h.GetModificationTime());
        }
    }
    CZipFileHeader h;
    h.SetEntryName(L"\\dir\\file.txt");
    h.PrepareRawText();
    EXPECT_EQ("dir/file.txt", std::string(h.m_rawName.GetBuffer(), h.m_rawName.GetSize()));
    CZipFileHeader stored;
    stored.m_rawName.Prepare(8);
    memcpy(stored.m_rawName.GetBuffer(), "dir/sub/", 8);
    EXPECT_EQ(L"dir\\sub\\", stored.GetEntryName());
    EXPECT_TRUE(stored.IsFolderEntry());
}

TEST(ZipBasics, NamesMadeFromPaths)
{
    CZipArchive zip;
    std::wstring folder = TestFolder();
    ASSERT_TRUE(zip.OpenOrCreate((folder + L"\\n.zip").c_str(), CZipStorage::modeCreate));
    EXPECT_EQ(L"b\\", zip.NameInArchive(L"a\\b\\", false, 2));
    zip.AssignRootFolder(L"C:\\data");
    EXPECT_EQ(L"a\\b\\", zip.NameInArchive(L"C:\\data\\a\\b", false, 0));
    EXPECT_EQ(L"x.txt", zip.NameInArchive(L"D:\\other\\x.txt", false, 1));
    EXPECT_EQ(L"other\\x.txt", zip.NameInArchive(L"D:\\other\\x.txt", true, 1));
    zip.FinishAndClose();
    struct Case {
        const wchar_t* name;
        bool safe;
    };
    const Case names[] = {{L"a\\b.txt", true}, {L"..\\x", false}, {L"a\\..\\..\\x", false}, {L"\\x", false},
                          {L"C:x", false},     {L"a\\. .\\x", false}, {L"a\\.\\x", true}, {L"a\x1f", false},
                          {L"..foo", true}};
    for (const Case& c : names)
        EXPECT_EQ(c.safe, ZipIsSafeRelativeName(c.name)) << Utf8(c.name);
}

TEST(ZipBasics, EngineStatesAndLimits)
{
    std::wstring folder = TestFolder();
    CZipArchive zip;
    zip.ConfigureBuffers(100, 100, 100);
    ASSERT_TRUE(zip.OpenOrCreate((folder + L"\\l.zip").c_str(), CZipStorage::modeCreate));
    EXPECT_FALSE(zip.OpenOrCreate((folder + L"\\other.zip").c_str(), CZipStorage::modeCreate));
    CZipFileHeader templ;
    ASSERT_TRUE(zip.BeginEntryWrite(templ, 6, 0xFFFF));
    EXPECT_FALSE(zip.AssignPassword(L"late"));
    // An empty deflated entry is the two-byte empty stream with CRC 0.
    zip.EndEntryWrite();
    CZipFileHeader first;
    ASSERT_TRUE(zip.CopyEntryHeader(first, 0));
    EXPECT_EQ(L"file0", first.GetEntryName());
    EXPECT_EQ(2u, first.m_compressedSize);
    EXPECT_EQ(0u, first.m_crc32);
    EXPECT_FALSE(zip.CopyEntryHeader(first, 0xFFFF));
    // Closing after an exception without writing leaves no central directory.
    EXPECT_EQ(folder + L"\\l.zip", std::wstring(zip.FinishAndClose(CZipArchive::closeAfterException).GetString()));
    Bytes bytes = ReadFileBytes(folder + L"\\l.zip");
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::string::npos, std::string(bytes.begin(), bytes.end()).find("PK\x05\x06"));
}

TEST(ZipBasics, AtMost65535Entries)
{
    std::wstring archive = TestFolder() + L"\\many.zip";
    CZipMemFile memory;
    CZipArchive zip;
    ASSERT_TRUE(zip.OpenOrCreate(memory, CZipStorage::modeCreate));
    for (int i = 0; i < 65535; ++i) {
        CZipFileHeader templ;
        templ.SetEntryName(std::to_wstring(i).c_str());
        ASSERT_TRUE(zip.BeginEntryWrite(templ, 0, 0xFFFF)) << i;
        zip.EndEntryWrite();
    }
    CZipFileHeader one_more;
    EXPECT_FALSE(zip.BeginEntryWrite(one_more, 0, 0xFFFF));
    zip.FinishAndClose();
    WriteFileBytes(archive, Bytes(memory.GetData(), memory.GetData() + memory.GetLength()));
    EXPECT_EQ("", CheckWithTools(archive));
    // The end record's count 0xFFFF without Zip64 records is read as it stands.
    ASSERT_TRUE(zip.OpenOrCreate(archive.c_str(), CZipStorage::modeOpenReadOnly));
    EXPECT_EQ(65535, zip.GetEntryCount());
    zip.FinishAndClose();
}

TEST(ZipBasics, ForeignBytesInFrontAndEmptyArchives)
{
    std::wstring folder = TestFolder();
    std::wstring archive = folder + L"\\p.zip";
    CZipFileHeader templ;
    templ.SetEntryName(L"x.txt");
    WriteSingleEntry(archive, templ, "prefixed", 6);
    Bytes bytes(100, 'S');
    Bytes body = ReadFileBytes(archive);
    bytes.insert(bytes.end(), body.begin(), body.end());
    WriteFileBytes(archive, bytes);
    CZipArchive zip;
    EXPECT_EQ(0, ZipErrorOf([&] {
        ASSERT_TRUE(zip.OpenOrCreate(archive.c_str(), CZipStorage::modeOpenReadOnly));
        EXPECT_TRUE(zip.VerifyEntry(0));
    }));
    zip.FinishAndClose();

    std::wstring empty = folder + L"\\e.zip";
    EXPECT_EQ(0, ZipErrorOf([&] {
        ASSERT_TRUE(zip.OpenOrCreate(empty.c_str(), CZipStorage::modeCreate));
        zip.FinishAndClose();
    }));
    EXPECT_EQ(22u, ReadFileBytes(empty).size());
    EXPECT_EQ(0, ZipErrorOf([&] { ASSERT_TRUE(zip.OpenOrCreate(empty.c_str(), CZipStorage::modeOpen)); }));
    EXPECT_EQ(0, zip.GetEntryCount());
    zip.FinishAndClose();
    EXPECT_EQ(22u, ReadFileBytes(empty).size());
}

TEST(ZipBasics, TruncatedDeflateStreamIsDamaged)
{
    // The stream's final block is cut off after all expected bytes were produced.
    std::wstring archive = TestFolder() + L"\\cut.zip";
    HostToolResult made = RunHostPython(
        "import sys, struct, zlib\n"
        "data = b'abc' * 1000\n"
        "c = zlib.compressobj(6, zlib.DEFLATED, -15)\n"
        "body = c.compress(data) + c.flush(zlib.Z_FULL_FLUSH)\n"  // no final block
        "crc = zlib.crc32(data)\n"
        "local = struct.pack('<4s5H3I2H', b'PK\\x03\\x04', 20, 0, 8, 0, 33, crc, len(body), len(data), 1, 0) + b'a'\n"
        "cd = struct.pack('<4s6H3I5HII', b'PK\\x01\\x02', 20, 20, 0, 8, 0, 33, crc, len(body), len(data), 1, 0, 0, 0, 0, 0, 0) + b'a'\n"
        "end = struct.pack('<4s4H2IH', b'PK\\x05\\x06', 0, 0, 1, 1, len(cd), len(local) + len(body), 0)\n"
        "open(sys.argv[1], 'wb').write(local + body + cd + end)\n",
        {HostPath(archive)});
    ASSERT_EQ(0, made.exitCode) << made.err;
    CZipArchive zip;
    ASSERT_TRUE(zip.OpenOrCreate(archive.c_str(), CZipStorage::modeOpenReadOnly));
    EXPECT_EQ(201, ZipErrorOf([&] { zip.VerifyEntry(0); }));
    zip.FinishAndClose();
}

} // namespace
