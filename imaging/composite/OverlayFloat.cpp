// The float overlay: the SIMD buffer operations carry the modes they have (alpha blend,
// lighten, darken, add, subtract, difference, reverse subtract), the scalar typed
// kernel every other mode and processors without SSE2.
#include "imaging/composite/ImgOverlay.h"

#include "imaging/composite/OverlayCommon.h"
#include "imaging/composite/SIMDLogicalBufBlendAVX.h"

#include <cfloat>
#include <memory>
#include <new>

namespace VevArevoz {

namespace {

// The blend object's operation for a mode, null for a mode it does not have.
using FloatRunOp = BOOL (CISSIMDLogicalBufBlend::*)(float*, const float*, UINT, double);
FloatRunOp FloatOperation(int mode)
{
    switch (mode) {
    case kISBlendAlpha:
        return &CISSIMDLogicalBufBlend::AlphaBlendFloat;
    case kISBlendLighten:
        return &CISSIMDLogicalBufBlend::MaxFloat;
    case kISBlendDarken:
        return &CISSIMDLogicalBufBlend::MinFloat;
    case kISBlendAdd:
        return &CISSIMDLogicalBufBlend::AddFloat;
    case kISBlendSubtract:
        return &CISSIMDLogicalBufBlend::SubtractFloat;
    case kISBlendDifference:
        return &CISSIMDLogicalBufBlend::DifferenceFloat;
    case kISBlendReverseSubtract:
        return &CISSIMDLogicalBufBlend::ReverseSubtractFloat;
    default:
        return nullptr;
    }
}

} // namespace

BOOL CISImgOverlay::OverlayFloat(CISImgBufExtern<float>& target, const CISImgBufExternConst<float>& source, int x,
                                 int y, float opacity, float parameter, int mode, DWORD flags)
{
    std::unique_ptr<CISSIMDLogicalBufBlend> blend;
    if (ISBlendModeAVXUsable(mode, opacity, 0, 0, 2))
        blend.reset(new (std::nothrow) CISSIMDLogicalBufBlendAVX);
    else if (ISBlendModeSSEUsable(mode, opacity, 0, 0, 2))
        blend.reset(new (std::nothrow) CISSIMDLogicalBufBlendSSE);
    if (blend)
        return OverlaySIMDFloat(target, source, x, y, opacity, parameter, mode, flags, blend.get());

    CISImgOverlayT<float> overlay(FLT_MAX);
    overlay.Overlay(target, source, x, y, opacity, parameter, mode, flags);
    error = overlay.error;
    return error == ISErrNone;
}

BOOL CISImgOverlay::OverlaySIMDFloat(CISImgBufExtern<float>& target, const CISImgBufExternConst<float>& source, int x,
                                     int y, double opacity, double parameter, int mode, DWORD flags,
                                     CISSIMDLogicalBufBlend* blend)
{
    return ISDriveOverlay<overlaySIMDfloatThreadData>(
        error, ISOverlapRect(target.width, target.height, source.width, source.height, x, y), flags,
        &ISOverlaySIMDFloatThreadProc,
        [&] { return OverlaySIMDFloatCore(target, source, x, y, opacity, parameter, mode, flags, blend, nullptr); },
        [&](overlaySIMDfloatThreadData& r, const RECT* band) {
            r.Set(&target, &source, x, y, opacity, parameter, mode, flags, band);
            r.blend = blend;
        });
}

int ISOverlaySIMDFloatThreadProc(CISThreadData* data)
{
    return ISRunOverlayJob<overlaySIMDfloatThreadData>(data, [](overlaySIMDfloatThreadData& r) {
        CISImgOverlay overlay;
        overlay.OverlaySIMDFloatCore(*r.target, *r.source, r.x, r.y, r.opacity, r.parameter, r.mode, r.flags, r.blend,
                                     r.band);
        return overlay.error;
    });
}

// The blend parameter has no part in the SIMD modes.
BOOL CISImgOverlay::OverlaySIMDFloatCore(CISImgBufExtern<float>& target, const CISImgBufExternConst<float>& source,
                                         int x, int y, double opacity, double, int mode, DWORD flags,
                                         CISSIMDLogicalBufBlend* blend, const RECT* clip)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    const FloatRunOp operation = FloatOperation(mode);
    RECT region;
    if (!blend || !operation || !ISTypedRegion(target, source, x, y, clip, region)) {
        error = ISErrBadParam;
        return FALSE;
    }
    const UINT rows = static_cast<UINT>(region.bottom - region.top);
    const UINT n = static_cast<UINT>(region.right - region.left) * target.samplesPerPixel;
    for (LONG r = region.top; r < region.bottom; ++r) {
        float* d = ISPixelAt(target, region.left, r);
        const float* s = ISPixelAt(source, region.left - x, ISSourceRow(source, r, y, flags));
        if (!(blend->*operation)(d, s, n, opacity)) {
            error = blend->error;
            return FALSE;
        }
        if (!ISReportProgress(progress, static_cast<UINT>(r - region.top), rows)) {
            error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

} // namespace VevArevoz
