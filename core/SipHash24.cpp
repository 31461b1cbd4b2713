#include "core/SipHash24.h"

uint64_t SipRotateLeft64(uint64_t x, int bits)
{
    return (x << bits) | (x >> (64 - bits));
}

uint64_t SipReadU64(const BYTE* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

void SipRound(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3)
{
    v0 += v1;
    v1 = SipRotateLeft64(v1, 13);
    v1 ^= v0;
    v0 = SipRotateLeft64(v0, 32);
    v2 += v3;
    v3 = SipRotateLeft64(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = SipRotateLeft64(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = SipRotateLeft64(v1, 17);
    v1 ^= v2;
    v2 = SipRotateLeft64(v2, 32);
}

CSipHash24::CSipHash24(const BYTE key[16])
{
    uint64_t k0 = SipReadU64(key);
    uint64_t k1 = SipReadU64(key + 8);
    m_v0 = 0x736f6d6570736575ULL ^ k0;
    m_v1 = 0x646f72616e646f6dULL ^ k1;
    m_v2 = 0x6c7967656e657261ULL ^ k0;
    m_v3 = 0x7465646279746573ULL ^ k1;
}

void CSipHash24::Absorb(uint64_t m)
{
    m_v3 ^= m;
    SipRound(m_v0, m_v1, m_v2, m_v3);
    SipRound(m_v0, m_v1, m_v2, m_v3);
    m_v0 ^= m;
}

void CSipHash24::AddData(const void* data, size_t count)
{
    const BYTE* p = static_cast<const BYTE*>(data);
    m_total += static_cast<uint32_t>(count);
    while (count && m_tailCount) {
        m_tail[m_tailCount++] = *p++;
        --count;
        if (m_tailCount == 8) {
            Absorb(SipReadU64(m_tail));
            m_tailCount = 0;
        }
    }
    for (; count >= 8; p += 8, count -= 8)
        Absorb(SipReadU64(p));
    while (count--)
        m_tail[m_tailCount++] = *p++;
}

uint64_t CSipHash24::Finish()
{
    uint64_t last = static_cast<uint64_t>(m_total & 0xFF) << 56;
    for (unsigned i = 0; i < m_tailCount; ++i)
        last |= static_cast<uint64_t>(m_tail[i]) << (8 * i);
    Absorb(last);
    m_v2 ^= 0xFF;
    for (int i = 0; i < 4; ++i)
        SipRound(m_v0, m_v1, m_v2, m_v3);
    return m_v0 ^ m_v1 ^ m_v2 ^ m_v3;
}
