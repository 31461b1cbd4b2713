// CISPNGReader: reads PNG images through libpng: the header values and transparency,
// the palette, and the pixels as 1-bit or 8-bit indices, 16-bit gray, gray with alpha,
// RGB, RGBA, 48- and 64-bit RGB(A) or a packed DIB. For each output it chooses libpng's
// transformations, builds the palette, composites transparency against a background,
// applies gamma against the thread's screen gamma, records the file's background colour
// in the thread state and turns libpng's errors into error codes. A read that stops
// early returns the rows it read. Error-first operation object (see ImgOp.h) that
// raises the thread's nesting depth while it lives.
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/base/Resolution.h"

namespace VevArevoz {

class CISIO;

// Reader flags of img_ReadPNG.
enum ISPNGFlag : DWORD {
    kISPNGGamma = 1,    // gamma correction against the thread's screen gamma
    kISPNGDIB = 2,      // a packed DIB
    kISPNGGray16 = 4,   // depth 16: 16-bit gray instead of gray with alpha
    kISPNGPadRows = 8,  // rows padded to 4 bytes, colour samples blue first
};

// What GetInfo reports of a file.
struct ISPNGInfo {
    UINT width;
    UINT height;
    int bitDepth;
    int colourType;
    int interlace;
    // The tRNS colour's fields, each -1 without tRNS.
    int transparentIndex, transparentRed, transparentGreen, transparentBlue, transparentGray;
    ISResolution resolution; // pHYs as stored (unit 0 unknown, 1 per metre), zeros without
    UINT colourCount;        // PLTE entries, 2^bit depth for gray (at most 256), else 0
    RGBQUAD palette[256];
};

// The bit depth and colour type in the IHDR chunk at the start of a PNG file, read from
// the source's position without libpng and without checking the chunk's CRC (the read
// that follows does); false when the bytes there are not a PNG signature and an IHDR.
// The generic reader finds a file's natural depth with it, so that a read parses the
// file's chunks only once.
bool ISPNGPeekHeader(CISIO* source, int& bitDepth, int& colourType);

class CISPNGReader {
public:
    CISPNGReader();
    ~CISPNGReader();
    CISPNGReader(const CISPNGReader&) = delete;
    CISPNGReader& operator=(const CISPNGReader&) = delete;

    int error = 0;

    // Also records the file's background colour as the thread's last PNG background.
    BOOL GetInfo(CISIO* source, ISPNGInfo& info);
    // Depth 1 or 8 (with a 256-entry palette), 16 (samples kept), 24 or 48 (samples
    // kept); transparency is composited against the background.
    BYTE* ReadPixels(CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags,
                     bool keep16);
    // Gray and alpha, one byte each.
    BYTE* ReadGrayAlpha(CISIO* source, int* width, int* height, DWORD flags);
    // Depth 32 (8-bit samples) or 64 (16-bit samples, little-endian).
    BYTE* ReadRGBA(CISIO* source, int* width, int* height, UINT depth, DWORD flags);
    // A bottom-up DIB of 1, 4, 8, 24 or 32 bits as the image needs.
    BYTE* ReadDIB(CISIO* source, int* width, int* height, DWORD flags);

private:
    // The libpng session of one read (PngSession.h).
    template <typename Body>
    BYTE* Decode(CISIO* source, Body body);
};

} // namespace VevArevoz
