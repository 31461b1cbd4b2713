#include "core/FileCipher.h"

#include "core/CipherFileHandle.h"
#include "core/CpuFeatures.h"
#include "core/Crc32Digest.h"
#include "tests/core/CipherTestSupport.h"

#include <windows.h>

#include <cstring>
#include <thread>

namespace {

using FileCipherTest = CipherTest;

uint64_t EncryptedSize(uint64_t plain)
{
    return 384 + 128 * ((plain + 127) / 128);
}

std::string CrcHex(const Bytes& data)
{
    CCrc32Digest crc;
    crc.AddData(data.data(), data.size());
    BYTE b[4];
    crc.GetBigEndianBytes(b);
    return Hex(b, 4);
}

// The bytes of the plaintext that DecryptToMemory left in the object.
Bytes Decrypted(const CFileCipher& cipher)
{
    return cipher.m_pDecrypted ? Bytes(cipher.m_pDecrypted, cipher.m_pDecrypted + cipher.m_nDecryptedSize) : Bytes();
}

TEST_F(FileCipherTest, RoundTripsToFileSharedFileAndMemory)
{
    const std::wstring dir = TestFolder();
    const size_t sizes[] = {0, 1, 127, 128, 129, 1 << 20, 100 << 20};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::wstring plain = dir + L"\\plain.bin", enc = dir + L"\\enc.dat", out = dir + L"\\out.bin";
        Bytes data = RandomBytes(size, static_cast<uint32_t>(size));
        WriteFileBytes(plain, data);

        CFileCipher cipher;
        CString name;
        ASSERT_EQ(0, cipher.ProcessFile(plain.c_str(), enc.c_str(), 0, name, nullptr, TRUE));
        EXPECT_STREQ(L"plain.bin", name);
        EXPECT_EQ(static_cast<int64_t>(EncryptedSize(size)), FileSize(enc));

        BYTE crc[4] = {};
        name.Empty();
        ASSERT_EQ(0, cipher.ProcessFile(enc.c_str(), out.c_str(), 1, name, crc, TRUE));
        EXPECT_STREQ(L"plain.bin", name);
        EXPECT_EQ(CrcHex(data), Hex(crc, 4));
        EXPECT_TRUE(ReadFileBytes(out) == data);

        name.Empty();
        ASSERT_EQ(0, cipher.DecryptToSharedFile(enc.c_str(), out.c_str(), name));
        EXPECT_STREQ(L"plain.bin", name);
        EXPECT_TRUE(ReadFileBytes(out) == data);

        name.Empty();
        ASSERT_EQ(0, cipher.DecryptToMemory(enc.c_str(), name));
        EXPECT_STREQ(L"plain.bin", name);
        EXPECT_EQ(size, cipher.m_nDecryptedSize);
        EXPECT_TRUE(Decrypted(cipher) == data);
        for (const std::wstring& file : {plain, enc, out})
            DeleteFileW(file.c_str());
    }
}

// The independent implementation reads what each processor path writes: content,
// stored name, CRC, the fixed header bytes and the exact size.
TEST_F(FileCipherTest, IndependentReaderReadsOurFilesOnEveryPath)
{
    const std::wstring dir = TestFolder();
    const bool hasAvx2 = CoreCpuFeatures() & kCpuAvx2;  // before any mask narrows it
    struct Path {
        const char* label;
        uint32_t mask;
    } paths[] = {{"scalar", 0}, {"sse2", kCpuSse2}, {"avx2", ~0u}};
    const std::pair<size_t, const wchar_t*> files[] = {
        {0, L"empty.txt"}, {1, L"r\x00e9sum\x00e9.doc"}, {129, L"\x6587\x4ef6.txt"}, {4099, L"data"}};
    for (const Path& path : paths) {
        SCOPED_TRACE(path.label);
        if (path.mask == ~0u && !hasAvx2)
            continue;
        SetCoreCpuFeatureMask(path.mask);
        for (const auto& [size, fileName] : files) {
            const std::wstring plain = dir + L"\\" + fileName, enc = dir + L"\\enc.dat", out = dir + L"\\py.bin";
            Bytes data = RandomBytes(size, 7);
            WriteFileBytes(plain, data);
            CFileCipher cipher;
            CString name;
            ASSERT_EQ(0, cipher.ProcessFile(plain.c_str(), enc.c_str(), 0, name, nullptr, TRUE));

            std::string report = RunFormatTool({"read", HostPath(enc), "correct horse", HostPath(out)});
            EXPECT_EQ(std::to_string(size), JsonField(report, "length")) << report;
            EXPECT_EQ(Hex(reinterpret_cast<const BYTE*>(Utf8(fileName).c_str()), Utf8(fileName).size() + 1),
                      JsonField(report, "name_hex"));
            EXPECT_EQ(CrcHex(data), JsonField(report, "crc_hex"));
            EXPECT_EQ("true", JsonField(report, "crc_ok"));
            EXPECT_EQ("[1, 0, 1, 0]", JsonField(report, "flags"));
            EXPECT_EQ("0", JsonField(report, "trailing"));
            EXPECT_TRUE(ReadFileBytes(out) == data);
        }
    }
}

// A file of several runs (more than one read and write on the way, each run transformed
// on the thread pool) with its CRC written into the header at the end.
TEST_F(FileCipherTest, IndependentReaderReadsAFileOfSeveralRuns)
{
    const std::wstring dir = TestFolder(), plain = dir + L"\\big.bin", enc = dir + L"\\enc.dat",
                       out = dir + L"\\py.bin";
    const Bytes data = RandomBytes((1 << 20) + 300000 + 77, 21);
    WriteFileBytes(plain, data);
    CFileCipher cipher;
    CString name;
    ASSERT_EQ(0, cipher.ProcessFile(plain.c_str(), enc.c_str(), 0, name, nullptr, TRUE));
    std::string report = RunFormatTool({"read", HostPath(enc), "correct horse", HostPath(out)});
    EXPECT_EQ(CrcHex(data), JsonField(report, "crc_hex"));
    EXPECT_EQ("true", JsonField(report, "crc_ok"));
    EXPECT_TRUE(ReadFileBytes(out) == data);
}

// A destination that cannot seek back (a pipe) still gets the CRC: it is taken from
// the source before the data goes out.
TEST_F(FileCipherTest, EncryptsIntoAPipeWithItsCrc)
{
    const std::wstring dir = TestFolder(), plain = dir + L"\\plain.bin", enc = dir + L"\\enc.dat";
    const std::wstring pipePath = L"\\\\.\\pipe\\quorvel-test-out-" + std::to_wstring(GetCurrentProcessId());
    const Bytes data = RandomBytes(200000, 23);
    WriteFileBytes(plain, data);
    HANDLE pipe = CreateNamedPipeW(pipePath.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1 << 16,
                                   1 << 16, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, pipe);
    int result = 1;
    std::thread writer([&] {
        CFileCipher cipher;
        CString name;
        result = cipher.ProcessFile(plain.c_str(), pipePath.c_str(), 0, name, nullptr, TRUE);
    });
    BOOL connected = ConnectNamedPipe(pipe, nullptr);
    EXPECT_TRUE(connected || GetLastError() == ERROR_PIPE_CONNECTED);
    Bytes received;
    BYTE buffer[65536];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        received.insert(received.end(), buffer, buffer + got);
    writer.join();
    CloseHandle(pipe);
    ASSERT_EQ(0, result);
    WriteFileBytes(enc, received);
    CFileCipher cipher;
    CString name;
    BYTE crc[4] = {};
    EXPECT_EQ(0, cipher.ProcessFile(enc.c_str(), plain.c_str(), 1, name, crc, TRUE));
    EXPECT_EQ(CrcHex(data), Hex(crc, 4));
    EXPECT_TRUE(ReadFileBytes(plain) == data);
}

// Files written by the other implementation decrypt here, also with bytes after the
// last data block; without the CRC flag the stored CRC words stay zero.
TEST_F(FileCipherTest, ReadsFilesOfTheIndependentWriter)
{
    const std::wstring dir = TestFolder();
    const std::wstring plain = dir + L"\\plain.bin", enc = dir + L"\\enc.dat", out = dir + L"\\out.bin";
    for (size_t size : {0, 200, 3000}) {
        SCOPED_TRACE(size);
        Bytes data = RandomBytes(size, 3);
        WriteFileBytes(plain, data);
        RunFormatTool({"write", HostPath(enc), "correct horse", HostPath(plain), Hex(reinterpret_cast<const BYTE*>("notes.txt"), 10),
                       CrcHex(data)});
        HANDLE h = CreateFileW(enc.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        DWORD written;
        WriteFile(h, "trailer bytes", 13, &written, nullptr);
        CloseHandle(h);

        CFileCipher cipher;
        CString name;
        BYTE crc[4];
        ASSERT_EQ(0, cipher.ProcessFile(enc.c_str(), out.c_str(), 1, name, crc, TRUE));
        EXPECT_STREQ(L"notes.txt", name);
        EXPECT_EQ(CrcHex(data), Hex(crc, 4));
        EXPECT_TRUE(ReadFileBytes(out) == data);
        ASSERT_EQ(0, cipher.DecryptToMemory(enc.c_str(), name));
        EXPECT_TRUE(Decrypted(cipher) == data);
        EXPECT_STREQ(L"notes.txt", cipher.ReadStoredName(enc.c_str()));
    }

    WriteFileBytes(plain, Bytes(10, 'x'));
    CFileCipher cipher;
    CString name;
    ASSERT_EQ(0, cipher.ProcessFile(plain.c_str(), enc.c_str(), 0, name, nullptr, FALSE));
    std::string report = RunFormatTool({"read", HostPath(enc), "correct horse", HostPath(out)});
    EXPECT_EQ("[0, 0, 0, 0]", JsonField(report, "crc_words"));
}

// Names are stored as UTF-8 cut at a character boundary to fit 117 bytes, keeping
// the extension, with a NUL when it fits; long names lose characters first. Names
// that the Linux file system under Wine can hold (255 bytes) go through a real
// encryption; the longer ones are written by the other implementation with the bytes
// the rule gives.
TEST_F(FileCipherTest, StoresNamesWithinTheField)
{
    const std::wstring e56(56, L'\x00e9');
    std::wstring cjk200(200, L'\x6587'), emoji;
    for (int i = 0; i < 60; ++i)
        emoji += L"\xD83D\xDE00";
    struct Case {
        std::wstring name, stored;
        bool nul;
    } cases[] = {
        {L"plain.txt", L"plain.txt", true},
        {L"\x00e9t\x00e9 \x00e0 Paris.jpeg", L"\x00e9t\x00e9 \x00e0 Paris.jpeg", true},
        {L"\x6587\x4ef6\x5939.pdf", L"\x6587\x4ef6\x5939.pdf", true},
        {e56 + L".txt", e56 + L".txt", true},                    // 116 bytes
        {e56 + L"a.txt", e56 + L"a.txt", false},                 // 117 bytes
        {e56 + L"\x00e9.txt", e56 + L".txt", true},              // 118 bytes: one character goes
        {cjk200 + L".txt", std::wstring(37, L'\x6587') + L".txt", true},
        {std::wstring(116, L'a') + L".txt", std::wstring(111, L'a') + L".txt", true},
        {emoji + L".txt", emoji.substr(0, 56) + L".txt", true},  // pairs are never split
        {std::wstring(130, L'\x6587'), std::wstring(39, L'\x6587'), false},
        // The 117-byte cut after a space: the space goes, and the NUL fits again.
        {std::wstring(58, L'\x00e9') + L" " + std::wstring(60, L'\x00e9'), std::wstring(58, L'\x00e9'), true},
    };
    const std::wstring dir = TestFolder();
    const std::wstring enc = dir + L"\\enc.dat", out = dir + L"\\out.bin", filler = dir + L"\\filler";
    WriteFileBytes(filler, Bytes(5, 'n'));
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        std::string stored = Utf8(c.stored) + (c.nul ? std::string(1, '\0') : std::string());
        const std::string storedHex = Hex(reinterpret_cast<const BYTE*>(stored.data()), stored.size());
        BYTE bytes[117];
        int count = CFileCipher::StoredNameBytes(c.name.c_str(), bytes);
        EXPECT_EQ(storedHex, Hex(bytes, count));

        CFileCipher cipher;
        CString name;
        if (Utf8(c.name).size() <= 255) {
            const std::wstring plain = dir + L"\\" + c.name;
            WriteFileBytes(plain, Bytes(5, 'n'));
            ASSERT_EQ(0, cipher.ProcessFile(plain.c_str(), enc.c_str(), 0, name, nullptr, FALSE));
            EXPECT_EQ(c.name, name.GetString());  // the caller still learns the full name
            std::string report = RunFormatTool({"read", HostPath(enc), "correct horse", HostPath(out)});
            EXPECT_EQ(storedHex, JsonField(report, "name_hex"));
            DeleteFileW(plain.c_str());
        } else {
            RunFormatTool({"write", HostPath(enc), "correct horse", HostPath(filler), Hex(bytes, count), "00000000"});
        }
        EXPECT_EQ(c.stored, cipher.ReadStoredName(enc.c_str()).GetString());
        ASSERT_EQ(0, cipher.ProcessFile(enc.c_str(), out.c_str(), 1, name, nullptr, FALSE));
        EXPECT_EQ(c.stored, name.GetString());
    }
}

// Stored name bytes from other writers: cut anywhere, invalid, with bytes after a NUL,
// or ending in dots or spaces. An incomplete sequence at the end is dropped, anything
// else invalid becomes U+FFFD, trailing dots and spaces go, and a name with anything
// else never reads as empty. A name that leaves nothing (none stored, or only dots and
// spaces) reads as the substitute, told apart from a file stored under that name: an
// empty name still means only that the header does not read under the key.
TEST_F(FileCipherTest, ReadsStoredNamesLeniently)
{
    const std::string cjk39 = [] {
        std::string s;
        for (int i = 0; i < 39; ++i)
            s += "\xe6\x96\x87";
        return s;
    }();
    const std::pair<std::string, std::wstring> cases[] = {
        {"abc\xe4\xb8", L"abc"},
        {"\xe4\xb8", L"\xfffd"},
        {"ab\xff" "cd", L"ab\xfffd" L"cd"},
        {"\xc0\xaf.txt", L"\xfffd\xfffd.txt"},
        {"\xed\xa0\x80x", L"\xfffd\xfffd\xfffdx"},
        {"\xf0\x9f\x98\x80.png", L"\xD83D\xDE00.png"},
        {std::string("name.txt\0junk", 13), L"name.txt"},
        {cjk39, std::wstring(39, L'\x6587')},
        {cjk39.substr(0, 116), std::wstring(38, L'\x6587')},
        // Trailing dots and spaces, which no file name keeps, go.
        {"report ", L"report"},
        {"notes.", L"notes"},
        {"draft . .", L"draft"},
        // Nothing left: the substitute (shown here as an empty text).
        {"", L""},
        {std::string(1, '\0'), L""},
        {". .", L""},
        {" . ", L""},
        {"Unnamed", L"Unnamed"},
    };
    const std::wstring dir = TestFolder();
    const std::wstring plain = dir + L"\\plain.bin", enc = dir + L"\\enc.dat", out = dir + L"\\out.bin";
    WriteFileBytes(plain, Bytes(3, 'x'));
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(Hex(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
        RunFormatTool({"write", HostPath(enc), "correct horse", HostPath(plain),
                       Hex(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()), "00000000"});
        const bool substituted = text.empty();
        const std::wstring expected = substituted ? CFileCipher::kUnnamedFileName : text;
        CFileCipher cipher;
        cipher.m_bNameSubstituted = !substituted;
        EXPECT_EQ(expected, cipher.ReadStoredName(enc.c_str()).GetString());
        EXPECT_EQ(substituted, cipher.m_bNameSubstituted);
        CString name(L"old");
        cipher.m_bNameSubstituted = !substituted;
        ASSERT_EQ(0, cipher.DecryptToMemory(enc.c_str(), name));
        EXPECT_EQ(expected, name.GetString());
        EXPECT_EQ(substituted, cipher.m_bNameSubstituted);
        cipher.m_bNameSubstituted = !substituted;
        ASSERT_EQ(0, cipher.ProcessFile(enc.c_str(), out.c_str(), 1, name, nullptr, TRUE));
        EXPECT_EQ(expected, name.GetString());
        EXPECT_EQ(substituted, cipher.m_bNameSubstituted);
    }
}

TEST_F(FileCipherTest, SameContentEncryptsDifferently)
{
    const std::wstring dir = TestFolder();
    const std::wstring plain = dir + L"\\p.txt", a = dir + L"\\a.dat", b = dir + L"\\b.dat";
    Bytes data = RandomBytes(1000, 9);
    WriteFileBytes(plain, data);
    CFileCipher cipher;
    CString name;
    ASSERT_EQ(0, cipher.ProcessFile(plain.c_str(), a.c_str(), 0, name, nullptr, TRUE));
    ASSERT_EQ(0, cipher.ProcessFile(plain.c_str(), b.c_str(), 0, name, nullptr, TRUE));
    Bytes fa = ReadFileBytes(a), fb = ReadFileBytes(b);
    ASSERT_EQ(fa.size(), fb.size());
    EXPECT_NE(0, memcmp(fa.data(), fb.data(), 128));  // IV blocks
    for (size_t block = 1; block < fa.size() / 128; ++block)
        EXPECT_NE(0, memcmp(&fa[block * 128], &fb[block * 128], 128)) << block;
    ASSERT_EQ(0, cipher.DecryptToMemory(a.c_str(), name));
    EXPECT_TRUE(Decrypted(cipher) == data);
    ASSERT_EQ(0, cipher.DecryptToMemory(b.c_str(), name));
    EXPECT_TRUE(Decrypted(cipher) == data);
}

TEST_F(FileCipherTest, AFileBeingReadCanBeRenamedAndDeleted)
{
    // A viewer that reads an encrypted file must not make a job's rename or delete of it
    // fail: the reading handle shares both.
    const std::wstring dir = TestFolder();
    const std::wstring path = dir + L"\\held.dat", moved = dir + L"\\moved.dat";
    Bytes data = RandomBytes(300, 3);
    WriteFileBytes(path, data);
    CCipherFileHandle reader;
    ASSERT_TRUE(reader.OpenRead(path.c_str()));
    BYTE first[100];
    ASSERT_EQ(100u, reader.Read(first, sizeof first));
    EXPECT_TRUE(MoveFileW(path.c_str(), moved.c_str())) << GetLastError();
    EXPECT_TRUE(DeleteFileW(moved.c_str())) << GetLastError();
    BYTE rest[200];
    EXPECT_EQ(200u, reader.Read(rest, sizeof rest)) << "the open file still reads";
    EXPECT_EQ(0, memcmp(rest, data.data() + 100, 200));
}

} // namespace

// Text from memory (the secure editor's Save) is encrypted as a file with that content
// would be: the other implementation reads back the bytes, the stored name and the CRC.
TEST_F(FileCipherTest, EncryptsFromMemoryWithNameAndCrc)
{
    const std::wstring dir = TestFolder();
    const std::wstring enc = dir + L"\\memory.dat", out = dir + L"\\memory.out";
    for (size_t size : {0, 127, 128, 5000}) {
        SCOPED_TRACE(size);
        Bytes data = RandomBytes(size, 7);
        CFileCipher cipher;
        ASSERT_EQ(0, cipher.EncryptFromMemory(data.data(), data.size(), L"notes.cpp", enc.c_str(), TRUE));
        std::string report = RunFormatTool({"read", HostPath(enc), "correct horse", HostPath(out)});
        EXPECT_EQ(std::to_string(size), JsonField(report, "length")) << report;
        EXPECT_EQ(Hex(reinterpret_cast<const BYTE*>("notes.cpp"), 10), JsonField(report, "name_hex"));
        EXPECT_EQ("true", JsonField(report, "crc_ok"));
        EXPECT_TRUE(ReadFileBytes(out) == data);
    }
    ClearFileKey();
    CFileCipher cipher;
    EXPECT_EQ(-1, cipher.EncryptFromMemory(nullptr, 0, L"x.txt", enc.c_str(), TRUE)) << "no key";
}
