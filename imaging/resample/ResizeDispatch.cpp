// The resize dispatchers: each builds views of the caller's pixels, picks the resizer
// of the mode and sample type, runs it and keeps its error code.
#include "imaging/resample/Resize.h"

#include "imaging/Errors.h"
#include "imaging/base/ImgOp.h"
#include "imaging/resample/BicubicSIMD.h"
#include "imaging/resample/FilterResize.h"
#include "imaging/resample/ResizeBase.h"

#include <type_traits>

namespace VevArevoz {

namespace {

template <typename Resizer, typename T>
BOOL RunResizer(int& error, const ISSourceView<T>& source, ISTargetView<T>& target, UINT flags)
{
    Resizer resizer;
    const BOOL done = resizer.Run(source, target, flags);
    error = resizer.error;
    return done;
}

template <typename T>
BOOL ResizeSamples(int& error, const T* sourcePixels, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                   T* targetPixels, UINT targetWidth, UINT targetHeight, UINT targetStride, UINT channels, int mode,
                   UINT flags)
{
    const ISSourceView<T> source(sourceWidth, sourceHeight, channels, sourceStride, sourcePixels);
    ISTargetView<T> target(targetWidth, targetHeight, channels, targetStride, targetPixels);
    constexpr bool bytes = std::is_same_v<T, unsigned char>;
    constexpr bool words = std::is_same_v<T, unsigned short>;
    if (mode >= 0 && mode <= kISResizeFilterLast) {
        if constexpr (bytes) {
            CISImgFilterResizeT resizer(mode);
            const BOOL done = resizer.Run(source, target, flags);
            error = resizer.error;
            return done;
        }
        error = ISErrBadParam;
        return FALSE;
    }
    switch (mode) {
    case kISResizeDecimate:
        if constexpr (bytes || words)
            return RunResizer<CISImgDecimateT<T>>(error, source, target, flags);
        break;
    case kISResizeDecimateEx:
        if constexpr (words) {
            return RunResizer<CISImgDecimateExT<T>>(error, source, target, flags);
        } else {
            if (!targetWidth || !targetHeight)
                break;
            // Whole factors on both axes: the box decimation averages the same areas.
            if (sourceWidth / targetWidth * targetWidth == sourceWidth &&
                sourceHeight / targetHeight * targetHeight == sourceHeight)
                return RunResizer<CISImgDecimateT<T>>(error, source, target, flags);
            return RunResizer<CISImgDecimateExT<T>>(error, source, target, flags);
        }
    case kISResizeBilinear:
        return RunResizer<CISImgResizeBilinearT<T>>(error, source, target, flags);
    case kISResizeBicubic:
        if constexpr (bytes) {
            if (ISBicubicSIMDUsable(source)) {
                CISBicubicSIMDOp simd;
                const BOOL done = simd.ISBicubicSIMDResize(source, target, flags);
                error = simd.error;
                return done;
            }
        }
        return RunResizer<CISBicubicResizeT<T>>(error, source, target, flags);
    case kISResizeNearest:
        return RunResizer<CISSimpleResize<T>>(error, source, target, flags);
    default:
        break;
    }
    error = ISErrBadParam;
    return FALSE;
}

} // namespace

BOOL CISResizeOp::ISResizeUChar(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride, UINT channels,
                                int mode, UINT flags)
{
    return ResizeSamples(error, source, sourceWidth, sourceHeight, sourceStride, target, targetWidth, targetHeight,
                         targetStride, channels, mode, flags);
}

BOOL CISResizeOp::ISResizeUShort(const WORD* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                 WORD* target, UINT targetWidth, UINT targetHeight, UINT targetStride, UINT channels,
                                 int mode, UINT flags)
{
    return ResizeSamples(error, source, sourceWidth, sourceHeight, sourceStride, target, targetWidth, targetHeight,
                         targetStride, channels, mode, flags);
}

BOOL CISResizeOp::ISResizeFloat(const float* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                float* target, UINT targetWidth, UINT targetHeight, UINT targetStride, UINT channels,
                                int mode, UINT flags)
{
    return ResizeSamples(error, source, sourceWidth, sourceHeight, sourceStride, target, targetWidth, targetHeight,
                         targetStride, channels, mode, flags);
}

BOOL CISResizeOp::ISResizeDouble(const double* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                 double* target, UINT targetWidth, UINT targetHeight, UINT targetStride,
                                 UINT channels, int mode, UINT flags)
{
    return ResizeSamples(error, source, sourceWidth, sourceHeight, sourceStride, target, targetWidth, targetHeight,
                         targetStride, channels, mode, flags);
}

BOOL CISResizeOp::ISResize1Bit(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                               BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride, UINT threshold, int mode,
                               UINT flags)
{
    if (mode == kISResizeDecimate) {
        CISImgOp op;
        const BOOL done = op.ISAreaAverage1Bit(source, sourceWidth, sourceHeight, sourceStride, target, targetWidth,
                                               targetHeight, targetStride, threshold, flags);
        error = op.error;
        return done;
    }
    if (mode != kISResizeBilinear) {
        error = ISErrBadParam;
        return FALSE;
    }
    // 1-bit views: 0 samples per pixel, strides in bytes.
    const ISSourceView<BYTE> sourceView(sourceWidth, sourceHeight, 0, sourceStride, source);
    ISTargetView<BYTE> targetView(targetWidth, targetHeight, 0, targetStride, target);
    CISImgResizeBilinearT<BYTE> resizer;
    const BOOL done = resizer.RunOneBit(sourceView, targetView, flags);
    error = resizer.error;
    return done;
}

BOOL CISResizeOp::ISResize1BitTo8Gray(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                      BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride, int mode,
                                      UINT flags)
{
    if (mode >= 0 && mode <= kISResizeFilterLast) {
        CISFilterResize resize;
        const bool done = resize.Resize(source, sourceWidth, sourceHeight, target, targetWidth, targetHeight, 1, mode,
                                        sourceStride, targetStride, nullptr, flags, kISFilterOneBit);
        error = resize.error;
        return done ? TRUE : FALSE;
    }
    if (mode == kISResizeDecimate) {
        CISImgOp op;
        const BOOL done = op.ISAreaAverage1BitToGray(source, sourceWidth, sourceHeight, sourceStride, target,
                                                     targetWidth, targetHeight, targetStride, flags);
        error = op.error;
        return done;
    }
    if (mode != kISResizeBilinear) {
        error = ISErrBadParam;
        return FALSE;
    }
    return ISResize1BitToGrayBilinear(source, sourceWidth, sourceHeight, sourceStride, target, targetWidth,
                                      targetHeight, targetStride, flags);
}

BOOL CISResizeOp::ISResizePalettised(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                     BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride,
                                     const RGBQUAD* palette, UINT colourCount, int mode, UINT flags)
{
    if (mode == kISResizeDecimate) {
        CISImgOp op;
        const BOOL done = op.ISAreaAveragePalettised(source, sourceWidth, sourceHeight, sourceStride, target,
                                                     targetWidth, targetHeight, targetStride, palette, colourCount,
                                                     flags);
        error = op.error;
        return done;
    }
    if (mode == kISResizeBilinear)
        return ISResizePalettisedBilinear(targetWidth, targetHeight, sourceWidth, sourceHeight, source, colourCount,
                                          palette, target, sourceStride, targetStride);
    if (mode == kISResizeNearest) {
        // Indices are copied, never mixed.
        const ISSourceView<BYTE> sourceView(sourceWidth, sourceHeight, 1, sourceStride, source);
        ISTargetView<BYTE> targetView(targetWidth, targetHeight, 1, targetStride, target);
        return RunResizer<CISSimpleResize<BYTE>>(error, sourceView, targetView, flags);
    }
    error = ISErrBadParam;
    return FALSE;
}

} // namespace VevArevoz

namespace VevArevoz {

BOOL CISImgFilterResizeT::Run(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target, UINT flags)
{
    if (source.samplesPerPixel != target.samplesPerPixel) {
        error = ISErrUnsupported;
        return FALSE;
    }
    CISFilterResize resize;
    const bool done = resize.Resize(source.ConstData(), source.width, source.height, target.Data(), target.width,
                                    target.height, source.samplesPerPixel, kernelId, source.stride, target.stride,
                                    nullptr, flags, kISFilterChannels);
    error = resize.error;
    return done ? TRUE : FALSE;
}

} // namespace VevArevoz
