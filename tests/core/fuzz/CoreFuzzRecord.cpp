// The recovery-record part of the core fuzzer: mutations of the record and of the
// blocks it protects, and the check of Verify and Repair against a model of the
// record read from the file's bytes here.
#include "tests/core/fuzz/CoreFuzz.h"

#include "core/Crc32Digest.h"
#include "core/RecoveryRecord.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace fs = std::filesystem;

namespace {

const BYTE kStartTag[4] = {0x2B, 0x16, 0x80, 0x08};
const BYTE kEndTag[4] = {0xFF, 0xE6, 0x56, 0x07};
constexpr uint32_t kMaxBlockSize = 102400;

uint32_t Le32(const Bytes& d, size_t at)
{
    return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}

uint32_t Be32(const Bytes& d, size_t at)
{
    return (static_cast<uint32_t>(d[at]) << 24) | (d[at + 1] << 16) | (d[at + 2] << 8) | d[at + 3];
}

// What the end of a file says: 2 no record, 3 a bad one, 0 a record of block size
// m with n CRCs after a region of `region` bytes.
struct Record {
    int status = 2;
    uint64_t size = 0, start = 0, region = 0;
    uint32_t m = 0, n = 0;
    uint64_t Blocks() const { return (region + m - 1) / m; }
    size_t CrcAt(uint32_t i) const { return static_cast<size_t>(start + 12 + 4ull * i); }
    size_t ParityAt() const { return CrcAt(n); }
};

Record ReadRecord(const Bytes& file)
{
    Record r;
    r.size = file.size();
    if (r.size < 512 || memcmp(file.data() + r.size - 4, kEndTag, 4) != 0)
        return r;
    const uint64_t d = Le32(file, r.size - 8);
    if (d > r.size)
        return r;
    if (d + 8 > r.size) {
        r.status = 3;
        return r;
    }
    r.start = r.size - d - 8;
    if (memcmp(file.data() + r.start, kStartTag, 4) != 0)
        return r;
    // A start tag cannot overlap d or the end tag, so m and n lie inside the file.
    r.status = 3;
    r.m = Le32(file, r.start + 4);
    r.n = Le32(file, r.start + 8);
    if (r.m < 1 || r.m > kMaxBlockSize || d != 12 + 4ull * r.n + r.m)
        return r;
    r.region = r.start;
    if (r.Blocks() > INT_MAX)
        return r;
    r.status = 0;
    return r;
}

// Block i of the region, zero-extended to m bytes.
Bytes BlockOf(const Bytes& file, const Record& r, uint64_t i)
{
    Bytes block(r.m, 0);
    const uint64_t at = i * r.m, length = std::min<uint64_t>(r.m, r.region - at);
    std::copy(file.begin() + static_cast<ptrdiff_t>(at), file.begin() + static_cast<ptrdiff_t>(at + length),
              block.begin());
    return block;
}

uint32_t CrcOf(const Bytes& block)
{
    return Crc32Update(0, block.data(), block.size());
}

// A record of block size m over the first `region` bytes replaces everything after them.
void WriteRecord(Bytes& file, uint64_t region, uint32_t m)
{
    file.resize(static_cast<size_t>(region));
    Record r;
    r.region = region;
    r.m = m;
    const uint32_t n = static_cast<uint32_t>(r.Blocks());
    Bytes parity(m, 0), record(kStartTag, kStartTag + 4);
    record.resize(12);
    fuzz::PutLe(record, 4, m, 4);
    fuzz::PutLe(record, 8, n, 4);
    for (uint32_t i = 0; i < n; ++i) {
        const Bytes block = BlockOf(file, r, i);
        const uint32_t crc = CrcOf(block);
        for (int k = 3; k >= 0; --k)
            record.push_back(static_cast<unsigned char>(crc >> (8 * k)));
        for (uint32_t k = 0; k < m; ++k)
            parity[k] ^= block[k];
    }
    record.insert(record.end(), parity.begin(), parity.end());
    const size_t at = record.size();
    record.resize(at + 4);
    fuzz::PutLe(record, at, 12 + 4ull * n + m, 4);
    record.insert(record.end(), kEndTag, kEndTag + 4);
    file.insert(file.end(), record.begin(), record.end());
}

uint32_t SmallBlockSize(std::mt19937& random)
{
    const uint32_t values[] = {1, 2, 3, 7, 64, 100, 128, 511, 512, 1000, 1024, 4096};
    return values[random() % std::size(values)];
}

void Damage(Bytes& file, uint64_t from, uint64_t to, std::mt19937& random)
{
    if (to > from)
        file[static_cast<size_t>(from + random() % (to - from))] ^= static_cast<unsigned char>(1 + random() % 255);
}

struct Expected {
    int verify = 0, badIndex = -1, badCount = 0, repair = 3;
    DWORD blocks = 0;
    Bytes repaired;  // the file after Repair
};

// Verify and Repair as the record describes them.
Expected Expect(const Bytes& file, const Record& r)
{
    Expected e;
    e.repaired = file;
    if (r.status != 0) {
        e.verify = e.repair = r.status;
        return e;
    }
    const Bytes parity(file.begin() + static_cast<ptrdiff_t>(r.ParityAt()),
                       file.begin() + static_cast<ptrdiff_t>(r.ParityAt() + r.m));
    Bytes sum(r.m, 0);
    uint64_t badAt = 0;
    uint32_t badCrc = 0;
    for (uint64_t i = 0; i < r.Blocks(); ++i) {
        Bytes block = BlockOf(file, r, i);
        if (i < r.n && CrcOf(block) != Be32(file, r.CrcAt(static_cast<uint32_t>(i)))) {
            e.badIndex = static_cast<int>(i);
            ++e.badCount;
            badAt = i * r.m;
            badCrc = Be32(file, r.CrcAt(static_cast<uint32_t>(i)));
            block = parity;
        }
        for (uint32_t k = 0; k < r.m; ++k)
            sum[k] ^= block[k];
    }
    e.blocks = static_cast<DWORD>(r.Blocks());
    e.verify = e.badCount > 1 ? 4 : e.badCount == 1 ? 5 : 0;
    if (e.badCount > 1) {
        e.repair = 4;
    } else if (e.badCount == 1 && CrcOf(sum) == badCrc) {
        e.repair = 0;
        const uint64_t length = std::min<uint64_t>(r.m, r.region - badAt);
        std::copy(sum.begin(), sum.begin() + static_cast<ptrdiff_t>(length),
                  e.repaired.begin() + static_cast<ptrdiff_t>(badAt));
    }
    return e;
}

} // namespace

void MutateRecord(Bytes& file, std::mt19937& random)
{
    const size_t size = file.size();
    if (size < 8 || memcmp(file.data() + size - 4, kEndTag, 4) != 0) {
        // No record: one over the whole file, or over the start of it.
        WriteRecord(file, random() % 4 ? size : random() % (size + 1), SmallBlockSize(random));
        return;
    }
    const Record r = ReadRecord(file);
    const bool started = r.start + 12 <= size && memcmp(file.data() + r.start, kStartTag, 4) == 0;
    switch (random() % 9) {
    case 0: {  // d: small, near the file size, or a boundary value
        const uint32_t values[] = {static_cast<uint32_t>(random() % 16), static_cast<uint32_t>(size - random() % 12),
                                   fuzz::InterestingValue(random)};
        fuzz::PutLe(file, size - 8, values[random() % std::size(values)], 4);
        break;
    }
    case 1:  // m or n alone, so that d no longer matches or m is out of range
        if (started) {
            const uint32_t values[] = {0, 1, r.m - 1, r.m + 1, kMaxBlockSize, kMaxBlockSize + 1, r.n + 1,
                                       r.n - 1, r.n + 0x40000000u, fuzz::InterestingValue(random)};
            fuzz::PutLe(file, r.start + 4 + 4 * (random() % 2), values[random() % std::size(values)], 4);
        }
        break;
    case 2:  // a CRC more or less than there are blocks, d kept right
        if (r.status == 0) {
            const size_t at = r.ParityAt();
            if (random() % 2 || r.n == 0) {
                file.insert(file.begin() + static_cast<ptrdiff_t>(at), 4, static_cast<unsigned char>(random()));
                fuzz::PutLe(file, r.start + 8, r.n + 1, 4);
            } else {
                file.erase(file.begin() + static_cast<ptrdiff_t>(at - 4), file.begin() + static_cast<ptrdiff_t>(at));
                fuzz::PutLe(file, r.start + 8, r.n - 1, 4);
            }
            fuzz::PutLe(file, file.size() - 8, 12 + 4ull * Le32(file, r.start + 8) + r.m, 4);
        }
        break;
    case 3:  // one burst of damage in the protected region: one bad block, or two
        if (r.status == 0 && r.region > 0) {
            const uint64_t at = random() % r.region;
            for (int k = 0, n = 1 + random() % 4; k < n && at + k < r.region; ++k)
                file[static_cast<size_t>(at + k)] ^= static_cast<unsigned char>(1 + random() % 255);
        }
        break;
    case 4:  // two damaged blocks
        if (r.status == 0) {
            Damage(file, 0, r.region, random);
            Damage(file, 0, r.region, random);
        }
        break;
    case 5:  // a stored CRC
        if (r.status == 0)
            Damage(file, r.CrcAt(0), r.ParityAt(), random);
        break;
    case 6:  // the parity block, alone or with a damaged block
        if (r.status == 0) {
            Damage(file, r.ParityAt(), r.ParityAt() + r.m, random);
            if (random() % 2)
                Damage(file, 0, r.region, random);
        }
        break;
    case 7:  // the record written anew with a small block size, perhaps damaged then
        if (r.status == 0) {
            WriteRecord(file, r.region, SmallBlockSize(random));
            if (random() % 2)
                Damage(file, 0, r.region, random);
        }
        break;
    default:  // bytes after the record
        file.push_back(static_cast<unsigned char>(random()));
        break;
    }
}

void CheckRecord(const fs::path& input, const Bytes& bytes, const fs::path& scratch)
{
    const Record r = ReadRecord(bytes);
    const Expected e = Expect(bytes, r);
    // Repair writes: it works on a copy.
    const fs::path copy = scratch / L"record.dat";
    fs::copy_file(input, copy);

    CRecoveryRecord record;
    int badIndex = -7, badCount = -7;
    int result = record.Verify(input.c_str(), badIndex, badCount);
    if (result != e.verify)
        fuzz::Fail("Verify returned %d, expected %d (record status %d, m %lu, n %lu, region %llu)", result, e.verify,
                   r.status, static_cast<unsigned long>(r.m), static_cast<unsigned long>(r.n),
                   static_cast<unsigned long long>(r.region));
    if (result == 0 || result == 4 || result == 5) {
        if (badIndex != e.badIndex || badCount != e.badCount || record.m_blocks != e.blocks ||
            record.m_blockSize != r.m)
            fuzz::Fail("Verify: bad block %d of %d blocks, %d bad, block size %lu; expected %d of %lu, %d, %lu",
                       badIndex, static_cast<int>(record.m_blocks), badCount,
                       static_cast<unsigned long>(record.m_blockSize), e.badIndex, static_cast<unsigned long>(e.blocks),
                       e.badCount, static_cast<unsigned long>(r.m));
    } else if (badIndex != -7 || badCount != -7) {
        fuzz::Fail("Verify returned %d but set the bad block values", result);
    }
    ++g_stats.verified[result];

    result = record.Repair(copy.c_str());
    if (result != e.repair)
        fuzz::Fail("Repair returned %d, expected %d", result, e.repair);
    if (fuzz::ReadBytes(copy) != e.repaired)
        fuzz::Fail(result == 0 ? "Repair wrote other bytes than the parity rebuilds" : "Repair failed with %d but changed the file",
                   result);
    if (result == 0)
        ++g_stats.repaired;
}
