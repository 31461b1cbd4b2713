// Pixel utility objects: CISImgUtilT (horizontal flip, red-blue exchange and gray
// conversion, over 8-bit, 16-bit and float samples) and CISImgChannelOp (per-channel
// lookup tables and histograms of 8-bit rows). Both are error-first objects (see
// ImgOp.h).
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/base/ThreadPool.h"

namespace VevArevoz {

template <typename T>
class CISImgUtilT {
public:
    CISImgUtilT();

    // Reverses the pixel order of every row in place. The stride counts samples of T
    // (bytes for 8-bit samples) and must hold the row's width x samplesPerPixel.
    BOOL FlipHorizontal(T* data, UINT width, UINT height, UINT samplesPerPixel, UINT stride);

    // Exchange samples 0 and 2 of every 4-sample (3-sample) pixel in place; the stride
    // counts samples of T.
    BOOL SwapRedBlueRGBA(T* data, UINT width, UINT height, UINT stride);
    BOOL SwapRedBlueRGB(T* data, UINT width, UINT height, UINT stride);

    // 8-bit samples only. 3- or 4-byte pixels as 8-bit gray, (306 R + 601 G + 117 B)
    // >> 10 with red in byte 0 (byte 2 with flags bit 0); the fourth byte is ignored.
    // Cut into row bands on the pool when ISCutIntoBands(flags, height); no progress.
    BOOL RGBToGray(const BYTE* source, UINT width, UINT height, UINT bytesPerPixel, UINT sourceStride,
                   UINT targetStride, DWORD flags, BYTE* target);
    // The conversion of rows [0, rows) on the calling thread.
    BOOL RGBToGrayRows(const BYTE* source, UINT width, UINT rows, UINT bytesPerPixel, UINT sourceStride,
                       UINT targetStride, DWORD flags, BYTE* target);

    // The pool job of RGBToGray: one row band, given by `band`'s top and bottom.
    struct graySingleStruct : CISThreadData {
        const BYTE* source = nullptr;
        UINT width = 0;
        UINT height = 0;
        UINT bytesPerPixel = 0;
        UINT sourceStride = 0;
        UINT targetStride = 0;
        DWORD flags = 0;
        BYTE* target = nullptr;
        const RECT* band = nullptr;
    };
    static int GrayThreadProc(CISThreadData* data);

    T maxValue; // the largest sample value
    int error = 0;
};

template <>
BOOL CISImgUtilT<unsigned char>::RGBToGray(const BYTE* source, UINT width, UINT height, UINT bytesPerPixel,
                                           UINT sourceStride, UINT targetStride, DWORD flags, BYTE* target);
template <>
BOOL CISImgUtilT<unsigned char>::RGBToGrayRows(const BYTE* source, UINT width, UINT rows, UINT bytesPerPixel,
                                               UINT sourceStride, UINT targetStride, DWORD flags, BYTE* target);
template <>
int CISImgUtilT<unsigned char>::GrayThreadProc(CISThreadData* data);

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
