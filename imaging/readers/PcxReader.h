// CISPCXReader: reads PCX images from a data source: their dimensions, their palette,
// and their pixels as 1-bit rows, 8-bit indices or R, G, B, or as a packed DIB at the
// file's own depth. Taken are 1, 2, 4 and 8 bits per pixel in one plane, 1 bit in 2 or
// 4 planes and 8 bits in 3 planes (24-bit colour). Every call reads from the start of
// the source. Error-first operation object (see ImgOp.h); it raises the thread's
// nesting depth while it lives.
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/base/Resolution.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/readers/RowOutput.h"

namespace VevArevoz {

class CISIO;

// The 128-byte header's fields.
struct ISPCXHeader {
    BYTE manufacturer;
    BYTE version;
    BYTE bitsPerPlane;
    WORD xMin, yMin, xMax, yMax;
    short xResolution, yResolution;
    BYTE palette16[48];
    BYTE planes;
    WORD bytesPerLine;

    UINT Width() const { return static_cast<WORD>(xMax - xMin + 1); }
    UINT Height() const { return static_cast<WORD>(yMax - yMin + 1); }
    UINT Bits() const { return static_cast<UINT>(planes) * bitsPerPlane; }
};

// The open reading state: one run-length decoded row at a time, as stored rows,
// indices or R, G, B.
class ISPCXDecoder {
public:
    explicit ISPCXDecoder(CISIO* source) : m_input(source) {}

    // Checks the header and the requested depth (1, 8 or 24, at least the file's),
    // builds the palette and moves to the first row. False with the error.
    bool Open(const ISPCXHeader& header, CISIO* source, UINT depth, int& error);
    // Decodes the next row into `target` at the requested depth; false with 24 after
    // the last row, 17 for a depth the layout cannot give.
    bool ReadRow(BYTE* target, int& error);
    const RGBQUAD* Palette() const { return m_palette; }

private:
    UINT PixelValue(UINT x) const;

    CISByteReader m_input;
    ISPCXHeader m_header = {};
    RGBQUAD m_palette[256] = {};
    UINT m_depth = 0;
    UINT m_fileBits = 0;
    UINT m_nextRow = 0;
    CISScratchBytes m_row;
};

class CISPCXReader {
public:
    CISPCXReader();
    ~CISPCXReader();
    CISPCXReader(const CISPCXReader&) = delete;
    CISPCXReader& operator=(const CISPCXReader&) = delete;

    int error = 0;

    // Width, height, bits per pixel (planes x bits per plane) and the header's
    // resolution (unit 0); the resolution may be null.
    BOOL GetDims(CISIO* source, int* width, int* height, int* bits, ISResolution* resolution);
    // The 256-entry palette of an image of 8 bits or fewer (else 28); the count is 256.
    BOOL GetPalette(CISIO* source, UINT* colourCount, RGBQUAD* palette);
    // Depth 1 or 8 (with the palette) or 24; flag 2 a DIB at the file's depth (2 and 4
    // bits become 8); flag 8 pads rows to 4 bytes with 24-bit pixels blue first.
    BYTE* Read(CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags);

private:
    bool ReadHeader(CISIO* source, ISPCXHeader& header);
};

// The palette of a PCX image: the file's 256 colours after its rows when it has them,
// else a gray ramp; below 8 bits black and white for 1 bit, else the header's colours,
// with every entry after those in use repeating entry 0.
void ISPCXBuildPalette(CISIO* source, const ISPCXHeader& header, RGBQUAD* palette);

} // namespace VevArevoz
