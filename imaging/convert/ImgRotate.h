// CISImgRotate: quarter and half turns of images, into a new buffer or in place, for
// interleaved 8-bit, 16-bit and float samples and for 1-bit images. The caller knows
// that a quarter turn swaps width and height and sizes the target for it; nothing
// here changes a resolution or size record. Mirroring alone is not done here.
//
// Type (ISRotation): 0 a quarter turn clockwise, 1 a half turn, 2 a quarter turn
// counter-clockwise. Source pixel (x, y) of a W x H image lands at
//   0: row x, column H - 1 - y        (target H wide, W high)
//   1: row H - 1 - y, column W - 1 - x
//   2: row W - 1 - x, column y        (target H wide, W high)
// with all its samples in their order. Strides count bytes for 8-bit and 1-bit rows and
// samples (not bytes) for 16-bit and float rows; 1-bit rows hold their pixels most
// significant bit first.
//
// The object raises the calling thread's nesting depth for its lifetime, so the
// operations of one object report progress (after each source row, or each band of 8
// rows for 1-bit quarter turns) only when it is the outermost operation.
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {

enum ISRotation : int {
    kISRotateClockwise = 0,
    kISRotateHalf = 1,
    kISRotateCounterClockwise = 2,
};

class CISImgRotate {
public:
    CISImgRotate();
    ~CISImgRotate();
    CISImgRotate(const CISImgRotate&) = delete;
    CISImgRotate& operator=(const CISImgRotate&) = delete;

    // Into a separate target. 5 for a null source or target, a type outside 0 to 2, no
    // samples per pixel or a stride shorter than its row; 14 cancelled (the target is
    // then partly written).
    bool Rotate8(const BYTE* source, UINT width, UINT height, UINT sourceStride, BYTE* target, UINT targetStride,
                 int type, UINT bytesPerPixel);
    bool Rotate16(const WORD* source, UINT width, UINT height, UINT sourceStride, WORD* target, UINT targetStride,
                  int type, UINT samplesPerPixel);
    bool RotateFloat(const float* source, UINT width, UINT height, UINT sourceStride, float* target,
                     UINT targetStride, int type, UINT samplesPerPixel);

    // In place, over tightly packed rows (width x samples per pixel samples each, no
    // padding); after a quarter turn the buffer holds tightly packed H-wide rows. A
    // quarter turn needs a temporary of the image's size: 1 when it cannot be had,
    // which includes an empty image.
    bool RotateInPlace8(BYTE* data, UINT width, UINT height, int type, UINT bytesPerPixel);
    bool RotateInPlace16(WORD* data, UINT width, UINT height, int type, UINT samplesPerPixel);
    bool RotateInPlaceFloat(float* data, UINT width, UINT height, int type, UINT samplesPerPixel);

    // 1-bit images, type = flags & 3, never in place. flags & 3 = 3 answers false and
    // leaves the error at 0. After a half turn the bits after each row's last pixel
    // are 0; after quarter turns they are not defined.
    bool Rotate1Bit(const BYTE* source, BYTE* target, UINT width, UINT height, DWORD flags, UINT sourceStride,
                    UINT targetStride);

    int error = 0;
};

} // namespace VevArevoz
