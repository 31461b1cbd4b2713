#include "imaging/base/LookupTables.h"

#include <bit>

namespace VevArevoz {

namespace {

constexpr ISLookupTables Build()
{
    ISLookupTables t{};
    for (int k = 0; k < 8; ++k) {
        t.bitLsbFirst[k] = static_cast<BYTE>(1u << k);
        t.bitMsbFirst[k] = static_cast<BYTE>(0x80u >> k);
        t.clearedBit[k] = static_cast<BYTE>(~(1u << k));
    }
    for (int b = 0; b < 256; ++b) {
        BYTE reversed = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (b & (1 << bit))
                reversed = static_cast<BYTE>(reversed | (0x80u >> bit));
            t.unpack[b][bit] = static_cast<BYTE>((b >> (7 - bit)) & 1);
        }
        t.reversed[b] = reversed;
        t.reversedComplement[b] = static_cast<BYTE>(~reversed);
        for (int word = 0; word < 2; ++word) {
            uint32_t value = 0;
            for (int i = 0; i < 4; ++i)
                value |= static_cast<uint32_t>(t.unpack[b][word * 4 + i]) << (8 * i);
            t.unpackWords[b][word] = value;
        }
        auto level = static_cast<BYTE>(b);
        t.grayPalette[b] = RGBQUAD{level, level, level, 0};
    }
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            t.bitRange[r][c] = c > r ? 0 : static_cast<BYTE>((0xFFu << c) & (0xFFu >> (7 - r)));
    return t;
}

} // namespace

constexpr ISLookupTables g_isLookup = Build();

void ISBuildBitCountTable(int* table, int weight)
{
    for (unsigned i = 0; i < 256; ++i)
        table[i] = weight * std::popcount(i);
}

} // namespace VevArevoz
