// The row utilities of the pixel code that are plain functions rather than members of
// the operation object (base/ImgOp.h): red-blue exchanges, the aligned 1-bit rectangle
// copy, rows into DIB order, bit shifts of a row, index and 2-bit row expansion, the
// colour fields of 16- and 32-bit pixels, and whether a level of the SIMD row routines may run.
// None of them checks its arguments or reports progress.
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {

// Whether the SIMD row routines of a level may run: 0 and 2 the blends, 1 the RGBA
// split, 3 the red-blue exchanges, 4 plain SSE2; any other level false.
bool ISSIMDLevelAvailable(int level);

// Exchange bytes 0 and 2 of 3-byte pixels (rows of width pixels, no padding), of
// `count` 3-byte pixels into a target, and of 4-byte pixels. No checks.
void ISSwapRedBlue24(BYTE* data, UINT width, UINT height);
void ISSwapRedBlue24Copy(const BYTE* source, BYTE* target, UINT count);
void ISSwapRedBlue32(BYTE* data, UINT width, UINT height);

// 1-bit rectangle copy when x is a multiple of 8: whole bytes, no checks, no progress.
void ISCopyBitRectAligned(const BYTE* source, BYTE* target, UINT imageWidth, UINT imageHeight, UINT x, UINT y,
                          UINT rectWidth, UINT rectHeight, UINT sourceStride, UINT targetStride);
// Rows into DIB order: bottom-up unless `sameOrder`; copied as they are with
// `copyOnly`, else as width 24-bit pixels with red and blue exchanged. 0 or the code.
int ISCopyRowsToDIB(const BYTE* source, BYTE* target, UINT width, UINT height, UINT targetStride, BOOL copyOnly,
                    BOOL sameOrder, UINT sourceStride);
// Shifts a row of bytes left by 0 to 7 bits, bits of the next byte moving in.
int ISShiftRowLeft(BYTE* row, UINT byteCount, UINT shift);
// Palette indices of 1, 4 or 8-bit pixels as one byte each.
void ISExpandIndexRow(const BYTE* source, BYTE* target, UINT count, UINT bits);
// 2-bit pixels as 4-bit pixels, two to a byte (4 bits: copied).
void ISConvert2BitRowTo4Bit(const BYTE* source, BYTE* target, UINT bits, UINT count);

// A colour field of a 16-bit pixel: its first run of set bits and how to move it so
// that its top bit lands on bit 7 of a byte.
struct ISBitField {
    int lowBit;
    int highBit;
    int bitCount;
    int rightShift;
    int leftShift;
};
// The fields of the red, green and blue masks (their low 16 bits); 0 for null masks.
int ISBitFieldShifts(const DWORD* masks, ISBitField* fields);

// The bit-field masks of 16- and 32-bit pixels; an alpha mask of 0: the pixel has no
// alpha.
struct ISBitFieldMasks {
    DWORD red;
    DWORD green;
    DWORD blue;
    DWORD alpha;
};
// The masks of 16-bit pixels with 5 bits each of red, green and blue, bit 15 unused.
constexpr ISBitFieldMasks kISMasks555 = {0x7C00, 0x03E0, 0x001F, 0};
// 16- or 32-bit little-endian pixels through their masks as R, G, B, or R, G, B, A with
// `rgba`. Each field (the first run of set bits of its mask) is scaled from its n bits
// to 0-255 as value x 255 / (2^n - 1), truncated, whatever n is, so that a full field
// is 255; an empty mask gives 0. A is the alpha field, or `alpha` when there is none.
// With `keepOrder` the colours come out blue, green, red. Other bit counts: nothing.
void ISExpandBitFieldRow(const BYTE* source, BYTE* target, UINT count, UINT bits, const ISBitFieldMasks& masks,
                         BOOL rgba, BYTE alpha, BOOL keepOrder);

} // namespace VevArevoz
