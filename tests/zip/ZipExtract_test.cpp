// Extraction goes through a temporary file that replaces the target only after the
// CRC check: a failed entry leaves the old file as it was and no partial file behind.
#include "tests/zip/ZipTestSupport.h"

#include "zip/ZipException.h"
#include "zip/ZipMemFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// One stored entry "t.txt"; with `damaged` one data byte is flipped after writing.
void WriteEntry(const std::wstring& archive, const Bytes& data, bool damaged)
{
    CZipFileHeader templ;
    templ.SetEntryName(L"t.txt");
    WriteSingleEntry(archive, templ, std::string(data.begin(), data.end()), 0);
    if (damaged) {
        Bytes bytes = ReadFileBytes(archive);
        bytes[30 + 5 + 2] ^= 0x55;
        WriteFileBytes(archive, bytes);
    }
}

size_t FilesIn(const std::wstring& folder)
{
    size_t n = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        n += item.is_regular_file();
    return n;
}

TEST(ZipExtract, TargetIsReplacedOnlyByACheckedEntry)
{
    struct Case {
        const char* name;
        bool damaged;
        bool readOnlyTarget;
        int overwrite;
        int code;
        bool replaced;
    };
    const Case cases[] = {
        {"good entry", false, false, 0, 0, true},
        {"crc mismatch", true, false, 0, CZipException::crcMismatch, false},
        {"read-only target", false, true, 0, CZipException::removeFailed, false},
        {"read-only target, allowed", false, true, CZipArchive::overwriteReadOnly, 0, true},
        {"newer target kept", false, false, CZipArchive::overwriteOnlyNewer, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring folder = TestFolder();
        std::wstring archive = folder + L"\\a.zip";
        Bytes fresh(10000, 'n');
        WriteEntry(archive, fresh, c.damaged);
        std::wstring out = folder + L"\\out";
        Bytes old = {'o', 'l', 'd'};
        WriteTree(out, {{L"t.txt", old}});
        if (c.readOnlyTarget)
            SetFileAttributesW((out + L"\\t.txt").c_str(), FILE_ATTRIBUTE_READONLY);

        CZipArchive zip;
        ASSERT_TRUE(zip.OpenOrCreate(archive.c_str(), CZipStorage::modeOpenReadOnly));
        bool result = false;
        EXPECT_EQ(c.code, ZipErrorOf([&] { result = zip.UnpackEntry(0, out.c_str(), true, nullptr, c.overwrite); }));
        zip.EndEntryRead(nullptr, true);
        zip.FinishAndClose();
        EXPECT_EQ(c.code == 0, result);
        SetFileAttributesW((out + L"\\t.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(c.replaced ? fresh : old, ReadFileBytes(out + L"\\t.txt"));
        EXPECT_EQ(1u, FilesIn(out)) << "a temporary file was left behind";
    }
}

TEST(ZipExtract, EntryTimesAndAttributesReachTheFile)
{
    std::wstring folder = TestFolder();
    std::wstring archive = folder + L"\\a.zip";
    CZipFileHeader templ;
    templ.SetEntryName(L"dir\\f.txt");
    templ.SetSystemAttributes(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
    templ.SetModificationTime(1600000000, false);  // 2020-09-13 12:26:40 UTC
    WriteSingleEntry(archive, templ, "abc", 6);
    ASSERT_TRUE(UnpackAll(archive, folder + L"\\out"));
    std::wstring file = folder + L"\\out\\dir\\f.txt";
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data));
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    ULONGLONG t = static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    EXPECT_EQ((1600000000ull + 11644473600ull) * 10000000ull, t);
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}

} // namespace
