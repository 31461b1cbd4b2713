// CISImgOp: the image library's error-first operation object. Every pixel operation
// is a member of such an object: it sets `error` (0 on success, else the failure code:
// 1 no memory, 5 bad argument, 14 cancelled, 71 no processor support) and answers
// TRUE or FALSE in the same sense; the img_ function that built the object reports
// the code. Operations that report progress do so per row, as the outermost operation
// (see ISReportProgress). Rows below 8 bits per pixel are packed most significant bit
// first; strides are in bytes and may exceed the packed row.
//
// The class lives in base/ because the operations of several concerns are its members:
// each group below is defined in the folder of its concern (convert/, palette/,
// resample/), and the plain row functions beside them are in convert/RowUtils.h.
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {

class CISImgOp {
public:
    int error = 0;

    // ---- Rows and rectangles (convert/RowCopy.cpp) ----
    // Copies min(source stride, target stride) bytes of every row.
    BOOL ISCopyRows(const BYTE* source, UINT sourceStride, UINT rows, UINT targetStride, BYTE* target);
    // Copies the rectangle at (x, y) of the source image into the target's first rows.
    BOOL ISCopyRect(const BYTE* source, BYTE* target, UINT imageWidth, UINT imageHeight, UINT bytesPerPixel, UINT x,
                    UINT y, UINT rectWidth, UINT rectHeight, UINT sourceStride, UINT targetStride);
    // The same over 1-bit rows; the target bits after the copied width keep their values.
    BOOL ISCopyBitRect(const BYTE* source, BYTE* target, UINT imageWidth, UINT imageHeight, UINT x, UINT y,
                       UINT rectWidth, UINT rectHeight, UINT sourceStride, UINT targetStride);
    // Mirrors 1-bit rows left to right.
    BOOL ISMirror1Bit(BYTE* data, UINT width, UINT height, UINT stride);
    // Turns the image upside down.
    BOOL ISFlipVertical(BYTE* data, UINT stride, UINT rows);

    // ---- Bit depths (convert/BitDepth.cpp) ----
    // One byte per pixel holding the pixel's value (0 to 2^bits - 1), bits 1 to 8.
    BOOL ISUnpackNBitTo8Bit(const BYTE* source, UINT width, UINT height, UINT sourceStride, UINT bits, BYTE* target,
                            UINT targetStride);
    BOOL ISUnpackNBitRowTo8Bit(const BYTE* source, UINT width, UINT unused, UINT bits, BYTE* target);
    // Packs the low `bits` bits of every sample into one bit stream across all rows.
    BOOL ISPackBits(const BYTE* source, UINT width, UINT rows, UINT sourceStride, BYTE* target, UINT bits);
    // With `perRow`, every row is packed on its own into a target row of targetStride.
    BOOL ISPackBitsRows(const BYTE* source, UINT width, UINT rows, UINT sourceStride, BYTE* target, UINT bits,
                        BOOL perRow, UINT targetStride);
    // One row of 1, 4, 8 (palette), 16, 24 or 32-bit pixels as R, G, B (and A). The
    // palette holds an entry for every index the row uses; masks, when given, are the
    // red, green and blue fields of 16- or 32-bit pixels, each scaled to 0-255 (16-bit
    // pixels without masks are 5-5-5; 32-bit ones without masks take their fourth byte
    // as alpha). Records no error.
    void ISExpandRowToRGB(const BYTE* source, BYTE* target, UINT count, UINT bits, const RGBQUAD* palette,
                          const DWORD* masks, BOOL rgba, BYTE alpha, BOOL keepOrder);

    // ---- Pixel conversions (convert/PixelConvert.cpp) ----
    // Sample c of every pixel := tables[c][sample], in place; a null table leaves its
    // channel as it is.
    BOOL ISApplyLUTs(BYTE* data, UINT width, UINT height, UINT channels, UINT stride, const BYTE* const* tables);
    // One byte per 16-bit sample (strides: source in samples, target in bytes). Flags
    // bit 0: the first stored byte (big-endian data); clear: the little-endian value
    // to the nearest byte, rounding up only (high byte h, plus 1 when low - h > 128).
    BOOL ISConvert16To8Bit(const WORD* source, UINT width, UINT height, UINT samplesPerPixel, UINT sourceStride,
                           BYTE* target, UINT targetStride, DWORD flags);
    // Palette indices as R, G, B (flags bit 0: B, G, R). The palette is read as
    // `colourCount` entries (at most 256); indices beyond them give black.
    BOOL ISPaletteToRGB(const BYTE* source, BYTE* target, UINT width, UINT height, UINT sourceStride,
                        UINT targetStride, UINT colourCount, const RGBQUAD* palette, DWORD flags);
    // 1-bit rows as R, G, B through a 2-entry palette; 1 for a zero width.
    BOOL IS1BitToRGB(const BYTE* source, UINT width, UINT height, UINT sourceStride, const RGBQUAD* palette,
                     BYTE* target, UINT targetStride, DWORD unused);
    // 3-byte pixels as 4-byte pixels whose fourth byte is `alpha`.
    BOOL ISRGBToRGBA(const BYTE* source, UINT width, UINT height, UINT sourceStride, UINT targetStride, BYTE alpha,
                     BYTE* target);
    // counts[0] := the 0 pixels, counts[1] := the 1 pixels of a 1-bit image.
    BOOL ISOneBitHistogram(const BYTE* data, UINT width, UINT height, UINT stride, DWORD* counts, DWORD unused);

    // ---- Thresholding (convert/Threshold.cpp) ----
    // 8-bit gray rows into 1-bit rows by a threshold chosen by `mode` (ISThresholdMode),
    // bit 1 from the cut up. With `thresholdOnly` the cut goes to *result and the
    // target is not touched. 1 no memory, 5 bad argument.
    BOOL ISThresholdTo1Bit(const BYTE* source, BYTE* target, UINT width, UINT height, UINT sourceStride,
                           UINT targetStride, int mode, int parameter, DWORD unused, BYTE thresholdOnly, BYTE* result);

    // ---- Palette quantising (palette/QuantizeDrivers.cpp) ----
    // Builds a palette of `colourCount` entries (flags bit 2: by the octree, else by
    // the colour tree; the palette holds at least that many entries), then dithers the
    // source onto it (dither kind 0 or Floyd-Steinberg, error limit 0 to 127).
    BOOL ISQuantizeRGBTo8Bit(const BYTE* source, BYTE* target, UINT width, UINT height, UINT sourceStride,
                             UINT targetStride, UINT colourCount, RGBQUAD* palette, int ditherKind, int errorLimit,
                             DWORD flags);
    // Maps every source pixel to an index of the first `colourCount` (1 to 256) palette
    // entries with error diffusion.
    BOOL ISDitherToPalette(const BYTE* source, BYTE* target, UINT width, UINT height, UINT sourceStride,
                           UINT targetStride, UINT colourCount, const RGBQUAD* palette, int ditherKind, int errorLimit,
                           DWORD flags);

    // ---- Area averages (resample/AreaAverage.cpp, AreaAverageGray.cpp) ----
    // Shrinking (or keeping the size): every target pixel is the coverage-weighted mean
    // of the source pixels under its footprint. 5 for null buffers, a target larger
    // than the source or of zero size, strides shorter than a row; 1 no memory; 14
    // cancelled. 1-bit to 1-bit: a bit is set when the mean level (255 a set bit,
    // truncated) is above the threshold.
    BOOL ISAreaAverage1Bit(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride, BYTE* target,
                           UINT targetWidth, UINT targetHeight, UINT targetStride, UINT threshold, DWORD flags);
    // 1-bit into 8-bit gray; flags bit 0: set bits are light, else dark. Whole factors
    // of 2, 4, 8, 16 and 32 across take the fast paths, which refuse other sizes with 17.
    BOOL ISAreaAverage1BitToGray(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                 BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride, DWORD flags);
    BOOL ISAreaAverage1BitToGray2x(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                   BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride, DWORD flags);
    BOOL ISAreaAverage1BitToGray4x(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                   BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride, DWORD flags);
    BOOL ISAreaAverage1BitToGray8x(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                   BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride, DWORD flags);
    BOOL ISAreaAverage1BitToGray16x(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                    BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride, DWORD flags);
    BOOL ISAreaAverage1BitToGray32x(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                    BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride, DWORD flags);
    // Palette indices into indices of the same palette: the mean colour's nearest entry.
    BOOL ISAreaAveragePalettised(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                 BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride,
                                 const RGBQUAD* palette, UINT colourCount, DWORD flags);

    // ---- RGBA split (convert/ImgUtil.cpp) ----
    // RGBA rows into RGB rows and alpha rows (either target may be null); the 16-bit
    // form counts its strides in samples.
    BOOL ISSplitRGBA8(const BYTE* source, UINT width, UINT height, UINT sourceStride, BYTE* rgb, UINT rgbStride,
                      BYTE* alpha, UINT alphaStride);
    BOOL ISSplitRGBA16(const WORD* source, UINT width, UINT height, UINT sourceStride, WORD* rgb, UINT rgbStride,
                       WORD* alpha, UINT alphaStride);

    // ---- SIMD row routines (convert/SIMDRows.cpp); 71 without the processor support ----
    // Blends a colour (0x00BBGGRR) into RGB pixels by a mask byte per pixel.
    BOOL ISBlendColorRowRGB(BYTE* rgb, const BYTE* mask, UINT count, DWORD colour);
    // Blends RGBA pixels over RGB pixels by their alpha.
    BOOL ISBlendRGBAOverRGBRow(const BYTE* rgba, BYTE* rgb, UINT count);
    // Splits RGBA pixels into RGB (bytes 2, 1, 0 with `exchange`) and alpha; either
    // target may be null. The caller asks ISSIMDLevelAvailable(1) first.
    BOOL ISSplitRGBASSSE3(const BYTE* rgba, BYTE* rgb, BYTE* alpha, UINT count, BOOL exchange);
    // Exchanges bytes 0 and 2 of every 3-byte pixel, in place or into a target.
    BOOL ISSwapRedBlueRow24(BYTE* data, UINT count);
    BOOL ISSwapRedBlueCopyRow24(const BYTE* source, BYTE* target, UINT count);

private:
    BOOL ISAreaAverage1BitToGrayGeneral(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                        BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride,
                                        DWORD flags);
    BOOL ISAreaAverage1BitToGrayBytes(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                      BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride,
                                      DWORD flags, UINT bytes);
};

} // namespace VevArevoz
