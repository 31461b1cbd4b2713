// Solid fills: a rectangle of a 1-bit, 8-bit or 3- and 4-byte image set to one value.
// Rectangles are given as unsigned left, top, width and height and are cut at the
// image's right and bottom edges; one that lies outside the image fills nothing and
// succeeds. Rows are stored top to bottom at the given byte stride; 1-bit rows hold
// their pixels most significant bit first. The fills run on the calling thread and
// report progress after each row (error 14 when cancelled, the rows done stay filled).
// A null image or a stride shorter than a row is refused with 5.
#pragma once

#include "imaging/base/ImgOp.h"

namespace VevArevoz {

// Sets (set non-zero) or clears bits first .. end - 1 of row `row`; every other bit,
// including the rest of partly covered edge bytes, keeps its value. 0 for null data.
int ISFillSpan1Bit(BYTE* base, UINT stride, UINT row, UINT first, UINT end, int set);

class CISImgFill : public CISImgOp {
public:
    BOOL ISFillSolidRect1Bit(BYTE* pixels, UINT width, UINT height, UINT stride, UINT left, UINT top, UINT w, UINT h,
                             int set);
    BOOL ISFillSolidRect8(BYTE* pixels, UINT width, UINT height, UINT stride, UINT left, UINT top, UINT w, UINT h,
                          BYTE value);
    // The colour's bytes from the least significant are written to the pixel's bytes
    // 0, 1, 2 (and 3 for 4-byte pixels); flags bit 0 exchanges the first and third.
    BOOL ISFillSolidRectRGB(BYTE* pixels, UINT width, UINT height, UINT stride, UINT left, UINT top, UINT w, UINT h,
                            DWORD colour, UINT bytesPerPixel, DWORD flags);
};

} // namespace VevArevoz
