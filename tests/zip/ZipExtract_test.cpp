// Extraction goes through a temporary file that replaces the target only after the
// CRC check: a failed entry leaves the old file as it was and no partial file behind,
// and no plaintext of an encrypted entry. Folder entries change only folders they make.
#include "tests/zip/ZipTestSupport.h"

#include "zip/ZipException.h"
#include "zip/ZipMemFile.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A folder entry's attributes (here hidden, system and read-only) go only on a folder
// the extraction makes: entries that name the destination itself ("/", "./") are
// skipped, an existing folder keeps its attributes, and a file in the way or a folder
// that cannot be made fails the entry.
TEST(ZipExtract, FolderEntriesChangeOnlyFoldersTheyMake)
{
    const std::wstring folder = TestFolder(), archive = folder + L"\\folders.zip", out = folder + L"\\out";
    const struct {
        const char* name;
        int code;
    } entries[] = {{"/", 0},
                   {"./", 0},
                   {"file.txt/", CZipException::fileError},
                   {"existing/", 0},
                   {"blocked/sub/", CZipException::fileError},
                   {"new/", 0}};
    std::string python = "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n";
    for (const auto& entry : entries)
        python += std::string("    i = zipfile.ZipInfo('") + entry.name +
                  "'); i.create_system = 0; i.external_attr = 0x17; z.writestr(i, b'')\n";
    HostToolResult made = RunHostPython(python, {HostPath(archive)});
    ASSERT_EQ(0, made.exitCode) << made.err;
    WriteTree(out, {{L"file.txt", {'f'}}, {L"existing\\", {}}, {L"blocked", {'b'}}});
    const std::wstring kept[] = {out, out + L"\\file.txt", out + L"\\existing", out + L"\\blocked"};
    std::vector<DWORD> before;
    for (const std::wstring& path : kept)
        before.push_back(GetFileAttributesW(path.c_str()));

    CZipArchive zip;
    ASSERT_TRUE(zip.OpenOrCreate(archive.c_str(), CZipStorage::modeOpenReadOnly));
    ASSERT_EQ(std::size(entries), zip.GetEntryCount());
    for (WORD i = 0; i < zip.GetEntryCount(); ++i) {
        bool result = false;
        EXPECT_EQ(entries[i].code, ZipErrorOf([&] { result = zip.UnpackEntry(i, out.c_str(), true); }))
            << entries[i].name;
        EXPECT_EQ(entries[i].code == 0, result) << entries[i].name;
    }
    zip.FinishAndClose();
    for (size_t i = 0; i < std::size(kept); ++i)
        EXPECT_EQ(before[i], GetFileAttributesW(kept[i].c_str())) << Utf8(kept[i]);
    EXPECT_EQ((Bytes{'f'}), ReadFileBytes(out + L"\\file.txt"));
    EXPECT_EQ((Bytes{'b'}), ReadFileBytes(out + L"\\blocked"));
    EXPECT_EQ(DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM),
              GetFileAttributesW((out + L"\\new").c_str()) &
                  (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
        << "a folder made here takes the entry's attributes";
}

// Makes a hard link to the extraction's temporary file at the first progress step: the
// link keeps showing the file's bytes after the file is overwritten or removed.
class LinkTemporaryFile : public CZipActionCallback {
public:
    LinkTemporaryFile(const std::wstring& folder, const std::wstring& link) : m_folder(folder), m_link(link) {}
    bool Report(ULONGLONG) override
    {
        WIN32_FIND_DATAW found;
        HANDLE find = m_linked ? INVALID_HANDLE_VALUE : FindFirstFileW((m_folder + L"\\~zar*.tmp").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            FindClose(find);
            HostToolResult ln = RunHostTool({"/bin/ln", HostPath(m_folder + L"\\" + found.cFileName), HostPath(m_link)});
            m_linked = ln.exitCode == 0;
        }
        return true;
    }
    bool m_linked = false;

private:
    std::wstring m_folder, m_link;
};

// An encrypted entry that fails its check leaves none of its plaintext on the disk: the
// temporary file is overwritten before it is removed.
TEST(ZipExtract, AFailedEncryptedEntryIsWipedBehind)
{
    const std::wstring folder = TestFolder(), archive = folder + L"\\enc.zip", out = folder + L"\\out";
    const Bytes plain = RandomBytes(380000, 4);
    CZipFileHeader templ;
    templ.SetEntryName(L"t.txt");
    WriteSingleEntry(archive, templ, std::string(plain.begin(), plain.end()), 0, L"secret");
    Bytes bytes = ReadFileBytes(archive);
    const size_t data = 30 + (bytes[26] | bytes[27] << 8) + (bytes[28] | bytes[29] << 8) + 12;
    bytes[data + 370000] ^= 0x55;  // stored: the damage shows only in the CRC at the end
    WriteFileBytes(archive, bytes);
    CreateDirectoryW(out.c_str(), nullptr);

    LinkTemporaryFile linker(out, folder + L"\\seen");
    CZipArchive zip;
    ASSERT_TRUE(zip.OpenOrCreate(archive.c_str(), CZipStorage::modeOpenReadOnly));
    ASSERT_TRUE(zip.AssignPassword(L"secret"));
    zip.SetCallback(&linker, CZipActionCallback::kindExtract);
    EXPECT_EQ(CZipException::crcMismatch, ZipErrorOf([&] { zip.UnpackEntry(0, out.c_str(), true); }));
    zip.EndEntryRead(nullptr, true);
    zip.FinishAndClose();
    ASSERT_TRUE(linker.m_linked);
    EXPECT_EQ(0u, FilesIn(out));
    const Bytes seen = ReadFileBytes(folder + L"\\seen");
    EXPECT_EQ(seen.end(), std::search(seen.begin(), seen.end(), plain.begin(), plain.begin() + 64))
        << "the plaintext is still on the disk";
}

} // namespace
