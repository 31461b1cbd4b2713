#include "imaging/readers/TlaCipher.h"

#include "imaging/base/Wipe.h"

#include <utility>

namespace VevArevoz {

// A value from 0 to `limit` drawn from the key: sums of cards and key bytes under the
// smallest all-ones mask that covers the limit, reduced modulo the limit once eleven
// draws have fallen above it, so the loop always ends.
BYTE ISSapphire::KeyRand(UINT limit, const BYTE* key, UINT n, BYTE& rsum, UINT& keypos)
{
    if (limit == 0)
        return 0;
    UINT mask = 1;
    while (mask < limit)
        mask = (mask << 1) + 1;
    UINT retries = 0;
    UINT value;
    do {
        rsum = static_cast<BYTE>(m_cards[rsum] + key[keypos++]);
        if (keypos >= n) {
            keypos = 0;
            rsum = static_cast<BYTE>(rsum + n);
        }
        value = mask & rsum;
        if (++retries > 11)
            value %= limit;
    } while (value > limit);
    return static_cast<BYTE>(value);
}

void ISSapphire::SetKey(const BYTE* key, UINT n)
{
    for (UINT i = 0; i < 256; ++i)
        m_cards[i] = static_cast<BYTE>(i);
    BYTE rsum = 0;
    UINT keypos = 0;
    for (UINT i = 255; i >= 1; --i)
        std::swap(m_cards[i], m_cards[KeyRand(i, key, n, rsum, keypos)]);
    m_rotor = m_cards[1];
    m_ratchet = m_cards[3];
    m_avalanche = m_cards[5];
    m_lastPlain = m_cards[7];
    m_lastCipher = m_cards[rsum];
}

BYTE ISSapphire::NextKeystream()
{
    m_ratchet = static_cast<BYTE>(m_ratchet + m_cards[m_rotor++]);
    const BYTE swap = m_cards[m_lastCipher];
    m_cards[m_lastCipher] = m_cards[m_ratchet];
    m_cards[m_ratchet] = m_cards[m_lastPlain];
    m_cards[m_lastPlain] = m_cards[m_rotor];
    m_cards[m_rotor] = swap;
    m_avalanche = static_cast<BYTE>(m_avalanche + m_cards[swap]);
    return m_cards[(m_cards[m_ratchet] + m_cards[m_rotor]) & 255] ^
           m_cards[m_cards[(m_cards[m_lastPlain] + m_cards[m_lastCipher] + m_cards[m_avalanche]) & 255]];
}

BYTE ISSapphire::Decipher(BYTE cipher)
{
    const BYTE plain = cipher ^ NextKeystream();
    m_lastCipher = cipher;
    m_lastPlain = plain;
    return plain;
}

BYTE ISSapphire::Encipher(BYTE plain)
{
    const BYTE cipher = plain ^ NextKeystream();
    m_lastCipher = cipher;
    m_lastPlain = plain;
    return cipher;
}

void ISSapphire::Decipher(BYTE* data, std::size_t count)
{
    for (size_t i = 0; i < count; ++i)
        data[i] = Decipher(data[i]);
}

void ISSapphire::HashPassword(const char* password, BYTE key[kISSapphireKeyBytes])
{
    ISSapphire hash;
    hash.m_rotor = 1;
    hash.m_ratchet = 3;
    hash.m_avalanche = 5;
    hash.m_lastPlain = 7;
    hash.m_lastCipher = 11;
    for (UINT i = 0; i < 256; ++i)
        hash.m_cards[i] = static_cast<BYTE>(255 - i);
    for (const char* p = password; *p; ++p)
        hash.Encipher(static_cast<BYTE>(*p));
    for (int i = 255; i >= 0; --i)
        hash.Encipher(static_cast<BYTE>(i));
    for (UINT i = 0; i < kISSapphireKeyBytes; ++i)
        key[i] = hash.Encipher(0);
}

void ISSapphire::Wipe()
{
    ISWipe(m_cards, sizeof m_cards);
    m_rotor = m_ratchet = m_avalanche = m_lastPlain = m_lastCipher = 0;
    __asm__ __volatile__("" : : "r"(this) : "memory");
}

} // namespace VevArevoz
