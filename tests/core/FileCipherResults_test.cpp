// Every result code of the file cipher, each from the case that produces it.
#include "core/FileCipher.h"

#include "core/Crc32Digest.h"

#include "tests/core/CipherTestSupport.h"
#include "tests/support/SmallDrive.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <thread>

namespace {

// The largest single block any thread of this program asks for while g_recordLargest
// is set (operator new below).
std::atomic<bool> g_recordLargest{false};
std::atomic<size_t> g_largestBlock{0};

} // namespace

void* operator new(size_t size)
{
    if (g_recordLargest.load(std::memory_order_relaxed)) {
        size_t seen = g_largestBlock.load();
        while (size > seen && !g_largestBlock.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

namespace {

using FileCipherResultTest = CipherTest;

// The four entry points on one source, with a fresh object each.
struct Results {
    int encrypt, decrypt, shared, memory;
};

Results RunAll(const std::wstring& source, const std::wstring& destination)
{
    Results r;
    CString name;
    r.encrypt = CFileCipher().ProcessFile(source.c_str(), destination.c_str(), 0, name, nullptr, FALSE);
    r.decrypt = CFileCipher().ProcessFile(source.c_str(), destination.c_str(), 1, name, nullptr, TRUE);
    r.shared = CFileCipher().DecryptToSharedFile(source.c_str(), destination.c_str(), name);
    CFileCipher cipher;
    r.memory = cipher.DecryptToMemory(source.c_str(), name);
    EXPECT_EQ(r.memory == 0, cipher.m_pDecrypted != nullptr);
    return r;
}

// Encrypts `size` bytes of a fixed pattern into `encrypted`, with a CRC.
void EncryptSample(const std::wstring& dir, const std::wstring& encrypted, size_t size)
{
    const std::wstring plain = dir + L"\\sample.txt";
    WriteFileBytes(plain, RandomBytes(size, 11));
    CString name;
    ASSERT_EQ(0, CFileCipher().ProcessFile(plain.c_str(), encrypted.c_str(), 0, name, nullptr, TRUE));
}

TEST_F(FileCipherResultTest, NoKeyIsMinusOne)
{
    const std::wstring dir = TestFolder(), enc = dir + L"\\enc.dat", out = dir + L"\\out.bin";
    EncryptSample(dir, enc, 300);
    UsePassword(L"");
    Results r = RunAll(enc, out);
    EXPECT_EQ(-1, r.encrypt);
    EXPECT_EQ(-1, r.decrypt);
    EXPECT_EQ(-1, r.shared);
    EXPECT_EQ(-1, r.memory);
    EXPECT_EQ(-1, FileSize(out));  // nothing opened or created
    EXPECT_TRUE(CFileCipher().ReadStoredName(enc.c_str()).IsEmpty());
}

// Not an encrypted file for this key: -1 from every decrypting call, and no
// plaintext behind (the destination ProcessFile created stays empty).
TEST_F(FileCipherResultTest, NotReadableUnderTheKeyIsMinusOne)
{
    const std::wstring dir = TestFolder(), enc = dir + L"\\enc.dat", out = dir + L"\\out.bin";
    const std::wstring plain = dir + L"\\plain.bin";
    WriteFileBytes(plain, Bytes(3, 'x'));
    auto craft = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"write", HostPath(enc), "correct horse", HostPath(plain), "612e747874", "00000000"};
        args.insert(args.end(), extra.begin(), extra.end());
        RunFormatTool(args);
    };
    struct Case {
        const char* label;
        std::function<void()> make;
    } cases[] = {
        {"wrong password", [&] { EncryptSample(dir, enc, 5000); UsePassword(L"wrong"); }},
        {"random bytes", [&] { WriteFileBytes(enc, RandomBytes(4096, 5)); }},
        {"shorter than the headers", [&] { WriteFileBytes(enc, RandomBytes(200, 5)); }},
        {"length beyond the limit", [&] { craft({"4294967307"}); }},
        {"name length 118", [&] { craft({"3", "118"}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UsePassword(L"correct horse");
        c.make();
        Results r = RunAll(enc, out);
        EXPECT_EQ(-1, r.decrypt);
        EXPECT_EQ(-1, r.shared);
        EXPECT_EQ(-1, r.memory);
        EXPECT_EQ(0, FileSize(out));
        EXPECT_EQ(0, r.encrypt);  // encrypting accepts anything
    }
    // The length test is "beyond the limit + 10"; the name is read up to there.
    craft({"4294967306"});
    EXPECT_STREQ(L"a.txt", CFileCipher().ReadStoredName(enc.c_str()));
    craft({"4294967307"});
    EXPECT_STREQ(L"", CFileCipher().ReadStoredName(enc.c_str()));
}

// A file cut inside its data gives its complete blocks and -1, also with a stored CRC:
// the CRC test runs only after a complete decryption.
TEST_F(FileCipherResultTest, TruncatedDataKeepsCompleteBlocks)
{
    const std::wstring dir = TestFolder(), enc = dir + L"\\enc.dat", out = dir + L"\\out.bin";
    EncryptSample(dir, enc, 1000);
    Bytes file = ReadFileBytes(enc);
    file.resize(384 + 3 * 128 + 50);
    WriteFileBytes(enc, file);
    CFileCipher cipher;
    CString name;
    EXPECT_EQ(-1, cipher.ProcessFile(enc.c_str(), out.c_str(), 1, name, nullptr, FALSE));
    EXPECT_EQ(3 * 128, FileSize(out));
    Bytes head = ReadFileBytes(out), original = RandomBytes(1000, 11);
    EXPECT_TRUE(Bytes(original.begin(), original.begin() + 384) == head);
    EXPECT_EQ(-1, cipher.ProcessFile(enc.c_str(), out.c_str(), 1, name, nullptr, TRUE));
}

TEST_F(FileCipherResultTest, MemoryLimit)
{
    const std::wstring dir = TestFolder(), enc = dir + L"\\enc.dat", plain = dir + L"\\plain.bin";
    MakeSparseFile(plain, CFileCipher::kMemoryLimit + 1);
    CString name;
    ASSERT_EQ(0, CFileCipher().ProcessFile(plain.c_str(), enc.c_str(), 0, name, nullptr, FALSE));
    CFileCipher cipher;
    EXPECT_EQ(-1, cipher.DecryptToMemory(enc.c_str(), name));
    EXPECT_EQ(nullptr, cipher.m_pDecrypted);
    EXPECT_EQ(0u, cipher.m_nDecryptedSize);
    DeleteFileW(plain.c_str());

    // A length of 2^32 or more never goes to memory, even below the source limit.
    WriteFileBytes(plain, Bytes(3, 'x'));
    RunFormatTool({"write", HostPath(enc), "correct horse", HostPath(plain), "", "00000000", "4294967296"});
    EXPECT_EQ(-1, cipher.DecryptToMemory(enc.c_str(), name));
    EXPECT_EQ(nullptr, cipher.m_pDecrypted);
}

// A file shorter than the header and data blocks of the length it declares is refused
// before memory of the declared size is taken: 384 bytes declaring 100 MiB cost no
// 100 MiB, and the decryptions to a file size their buffers by the data present. At
// exactly the least size (trailing bytes allowed) the plaintext comes out.
TEST_F(FileCipherResultTest, DeclaredLengthBeyondTheFileTakesNoMemoryForIt)
{
    const std::wstring dir = TestFolder(), enc = dir + L"\\enc.dat", out = dir + L"\\out.bin";
    const std::wstring plain = dir + L"\\plain.bin";
    auto largestBlock = [](const std::function<int()>& run, int& result) {
        g_largestBlock = 0;
        g_recordLargest = true;
        result = run();
        g_recordLargest = false;
        return g_largestBlock.load();
    };
    CString name;
    const struct {
        const char* label;
        std::function<int()> run;
    } calls[] = {
        {"to memory", [&] { return CFileCipher().DecryptToMemory(enc.c_str(), name); }},
        {"to a file", [&] { return CFileCipher().ProcessFile(enc.c_str(), out.c_str(), 1, name, nullptr, TRUE); }},
        {"to a shared file", [&] { return CFileCipher().DecryptToSharedFile(enc.c_str(), out.c_str(), name); }},
    };
    const struct {
        size_t plainBytes;   // data blocks written: ceil(plainBytes / 128)
        uint64_t declared;
        size_t trailer;      // bytes after the data blocks
        int result;
    } files[] = {
        {0, CFileCipher::kMemoryLimit, 0, -1},
        {0, CFileCipher::kMemoryLimit, 1000, -1},
        {200, CFileCipher::kMemoryLimit, 0, -1},
        {3, 129, 0, -1},
        {3, 129, 127, -1},   // a trailer never stands in for a data block
        {3, 128, 0, 0},
        {3, 128, 5000, 0},
    };
    for (const auto& f : files) {
        WriteFileBytes(plain, RandomBytes(f.plainBytes, 4));
        RunFormatTool({"write", HostPath(enc), "correct horse", HostPath(plain), "", "00000000",
                       std::to_string(f.declared)});
        Bytes file = ReadFileBytes(enc);
        file.resize(file.size() + f.trailer, 0x5A);
        WriteFileBytes(enc, file);
        for (const auto& call : calls) {
            SCOPED_TRACE(std::string(call.label) + ", " + std::to_string(file.size()) + " bytes declaring " +
                         std::to_string(f.declared));
            int result = 1;
            EXPECT_GT(size_t{1} << 20, largestBlock(call.run, result));
            EXPECT_EQ(f.result, result);
        }
    }
}

TEST_F(FileCipherResultTest, SourceThatCannotBeOpenedIsMinusTwo)
{
    const std::wstring dir = TestFolder();
    Results r = RunAll(dir + L"\\missing.dat", dir + L"\\out.bin");
    EXPECT_EQ(-2, r.encrypt);
    EXPECT_EQ(-2, r.decrypt);
    EXPECT_EQ(-2, r.shared);
    EXPECT_EQ(-2, r.memory);
    CString name;
    EXPECT_EQ(-2, CFileCipher().ProcessFile((dir + L"\\missing.dat").c_str(), (dir + L"\\o").c_str(), 0, name,
                                            nullptr, TRUE));
    EXPECT_EQ(-1, FileSize(dir + L"\\out.bin"));

    // A source that opens but cannot be read (Linux refuses reads of unmapped
    // memory): no encrypted file of what little was read is reported as done.
    EXPECT_EQ(-2, CFileCipher().ProcessFile(L"Z:\\proc\\self\\mem", (dir + L"\\o").c_str(), 0, name, nullptr, FALSE));
}

TEST_F(FileCipherResultTest, DestinationThatCannotBeWrittenIsMinusThree)
{
    const std::wstring dir = TestFolder(), enc = dir + L"\\enc.dat";
    EncryptSample(dir, enc, 300);
    for (const std::wstring& destination : {dir + L"\\no such folder\\out.bin", dir}) {
        SCOPED_TRACE(Utf8(destination));
        CString name;
        EXPECT_EQ(-3, CFileCipher().ProcessFile(enc.c_str(), destination.c_str(), 0, name, nullptr, FALSE));
        EXPECT_EQ(-3, CFileCipher().ProcessFile(enc.c_str(), destination.c_str(), 1, name, nullptr, TRUE));
        EXPECT_EQ(-3, CFileCipher().DecryptToSharedFile(enc.c_str(), destination.c_str(), name));
    }
}

// A destination drive that fills up is a write failure (-3), also with a stored CRC:
// a full drive is not reported as a damaged file.
TEST_F(FileCipherResultTest, AFullDestinationDriveIsMinusThree)
{
    CSmallDrive drive(256 * 1024);
    if (!drive.Ready())
        GTEST_SKIP() << drive.Why();
    const std::wstring dir = TestFolder(), enc = dir + L"\\enc.dat", out = drive.Root() + L"\\out.bin";
    EncryptSample(dir, enc, 600000);
    CFileCipher cipher;
    CString name;
    BYTE crc[4] = {};
    EXPECT_EQ(-3, cipher.ProcessFile(enc.c_str(), out.c_str(), 1, name, crc, TRUE));
    EXPECT_NE(0, crc[0] | crc[1] | crc[2] | crc[3]) << "the stored CRC is still handed out";
    EXPECT_EQ(-3, cipher.DecryptToSharedFile(enc.c_str(), out.c_str(), name));
    DeleteFileW(out.c_str());
}

// Sizes come from the file system, tried on sparse files: an encryption source above
// 4,294,966,912 bytes would give an encrypted file beyond the 4 GiB that decryption
// accepts. The largest accepted sizes get past the size test to the stop test.
TEST_F(FileCipherResultTest, SourceBeyondTheLimitIsMinusFive)
{
    const std::wstring dir = TestFolder(), big = dir + L"\\big.bin", out = dir + L"\\out.bin";
    CString name;
    MakeSparseFile(big, CFileCipher::kEncryptLimit + 1);
    EXPECT_EQ(-5, CFileCipher().ProcessFile(big.c_str(), out.c_str(), 0, name, nullptr, TRUE));
    MakeSparseFile(big, CFileCipher::kEncryptLimit);
    {
        CFileCipher cipher;
        g_cipherStop = 1;
        EXPECT_EQ(-8, cipher.ProcessFile(big.c_str(), out.c_str(), 0, name, nullptr, FALSE));
    }

    MakeSparseFile(big, CFileCipher::kSourceLimit + 1);
    Results r = RunAll(big, out);
    EXPECT_EQ(-5, r.encrypt);
    EXPECT_EQ(-5, r.decrypt);
    EXPECT_EQ(-5, r.shared);
    EXPECT_EQ(-5, r.memory);
    MakeSparseFile(big, CFileCipher::kSourceLimit);
    CFileCipher cipher;
    g_cipherStop = 1;
    EXPECT_EQ(-8, cipher.ProcessFile(big.c_str(), out.c_str(), 1, name, nullptr, TRUE));
    EXPECT_EQ(-8, cipher.DecryptToSharedFile(big.c_str(), out.c_str(), name));
    EXPECT_EQ(-1, FileSize(out));
    DeleteFileW(big.c_str());
}

TEST_F(FileCipherResultTest, FlippedDataByteIsMinusSix)
{
    const std::wstring dir = TestFolder(), enc = dir + L"\\enc.dat", out = dir + L"\\out.bin";
    EncryptSample(dir, enc, 1000);
    Bytes file = ReadFileBytes(enc);
    file[384 + 2 * 128 + 17] ^= 0x20;
    WriteFileBytes(enc, file);
    CFileCipher cipher;
    CString name;
    BYTE crc[4] = {};
    EXPECT_EQ(-6, cipher.ProcessFile(enc.c_str(), out.c_str(), 1, name, crc, TRUE));
    Bytes original = RandomBytes(1000, 11);
    CCrc32Digest digest;
    digest.AddData(original.data(), original.size());
    BYTE expected[4];
    digest.GetBigEndianBytes(expected);
    EXPECT_EQ(Hex(expected, 4), Hex(crc, 4));  // the stored CRC is handed out
    // Without the CRC test the damage goes unnoticed.
    EXPECT_EQ(0, cipher.ProcessFile(enc.c_str(), out.c_str(), 1, name, nullptr, FALSE));
    EXPECT_FALSE(ReadFileBytes(out) == original);
}

// The checked decryption to memory (the text editor's) tests the stored CRC: a changed data
// byte gives -6 and leaves the plaintext as decrypted, with its name; an intact file, or one
// that stores no CRC, gives 0; a file cut short stays -1. Unchecked (the picture viewers'),
// every complete decryption gives 0 as before.
TEST_F(FileCipherResultTest, CheckedDecryptionToMemoryTestsTheStoredCrc)
{
    const std::wstring dir = TestFolder(), enc = dir + L"\\enc.dat", plain = dir + L"\\notes.txt";
    const Bytes original = RandomBytes(1000, 12);
    WriteFileBytes(plain, original);
    enum class Damage { None, ChangedByte, Cut };
    struct Case {
        const char* label;
        BOOL storeCrc;
        Damage damage;
        int checked, unchecked;
    } cases[] = {
        {"intact", TRUE, Damage::None, 0, 0},
        {"a data byte changed", TRUE, Damage::ChangedByte, CFileCipher::kCrcMismatch, 0},
        {"no CRC stored, intact", FALSE, Damage::None, 0, 0},
        {"no CRC stored, a data byte changed", FALSE, Damage::ChangedByte, 0, 0},
        {"cut inside its data", TRUE, Damage::Cut, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CString name;
        ASSERT_EQ(0, CFileCipher().ProcessFile(plain.c_str(), enc.c_str(), 0, name, nullptr, c.storeCrc));
        Bytes file = ReadFileBytes(enc);
        if (c.damage == Damage::ChangedByte)
            file[384 + 5 * 128 + 9] ^= 0x01;
        if (c.damage == Damage::Cut)
            file.resize(384 + 3 * 128);
        WriteFileBytes(enc, file);
        CFileCipher checked, unchecked;
        CString checkedName;
        EXPECT_EQ(c.checked, checked.DecryptToMemory(enc.c_str(), checkedName, TRUE));
        EXPECT_EQ(c.unchecked, unchecked.DecryptToMemory(enc.c_str(), name));
        if (c.checked == -1) {
            EXPECT_EQ(nullptr, checked.m_pDecrypted);
            continue;
        }
        ASSERT_NE(nullptr, checked.m_pDecrypted);
        ASSERT_EQ(original.size(), checked.m_nDecryptedSize);
        const Bytes got(checked.m_pDecrypted, checked.m_pDecrypted + checked.m_nDecryptedSize);
        EXPECT_EQ(c.damage == Damage::None, got == original);
        EXPECT_STREQ(L"notes.txt", checkedName);
    }
}

TEST_F(FileCipherResultTest, StopBeforeTheStartIsMinusEight)
{
    const std::wstring dir = TestFolder(), enc = dir + L"\\enc.dat", out = dir + L"\\out.bin";
    EncryptSample(dir, enc, 1000);
    CFileCipher cipher;
    CString name;
    g_cipherStop = 1;
    EXPECT_EQ(-8, cipher.ProcessFile(enc.c_str(), out.c_str(), 0, name, nullptr, TRUE));
    EXPECT_EQ(-8, cipher.ProcessFile(enc.c_str(), out.c_str(), 1, name, nullptr, TRUE));
    EXPECT_EQ(-8, cipher.DecryptToSharedFile(enc.c_str(), out.c_str(), name));
    EXPECT_EQ(-1, FileSize(out));
    // Decrypting to memory tests the stop only before full data blocks.
    EXPECT_EQ(-8, cipher.DecryptToMemory(enc.c_str(), name));
    EXPECT_EQ(nullptr, cipher.m_pDecrypted);
    EXPECT_EQ(1, g_cipherStop.load());
    EncryptSample(dir, enc, 100);
    g_cipherStop = 1;
    EXPECT_EQ(0, cipher.DecryptToMemory(enc.c_str(), name));
    // A new cipher object withdraws the stop.
    CFileCipher other;
    EXPECT_EQ(0, g_cipherStop.load());
}

TEST_F(FileCipherResultTest, StopDuringTheDataIsMinusEight)
{
    const std::wstring dir = TestFolder(), enc = dir + L"\\enc.dat", out = dir + L"\\out.bin";
    EncryptSample(dir, enc, 200000);
    const Bytes encrypted = ReadFileBytes(enc), plain = RandomBytes(200000, 11);
    // With the CRC flag the stop stays a stop: it is not tested as damage.
    struct Case {
        const char* label;
        int mode;
        const Bytes& input;
        BOOL crcFlag;
    } cases[] = {{"encrypt", 0, plain, FALSE}, {"decrypt", 1, encrypted, FALSE}, {"decrypt, CRC", 1, encrypted, TRUE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CFileCipher cipher;
        CPipeSource pipe;
        int result = 0;
        std::thread worker([&] {
            CString name;
            result = cipher.ProcessFile(pipe.Path().c_str(), out.c_str(), c.mode, name, nullptr, c.crcFlag);
            pipe.ReleaseConnect();
        });
        pipe.Connect();
        const size_t half = c.input.size() / 2;
        pipe.Write(c.input.data(), half);
        g_cipherStop = 1;
        pipe.Write(c.input.data() + half, c.input.size() - half);
        pipe.Close();
        worker.join();
        g_cipherStop = 0;
        EXPECT_EQ(-8, result);
        int64_t size = FileSize(out);
        EXPECT_LT(size, c.mode == 0 ? static_cast<int64_t>(encrypted.size()) : 200000);
        EXPECT_EQ(0, (size - (c.mode == 0 ? 384 : 0)) % 128);  // ends at a block boundary
    }
}

// The shared destination can be read, not written, by others while it grows.
TEST_F(FileCipherResultTest, SharedFileIsReadableWhileWritten)
{
    const std::wstring dir = TestFolder(), enc = dir + L"\\enc.dat", out = dir + L"\\out.bin";
    EncryptSample(dir, enc, 5000);
    const Bytes encrypted = ReadFileBytes(enc);
    CFileCipher cipher;
    CPipeSource pipe;
    int result = 1;
    CString name;
    std::thread worker([&] {
        result = cipher.DecryptToSharedFile(pipe.Path().c_str(), out.c_str(), name);
        pipe.ReleaseConnect();
    });
    pipe.Connect();
    pipe.Write(encrypted.data(), 1000);
    for (int i = 0; i < 500 && FileSize(out) < 0; ++i)
        Sleep(10);
    HANDLE reader = CreateFileW(out.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, reader);
    HANDLE writer = CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, writer);
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    pipe.Write(encrypted.data() + 1000, encrypted.size() - 1000);
    pipe.Close();
    worker.join();
    EXPECT_EQ(0, result);
    EXPECT_STREQ(L"sample.txt", name);
    DWORD got = 0;
    Bytes seen(6000);
    ReadFile(reader, seen.data(), static_cast<DWORD>(seen.size()), &got, nullptr);
    CloseHandle(reader);
    seen.resize(got);
    EXPECT_TRUE(seen == RandomBytes(5000, 11));
}

// The header alone tells what a decryption to memory would meet: the stored name and the
// declared length under the file's key (over the memory limit too), nothing under another
// key or none.
TEST_F(FileCipherResultTest, ReadHeaderGivesTheDeclaredLengthUnderTheFilesKeyOnly)
{
    const std::wstring dir = TestFolder(), enc = dir + L"\\enc.dat", plain = dir + L"\\plain.bin";
    WriteFileBytes(plain, Bytes(3, 'x'));
    auto craft = [&](const char* length) {
        RunFormatTool({"write", HostPath(enc), "correct horse", HostPath(plain), "612e747874", "00000000", length});
    };
    struct Case {
        const char* label;
        std::function<void()> make;
        const wchar_t* password;
        bool read;
        uint64_t length;
    } cases[] = {
        {"a file of 5000 bytes", [&] { EncryptSample(dir, enc, 5000); }, L"correct horse", true, 5000},
        {"over the memory limit", [&] { craft("104857601"); }, L"correct horse", true, 104857601},
        {"another password", [&] { craft("3"); }, L"wrong", false, 0},
        {"no password", [&] { craft("3"); }, L"", false, 0},
        {"length beyond the limit", [&] { craft("4294967307"); }, L"correct horse", false, 0},
        {"missing", [&] { DeleteFileW(enc.c_str()); }, L"correct horse", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UsePassword(L"correct horse");
        c.make();
        UsePassword(c.password);
        CString name = L"before";
        uint64_t length = 1;
        EXPECT_EQ(c.read, CFileCipher().ReadHeader(enc.c_str(), name, length));
        EXPECT_EQ(c.length, length);
        EXPECT_STREQ(c.read ? (c.length == 5000 ? L"sample.txt" : L"a.txt") : L"", name);
    }
}

} // namespace
