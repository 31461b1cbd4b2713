// Bad archives are refused with the error and its text, and their bytes stay as they
// were; nothing is written outside the destination folder.
#include "tests/zip/ZipTestSupport.h"

#include "zip/ZipException.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Python helpers shared by the fixtures: `path` is sys.argv[1].
const char* kPrelude =
    "import sys, struct, zipfile, zlib\n"
    "path = sys.argv[1]\n"
    "def plain(entries, method=zipfile.ZIP_DEFLATED):\n"
    "    with zipfile.ZipFile(path, 'w', method) as z:\n"
    "        for name, data in entries: z.writestr(name, data)\n"
    "def patch(offset, fmt, value):\n"
    "    d = bytearray(open(path, 'rb').read())\n"
    "    if offset < 0: offset += len(d)\n"
    "    struct.pack_into(fmt, d, offset, value)\n"
    "    open(path, 'wb').write(d)\n"
    "def central(i):\n"
    "    d = open(path, 'rb').read(); at = -1\n"
    "    for _ in range(i + 1): at = d.index(b'PK\\x01\\x02', at + 1)\n"
    "    return at\n";

enum Stage { atOpen, atVerify, atUnpack };

struct Fault {
    const char* name;
    std::string python;  // writes the archive at sys.argv[1]
    const wchar_t* password;
    Stage stage;
    int code;  // 0: refused with false
};

std::string ErrorText(int code)
{
    CZipException e(code);
    wchar_t text[512];
    return e.GetErrorMessage(text, 512) ? Utf8(text) : std::string();
}

TEST(ZipRefusals, BadArchivesRaiseTheirErrorAndStayUnchanged)
{
    const Fault faults[] = {
        {"no end record", "open(path, 'wb').write(bytes(range(256)) * 40)\n", nullptr, atOpen,
         CZipException::noEndRecord},
        {"truncated", "plain([('a.txt', b'x' * 5000), ('b.txt', b'y' * 5000)])\n"
                      "d = open(path, 'rb').read(); open(path, 'wb').write(d[200:])\n",
         nullptr, atOpen, CZipException::damagedArchive},
        {"zip64 end records",
         // Zip64 records with the end record's offset saturated, as large archives have it.
         "zipfile.ZIP64_LIMIT = 0\nplain([('a.txt', b'abc')])\npatch(-6, '<I', 0xFFFFFFFF)\n", nullptr, atOpen,
         CZipException::zip64Required},
        {"duplicate offsets", "plain([('a.txt', b'a' * 100), ('b.txt', b'b' * 100)])\n"
                              "patch(central(1) + 42, '<I', 0)\n",
         nullptr, atOpen, CZipException::damagedArchive},
        {"overlapping entries",
         // Entry a's stored data holds entry b whole: b's local header lies inside a.
         "inner = zipfile.ZipInfo('b.txt'); body = b'b' * 50\n"
         "lb = struct.pack('<4s5H3I2H', b'PK\\x03\\x04', 20, 0, 0, 0, 33, zlib.crc32(body), 50, 50, 5, 0) + b'b.txt' + body\n"
         "la = struct.pack('<4s5H3I2H', b'PK\\x03\\x04', 20, 0, 0, 0, 33, zlib.crc32(lb), len(lb), len(lb), 5, 0) + b'a.txt'\n"
         "ca = struct.pack('<4s6H3I5HII', b'PK\\x01\\x02', 20, 20, 0, 0, 0, 33, zlib.crc32(lb), len(lb), len(lb), 5, 0, 0, 0, 0, 0, 0) + b'a.txt'\n"
         "cb = struct.pack('<4s6H3I5HII', b'PK\\x01\\x02', 20, 20, 0, 0, 0, 33, zlib.crc32(body), 50, 50, 5, 0, 0, 0, 0, 0, len(la)) + b'b.txt'\n"
         "cd = ca + cb; start = len(la) + len(lb)\n"
         "end = struct.pack('<4s4H2IH', b'PK\\x05\\x06', 0, 0, 2, 2, len(cd), start, 0)\n"
         "open(path, 'wb').write(la + lb + cd + end)\n",
         nullptr, atVerify, CZipException::damagedArchive},
        {"crc mismatch", "plain([('a.txt', b'hello world' * 10)], zipfile.ZIP_STORED)\n"
                         "patch(40, 'B', ord('H'))\n",
         nullptr, atVerify, CZipException::crcMismatch},
        {"crc mismatch on extraction", "plain([('a.txt', b'hello world' * 10)], zipfile.ZIP_STORED)\n"
                                       "patch(40, 'B', ord('H'))\n",
         nullptr, atUnpack, CZipException::crcMismatch},
        {"unsupported method", "plain([('a.txt', b'abc' * 1000)], zipfile.ZIP_BZIP2)\n", nullptr, atVerify, 0},
        {"name leaves the destination", "plain([('../evil.txt', b'evil')])\n", nullptr, atUnpack,
         CZipException::damagedArchive},
        {"name climbs inside", "plain([('a/../../evil.txt', b'evil')])\n", nullptr, atUnpack,
         CZipException::damagedArchive},
        {"name with a stream", "plain([('a.txt:evil', b'evil')])\n", nullptr, atUnpack, CZipException::damagedArchive},
        {"name with control characters", "plain([('a\\x01.txt', b'evil')])\n", nullptr, atUnpack,
         CZipException::damagedArchive},
        // The end record's count must account for every record of the directory.
        {"count short of the directory", "plain([('a.txt', b'a'), ('b.txt', b'b'), ('c.txt', b'c')])\n"
                                         "patch(-14, '<H', 1)\npatch(-12, '<H', 1)\n",
         nullptr, atOpen, CZipException::tooManyEntries},
        {"count wrapped past 65,535",
         // 65,537 entries with the 64-bit end records replaced by a plain end record
         // that holds the count modulo 65,536, as some tools write it.
         "with zipfile.ZipFile(path, 'w', zipfile.ZIP_STORED) as z:\n"
         "    for i in range(65537): z.writestr(str(i), b'')\n"
         "d = open(path, 'rb').read(); z64 = d.rindex(b'PK\\x06\\x06')\n"
         "size, offset = struct.unpack_from('<QQ', d, z64 + 40)\n"
         "open(path, 'wb').write(d[:z64] + struct.pack('<4s4H2IH', b'PK\\x05\\x06', 0, 0, 1, 1, size, offset, 0))\n",
         nullptr, atOpen, CZipException::tooManyEntries},
        {"directory longer than its records",
         "plain([('a.txt', b'a')])\n"
         "d = open(path, 'rb').read(); e = d.rindex(b'PK\\x05\\x06')\n"
         "size = struct.unpack_from('<I', d, e + 12)[0]\n"
         "open(path, 'wb').write(d[:e] + bytes(10) + d[e:])\npatch(-10, '<I', size + 10)\n",
         nullptr, atOpen, CZipException::damagedArchive},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        std::wstring folder = TestFolder();
        std::wstring archive = folder + L"\\bad.zip";
        HostToolResult made = RunHostPython(std::string(kPrelude) + fault.python, {HostPath(archive)});
        ASSERT_EQ(0, made.exitCode) << made.err;
        Bytes before = ReadFileBytes(archive);
        // Both open modes: read-write (1) and read-only (3).
        for (int mode : {CZipStorage::modeOpen, CZipStorage::modeOpenReadOnly}) {
            CZipArchive zip;
            bool result = true;
            int code = ZipErrorOf([&] {
                zip.OpenOrCreate(archive.c_str(), mode);
                if (fault.password)
                    zip.AssignPassword(fault.password);
                if (fault.stage == atVerify)
                    result = zip.VerifyEntry(0);
                else if (fault.stage == atUnpack)
                    result = zip.UnpackEntry(0, (folder + L"\\dest\\inner").c_str());
            });
            if (code != 0)
                zip.EndEntryRead(nullptr, true);
            zip.FinishAndClose();
            EXPECT_EQ(fault.code, code) << ErrorText(code);
            if (fault.code == 0) {
                EXPECT_FALSE(result);
            }
            EXPECT_EQ(before, ReadFileBytes(archive)) << "mode " << mode;
        }
        EXPECT_FALSE(std::filesystem::exists(folder + L"\\dest\\evil.txt"));
        EXPECT_FALSE(std::filesystem::exists(folder + L"\\evil.txt"));
        if (std::filesystem::exists(folder + L"\\dest\\inner")) {
            EXPECT_TRUE(std::filesystem::is_empty(folder + L"\\dest\\inner")) << "a partial file was left";
        }
    }
}

// Every component of an extracted name must be one plain file name, below a short
// destination and below one beyond 260 characters alike (where the system would create
// names that Windows programs cannot open or delete): device names with or without an
// extension, trailing dots and spaces, wildcards. Nothing is created for them.
TEST(ZipRefusals, NamesWindowsRefusesAreRefusedWhateverTheDestination)
{
    const char* names[] = {"CON", "con.txt", "sub/AUX", "Com1.log", "lpt9/x.txt", "lpt1/", "dir./f.txt",
                           "space ", "dir /f.txt", "what?.txt", "folder /"};
    const std::wstring folder = TestFolder(), archive = folder + L"\\names.zip";
    std::string python = "import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n";
    for (const char* name : names)
        python += std::string("    z.writestr('") + name + "', b'' if '" + name + "'.endswith('/') else b'x')\n";
    HostToolResult made = RunHostPython(python, {HostPath(archive)});
    ASSERT_EQ(0, made.exitCode) << made.err;
    const std::wstring shortDestination = folder + L"\\short";
    const std::wstring longDestination =
        folder + L"\\" + std::wstring(120, L'l') + L"\\" + std::wstring(120, L'o') + L"\\" + std::wstring(60, L'n');
    ASSERT_GT(longDestination.size(), 260u);
    for (const std::wstring& destination : {shortDestination, longDestination}) {
        SCOPED_TRACE(destination.size());
        CZipArchive zip;
        ASSERT_TRUE(zip.OpenOrCreate(archive.c_str(), CZipStorage::modeOpenReadOnly));
        ASSERT_EQ(std::size(names), zip.GetEntryCount());
        for (WORD i = 0; i < zip.GetEntryCount(); ++i) {
            EXPECT_EQ(CZipException::damagedArchive,
                      ZipErrorOf([&] { zip.UnpackEntry(i, destination.c_str(), true); }))
                << names[i];
            zip.EndEntryRead(nullptr, true);
        }
        zip.FinishAndClose();
        std::error_code error;
        EXPECT_FALSE(std::filesystem::exists(L"\\\\?\\" + destination, error)) << "nothing was created";
    }
}

TEST(ZipRefusals, WrongPasswordAndAesEntries)
{
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        const wchar_t* password;
        int code;
    };
    const Case cases[] = {
        {"wrong password", {"zip", "-q", "-P", "right", "../x.zip", "f.txt"}, L"wrong", CZipException::wrongPassword},
        {"no password", {"zip", "-q", "-P", "right", "../x.zip", "f.txt"}, nullptr, CZipException::wrongPassword},
        {"aes", {"7z", "a", "-tzip", "-mem=AES256", "-pright", "../x.zip", "f.txt"}, L"right", CZipException::aesRequired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring folder = TestFolder();
        WriteTree(folder + L"\\src", {{L"f.txt", Bytes(4000, 'f')}});
        ASSERT_EQ(0, RunHostTool(c.argv, HostPath(folder + L"\\src")).exitCode);
        std::wstring archive = folder + L"\\x.zip";
        Bytes before = ReadFileBytes(archive);
        CZipArchive zip;
        ASSERT_TRUE(zip.OpenOrCreate(archive.c_str(), CZipStorage::modeOpen));
        if (c.password)
            zip.AssignPassword(c.password);
        EXPECT_EQ(c.code, ZipErrorOf([&] { zip.VerifyEntry(0); }));
        EXPECT_EQ(c.code, ZipErrorOf([&] { zip.UnpackEntry(0, (folder + L"\\out").c_str()); }));
        zip.EndEntryRead(nullptr, true);
        zip.FinishAndClose();
        EXPECT_EQ(before, ReadFileBytes(archive));
        EXPECT_FALSE(std::filesystem::exists(folder + L"\\out\\f.txt"));
    }
}

TEST(ZipRefusals, ErrorTexts)
{
    const std::pair<int, const char*> texts[] = {
        {201, "Damaged or not a zip file."},
        {202, "Crc is mismatched."},
        {213, "An incorrect password set for the file being decrypted."},
        {221, "The central directory was not found in the archive (or you were trying to open not the last volume of "
              "a segmented archive)."},
        {222, "The Zip64 format has not been enabled for the library, but is required to use the archive."},
        {223, "WinZip AES encryption has not been enabled for the library, but is required to decompress the archive."},
        {505, "Not enough memory."},
        {28, "No space left on device."},
    };
    for (const auto& [code, text] : texts)
        EXPECT_EQ(text, ErrorText(code)) << code;
    // Codes with a lead text add the system's message.
    CZipException removal(CZipException::removeFailed, L"x", ERROR_ACCESS_DENIED);
    wchar_t text[512];
    ASSERT_TRUE(removal.GetErrorMessage(text, 512));
    EXPECT_EQ(0, wcsncmp(text, L"Error while removing a file (", 29)) << Utf8(text);
    EXPECT_EQ(L')', text[wcslen(text) - 2]);
    // A tiny buffer gets a cut, terminated text.
    wchar_t small[5];
    ASSERT_TRUE(CZipException(201).GetErrorMessage(small, 5));
    EXPECT_STREQ(L"Dama", small);
    EXPECT_FALSE(CZipException(201).GetErrorMessage(nullptr, 5));
}

} // namespace
