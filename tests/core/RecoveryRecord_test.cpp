#include "core/RecoveryRecord.h"

#include "core/Crc32Digest.h"
#include "core/FileCipher.h"
#include "tests/core/CipherTestSupport.h"
#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// An independent reading of the record layout: Python rebuilds the record that
// should follow the first `length` bytes of the file and compares it byte for byte.
const char* const kExpectRecord = R"(
import struct, sys, zlib
path, length = sys.argv[1], int(sys.argv[2])
data = open(path, 'rb').read()
region = data[:length]
m = min(max(-(-length // 200), 1024), 102400)
blocks = [region[i:i + m].ljust(m, b'\0') for i in range(0, length, m)]
parity = 0
for b in blocks:
    parity ^= int.from_bytes(b, 'little')
n = len(blocks)
record = (b'\x2b\x16\x80\x08' + struct.pack('<II', m, n)
          + b''.join(struct.pack('>I', zlib.crc32(b)) for b in blocks)
          + parity.to_bytes(m, 'little') + struct.pack('<I', 12 + 4 * n + m) + b'\xff\xe6\x56\x07')
print('same' if data[length:] == record else 'differs: %d bytes, expected %d' % (len(data) - length, len(record)))
)";

void WriteAt(const std::wstring& path, ULONGLONG offset, const Bytes& data)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    DWORD written = 0;
    EXPECT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN));
    EXPECT_TRUE(WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr));
    CloseHandle(h);
}

Bytes ReadAt(const std::wstring& path, ULONGLONG offset, size_t count)
{
    Bytes out(count);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, h);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    DWORD got = 0;
    EXPECT_TRUE(SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && ReadFile(h, out.data(), static_cast<DWORD>(count), &got, nullptr));
    out.resize(got);
    CloseHandle(h);
    return out;
}

// A file of `length` random bytes with a record appended.
Bytes MakeProtected(const std::wstring& path, size_t length)
{
    WriteFileBytes(path, RandomBytes(length, static_cast<uint32_t>(length)));
    CRecoveryRecord record;
    EXPECT_EQ(0, record.Append(path.c_str()));
    return ReadFileBytes(path);
}

TEST(CRecoveryRecord, AppendWritesTheLayoutAndVerifyAcceptsIt)
{
    std::wstring path = TestFolder() + L"\\protected.bin";
    struct Case {
        size_t length;
        DWORD blockSize;
    } cases[] = {
        {0, 1024},         {512, 1024},     {1000, 1024},        {204800, 1024},
        {204801, 1025},    {1 << 20, 5243}, {50 << 20, 102400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes");
        Bytes data = RandomBytes(c.length, 11);
        WriteFileBytes(path, data);
        CRecoveryRecord record;
        ASSERT_EQ(0, record.Append(path.c_str()));
        HostToolResult check = RunHostPython(kExpectRecord, {HostPath(path), std::to_string(c.length)});
        EXPECT_EQ("same\n", check.out) << check.err;

        int badIndex = 7, badCount = 7;
        EXPECT_EQ(0, record.Verify(path.c_str(), badIndex, badCount));
        EXPECT_EQ(-1, badIndex);
        EXPECT_EQ(0, badCount);
        EXPECT_EQ(c.blockSize, record.m_blockSize);
        const size_t blocks = (c.length + c.blockSize - 1) / c.blockSize;
        EXPECT_EQ(blocks, record.m_blocks);
        // The stored CRCs as read back: those of the zero-extended blocks.
        ASSERT_EQ(blocks, record.GetBlockCrcs().size());
        for (size_t i = 0; i < blocks; i += std::max<size_t>(1, blocks / 7)) {
            Bytes block(c.blockSize, 0);
            std::copy(data.begin() + i * c.blockSize, data.begin() + std::min<size_t>(c.length, (i + 1) * c.blockSize), block.begin());
            EXPECT_EQ(Crc32Update(0, block.data(), block.size()), record.GetBlockCrcs()[i]) << "block " << i;
        }
        record.ClearBlockCrcs();
        EXPECT_TRUE(record.GetBlockCrcs().empty());
    }
}

TEST(CRecoveryRecord, OneDamagedByteIsFoundAndRepaired)
{
    struct Case {
        size_t length;  // 10,000: nine full blocks of 1024 and one of 784; 10,240: ten full blocks
        size_t damaged;
        int index;
    } cases[] = {
        {10000, 0, 0}, {10000, 5000, 4}, {10000, 9216, 9}, {10000, 9999, 9}, {10240, 1024, 1}, {10240, 10239, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes, damage at " << c.damaged);
        std::wstring path = TestFolder() + L"\\damaged.bin";
        Bytes intact = MakeProtected(path, c.length);
        WriteAt(path, c.damaged, {static_cast<unsigned char>(intact[c.damaged] ^ 0x10)});

        CRecoveryRecord record;
        int badIndex = 0, badCount = 0;
        EXPECT_EQ(5, record.Verify(path.c_str(), badIndex, badCount));
        EXPECT_EQ(c.index, badIndex);
        EXPECT_EQ(1, badCount);
        EXPECT_EQ(0, record.Repair(path.c_str()));
        EXPECT_EQ(intact, ReadFileBytes(path));
        EXPECT_EQ(0, record.Verify(path.c_str(), badIndex, badCount));
        EXPECT_EQ(-1, badIndex);
    }
}

TEST(CRecoveryRecord, DamageThatCannotBeRepairedLeavesTheFileAlone)
{
    const size_t length = 10000;  // blocks of 1024; the record starts at 10,000
    const size_t crcList = length + 12, parity = crcList + 4 * 10;
    struct Case {
        const char* name;
        std::vector<size_t> damaged;
        int verify, index, count, repair;
    } cases[] = {
        {"two blocks", {100, 5000}, 4, 4, 2, 4},
        {"three blocks", {100, 2000, 9999}, 4, 9, 3, 4},
        {"the parity block only", {parity + 17}, 0, -1, 0, 3},
        {"a stored CRC: its good block looks bad", {crcList + 4 * 3 + 1}, 5, 3, 1, 3},
        {"nothing", {}, 0, -1, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring path = TestFolder() + L"\\damaged.bin";
        Bytes damaged = MakeProtected(path, length);
        for (size_t at : c.damaged)
            damaged[at] ^= 0x01;
        WriteFileBytes(path, damaged);

        CRecoveryRecord record;
        int badIndex = 0, badCount = 0;
        EXPECT_EQ(c.verify, record.Verify(path.c_str(), badIndex, badCount));
        EXPECT_EQ(c.index, badIndex);
        EXPECT_EQ(c.count, badCount);
        EXPECT_EQ(c.repair, record.Repair(path.c_str()));
        EXPECT_EQ(damaged, ReadFileBytes(path));
    }
}

void PutLe32(Bytes& data, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

TEST(CRecoveryRecord, BadOrMissingRecordsAreRefused)
{
    const size_t length = 10000;
    const size_t start = length, n = 10, m = 1024, d = 12 + 4 * n + m;
    const size_t size = start + d + 8;
    struct Case {
        const char* name;
        size_t at;        // where the change goes
        uint32_t value;   // 32-bit little-endian value written there
        int result;
        DWORD blockSize;  // as read, for the record's own refusals
    } cases[] = {
        {"end tag", size - 4, 0x0756E6FE, 2, 1024},
        {"start tag", start, 0x0880162C, 2, 1024},
        {"d beyond the file", size - 8, static_cast<uint32_t>(size + 1), 2, 1024},
        // The twelve bytes a start tag would open reach past the end of the file.
        {"d of 0", size - 8, 0, 2, 1024},
        {"d of 3", size - 8, 3, 2, 1024},
        {"d leaves no room before the record", size - 8, static_cast<uint32_t>(size - 4), 3, 1024},
        {"block size 0", start + 4, 0, 3, 0},
        {"block size over 102,400", start + 4, 102401, 3, 0},
        {"n does not match d", start + 8, n + 1, 3, 1024},
        // 4n wraps around 32 bits to the same d: only 64-bit arithmetic sees it,
        // and nothing of 4 GiB may be allocated for it.
        {"n far beyond the file", start + 8, static_cast<uint32_t>(n + 0x40000000), 3, 1024},
    };
    std::wstring dir = TestFolder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring path = dir + L"\\record.bin";
        Bytes data = MakeProtected(path, length);
        ASSERT_EQ(size, data.size());
        PutLe32(data, c.at, c.value);
        WriteFileBytes(path, data);
        CRecoveryRecord record;
        int badIndex = 9, badCount = 9;
        EXPECT_EQ(c.result, record.Verify(path.c_str(), badIndex, badCount));
        EXPECT_EQ(9, badIndex);
        if (c.result == 3) {
            EXPECT_EQ(c.blockSize, record.m_blockSize);
        }
        EXPECT_EQ(c.result, record.Repair(path.c_str()));
        EXPECT_EQ(data, ReadFileBytes(path));
    }

    // Files under 512 bytes carry no record, even a well-formed one (here an empty
    // region with a parity block of 491 bytes).
    std::wstring small = dir + L"\\small.bin";
    Bytes tiny = MakeProtected(small, 0);
    tiny.erase(tiny.begin() + 12 + 491, tiny.end() - 8);
    PutLe32(tiny, 4, 491);
    PutLe32(tiny, tiny.size() - 8, 12 + 491);
    WriteFileBytes(small, tiny);
    ASSERT_EQ(511u, tiny.size());
    CRecoveryRecord record;
    int badIndex, badCount;
    EXPECT_EQ(2, record.Verify(small.c_str(), badIndex, badCount));
    EXPECT_EQ(2, record.Repair(small.c_str()));
    EXPECT_EQ(-1, record.Verify((dir + L"\\missing.bin").c_str(), badIndex, badCount));
    EXPECT_EQ(-1, record.Repair((dir + L"\\missing.bin").c_str()));
    EXPECT_EQ(-1, record.Append((dir + L"\\missing.bin").c_str()));
}

TEST(CRecoveryRecord, ARecordWithMoreBlocksThanAnIndexCanCountIsRefused)
{
    // One-byte blocks over a region beyond 2 GiB: block indexes would not fit the
    // 32-bit values Verify reports. The region is a hole of a sparse file.
    std::wstring path = TestFolder() + L"\\tiny-blocks.bin";
    const ULONGLONG region = (2ull << 30) + 10;
    Bytes record = {0x2B, 0x16, 0x80, 0x08, 1, 0, 0, 0, 0, 0, 0, 0, 0x5A, 13, 0, 0, 0, 0xFF, 0xE6, 0x56, 0x07};
    WriteFileBytes(path, {});
    WriteAt(path, region, record);
    ASSERT_EQ(static_cast<int64_t>(region + record.size()), FileSize(path));
    CRecoveryRecord reader;
    int badIndex = 0, badCount = 0;
    EXPECT_EQ(3, reader.Verify(path.c_str(), badIndex, badCount));
    EXPECT_EQ(1u, reader.m_blockSize);
    DeleteFileW(path.c_str());
}

TEST(CRecoveryRecord, AFileHeldByAnotherIsNeitherRepairedNorExtended)
{
    std::wstring path = TestFolder() + L"\\held.bin";
    Bytes intact = MakeProtected(path, 5000);
    Bytes damaged = intact;
    damaged[42] ^= 0xFF;
    WriteFileBytes(path, damaged);
    // Another reader that lets others read but not write.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    CRecoveryRecord record;
    EXPECT_EQ(-2, record.Repair(path.c_str()));
    EXPECT_EQ(-1, record.Append(path.c_str()));
    CloseHandle(h);
    EXPECT_EQ(damaged, ReadFileBytes(path));
    EXPECT_EQ(0, record.Repair(path.c_str()));
    EXPECT_EQ(intact, ReadFileBytes(path));
}

TEST(CRecoveryRecord, FilesBeyondTwoGibibytesAreRepairedAtTheRightOffset)
{
    // Sparse: holes read as zeros. Data sits at the start, across the 2 GiB mark and
    // at the end; the damaged block starts beyond 2 GiB.
    const ULONGLONG length = (2ull << 30) + 1000000;
    const ULONGLONG across = (2ull << 30) - 150000, damagedAt = 20972ull * 102400 + 100;
    std::wstring path = TestFolder() + L"\\large.bin";
    MakeSparseFile(path, length);
    const Bytes data = RandomBytes(300000, 5);
    for (ULONGLONG at : {0ull, across, length - data.size()})
        WriteAt(path, at, data);

    CRecoveryRecord record;
    ASSERT_EQ(0, record.Append(path.c_str()));
    const int64_t size = FileSize(path);
    const ULONGLONG blocks = (length + 102399) / 102400;
    EXPECT_EQ(static_cast<int64_t>(length + 12 + 4 * blocks + 102400 + 8), size);
    int badIndex = 0, badCount = 0;
    EXPECT_EQ(0, record.Verify(path.c_str(), badIndex, badCount));
    EXPECT_EQ(blocks, record.m_blocks);

    ASSERT_GT(damagedAt - damagedAt % 102400, 2ull << 30);
    WriteAt(path, damagedAt, {static_cast<unsigned char>(data[damagedAt - across] ^ 0x80)});
    EXPECT_EQ(5, record.Verify(path.c_str(), badIndex, badCount));
    EXPECT_EQ(20972, badIndex);
    EXPECT_EQ(1, badCount);
    EXPECT_EQ(0, record.Repair(path.c_str()));
    EXPECT_EQ(data, ReadAt(path, across, data.size()));
    EXPECT_EQ(size, FileSize(path));
    EXPECT_EQ(0, record.Verify(path.c_str(), badIndex, badCount));
    DeleteFileW(path.c_str());
}

using RecoveryRecordWithCipher = CipherTest;

TEST_F(RecoveryRecordWithCipher, AnEncryptedFileWithARecordStillDecryptsByteIdentical)
{
    const std::wstring dir = TestFolder();
    const std::wstring plain = dir + L"\\plain.bin", enc = dir + L"\\enc.dat", out = dir + L"\\out.bin";
    for (size_t size : {0, 1000, 300001}) {
        SCOPED_TRACE(size);
        const Bytes data = RandomBytes(size, static_cast<uint32_t>(size + 1));
        WriteFileBytes(plain, data);
        CFileCipher cipher;
        CString name;
        BYTE crc[4];
        ASSERT_EQ(0, cipher.ProcessFile(plain.c_str(), enc.c_str(), 0, name, nullptr, TRUE));
        CRecoveryRecord record;
        ASSERT_EQ(0, record.Append(enc.c_str()));

        EXPECT_EQ(0, cipher.ProcessFile(enc.c_str(), out.c_str(), 1, name, crc, TRUE));
        EXPECT_TRUE(ReadFileBytes(out) == data);
        EXPECT_EQ(0, cipher.DecryptToMemory(enc.c_str(), name));
        EXPECT_TRUE(Bytes(cipher.m_pDecrypted, cipher.m_pDecrypted + cipher.m_nDecryptedSize) == data);
        if (size == 0)
            continue;

        // Damage inside the encrypted data fails the CRC check until it is repaired.
        Bytes damaged = ReadFileBytes(enc);
        damaged[384 + size / 2] ^= 0x01;
        WriteFileBytes(enc, damaged);
        EXPECT_EQ(-6, cipher.ProcessFile(enc.c_str(), out.c_str(), 1, name, crc, TRUE));
        EXPECT_EQ(0, record.Repair(enc.c_str()));
        EXPECT_EQ(0, cipher.ProcessFile(enc.c_str(), out.c_str(), 1, name, crc, TRUE));
        EXPECT_TRUE(ReadFileBytes(out) == data);
    }
}

} // namespace
