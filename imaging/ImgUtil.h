// Pixel utility objects: CISImgUtilT (horizontal flip, over 8-bit, 16-bit and float
// samples) and CISImgChannelOp (per-channel lookup tables and histograms of 8-bit
// rows). Both are error-first objects (see ImgOp.h).
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {

template <typename T>
class CISImgUtilT {
public:
    CISImgUtilT();

    // Reverses the pixel order of every row in place. The stride counts samples of T
    // (bytes for 8-bit samples) and must hold the row's width x samplesPerPixel.
    BOOL FlipHorizontal(T* data, UINT width, UINT height, UINT samplesPerPixel, UINT stride);

    T maxValue; // the largest sample value
    int error = 0;
};

extern template class CISImgUtilT<unsigned char>;
extern template class CISImgUtilT<unsigned short>;
extern template class CISImgUtilT<float>;

class CISImgChannelOp {
public:
    int error = 0;
    BYTE maxValue = 255;

    // Maps sample `channel` of every pixel of interleaved 8-bit rows through a
    // 256-entry table, in place; a channel index beyond the pixel leaves the rows.
    BOOL ISApplyChannelLUT(BYTE* data, UINT width, UINT height, UINT channels, UINT stride, const BYTE* table,
                           UINT channel);
    // One histogram of maxValue + 1 counters per channel.
    BOOL ISChannelHistograms(const BYTE* data, UINT width, UINT height, UINT channels, UINT stride,
                             DWORD* const* counts);
};

} // namespace VevArevoz
