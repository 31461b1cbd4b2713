// The 8-bit overlays: RGBA onto RGB or RGBA, and animation frames onto an RGBA canvas;
// the overlap rule shared by every overlay.
#include "imaging/composite/ImgOverlay.h"

#include "imaging/base/ImgOp.h"
#include "imaging/convert/RowUtils.h"
#include "imaging/composite/OverlayCommon.h"

#include <algorithm>

namespace VevArevoz {

RECT ISOverlapRect(UINT targetWidth, UINT targetHeight, UINT width, UINT height, int x, int y)
{
    auto edge = [](int64_t v, UINT limit) { return static_cast<LONG>(std::min<int64_t>(std::max<int64_t>(v, 0), limit)); };
    return {edge(x, targetWidth), edge(y, targetHeight), edge(static_cast<int64_t>(x) + width, targetWidth),
            edge(static_cast<int64_t>(y) + height, targetHeight)};
}

bool ISRectsIntersect(const RECT& a, const RECT& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

BOOL CISImgOverlay::Overlay(CISImgBufExtern<BYTE>& target, const CISImgBufExternConst<BYTE>& source, int x, int y,
                            double opacity, int alphaMode, DWORD flags)
{
    return ISDriveOverlay<overlayThreadData>(
        error, ISOverlapRect(target.width, target.height, source.width, source.height, x, y), flags, &ThreadProc,
        [&] { return OverlayCore(target, source, x, y, opacity, alphaMode, flags, nullptr); },
        [&](overlayThreadData& r, const RECT* band) {
            r.target = &target;
            r.source = &source;
            r.x = x;
            r.y = y;
            r.opacity = opacity;
            r.alphaMode = alphaMode;
            r.flags = flags;
            r.band = band;
        });
}

int CISImgOverlay::ThreadProc(CISThreadData* data)
{
    return ISRunOverlayJob<overlayThreadData>(data, [](overlayThreadData& r) {
        CISImgOverlay overlay;
        overlay.OverlayCore(*r.target, *r.source, r.x, r.y, r.opacity, r.alphaMode, r.flags, r.band);
        return overlay.error;
    });
}

// The flags only choose the driver's bands.
BOOL CISImgOverlay::OverlayCore(CISImgBufExtern<BYTE>& target, const CISImgBufExternConst<BYTE>& source, int x,
                                int y, double opacity, int alphaMode, DWORD, const RECT* clip)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    const UINT channels = target.samplesPerPixel;
    // Opacities outside [0, 1] have no meaning for byte alphas: refused, as are layouts
    // other than RGBA onto RGB or RGBA.
    if (!ISViewRowsFit(target, channels) || !ISViewRowsFit(source, 4) || target.ConstData() == source.ConstData() ||
        (channels != 3 && channels != 4) || source.samplesPerPixel != 4 || !(opacity >= 0.0 && opacity <= 1.0)) {
        error = ISErrBadParam;
        return FALSE;
    }
    RECT region;
    if (!ISOverlayRegion(ISOverlapRect(target.width, target.height, source.width, source.height, x, y), clip,
                         region)) {
        error = ISErrBadParam;
        return FALSE;
    }
    // The effective alpha of a source pixel: its alpha times the opacity, truncated.
    const bool opaque = opacity == 1.0;
    BYTE alphaOf[256];
    for (int i = 0; i < 256; ++i)
        alphaOf[i] = opaque ? static_cast<BYTE>(i) : static_cast<BYTE>(static_cast<int>(i * opacity));
    const bool simdRows = channels == 3 && opaque && ISSIMDLevelAvailable(2);

    const UINT rows = static_cast<UINT>(region.bottom - region.top);
    const UINT count = static_cast<UINT>(region.right - region.left);
    for (LONG r = region.top; r < region.bottom; ++r) {
        BYTE* d = ISPixelAt(target, region.left, r);
        const BYTE* s = ISPixelAt(source, region.left - x, r - y);
        if (simdRows) {
            CISImgOp row;
            if (!row.ISBlendRGBAOverRGBRow(s, d, count)) {
                error = row.error;
                return FALSE;
            }
        } else {
            for (UINT i = 0; i < count; ++i, d += channels, s += 4) {
                const int a = alphaOf[s[3]];
                if (channels == 4 && alphaMode == kISAlphaOver) {
                    const int D = d[3];
                    const int o = ((255 - a) * D) / 255 + a;
                    const int k = o ? (a * 255) / o : 0;
                    for (int c = 0; c < 3; ++c)
                        d[c] = static_cast<BYTE>((k * s[c] + (255 - k) * d[c]) / 255);
                    d[3] = static_cast<BYTE>(o);
                    continue;
                }
                if (a == 0)
                    continue;
                for (int c = 0; c < 3; ++c)
                    d[c] = ISBlendByte(d[c], s[c], a);
                if (channels == 3)
                    continue;
                const int D = d[3];
                switch (alphaMode) {
                case kISAlphaSource:
                    d[3] = static_cast<BYTE>(a);
                    break;
                case kISAlphaMax:
                    d[3] = static_cast<BYTE>(std::max(a, D));
                    break;
                case kISAlphaAdd:
                    d[3] = static_cast<BYTE>(std::min(D + a, 255));
                    break;
                case kISAlphaScreen:
                    d[3] = static_cast<BYTE>(255 - ((255 - D) * (255 - a)) / 255);
                    break;
                default:
                    break;
                }
            }
        }
        if (!ISReportProgress(progress, static_cast<UINT>(r - region.top), rows)) {
            error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CISImgOverlay::OverlayPalettedOnRGBA(BYTE* canvas, UINT canvasWidth, UINT canvasHeight, UINT canvasStride,
                                          const BYTE* frame, UINT frameWidth, UINT frameHeight, UINT frameStride,
                                          const RGBQUAD* palette, int x, int y, int transparent, DWORD flags)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (!ISRowsFit(canvas, canvasWidth, 4, canvasStride) || !ISRowsFit(frame, frameWidth, 1, frameStride) ||
        canvas == frame || !palette) {
        error = ISErrBadParam;
        return FALSE;
    }
    const RECT region = ISOverlapRect(canvasWidth, canvasHeight, frameWidth, frameHeight, x, y);
    const bool keyed = flags & 4;
    const bool bgr = flags & 2;
    const bool done = ISWalkRows(region, progress, error, [&](LONG r) {
        BYTE* d = canvas + static_cast<size_t>(r) * canvasStride + static_cast<size_t>(region.left) * 4;
        const BYTE* s = frame + static_cast<size_t>(r - y) * frameStride + (region.left - x);
        for (LONG c = region.left; c < region.right; ++c, d += 4, ++s) {
            const RGBQUAD& entry = palette[*s];
            if (keyed && *s == transparent) {
                if (!(flags & 8))
                    d[3] = 0;
                if (flags & 16) {
                    d[0] = entry.rgbRed;
                    d[1] = entry.rgbGreen;
                    d[2] = entry.rgbBlue;
                }
                continue;
            }
            d[0] = bgr ? entry.rgbBlue : entry.rgbRed;
            d[1] = entry.rgbGreen;
            d[2] = bgr ? entry.rgbRed : entry.rgbBlue;
            d[3] = 255;
        }
    });
    return done ? TRUE : FALSE;
}

BOOL CISImgOverlay::Overlay16(CISImgBufExtern<WORD>& target, const CISImgBufExternConst<WORD>& source, int x, int y,
                              double opacity, double parameter, int mode, DWORD flags)
{
    CISImgOverlayT<unsigned short> overlay(65535);
    overlay.Overlay(target, source, x, y, opacity, parameter, mode, flags);
    error = overlay.error;
    return error == ISErrNone;
}

} // namespace VevArevoz
