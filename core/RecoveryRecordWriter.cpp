// CRecoveryRecord::Append: protects a whole file with a record appended to it. The
// block size is 0.5% of the file, at least 1024 and at most 102,400 bytes, so small
// files get fine-grained CRCs and a large file's record stays small (about 4 bytes
// per 100 KB plus one block).
#include "core/RecoveryRecord.h"

#include "core/RecoveryRecordInternal.h"

#include <algorithm>
#include <memory>
#include <new>

using namespace recovery;

int CRecoveryRecord::Append(LPCWSTR path)
{
    File file;
    ULONGLONG length;
    if (!file.Open(path, true) || !file.Size(length))
        return -1;
    // ceil(length x 0.005) in integers, so that the choice is exact at every size.
    const DWORD m = static_cast<DWORD>(std::clamp<ULONGLONG>((length + 199) / 200, 1024, kMaxBlockSize));
    const ULONGLONG n = (length + m - 1) / m;
    const ULONGLONG d = kHeaderSize + 4 * n + m;
    if (d > 0xFFFFFFFFull)
        return -3;  // beyond what the record's 32-bit fields can describe

    // The whole record is built in memory and written at once.
    const ULONGLONG recordSize = d + kTrailerSize;
    if (recordSize > SIZE_MAX)
        return -4;
    std::unique_ptr<BYTE[]> record(new (std::nothrow) BYTE[static_cast<size_t>(recordSize)]());
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[m]);
    if (!record || !block)
        return -4;
    BYTE* crcs = record.get() + kHeaderSize;
    BYTE* parity = crcs + 4 * n;
    bool read = ForEachBlock(file, length, m, block.get(), [&](ULONGLONG i, ULONGLONG, const BYTE* data, DWORD) {
        StoreBe32(crcs + 4 * i, BlockCrc(data, m));
        XorInto(parity, data, m);
    });
    if (!read)
        return -1;
    memcpy(record.get(), kStartTag, 4);
    StoreLe32(record.get() + 4, m);
    StoreLe32(record.get() + 8, static_cast<uint32_t>(n));
    StoreLe32(parity + m, static_cast<uint32_t>(d));
    memcpy(parity + m + 4, kEndTag, 4);

    if (!file.Seek(length) || !file.Write(record.get(), static_cast<size_t>(recordSize))) {
        file.Truncate(length);
        return -3;
    }
    return 0;
}
