// CRecoveryRecord: reading a record, verifying the blocks it protects, and repairing
// one damaged block from the parity. The writer is in RecoveryRecordWriter.cpp.
#include "core/RecoveryRecord.h"

#include "core/RecoveryRecordInternal.h"

#include <climits>
#include <memory>
#include <new>
#include <stdexcept>

using namespace recovery;

// A record read from an open file: the file, positioned at 0, the region's length,
// the block size, the parity block and a buffer for one block.
struct CRecoveryRecord::Record {
    File file;
    ULONGLONG regionLength = 0;
    DWORD blockSize = 0;
    std::unique_ptr<BYTE[]> parity;
    std::unique_ptr<BYTE[]> block;
};

CRecoveryRecord::CRecoveryRecord() : m_blocks(0), m_blockSize(1024), m_ratio(0.005) {}

CRecoveryRecord::~CRecoveryRecord() = default;

void CRecoveryRecord::ClearBlockCrcs()
{
    m_blockCrcs.clear();
    m_blockCrcs.shrink_to_fit();
}

void CRecoveryRecord::ZeroBytes(void* bytes, size_t n)
{
    SecureZeroMemory(bytes, n);
}

int CRecoveryRecord::ReadRecord(LPCWSTR path, Record& record)
{
    WIN32_FILE_ATTRIBUTE_DATA info;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &info))
        return -1;
    const ULONGLONG size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size < kMinFileSize)
        return 2;
    File& file = record.file;
    if (!file.Open(path, false))
        return -1;
    m_blocks = 0;
    ClearBlockCrcs();

    BYTE field[12];
    if (!file.ReadAt(size - 8, field, 8))
        return -1;
    if (memcmp(field + 4, kEndTag, 4) != 0)
        return 2;
    const ULONGLONG d = LoadLe32(field);
    if (d > size)
        return 2;
    // The record claims more than the file holds before it.
    if (d + kTrailerSize > size)
        return 3;
    const ULONGLONG start = size - d - kTrailerSize;
    // The tag first: for d below 4 the twelve bytes from `start` would reach past the
    // end of the file, and such a file has no record (the tag cannot overlap d).
    if (!file.ReadAt(start, field, 4))
        return -1;
    if (memcmp(field, kStartTag, 4) != 0)
        return 2;
    if (!file.Read(field + 4, 8))
        return -1;

    const DWORD m = LoadLe32(field + 4), n = LoadLe32(field + 8);
    if (m < kMinBlockSize || m > kMaxBlockSize) {
        m_blockSize = 0;
        return 3;
    }
    m_blockSize = m;
    // d must be the length of exactly this record; computed in 64 bits, so that a
    // huge n cannot wrap around to a plausible d. It also bounds n by the file.
    if (d != kHeaderSize + 4ull * n + m)
        return 3;
    // Block indexes are reported as 32-bit signed values.
    if ((start + m - 1) / m > INT_MAX)
        return 3;

    record.regionLength = start;
    record.blockSize = m;
    try {
        m_blockCrcs.resize(n);
    } catch (const std::exception&) {  // bad_alloc, or length_error beyond the address space
        return -4;
    }
    record.parity.reset(new (std::nothrow) BYTE[m]);
    record.block.reset(new (std::nothrow) BYTE[m]);
    if (!record.parity || !record.block)
        return -4;
    // The CRCs are read into their own array and turned around in place.
    BYTE* crcBytes = reinterpret_cast<BYTE*>(m_blockCrcs.data());
    if (!file.Read(crcBytes, static_cast<size_t>(4ull * n)) || !file.Read(record.parity.get(), m)) {
        ClearBlockCrcs();
        return 3;
    }
    for (DWORD i = 0; i < n; ++i)
        m_blockCrcs[i] = LoadBe32(crcBytes + 4ull * i);
    return file.Seek(0) ? 0 : -1;
}

int CRecoveryRecord::Verify(LPCWSTR path, int& badIndex, int& badCount)
{
    Record record;
    int result = ReadRecord(path, record);
    if (result != 0)
        return result;
    const DWORD m = record.blockSize;
    int lastBad = -1, bad = 0;
    ULONGLONG blocks = 0;
    bool read = ForEachBlock(record.file, record.regionLength, m, record.block.get(),
                             [&](ULONGLONG i, ULONGLONG, const BYTE* data, DWORD) {
                                 if (i < m_blockCrcs.size() && BlockCrc(data, m) != m_blockCrcs[i]) {
                                     lastBad = static_cast<int>(i);
                                     ++bad;
                                 }
                                 ++blocks;
                             });
    if (!read)
        return -1;
    m_blocks = static_cast<DWORD>(blocks);
    badIndex = lastBad;
    badCount = bad;
    return bad > 1 ? 4 : bad == 1 ? 5 : 0;
}

int CRecoveryRecord::Repair(LPCWSTR path)
{
    Record record;
    int result = ReadRecord(path, record);
    if (result != 0)
        return result;
    const DWORD m = record.blockSize;
    std::unique_ptr<BYTE[]> rebuilt(new (std::nothrow) BYTE[m]());
    if (!rebuilt)
        return -4;

    // The XOR of the parity and every good block is the bad block as it was: the bad
    // block is replaced by the parity before it goes into the sum.
    int bad = 0;
    uint32_t badCrc = 0;
    ULONGLONG badOffset = 0, blocks = 0;
    DWORD badLength = 0;
    bool read = ForEachBlock(record.file, record.regionLength, m, record.block.get(),
                             [&](ULONGLONG i, ULONGLONG offset, BYTE* data, DWORD length) {
                                 if (i < m_blockCrcs.size() && BlockCrc(data, m) != m_blockCrcs[i]) {
                                     badCrc = m_blockCrcs[i];
                                     badOffset = offset;
                                     badLength = length;
                                     memcpy(data, record.parity.get(), m);
                                     ++bad;
                                 }
                                 XorInto(rebuilt.get(), data, m);
                                 ++blocks;
                             });
    record.file.Close();
    if (!read)
        return -1;
    if (bad > 1)
        return 4;
    result = 3;
    DWORD error = ERROR_SUCCESS;
    if (bad == 1 && BlockCrc(rebuilt.get(), m) == badCrc) {
        // Only the block's true length goes back, so a last short block keeps the
        // file's size. The file counts as repaired only once the block is on the drive:
        // until then the system may hold it in memory alone, and the file, read back
        // now, would look repaired while the drive keeps the damage.
        File update;
        if (update.Open(path, true) && update.Seek(badOffset) && update.Write(rebuilt.get(), badLength) &&
            update.CloseFlushed())
            result = 0;
        else
            result = -2;
        error = result == 0 ? ERROR_SUCCESS : GetLastError();
    }
    m_blocks = static_cast<DWORD>(blocks);
    SetLastError(error);
    return result;
}
