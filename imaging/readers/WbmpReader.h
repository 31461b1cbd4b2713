// CISWBMPReader: reads type-0 WBMP images (one bit a pixel, 1 white) from a data source
// as 1-bit rows, 8-bit rows of 0 and 1, or a 1-bit DIB. Every call reads from the
// source's current position, which must be the file's first byte. Error-first
// operation object (see base/ImgOp.h); it leaves the nesting depth as it is.
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {

class CISIO;
class CISByteReader;

class CISWBMPReader {
public:
    int error = 0;

    BOOL GetDims(CISIO* source, int* width, int* height);
    // Depth 1: 1-bit rows, any other depth 8-bit rows of 0 and 1; both with the palette
    // black, white. Flag 2 a 1-bit DIB (without flag 8), flag 8 pads rows to 4 bytes.
    BYTE* Read(CISIO* source, int* width, int* height, RGBQUAD* palette, UINT depth, DWORD flags);

private:
    bool ReadHeader(CISByteReader& input, UINT& width, UINT& height);
};

} // namespace VevArevoz
