// The TLA reader's cipher, ISSapphire: the Sapphire II stream cipher under which TLA
// files may be enciphered, and the Sapphire II hash that turns a password into the
// cipher's 32-byte key. Nothing but the TLA reader uses it. The state is a secret of
// the read that made it: it is zeroed when the object is destroyed or set up anew.
#pragma once

#include "imaging/BaseTypes.h"

#include <cstddef>

namespace VevArevoz {

constexpr UINT kISSapphireKeyBytes = 32;

class ISSapphire {
public:
    ISSapphire() = default;
    ~ISSapphire() { Wipe(); }
    ISSapphire(const ISSapphire&) = delete;
    ISSapphire& operator=(const ISSapphire&) = delete;

    // The cipher keyed by `key` (n bytes, 1 or more).
    void SetKey(const BYTE* key, UINT n);
    // The hash of `password` (NUL-terminated) into `key`.
    static void HashPassword(const char* password, BYTE key[kISSapphireKeyBytes]);

    BYTE Decipher(BYTE cipher);
    BYTE Encipher(BYTE plain);
    void Decipher(BYTE* data, std::size_t count);

    void Wipe();

private:
    // The keystream byte of the next position (moves the state on).
    BYTE NextKeystream();
    BYTE KeyRand(UINT limit, const BYTE* key, UINT n, BYTE& rsum, UINT& keypos);

    BYTE m_cards[256] = {};
    BYTE m_rotor = 0;
    BYTE m_ratchet = 0;
    BYTE m_avalanche = 0;
    BYTE m_lastPlain = 0;
    BYTE m_lastCipher = 0;
};

} // namespace VevArevoz
