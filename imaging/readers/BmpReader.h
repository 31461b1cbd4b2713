// CISBMPReader: reads Windows bitmap files from a data source: their dimensions, their
// colour table, their pixels as 1-bit rows, 8-bit indices, RGB or RGBA, or the whole
// bitmap as a packed DIB. Two header forms are taken, the 40-byte information header
// (uncompressed, RLE8, RLE4 and 16- or 32-bit bit fields) and the 12-byte core header;
// the longer headers of later writers (the 64-byte second OS/2 form, the 108- and
// 124-byte forms) are read as the 40-byte header that starts them, the two later ones
// with the bit-field masks they hold; their colour-space and profile fields are not
// used. Every other header size is not a bitmap here (error 6). 16- and 32-bit pixels
// go through their masks (or the standard ones: 5-5-5, and 8-8-8 without alpha for an
// uncompressed 32-bit file, whose fourth byte is unused), each field scaled to 0-255.
//
// Every read starts at the source's current position, which must be the file's first
// byte. Output rows are top-down and packed (1-bit: (width + 7) / 8 bytes, 8-bit: width,
// RGB: 3 x width, RGBA: 4 x width); reader flag 8 pads each row to a multiple of 4 bytes
// and keeps 24- and 32-bit pixels in the file's blue, green, red order. A read that
// stops early returns the rows it decoded, with the error left in the object. Error-first
// operation object (see ImgOp.h); it raises the thread's nesting depth while it lives.
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/base/Resolution.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/convert/RowUtils.h"

namespace VevArevoz {

class CISIO;
class CISOutBufAllocator;

// The headers at the start of a bitmap file. A core header is stored in `info` with
// its width, height and bit count; `core` tells the two forms apart. A longer header
// keeps its first 40 bytes in `info` (biSize as stored) and, for bit fields in a 108-
// or 124-byte header, the masks it holds.
struct ISBMPHeaders {
    DWORD offBits;
    bool core;
    BITMAPINFOHEADER info;
    DWORD headerSize;      // bytes of the information or core header
    bool masksInHeader;    // `masks` came with the header
    ISBitFieldMasks masks; // red, green, blue and alpha

    // Where the colour table (or the masks after a 40-byte header) starts: right after
    // the file header and the information header, whatever its size. The pixel
    // offsets the reads expect are counted from here.
    uint64_t TableStart() const { return 14ull + headerSize; }
};

class CISBMPReader {
public:
    CISBMPReader();
    ~CISBMPReader();
    CISBMPReader(const CISBMPReader&) = delete;
    CISBMPReader& operator=(const CISBMPReader&) = delete;

    int error = 0;

    // Width and height as stored (a top-down file reports its negative height) and the
    // bit count; the resolution in pixels per metre (unit 2) for a 40-byte header.
    BOOL GetDims(CISIO* source, int* width, int* height, int* bitCount, ISResolution* resolution);
    // The colour table of a 1-, 4- or 8-bit file (else 28) as up to 256 entries.
    BOOL GetPalette(CISIO* source, UINT* colourCount, RGBQUAD* palette);
    // Depth 1 or 8 with the palette, 24 or 32; flag 2 a packed DIB (depth ignored).
    BYTE* Read(CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags);

private:
    // The file header and the information or core header; the source stands after them.
    bool ReadHeaders(CISIO* source, ISBMPHeaders& headers);
    // An indexed read needs a palette and depth 1 or 8 that holds the file's 1, 4 or 8
    // bits; false with 5, 28 or 6.
    bool IndexedReadAllowed(UINT depth, const RGBQUAD* palette, UINT bits);
    // Positions the source at the pixel rows given where the reader expects them.
    bool ISBMPSeekToBits(CISIO* source, DWORD offBits, uint64_t expected);
    // The same for a core header, the source standing at `position`, right after the
    // colour table: false with 6 for an offset inside the headers or past the file's
    // end, 3 when the source cannot be sized or positioned.
    bool CoreSeekToBits(CISIO* source, const ISBMPHeaders& headers, uint64_t position);
    // The masks of 16- and 32-bit pixels: the file's (after a 40-byte header they
    // follow it and are read here; a 40-byte header has no alpha mask) or the standard
    // ones of uncompressed pixels. False with 3 on a short read.
    bool PixelMasks(CISIO* source, const ISBMPHeaders& headers, ISBitFieldMasks& masks);

    BYTE* ISBMPReadIndexed(CISIO* source, const ISBMPHeaders& headers, int* width, int* height, UINT depth,
                           RGBQUAD* palette, DWORD flags);
    BYTE* ISBMPReadRGB(CISIO* source, const ISBMPHeaders& headers, int* width, int* height, UINT depth,
                       DWORD flags);
    BYTE* ISBMPReadCoreIndexed(CISIO* source, const ISBMPHeaders& headers, int* width, int* height, UINT depth,
                               RGBQUAD* palette, DWORD flags);
    BYTE* ISBMPReadCoreRGB(CISIO* source, const ISBMPHeaders& headers, int* width, int* height, UINT depth,
                           DWORD flags);
    // From the start of the source: RLE8 or RLE4 rows at depth 8, 24 or 32.
    BYTE* ISBMPDecodeRLE(CISIO* source, int* width, int* height, UINT depth, DWORD flags);
    BYTE* ISBMPReadDIB(CISIO* source, const ISBMPHeaders& headers);
    BYTE* ISBMPReadCoreDIB(CISIO* source, const ISBMPHeaders& headers);

    // Allocates the output of `layout` and reads its rows: each stored row of
    // `storedBytes` goes to `convert` with its output row; bottom-up files fill the output
    // from its last row. With `exact` a short row stops the read (3), else its missing
    // bytes are 0 and only an empty read stops it; a cancel stops it with 14. Returns the
    // output (null with 1 when it or the row buffer cannot be had) and reports its size.
    template <typename Convert>
    BYTE* ReadRows(CISIO* source, const ISRowLayout& layout, bool bottomUp, uint64_t storedBytes, bool exact,
                   int* width, int* height, Convert convert);
};

} // namespace VevArevoz
