// The img_ resize functions: each runs its dispatcher and records the dispatcher's code
// under its own name. The resizers raise the nesting depth themselves.
#include "imaging/ImgApi.h"

#include "imaging/base/ThreadState.h"
#include "imaging/resample/Resize.h"

using namespace VevArevoz;

BOOL img_ResizeImage(const void* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride, void* target,
                     UINT targetWidth, UINT targetHeight, UINT targetStride, UINT channels, int mode, UINT flags)
{
    if (!ISThreadStates().GetThreadState())
        return FALSE;
    CISResizeOp op;
    auto run = [&](auto method, auto* typed) {
        using T = std::remove_pointer_t<decltype(typed)>;
        return (op.*method)(static_cast<const T*>(source), sourceWidth, sourceHeight, sourceStride,
                            static_cast<T*>(target), targetWidth, targetHeight, targetStride, channels, mode, flags);
    };
    BOOL done;
    switch (flags & kISSampleTypeMask) {
    case kISSamples16:
        done = run(&CISResizeOp::ISResizeUShort, static_cast<WORD*>(nullptr));
        break;
    case kISSamplesDouble:
        done = run(&CISResizeOp::ISResizeDouble, static_cast<double*>(nullptr));
        break;
    case kISSamplesFloat:
        done = run(&CISResizeOp::ISResizeFloat, static_cast<float*>(nullptr));
        break;
    default:
        done = run(&CISResizeOp::ISResizeUChar, static_cast<BYTE*>(nullptr));
        break;
    }
    ISReportError(op.error, "img_ResizeImage");
    return done;
}

BOOL img_ResizeImage1(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride, BYTE* target,
                      UINT targetWidth, UINT targetHeight, UINT targetStride, UINT threshold, int mode, UINT flags)
{
    if (!ISThreadStates().GetThreadState())
        return FALSE;
    CISResizeOp op;
    const BOOL done = op.ISResize1Bit(source, sourceWidth, sourceHeight, sourceStride, target, targetWidth,
                                      targetHeight, targetStride, threshold, mode, flags);
    ISReportError(op.error, "img_ResizeImage1");
    return done;
}

BOOL img_ResizeImage1To8Gray(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                             BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride, int mode,
                             UINT flags)
{
    if (!ISThreadStates().GetThreadState())
        return FALSE;
    CISResizeOp op;
    const BOOL done = op.ISResize1BitTo8Gray(source, sourceWidth, sourceHeight, sourceStride, target, targetWidth,
                                             targetHeight, targetStride, mode, flags);
    ISReportError(op.error, "img_ResizeImage1To8Gray");
    return done;
}

BOOL img_ResizeImage8(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride, BYTE* target,
                      UINT targetWidth, UINT targetHeight, UINT targetStride, const RGBQUAD* palette,
                      UINT colourCount, int mode, UINT flags)
{
    if (!ISThreadStates().GetThreadState())
        return FALSE;
    CISResizeOp op;
    const BOOL done = op.ISResizePalettised(source, sourceWidth, sourceHeight, sourceStride, target, targetWidth,
                                            targetHeight, targetStride, palette, colourCount, mode, flags);
    ISReportError(op.error, "img_ResizeImage8");
    return done;
}
