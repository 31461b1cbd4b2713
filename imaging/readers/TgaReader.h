// CISTGAReader: reads TGA images (colour-mapped, true-colour and gray, raw or run-length
// encoded) from a data source: dimensions, palette, and pixels as 8-bit indices or gray
// values, R, G, B or R, G, B, A, or as a packed DIB. Colour-mapped images take 8-bit
// indices; 16-bit gray images hold a gray and an alpha byte a pixel. Rows come out
// top-down and left to right whichever way the file stores them. Every call reads
// from the source's current position, which must be the file's first byte.
// Error-first operation object (see ImgOp.h); it raises the thread's nesting depth
// while it lives.
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/io/ReaderLayout.h"

namespace VevArevoz {

class CISIO;
class CISByteReader;
class CISRowOutput;

struct ISTGAHeader {
    BYTE idLength;
    BYTE mapType;    // 0: no colour map
    BYTE imageType;  // 1, 2, 3 raw colour-mapped, true-colour, gray; 9, 10, 11 the same encoded
    WORD mapFirst;
    WORD mapLength;
    BYTE mapEntryBits;
    WORD width;
    WORD height;
    BYTE pixelBits;
    BYTE descriptor; // bits 0-3 alpha bits, bit 4 rows right to left, bit 5 the first row on top
};

class CISTGAReader {
public:
    CISTGAReader();
    ~CISTGAReader();
    CISTGAReader(const CISTGAReader&) = delete;
    CISTGAReader& operator=(const CISTGAReader&) = delete;

    int error = 0;

    BOOL GetDims(CISIO* source, int* width, int* height, int* bits);
    // The colour map of an image of 8 bits or fewer (28 above, 32 without a map) as 256
    // entries; the count is the map's first entry plus its length (at most 256), and
    // the entries after it repeat entry 0.
    BOOL GetPalette(CISIO* source, UINT* colourCount, RGBQUAD* palette);
    // Depth 8 (with the palette), 24 or 32; flag 2 a DIB (8 bits for images of 8 bits
    // or fewer, 32 for 32-bit ones, else 24); flag 8 pads rows to 4 bytes with colour
    // samples blue first.
    BYTE* Read(CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags);

private:
    bool ReadHeader(CISIO* source);
    // Skips the image ID and reads the colour map into `palette` (when `palette` is
    // given), leaving the input at the pixels.
    bool ReadToPixels(CISByteReader& input, RGBQUAD* palette, UINT& count);
    // The next stored pixel value (pixel bits / 8 bytes), through the run-length
    // packets of an encoded image.
    bool NextPixel(CISByteReader& input, BYTE* value);
    BYTE* Read8(CISIO* source, int* width, int* height, RGBQUAD* palette, DWORD flags);
    BYTE* ReadColour(CISIO* source, int* width, int* height, UINT depth, DWORD flags);
    // Reads every stored row into its output row through `pixel` (value -> output
    // pixel); a failed read stops with 3, a cancel with 14.
    template <typename Pixel>
    void ReadRows(CISByteReader& input, const CISRowOutput& output, UINT outBytes, bool swap, Pixel pixel);
    // The footer and the extension area it names, when the file has them (3 when they
    // cannot be read; their contents are not used).
    void ReadFooter(CISIO* source);

    ISTGAHeader m_header = {};
    UINT m_pixelBytes = 0;
    bool m_encoded = false;
    UINT m_runLeft = 0;
    bool m_runRepeats = false;
    BYTE m_last[4] = {};
};

} // namespace VevArevoz
