// Resizing: the dispatchers behind the img_Resize functions, which pick an algorithm by
// mode (ISResizeMode) and sample type, and the bilinear resizes of palette-index images
// and of 1-bit images into gray.
//
// Conventions of every resizer: a pixel is `channels` consecutive samples; strides count
// samples of the sample type (bytes for 1-bit and index rows); target index 0 maps to
// source position 0 (no half-pixel offset); 8- and 16-bit results are truncated, never
// rounded. Source and target are the caller's memory and must not overlap.
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {

// Modes 0 to 13 select the filter kernels of the two-pass resampler (FilterResize.h):
// 8-bit interleaved images and 1-bit images into gray; a mode above 18 is refused with 5.
enum ISResizeMode : int {
    kISResizeFilterLast = 13,
    kISResizeDecimate = 14,   // box decimation (area average for 1-bit and index images)
    kISResizeDecimateEx = 15, // fractional decimation; box when the factors are whole
    kISResizeBilinear = 16,
    kISResizeBicubic = 17,
    kISResizeNearest = 18,
};

// The sample type of img_ResizeImage: flags & kISSampleTypeMask; any other value is
// 8-bit.
constexpr UINT kISSampleTypeMask = 0x600;
constexpr UINT kISSamples16 = 0x200;
constexpr UINT kISSamplesDouble = 0x400;
constexpr UINT kISSamplesFloat = 0x600;

// Error-first (see ImgOp.h): each call sets `error`, 0 on success. Codes: 5 a mode the
// dispatcher refuses or arguments a core refuses, 1 no memory, 14 cancelled, 71 no
// processor support, 84 and 89 from the worker pool.
class CISResizeOp {
public:
    int error = 0;

    // Interleaved images of 1 to 4 channels: modes 14 (8- and 16-bit only), 15, 16,
    // 17 and 18.
    BOOL ISResizeUChar(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride, BYTE* target,
                       UINT targetWidth, UINT targetHeight, UINT targetStride, UINT channels, int mode, UINT flags);
    BOOL ISResizeUShort(const WORD* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride, WORD* target,
                        UINT targetWidth, UINT targetHeight, UINT targetStride, UINT channels, int mode, UINT flags);
    BOOL ISResizeFloat(const float* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride, float* target,
                       UINT targetWidth, UINT targetHeight, UINT targetStride, UINT channels, int mode, UINT flags);
    BOOL ISResizeDouble(const double* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride, double* target,
                        UINT targetWidth, UINT targetHeight, UINT targetStride, UINT channels, int mode, UINT flags);

    // 1-bit rows into 1-bit rows: modes 14 (area average; the threshold belongs to it)
    // and 16.
    BOOL ISResize1Bit(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride, BYTE* target,
                      UINT targetWidth, UINT targetHeight, UINT targetStride, UINT threshold, int mode, UINT flags);
    // 1-bit rows into 8-bit gray: modes 0 to 13 (filter kernels), 14 (area average)
    // and 16.
    BOOL ISResize1BitTo8Gray(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride, BYTE* target,
                             UINT targetWidth, UINT targetHeight, UINT targetStride, int mode, UINT flags);
    // Palette indices: mode 14 averages areas, mode 16 mixes palette colours, mode 18
    // copies indices.
    BOOL ISResizePalettised(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride, BYTE* target,
                            UINT targetWidth, UINT targetHeight, UINT targetStride, const RGBQUAD* palette,
                            UINT colourCount, int mode, UINT flags);

    // Bilinear resize of palette indices: the colours of the four neighbours mixed per
    // channel and matched back to the palette. Palettes beyond 256 entries are cut to
    // 256; indices beyond the palette read black.
    BOOL ISResizePalettisedBilinear(UINT targetWidth, UINT targetHeight, UINT sourceWidth, UINT sourceHeight,
                                    const BYTE* source, UINT colourCount, const RGBQUAD* palette, BYTE* target,
                                    UINT sourceStride, UINT targetStride);
    // Bilinear resize of 1-bit rows into gray: a 0 bit is white and a 1 bit black, the
    // other way round with flags bit 0.
    BOOL ISResize1BitToGrayBilinear(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                    BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride, UINT flags);
};

} // namespace VevArevoz
