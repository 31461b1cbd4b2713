// The quantise and dither drivers of CISImgOp and their img_ entries: a palette built
// by the colour tree or the octree, then error diffusion onto it.
#include "imaging/ImgApi.h"
#include "imaging/base/ImgOp.h"
#include "imaging/palette/Quantize.h"

#include "imaging/Errors.h"
#include "imaging/base/ThreadState.h"

namespace VevArevoz {

BOOL CISImgOp::ISQuantizeRGBTo8Bit(const BYTE* source, BYTE* target, UINT width, UINT height, UINT sourceStride,
                                   UINT targetStride, UINT colourCount, RGBQUAD* palette, int ditherKind,
                                   int errorLimit, DWORD flags)
{
    error = ISErrNone;
    if (flags & 4) {
        CISCallScope scope;
        CISImgOctree octree;
        octree.Build(source, width, height, sourceStride, colourCount, palette, flags);
        error = octree.error;
    } else {
        CISImgQuantize tree; // raises the nesting depth while it lives
        tree.BuildPalette(source, width, height, sourceStride, colourCount, palette, flags);
        error = tree.error;
    }
    if (error != ISErrNone)
        return FALSE;
    return ISDitherToPalette(source, target, width, height, sourceStride, targetStride, colourCount, palette,
                             ditherKind, errorLimit, flags);
}

BOOL CISImgOp::ISDitherToPalette(const BYTE* source, BYTE* target, UINT width, UINT height, UINT sourceStride,
                                 UINT targetStride, UINT colourCount, const RGBQUAD* palette, int ditherKind,
                                 int errorLimit, DWORD flags)
{
    CISImgQuantize quantize;
    quantize.SetErrorLimit(errorLimit);
    quantize.ditherKind = ditherKind;
    const bool ok = quantize.Dither(source, target, width, height, sourceStride, targetStride, colourCount, palette,
                                    flags);
    error = quantize.error;
    return ok ? TRUE : FALSE;
}

} // namespace VevArevoz

using namespace VevArevoz;

BOOL img_QuantizeRGBTo8Bit(const BYTE* source, UINT width, UINT height, UINT sourceStride, BYTE* target,
                           UINT targetStride, int colourCount, RGBQUAD* palette, int ditherKind, int errorLimit,
                           DWORD flags)
{
    if (!ISThreadStates().GetThreadState())
        return FALSE;
    const UINT colours = colourCount <= 1 ? 1 : colourCount >= 256 ? 256 : static_cast<UINT>(colourCount);
    CISImgOp op;
    const BOOL ok = op.ISQuantizeRGBTo8Bit(source, target, width, height, sourceStride, targetStride, colours, palette,
                                           ditherKind, errorLimit, flags);
    ISReportError(op.error, "img_QuantizeRGBTo8Bit");
    return ok;
}

BOOL img_RGBTo8BitDithered(const BYTE* source, UINT width, UINT height, UINT sourceStride, BYTE* target,
                           UINT targetStride, int colourCount, const RGBQUAD* palette, int ditherKind, int errorLimit,
                           DWORD flags)
{
    if (!ISThreadStates().GetThreadState())
        return FALSE;
    CISImgOp op;
    const BOOL ok = op.ISDitherToPalette(source, target, width, height, sourceStride, targetStride,
                                         colourCount < 0 ? 0u : static_cast<UINT>(colourCount), palette, ditherKind,
                                         errorLimit, flags);
    ISReportError(op.error, "img_RGBTo8BitDithered");
    return ok;
}
