// The img_ entries of the pixel conversions, the 1-bit histogram and the colour
// matcher handles.
#include "imaging/Errors.h"
#include "imaging/ImgApi.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/Platform.h"
#include "imaging/base/ThreadState.h"
#include "imaging/palette/ColorMatch.h"

#include <new>

using namespace VevArevoz;

namespace {

// Runs one operation on a CISImgOp and records its code under `name`.
template <typename Operation>
BOOL RunOp(const char* name, Operation operation)
{
    if (!ISThreadStates().GetThreadState())
        return FALSE;
    CISImgOp op;
    const BOOL done = operation(op);
    ISReportError(op.error, name);
    return done && op.error == ISErrNone;
}

// The matcher a handle's cell points to; null for a null handle.
CISImgColorMatch* MatcherOf(ISColorMatcherHandle handle)
{
    return handle ? *static_cast<CISImgColorMatch**>(handle) : nullptr;
}

} // namespace

BOOL img_8BitToRGB(const BYTE* source, UINT width, UINT height, UINT sourceStride, BYTE* target, UINT targetStride,
                   UINT colourCount, const RGBQUAD* palette, DWORD flags)
{
    return RunOp("img_8BitToRGB", [&](CISImgOp& op) {
        return op.ISPaletteToRGB(source, target, width, height, sourceStride, targetStride, colourCount, palette,
                                 flags);
    });
}

BOOL img_RGBToRGBA(const BYTE* source, UINT width, UINT height, UINT sourceStride, BYTE* target, UINT targetStride,
                   BYTE alpha)
{
    return RunOp("img_RGBToRGBA", [&](CISImgOp& op) {
        return op.ISRGBToRGBA(source, width, height, sourceStride, targetStride, alpha, target);
    });
}

BOOL img_SplitRGBAToRGBPlusA(const void* source, UINT width, UINT height, UINT sourceStride, void* rgb,
                             UINT rgbStride, void* alpha, UINT alphaStride, DWORD flags)
{
    return RunOp("img_SplitRGBAToRGBPlusA", [&](CISImgOp& op) {
        if ((flags & kISSplitSampleMask) == kISSplit16Bit)
            return op.ISSplitRGBA16(static_cast<const WORD*>(source), width, height, sourceStride,
                                    static_cast<WORD*>(rgb), rgbStride, static_cast<WORD*>(alpha), alphaStride);
        return op.ISSplitRGBA8(static_cast<const BYTE*>(source), width, height, sourceStride, static_cast<BYTE*>(rgb),
                               rgbStride, static_cast<BYTE*>(alpha), alphaStride);
    });
}

BOOL img_UnpackBufferTo8Bit(const BYTE* source, UINT width, UINT height, UINT sourceStride, UINT bitsPerPixel,
                            BYTE* target, UINT targetStride, DWORD)
{
    return RunOp("img_UnpackBufferTo8Bit", [&](CISImgOp& op) {
        return op.ISUnpackNBitTo8Bit(source, width, height, sourceStride, bitsPerPixel, target, targetStride);
    });
}

BOOL img_GetOneBitHistogram(const BYTE* pixels, UINT width, UINT height, UINT stride, DWORD* counts, DWORD ignored)
{
    return RunOp("img_GetOneBitHistogram", [&](CISImgOp& op) {
        return op.ISOneBitHistogram(pixels, width, height, stride, counts, ignored);
    });
}

ISColorMatcherHandle img_CreateColorMatcher(const RGBQUAD* palette, UINT colourCount)
{
    if (!ISThreadStates().GetThreadState())
        return nullptr;
    auto* cell = static_cast<CISImgColorMatch**>(ISGlobalAllocZeroed(sizeof(CISImgColorMatch*)));
    CISImgColorMatch* matcher = cell ? new (std::nothrow) CISImgColorMatch : nullptr;
    if (!matcher) {
        ISGlobalFreeBlock(cell);
        ISReportError(ISErrNoMemory, "img_CreateColorMatcher");
        return nullptr;
    }
    matcher->SetPalette(palette, colourCount);
    *cell = matcher;
    ISReportError(ISErrNone, "img_CreateColorMatcher");
    return cell;
}

int img_FindClosestColor(ISColorMatcherHandle matcher, BYTE red, BYTE green, BYTE blue)
{
    if (!ISThreadStates().GetThreadState())
        return -1;
    ISReportError(ISErrNone, "img_FindClosestColor");
    CISImgColorMatch* match = MatcherOf(matcher);
    if (!match) {
        ISReportError(ISErrBadParam, "img_FindClosestColor");
        return -1;
    }
    return match->FindClosestColor(red, green, blue);
}

BOOL img_DestroyColorMatcher(ISColorMatcherHandle matcher)
{
    if (!ISThreadStates().GetThreadState())
        return FALSE;
    if (!matcher) {
        ISReportError(ISErrBadParam, "img_DestroyColorMatcher");
        return FALSE;
    }
    delete MatcherOf(matcher);
    ISGlobalFreeBlock(matcher);
    ISReportError(ISErrNone, "img_DestroyColorMatcher");
    return TRUE;
}
