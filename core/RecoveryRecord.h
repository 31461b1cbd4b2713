// Recovery records: a trailer at the end of a file holding one CRC-32 per block of
// the data before it and one parity block (the XOR of all blocks), from which one
// damaged block can be found and rebuilt in place.
//
// Layout, after the protected region (integers unsigned 32-bit little-endian):
//   start tag 2B 16 80 08 | m, block size 1..102,400 | n, number of CRCs |
//   n CRC-32s, each most significant byte first | parity block, m bytes |
//   d = 12 + 4n + m | end tag FF E6 56 07
// The region is cut into m-byte blocks; a last shorter block counts as if extended
// with zero bytes to m bytes, for its CRC and in the parity. A file of S bytes has a
// record when S >= 512, it ends with the end tag, d <= S and the start tag sits at
// S - d - 8, where the region ends. Offsets are 64-bit throughout.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class CRecoveryRecord {
public:
    CRecoveryRecord();
    ~CRecoveryRecord();
    CRecoveryRecord(const CRecoveryRecord&) = delete;
    CRecoveryRecord& operator=(const CRecoveryRecord&) = delete;

    // Checks every block against its stored CRC. 0 all good, 2 no record, 3 bad
    // record, 4 more than one bad block, 5 exactly one, -1 the file cannot be opened
    // or read, -4 no memory. On 0, 4 and 5 `badIndex` gets the last bad block (-1
    // when none) and `badCount` the number of bad blocks.
    int Verify(LPCWSTR path, int& badIndex, int& badCount);
    // Rebuilds the one bad block from the parity and writes it back, only when the
    // rebuilt block matches its stored CRC. 0 repaired, the block flushed to the
    // drive; 2 no record, 3 bad record or nothing that can be rebuilt (including a
    // file with no bad block), 4 more than one bad block, -1 cannot open or read, -2
    // cannot open or write for the update, or the block did not reach the drive
    // (GetLastError() tells why), -4 no memory. A failure leaves the file unchanged,
    // except that after -2 part of the block may have reached the drive: the file
    // then still has one damaged block at most, and stays repairable.
    int Repair(LPCWSTR path);
    // Protects the whole file as it is: appends a record with block size
    // m = clamp(ceil(R / 200), 1024, 102400) for a file of R bytes. 0 done, -1 the
    // file cannot be opened or read, -3 the record cannot be written (the file is
    // then cut back to its old length), -4 no memory.
    int Append(LPCWSTR path);

    void ClearBlockCrcs();
    // The CRCs of the last record read, in block order.
    const std::vector<uint32_t>& GetBlockCrcs() const { return m_blockCrcs; }
    static void ZeroBytes(void* bytes, size_t n);

    DWORD m_blocks;     // blocks examined by the last Verify or Repair
    DWORD m_blockSize;  // m of the last record read (0 when out of range); 1024 at first
    double m_ratio;     // 0.005: the share of the file the block size aims at

private:
    struct Record;
    int ReadRecord(LPCWSTR path, Record& record);

    std::vector<uint32_t> m_blockCrcs;
};
