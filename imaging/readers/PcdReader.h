// The Photo CD reader: an image pack of 2048-byte sectors read at one of six
// resolutions into 24-bit R, G, B. The three stored levels (192 x 128 at sector 4,
// 384 x 256 at sector 23, 768 x 512 at sector 96) are row pairs of two luminance rows
// and one row of each half-size chrominance channel; the two higher levels add
// Huffman-coded residuals to the level below interpolated to twice its size, and the
// sixth is the fifth interpolated. Photo YCC becomes R, G, B through tone tables, and
// the image is turned upright by the orientation the pack records.
//
// ISPCDReader is an error-first object (codes in `error`: 1 no memory, 3 a seek or a
// read of the base image failed, 14 cancelled, 17 an unknown conversion mode, 63 not
// an image pack or corrupt residual data, 64 an overview pack). Planes are sized for
// the final resolution and every residual row and sample is bounded by them; the
// planes are zeroed before they are freed.
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/readers/GenericFormats.h"

namespace VevArevoz {

class CISIO;

constexpr int ISErrBadPCD = 63;      // not an image pack, or corrupt residual data
constexpr int ISErrPCDOverview = 64; // an overview pack

constexpr UINT kISPCDSector = 2048;

// Levels 1 to 6; values below 1 read level 1, above 5 level 6.
int ISPCDClampLevel(int level);

class ISPCDReader {
public:
    int error = 0;

    // The pixels (width x height x 3, a CISOutBufAllocator block), upright.
    BYTE* Read(CISIO* source, int* width, int* height, int level);

    // Doubles a plane of width x height samples in place (rows `stride` bytes apart).
    static void Interpolate(UINT width, UINT height, UINT stride, BYTE* plane);
    // Adds the residuals of the section at the source's position to planes of
    // `width` x `height` luminance samples (chrominance at half size), all with rows
    // `stride` bytes apart inside blocks of `planeBytes`. One table for the 4base
    // level (1536 wide), three for the 16base level.
    bool DecodeResiduals(CISIO* source, UINT width, UINT height, UINT stride, uint64_t planeBytes, BYTE* luminance,
                         BYTE* chroma1, BYTE* chroma2);
    // Photo YCC to R, G, B in place; mode 0 for "PCDS" packs, 1 for the others.
    bool Convert(BYTE* pixels, UINT width, UINT height, int mode);
};

// The generic reader's PCD calls (PcdReader.cpp): 24 bits and the DIB at level 3.
BYTE* ISPCDGenericRead24(const ISGenericReadArgs& args, int& error);
BYTE* ISPCDGenericReadDIB(const ISGenericReadArgs& args, int& error);

} // namespace VevArevoz
