#include "core/Md5Digest.h"

#include <cstring>

uint32_t Md5FuncF(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); }
uint32_t Md5FuncG(uint32_t x, uint32_t y, uint32_t z) { return (x & z) | (y & ~z); }
uint32_t Md5FuncH(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
uint32_t Md5FuncI(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

namespace {

using Md5Func = uint32_t (*)(uint32_t, uint32_t, uint32_t);

inline void Md5Step(Md5Func f, uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t x, uint32_t t, int s)
{
    a += f(b, c, d) + x + t;
    a = ((a << s) | (a >> (32 - s))) + b;
}

// Sine-derived constants and shifts of RFC 1321, in step order.
constexpr uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

} // namespace

void CMd5Digest::Reset()
{
    m_started = 0;
    m_a = 0x67452301;
    m_b = 0xEFCDAB89;
    m_c = 0x98BADCFE;
    m_d = 0x10325476;
    m_bitsLow = m_bitsHigh = 0;
    memset(m_block, 0, sizeof m_block);
    memset(m_digest, 0, sizeof m_digest);
}

void CMd5Digest::Transform(const BYTE block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = block[4 * i] | (block[4 * i + 1] << 8) | (block[4 * i + 2] << 16) |
               (static_cast<uint32_t>(block[4 * i + 3]) << 24);
    uint32_t a = m_a, b = m_b, c = m_c, d = m_d;
    static constexpr Md5Func funcs[4] = {Md5FuncF, Md5FuncG, Md5FuncH, Md5FuncI};
    for (int i = 0; i < 64; ++i) {
        int round = i / 16;
        int k = round == 0 ? i : round == 1 ? (5 * i + 1) % 16 : round == 2 ? (3 * i + 5) % 16 : (7 * i) % 16;
        Md5Step(funcs[round], a, b, c, d, x[k], kT[i], kShift[round][i % 4]);
        uint32_t t = d;
        d = c;
        c = b;
        b = a;
        a = t;
    }
    m_a += a;
    m_b += b;
    m_c += c;
    m_d += d;
    SecureZeroMemory(x, sizeof x);
}

void CMd5Digest::AddData(const void* data, int count)
{
    if (count < 0)
        return;
    if (!m_started)
        Reset();
    m_started = 1;
    const BYTE* p = static_cast<const BYTE*>(data);
    unsigned used = (m_bitsLow >> 3) & 63;
    uint32_t bits = static_cast<uint32_t>(count) << 3;
    m_bitsLow += bits;
    if (m_bitsLow < bits)
        ++m_bitsHigh;
    m_bitsHigh += static_cast<uint32_t>(count) >> 29;
    while (count > 0) {
        unsigned take = 64 - used;
        if (static_cast<unsigned>(count) < take)
            take = static_cast<unsigned>(count);
        memcpy(m_block + used, p, take);
        used += take;
        p += take;
        count -= static_cast<int>(take);
        if (used == 64) {
            Transform(m_block);
            used = 0;
        }
    }
}

const BYTE* CMd5Digest::Finish()
{
    if (!m_started)
        return nullptr;
    BYTE length[8];
    for (int i = 0; i < 4; ++i) {
        length[i] = static_cast<BYTE>(m_bitsLow >> (8 * i));
        length[4 + i] = static_cast<BYTE>(m_bitsHigh >> (8 * i));
    }
    unsigned used = (m_bitsLow >> 3) & 63;
    static const BYTE padding[64] = {0x80};
    AddData(padding, static_cast<int>(used < 56 ? 56 - used : 120 - used));
    AddData(length, 8);
    const uint32_t words[4] = {m_a, m_b, m_c, m_d};
    for (int i = 0; i < 16; ++i)
        m_digest[i] = static_cast<BYTE>(words[i / 4] >> (8 * (i % 4)));
    SecureZeroMemory(m_block, sizeof m_block);
    m_started = 0;
    return m_digest;
}
