// Compositing of one image buffer onto another: an RGBA image onto 8-bit RGB or RGBA
// (CISImgOverlay::Overlay), a palettised animation frame onto an RGBA canvas, 16-bit
// and float images onto images of the same sample type under one of 43 blend modes
// (CISImgOverlayT, reached through Overlay16 and OverlayFloat; the float overlay runs
// on the SIMD buffer operations where the processor and the mode allow), and a colour
// painted through an 8-bit or 1-bit mask, or a 1-bit image placed on another.
//
// Placement: a source (or mask) of w x h placed with its top-left corner at (x, y),
// either possibly negative, covers the overlap [max(x, 0), min(x + w, W)) x
// [max(y, 0), min(y + h, H)) of a W x H target; target pixel (c, r) takes source pixel
// (c - x, r - y). An empty overlap is success with nothing changed.
//
// Every operation is error-first: it answers TRUE or FALSE and leaves the code in
// `error` (5 bad argument, 14 cancelled by the progress callback after a row, 17 a
// float object without the float maximum, or a worker-pool error). Nothing here
// reports to the thread's error log. The overlays of 8-bit RGBA, of typed samples and
// of 1-bit masks onto 8-bit images cut tall overlaps into row bands on the worker pool
// (ISCutIntoBands); every kernel also takes an optional clip rectangle, which is
// limited to the overlap and must meet it.
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ThreadPool.h"

namespace VevArevoz {

class CISSIMDLogicalBufBlend;

// How CISImgOverlay::Overlay writes an RGBA target's alpha, a being the source pixel's
// effective alpha and D the target's alpha.
enum ISOverlayAlphaMode : int {
    kISAlphaKeep = 0,      // unchanged
    kISAlphaSource = 1,    // a
    kISAlphaMax = 2,       // max(a, D)
    kISAlphaAdd = 3,       // min(D + a, 255)
    kISAlphaOver = 4,      // "over" compositing of colour and alpha
    kISAlphaScreen = 5,    // 255 - (255 - D)(255 - a) / 255
};

// The blend modes of the typed overlays (see OverlayTyped.cpp for their formulas).
enum ISBlendMode : int {
    kISBlendAlpha = 0,
    kISBlendAlphaPrecise = 1,
    kISBlendAnd = 2,
    kISBlendOr = 3,
    kISBlendXor = 4,
    kISBlendLighten = 5,
    kISBlendDarken = 6,
    kISBlendAdd = 7,
    kISBlendSubtract = 8,
    kISBlendReplaceAbove = 9,
    kISBlendReplaceBelow = 10,
    kISBlendDifference = 11,
    kISBlendMultiply = 12,
    kISBlendMultiplyParameter = 13,
    kISBlendScreen = 14,
    kISBlendAddOffset = 15,
    kISBlendSubtractOffset = 16,
    kISBlendNand = 17,
    kISBlendNor = 18,
    kISBlendXnor = 19,
    kISBlendColorDodge = 20,
    kISBlendColorBurn = 21,
    kISBlendSoftDodge = 22,
    kISBlendSoftBurn = 23,
    kISBlendOverlay = 24,
    kISBlendSoftLight = 25,
    kISBlendHardLight = 26,
    kISBlendReflect = 27,
    kISBlendGlow = 28,
    kISBlendFreeze = 29,
    kISBlendHeat = 30,
    kISBlendVividLight = 31,
    kISBlendLinearLight = 32,
    kISBlendPinLight = 33,
    kISBlendInvertedDifference = 34,
    kISBlendSubtractMiddle = 35,
    kISBlendAddMiddle = 36,
    kISBlendExclusion = 37,
    kISBlendLinearBurn = 38,
    kISBlendReverseSubtract = 39,
    kISBlendCopy = 40,
    kISBlendDivide = 41,
    kISBlendReverseDivide = 42,
};

// Flag bit of the typed and SIMD float overlays besides kISNoThreadsFlag: the source's
// rows are stored bottom-up (target row r takes source row h - 1 - (r - y)), in the
// blend modes as in the plain copy.
constexpr DWORD kISOverlaySourceBottomUp = 0x4;

// The overlap of a w x h source at (x, y) on a W x H target (may be empty).
RECT ISOverlapRect(UINT targetWidth, UINT targetHeight, UINT width, UINT height, int x, int y);
// True when the two rectangles share at least one pixel.
bool ISRectsIntersect(const RECT& a, const RECT& b);

class CISImgOverlay {
public:
    // RGBA source (4 samples) onto an R, G, B (3) or R, G, B, A (4) target of the same
    // channel order, each source pixel weighted by its alpha times the opacity (0 to
    // 1). Alpha mode: ISOverlayAlphaMode.
    BOOL Overlay(CISImgBufExtern<BYTE>& target, const CISImgBufExternConst<BYTE>& source, int x, int y,
                 double opacity, int alphaMode, DWORD flags);
    BOOL OverlayCore(CISImgBufExtern<BYTE>& target, const CISImgBufExternConst<BYTE>& source, int x, int y,
                     double opacity, int alphaMode, DWORD flags, const RECT* clip);

    // One animation frame of palette indices onto an RGBA canvas (never threaded).
    // Flags: 2 writes B, G, R instead of R, G, B; 4 makes `transparent` the index of
    // transparent pixels, which set the canvas alpha to 0 unless 8 is set and write
    // the palette colour when 16 is set. Every other pixel becomes opaque.
    BOOL OverlayPalettedOnRGBA(BYTE* canvas, UINT canvasWidth, UINT canvasHeight, UINT canvasStride,
                               const BYTE* frame, UINT frameWidth, UINT frameHeight, UINT frameStride,
                               const RGBQUAD* palette, int x, int y, int transparent, DWORD flags);

    // Typed sources onto targets of the same sample type and samples per pixel, by
    // blend mode (ISBlendMode) and opacity; `parameter` is the blend parameter of the
    // modes that take one. A NaN opacity or a parameter that is not finite is refused.
    BOOL Overlay16(CISImgBufExtern<WORD>& target, const CISImgBufExternConst<WORD>& source, int x, int y,
                   double opacity, double parameter, int mode, DWORD flags);
    // Runs on the AVX or SSE buffer operations for modes 0, 5, 6, 7, 8, 11 and 39 when
    // the processor has them, else on the scalar kernel.
    BOOL OverlayFloat(CISImgBufExtern<float>& target, const CISImgBufExternConst<float>& source, int x, int y,
                      float opacity, float parameter, int mode, DWORD flags);
    // The SIMD float path with a given blend object (shared by the bands of one call).
    BOOL OverlaySIMDFloat(CISImgBufExtern<float>& target, const CISImgBufExternConst<float>& source, int x, int y,
                          double opacity, double parameter, int mode, DWORD flags, CISSIMDLogicalBufBlend* blend);
    BOOL OverlaySIMDFloatCore(CISImgBufExtern<float>& target, const CISImgBufExternConst<float>& source, int x,
                              int y, double opacity, double parameter, int mode, DWORD flags,
                              CISSIMDLogicalBufBlend* blend, const RECT* clip);

    // ---- Masks (OverlayMask.cpp) ----
    // Colour bytes c0, c1, c2 and alpha cA from the least significant byte of `colour`.
    // blend(d, v, w) = (v w + d (255 - w)) / 255.
    //
    // Paints the colour through an 8-bit mask onto 1-, 3- or 4-byte pixels (other sizes
    // change nothing). Flags: bit 0 exchanges c0 and c2; the highest of bits 5 to 1
    // chooses how 4-byte pixels take the mask m: 1 alpha blended towards cA, 2 alpha cA
    // and 3 alpha m where m != 0, 4 colour and alpha m written outright, 5 the colour
    // "over" pixels that are not fully transparent; none: colour blended, alpha kept.
    BOOL BlendColorThroughMask(BYTE* target, UINT width, UINT height, UINT bytesPerPixel, UINT stride,
                               const BYTE* mask, UINT maskWidth, UINT maskHeight, UINT maskStride, DWORD colour,
                               int x, int y, DWORD flags);
    // The same onto RGBA pixels. Flags: 2 only the alpha (m where m != 0); else 8 the
    // pixel becomes (c, m); else 16 the colour blended by m, alpha kept; else colour
    // blended and alpha m where m != 0. Bit 0 applies the colour reversed.
    BOOL BlendColorMaskRGBA(BYTE* target, UINT width, UINT height, UINT stride, const BYTE* mask, UINT maskWidth,
                            UINT maskHeight, UINT maskStride, DWORD colour, int x, int y, DWORD flags);
    // Two colours through a 1-bit mask (width in pixels, stride in bytes) onto 3- or
    // 4-sample pixels. `colours`: two entries {k0, k1, k2, a} in palette order (blue,
    // green, red), entry 0 where the mask bit is 0, entry 1 where it is 1, a the
    // colour's opacity. Flags: bit 0 applies an entry in its own order; 4 samples:
    // 2 only the alpha (entry 1's where the bit is 1, with 4); else 8 the pixel becomes
    // the entry; else 16 the colour blended, alpha kept; else colour blended, alpha a.
    BOOL OverlayMasked(CISImgBufExtern<BYTE>& target, const CISImgBufExternConst<BYTE>& mask, int x, int y,
                       const BYTE* colours, DWORD flags);
    BOOL OverlayMaskedCore(CISImgBufExtern<BYTE>& target, const CISImgBufExternConst<BYTE>& mask, int x, int y,
                           const BYTE* colours, DWORD flags, const RECT* clip);
    // The two colours mixed into palettised pixels: each pixel's palette colour blended
    // with the entry its mask bit selects, then the palette's closest entry.
    BOOL OverlayMask1BitPaletted(BYTE* target, UINT width, UINT height, UINT stride, const BYTE* mask,
                                 UINT maskWidth, UINT maskHeight, UINT maskStride, int x, int y, UINT paletteCount,
                                 const RGBQUAD* palette, const BYTE* colours);
    // A 1-bit image onto another. Flags: bit 0 clear copies the bits; bit 0 alone ANDs
    // them (source 0 bits paint), bits 0 and 1 OR them (source 1 bits paint); bit 3 the
    // source rows are stored bottom-up. Target bits outside the overlap never change.
    BOOL Overlay1Bit(BYTE* target, UINT width, UINT height, UINT stride, const BYTE* source, UINT sourceWidth,
                     UINT sourceHeight, UINT sourceStride, int x, int y, DWORD flags);

    // The band record of Overlay and OverlayMasked.
    struct overlayThreadData : CISThreadData {
        CISImgBufExtern<BYTE>* target = nullptr;
        const CISImgBufExternConst<BYTE>* source = nullptr;
        int x = 0;
        int y = 0;
        double opacity = 1.0;
        int alphaMode = 0;
        DWORD flags = 0;
        const BYTE* colours = nullptr;
        const RECT* band = nullptr;
    };
    static int ThreadProc(CISThreadData* data);
    static int MaskedThreadProc(CISThreadData* data);

    int error = 0;
};

// The typed overlay of unsigned short and float samples. `maxValue` is the largest
// sample value: 65535, or the largest finite float (the float kernel refuses any
// other with 17).
template <typename T>
class CISImgOverlayT {
public:
    explicit CISImgOverlayT(T maxValue) : maxValue(maxValue) {}

    BOOL Overlay(CISImgBufExtern<T>& target, const CISImgBufExternConst<T>& source, int x, int y, double opacity,
                 double parameter, int mode, DWORD flags);
    BOOL OverlayCore(CISImgBufExtern<T>& target, const CISImgBufExternConst<T>& source, int x, int y,
                     double opacity, double parameter, int mode, DWORD flags, const RECT* clip);

    struct overlayCoreThreadData : CISThreadData {
        CISImgBufExtern<T>* target = nullptr;
        const CISImgBufExternConst<T>* source = nullptr;
        int x = 0;
        int y = 0;
        double opacity = 1.0;
        double parameter = 0.0;
        int mode = 0;
        DWORD flags = 0;
        const RECT* band = nullptr;

        void Set(CISImgBufExtern<T>* target_, const CISImgBufExternConst<T>* source_, int x_, int y_,
                 double opacity_, double parameter_, int mode_, DWORD flags_, const RECT* band_)
        {
            target = target_;
            source = source_;
            x = x_;
            y = y_;
            opacity = opacity_;
            parameter = parameter_;
            mode = mode_;
            flags = flags_;
            band = band_;
        }
    };
    static int ThreadProc(CISThreadData* data);

    int error = 0;
    T maxValue;
};

// The band record and job of the SIMD float path: all bands share one blend object.
struct overlaySIMDfloatThreadData : CISImgOverlayT<float>::overlayCoreThreadData {
    CISSIMDLogicalBufBlend* blend = nullptr;
};
int ISOverlaySIMDFloatThreadProc(CISThreadData* data);

extern template class CISImgOverlayT<unsigned short>;
extern template class CISImgOverlayT<float>;

} // namespace VevArevoz
