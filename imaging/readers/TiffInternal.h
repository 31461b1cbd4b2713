// What the TIFF reader's files share: the check of a page's claims, the orientation
// step applied after decoding, the DIB header and the 8-bit palette.
#pragma once

#include "imaging/BaseTypes.h"

#include <functional>

#include <tiffio.h>

namespace VevArevoz {

class CISIO;
class CISOutBufAllocator;

// Measures the open page's strips or tiles against `source`, before any block is sized
// from the page's claims. Each byte count in libtiff's directory is lowered to the
// bytes the source holds for its strip or tile and to the most the codec stores for
// what it decodes to, so that reading costs what the strips can need, whatever their
// counts claim. False (a page the file cannot fill) when some strip or tile cannot give
// its decoded bytes: an uncompressed one is not there whole, a compressed one has fewer
// bytes than its codec's largest expansion needs, or the codec is not built in.
bool ISTIFFChunksFit(TIFF* tiff, CISIO* source);

// How the samples of the rows to be turned are stored.
enum ISTIFFPixelKind : int {
    kISTIFFPixels1Bit,  // 1-bit rows, most significant bit first
    kISTIFFPixels8Bit,  // `samples` bytes a pixel
    kISTIFFPixels16Bit, // `samples` 16-bit values a pixel
    kISTIFFPixelsFloat, // `samples` floats a pixel
};

// True for the orientations that exchange width and height (5 to 8).
bool ISTIFFTurns(int orientation);

// Shows decoded rows as the Orientation tag asks: a quarter turn, then upside down,
// then mirrored. The rows are upside down when decoded bottom-up for a top-down
// layout (or top-down for a bottom-up one, `bottomUpLayout`); orientation 1 turns them
// over. After a quarter turn the rows take `strideFor(new width)` bytes; the block
// must hold the turned image too. Returns 0 or the failure's code; width, height and
// stride describe the result.
int ISTIFFOrient(BYTE* pixels, UINT& width, UINT& height, uint64_t& stride, ISTIFFPixelKind kind, UINT samples,
                 int orientation, bool bottomUpLayout, const std::function<uint64_t(UINT)>& strideFor);

// The header of a DIB of the page: no compression, the resolution in pixels per metre.
BITMAPINFOHEADER ISTIFFDIBHeader(TIFF* tiff, UINT width, UINT height, UINT bits, uint64_t stride, UINT colours);

// Zeroes the first `bytes` bytes of a read's output block and frees it (through the
// output hooks when the block came from them).
void ISTIFFDiscard(CISOutBufAllocator& block, uint64_t bytes);

// The 256-entry palette of an 8-bit read.
void ISTIFFBuildPalette(TIFF* tiff, uint16_t bits, uint16_t photometric, RGBQUAD* palette);

} // namespace VevArevoz
