// Lookup tables of the bit and pixel code, computed at compile time: single-bit and
// bit-range masks, bit-reversed bytes, 1-bit unpacking and the gray palette; and the
// bit-count table of the 1-bit area averages, built at run time for its weight.
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {

struct ISLookupTables {
    BYTE bitLsbFirst[8];          // k: 1 << k
    BYTE bitMsbFirst[8];          // k: 0x80 >> k
    BYTE clearedBit[8];           // k: ~(1 << k)
    BYTE reversed[256];           // b with its bit order reversed
    BYTE reversedComplement[256]; // ~reversed[b]
    BYTE bitRange[8][8];          // [r][c]: bits c to r set, 0 when c > r
    BYTE unpack[256][8];          // the bits of b, most significant first, as 0 or 1
    uint32_t unpackWords[256][2]; // the same bytes read as two little-endian words
    RGBQUAD grayPalette[256];     // {i, i, i, 0}
};

extern const ISLookupTables g_isLookup;

// table[i] = weight x the number of set bits of i, for the 256 byte values.
void ISBuildBitCountTable(int* table, int weight);

} // namespace VevArevoz
