// CRC-32 by slicing-by-8: eight tables let one step consume eight bytes, with the
// first four XORed into the running value. Table 0 is the classic byte table;
// table k maps a byte through table k-1 followed by one more zero byte. Processors
// with carry-less multiplication take the folding kernel (Crc32Clmul.cpp) for the
// bulk of long inputs, about four times faster; both give the same value.
#include "core/Crc32Digest.h"

#include "core/CpuFeatures.h"
#include "core/Crc32Kernels.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using Tables = std::array<std::array<uint32_t, 256>, 8>;

constexpr Tables MakeTables()
{
    Tables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    for (int k = 1; k < 8; ++k)
        for (uint32_t i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr Tables kTables = MakeTables();

inline uint32_t LoadLe32(const BYTE* p)
{
    uint32_t v;
    memcpy(&v, p, 4);  // x86 is little-endian
    return v;
}

} // namespace

uint32_t Crc32SliceBy8(uint32_t crc, const void* data, size_t count)
{
    const BYTE* p = static_cast<const BYTE*>(data);
    uint32_t c = ~crc;
    // Bytes up to a 4-byte boundary one at a time, so the word loads are aligned.
    while (count && (reinterpret_cast<uintptr_t>(p) & 3)) {
        c = kTables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
        --count;
    }
    while (count >= 8) {
        c ^= LoadLe32(p);
        uint32_t d = LoadLe32(p + 4);
        c = kTables[7][c & 0xFF] ^ kTables[6][(c >> 8) & 0xFF] ^ kTables[5][(c >> 16) & 0xFF] ^
            kTables[4][c >> 24] ^ kTables[3][d & 0xFF] ^ kTables[2][(d >> 8) & 0xFF] ^
            kTables[1][(d >> 16) & 0xFF] ^ kTables[0][d >> 24];
        p += 8;
        count -= 8;
    }
    while (count--)
        c = kTables[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
    return ~c;
}

uint32_t Crc32Update(uint32_t crc, const void* data, size_t count)
{
    constexpr uint32_t kFold = kCpuPclmul | kCpuSse41;
    if (count >= 64 && (CoreCpuFeatures() & kFold) == kFold) {
        size_t bulk = count & ~size_t(15);
        crc = ~Crc32FoldClmul(static_cast<const BYTE*>(data), bulk, ~crc);
        return Crc32SliceBy8(crc, static_cast<const BYTE*>(data) + bulk, count - bulk);
    }
    return Crc32SliceBy8(crc, data, count);
}

void CCrc32Digest::AddData(const void* data, size_t count)
{
    m_value = Crc32Update(m_value, data, count);
}

void CCrc32Digest::AddCrc(uint32_t crc, uint64_t count)
{
    m_value = Crc32Combine(m_value, crc, count);
}

namespace {

// a * b modulo the polynomial, both in the reflected bit order (the top bit is x^0).
// `a` is never zero here: it is a power of x.
uint32_t MultiplyModP(uint32_t a, uint32_t b)
{
    uint32_t m = 1u << 31, p = 0;
    for (;;) {
        if (a & m) {
            p ^= b;
            if ((a & (m - 1)) == 0)
                return p;
        }
        m >>= 1;
        b = (b & 1) ? (b >> 1) ^ 0xEDB88320u : b >> 1;
    }
}

// x^(2^k) modulo the polynomial, k = 0..31.
std::array<uint32_t, 32> MakePowers()
{
    std::array<uint32_t, 32> t{};
    uint32_t p = 1u << 30;  // x^1
    for (uint32_t& entry : t) {
        entry = p;
        p = MultiplyModP(p, p);
    }
    return t;
}

} // namespace

uint32_t Crc32Combine(uint32_t first, uint32_t second, uint64_t secondLength)
{
    static const std::array<uint32_t, 32> powers = MakePowers();
    // x^(8 * length): the first CRC moved past the second part's bits.
    uint32_t shift = 1u << 31;  // x^0
    for (unsigned k = 3; secondLength; secondLength >>= 1, ++k) {
        if (secondLength & 1)
            shift = MultiplyModP(powers[k & 31], shift);
    }
    return MultiplyModP(shift, first) ^ second;
}

void CCrc32Digest::GetBigEndianBytes(BYTE out[4]) const
{
    out[0] = static_cast<BYTE>(m_value >> 24);
    out[1] = static_cast<BYTE>(m_value >> 16);
    out[2] = static_cast<BYTE>(m_value >> 8);
    out[3] = static_cast<BYTE>(m_value);
}

bool CCrc32Digest::ComputeFile(const wchar_t* path, BYTE out[4])
{
    FILE* file = _wfopen(path, L"rb");
    if (!file)
        return false;
    constexpr size_t kBufferSize = 65536;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[kBufferSize]);
    if (!buffer) {
        fclose(file);
        return false;
    }
    Reset();
    size_t n;
    while ((n = fread(buffer.get(), 1, kBufferSize, file)) > 0)
        AddData(buffer.get(), n);
    fclose(file);
    // The file may be decrypted plaintext: leave none of it behind in memory.
    SecureZeroMemory(buffer.get(), kBufferSize);
    GetBigEndianBytes(out);
    return true;
}

bool CCrc32Digest::ComputeBuffer(const void* data, size_t count, uint32_t* out)
{
    Reset();
    AddData(data, count);
    GetBigEndianBytes(reinterpret_cast<BYTE*>(out));
    return true;
}
