// Colours painted through 8-bit and 1-bit masks onto 8-bit images, and 1-bit images
// placed on 1-bit images: what text drawing and the 1-bit readers composite with.
#include "imaging/composite/ImgOverlay.h"

#include "imaging/base/ImgOp.h"
#include "imaging/base/LookupTables.h"
#include "imaging/palette/ColorMatch.h"
#include "imaging/convert/RowUtils.h"
#include "imaging/composite/OverlayCommon.h"

#include <cstring>
#include <utility>

namespace VevArevoz {

namespace {

bool MaskBit(const BYTE* row, UINT column)
{
    return row[column / 8] & g_isLookup.bitMsbFirst[column % 8];
}

// The alpha mode of BlendColorThroughMask: the highest of flag bits 5 to 1 that is set.
int MaskAlphaMode(DWORD flags)
{
    for (int bit = 5; bit >= 1; --bit)
        if (flags & (1u << bit))
            return bit;
    return 0;
}

} // namespace

BOOL CISImgOverlay::BlendColorThroughMask(BYTE* target, UINT width, UINT height, UINT bytesPerPixel, UINT stride,
                                          const BYTE* mask, UINT maskWidth, UINT maskHeight, UINT maskStride,
                                          DWORD colour, int x, int y, DWORD flags)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (!ISRowsFit(target, width, bytesPerPixel ? bytesPerPixel : 1, stride) ||
        !ISRowsFit(mask, maskWidth, 1, maskStride)) {
        error = ISErrBadParam;
        return FALSE;
    }
    BYTE c[3] = {static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour >> 16)};
    const int cA = static_cast<BYTE>(colour >> 24);
    if (flags & 1)
        std::swap(c[0], c[2]);
    const DWORD rowColour = c[0] | (c[1] << 8) | (c[2] << 16);
    const int alphaMode = MaskAlphaMode(flags);
    const bool simdRows = bytesPerPixel == 3 && ISSIMDLevelAvailable(0);

    const RECT region = ISOverlapRect(width, height, maskWidth, maskHeight, x, y);
    const UINT count = ISIsEmptyRect(region) ? 0 : static_cast<UINT>(region.right - region.left);
    CISImgOp row;
    const bool done = ISWalkRows(region, progress, error, [&](LONG r) {
        BYTE* d = target + static_cast<size_t>(r) * stride + static_cast<size_t>(region.left) * bytesPerPixel;
        const BYTE* m = mask + static_cast<size_t>(r - y) * maskStride + (region.left - x);
        if (simdRows) {
            row.ISBlendColorRowRGB(d, m, count, rowColour);
            return;
        }
        if (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4)
            return;
        for (UINT i = 0; i < count; ++i, d += bytesPerPixel) {
            const int w = m[i];
            if (bytesPerPixel == 1) {
                d[0] = ISBlendByte(d[0], c[0], w);
                continue;
            }
            if (bytesPerPixel == 4 && alphaMode == 4) {
                d[0] = c[0];
                d[1] = c[1];
                d[2] = c[2];
                d[3] = static_cast<BYTE>(w);
                continue;
            }
            int k = w;
            if (bytesPerPixel == 4 && alphaMode == 5) {
                const int D = d[3];
                if (D == 0)
                    continue;
                const int o = ((255 - w) * D) / 255 + w;
                k = o ? (w * 255) / o : 0;
            }
            for (int j = 0; j < 3; ++j)
                d[j] = ISBlendByte(d[j], c[j], k);
            if (bytesPerPixel == 3)
                continue;
            if (alphaMode == 1)
                d[3] = ISBlendByte(d[3], cA, w);
            else if (alphaMode == 2 && w)
                d[3] = static_cast<BYTE>(cA);
            else if (alphaMode == 3 && w)
                d[3] = static_cast<BYTE>(w);
        }
    });
    return done ? TRUE : FALSE;
}

BOOL CISImgOverlay::BlendColorMaskRGBA(BYTE* target, UINT width, UINT height, UINT stride, const BYTE* mask,
                                       UINT maskWidth, UINT maskHeight, UINT maskStride, DWORD colour, int x, int y,
                                       DWORD flags)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (!ISRowsFit(target, width, 4, stride) || !ISRowsFit(mask, maskWidth, 1, maskStride) || target == mask) {
        error = ISErrBadParam;
        return FALSE;
    }
    BYTE c[3] = {static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour >> 16)};
    if (flags & 1)
        std::swap(c[0], c[2]);
    const RECT region = ISOverlapRect(width, height, maskWidth, maskHeight, x, y);
    const bool done = ISWalkRows(region, progress, error, [&](LONG r) {
        BYTE* d = target + static_cast<size_t>(r) * stride + static_cast<size_t>(region.left) * 4;
        const BYTE* m = mask + static_cast<size_t>(r - y) * maskStride + (region.left - x);
        for (LONG i = 0; i < region.right - region.left; ++i, d += 4) {
            const int w = m[i];
            if (flags & 2) {
                if (w)
                    d[3] = static_cast<BYTE>(w);
            } else if (flags & 8) {
                std::memcpy(d, c, 3);
                d[3] = static_cast<BYTE>(w);
            } else if (w) {
                for (int j = 0; j < 3; ++j)
                    d[j] = ISBlendByte(d[j], c[j], w);
                if (!(flags & 16))
                    d[3] = static_cast<BYTE>(w);
            }
        }
    });
    return done ? TRUE : FALSE;
}

BOOL CISImgOverlay::OverlayMasked(CISImgBufExtern<BYTE>& target, const CISImgBufExternConst<BYTE>& mask, int x,
                                  int y, const BYTE* colours, DWORD flags)
{
    return ISDriveOverlay<overlayThreadData>(
        error, ISOverlapRect(target.width, target.height, mask.width, mask.height, x, y), flags, &MaskedThreadProc,
        [&] { return OverlayMaskedCore(target, mask, x, y, colours, flags, nullptr); },
        [&](overlayThreadData& r, const RECT* band) {
            r.target = &target;
            r.source = &mask;
            r.x = x;
            r.y = y;
            r.colours = colours;
            r.flags = flags;
            r.band = band;
        });
}

int CISImgOverlay::MaskedThreadProc(CISThreadData* data)
{
    return ISRunOverlayJob<overlayThreadData>(data, [](overlayThreadData& r) {
        CISImgOverlay overlay;
        overlay.OverlayMaskedCore(*r.target, *r.source, r.x, r.y, r.colours, r.flags, r.band);
        return overlay.error;
    });
}

BOOL CISImgOverlay::OverlayMaskedCore(CISImgBufExtern<BYTE>& target, const CISImgBufExternConst<BYTE>& mask, int x,
                                      int y, const BYTE* colours, DWORD flags, const RECT* clip)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    const UINT channels = target.samplesPerPixel;
    if (!ISViewRowsFit(target, channels) || !ISRowsFit(mask.ConstData(), mask.width, 0, mask.stride) || !colours ||
        target.ConstData() == mask.ConstData() || (channels != 3 && channels != 4)) {
        error = ISErrBadParam;
        return FALSE;
    }
    RECT region;
    if (!ISOverlayRegion(ISOverlapRect(target.width, target.height, mask.width, mask.height, x, y), clip, region)) {
        error = ISErrBadParam;
        return FALSE;
    }
    // Entries in palette order (blue, green, red); target bytes take red first unless
    // flag bit 0 asks for the entry's own order.
    const bool ownOrder = flags & 1;
    const bool blendOnly = channels == 3 || !(flags & (2 | 8));
    const bool done = ISWalkRows(region, progress, error, [&](LONG r) {
        BYTE* d = ISPixelAt(target, region.left, r);
        const BYTE* m = mask.ConstData() + static_cast<size_t>(r - y) * mask.stride;
        for (LONG c = region.left; c < region.right; ++c, d += channels) {
            const bool bit = MaskBit(m, static_cast<UINT>(c - x));
            const BYTE* k = colours + (bit ? 4 : 0);
            const BYTE first = ownOrder ? k[0] : k[2], last = ownOrder ? k[2] : k[0];
            const int a = k[3];
            if (blendOnly) {
                d[0] = ISBlendByte(d[0], first, a);
                d[1] = ISBlendByte(d[1], k[1], a);
                d[2] = ISBlendByte(d[2], last, a);
                if (channels == 4 && !(flags & 16))
                    d[3] = static_cast<BYTE>(a);
            } else if (flags & 2) {
                if ((flags & 4) && bit)
                    d[3] = colours[7];
            } else { // flag 8: the entry written outright
                d[0] = first;
                d[1] = k[1];
                d[2] = last;
                d[3] = static_cast<BYTE>(a);
            }
        }
    });
    return done ? TRUE : FALSE;
}

BOOL CISImgOverlay::OverlayMask1BitPaletted(BYTE* target, UINT width, UINT height, UINT stride, const BYTE* mask,
                                            UINT maskWidth, UINT maskHeight, UINT maskStride, int x, int y,
                                            UINT paletteCount, const RGBQUAD* palette, const BYTE* colours)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (!ISRowsFit(target, width, 1, stride) || !ISRowsFit(mask, maskWidth, 0, maskStride) || target == mask ||
        !palette || !colours) {
        error = ISErrBadParam;
        return FALSE;
    }
    // At most 256 entries are read; the indices past the palette's count stand for black.
    RGBQUAD entries[256] = {};
    const UINT count = paletteCount < 256 ? paletteCount : 256;
    std::memcpy(entries, palette, count * sizeof(RGBQUAD));
    CISImgColorMatch match;
    match.SetPalette(entries, count);

    const RECT region = ISOverlapRect(width, height, maskWidth, maskHeight, x, y);
    const bool done = ISWalkRows(region, progress, error, [&](LONG r) {
        BYTE* d = target + static_cast<size_t>(r) * stride;
        const BYTE* m = mask + static_cast<size_t>(r - y) * maskStride;
        for (LONG c = region.left; c < region.right; ++c) {
            const RGBQUAD& p = entries[d[c]];
            const BYTE* k = colours + (MaskBit(m, static_cast<UINT>(c - x)) ? 4 : 0);
            const int a = k[3];
            d[c] = match.FindClosestColor(ISBlendByte(p.rgbRed, k[2], a), ISBlendByte(p.rgbGreen, k[1], a),
                                          ISBlendByte(p.rgbBlue, k[0], a));
        }
    });
    return done ? TRUE : FALSE;
}

BOOL CISImgOverlay::Overlay1Bit(BYTE* target, UINT width, UINT height, UINT stride, const BYTE* source,
                                UINT sourceWidth, UINT sourceHeight, UINT sourceStride, int x, int y, DWORD flags)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (!ISRowsFit(target, width, 0, stride) || !ISRowsFit(source, sourceWidth, 0, sourceStride) ||
        target == source) {
        error = ISErrBadParam;
        return FALSE;
    }
    const RECT region = ISOverlapRect(width, height, sourceWidth, sourceHeight, x, y);
    const UINT left = static_cast<UINT>(region.left), right = static_cast<UINT>(region.right);
    // Whole bytes line up when both the region and the source start on a byte.
    const bool aligned = !(flags & 1) && left % 8 == 0 && x % 8 == 0;
    const bool done = ISWalkRows(region, progress, error, [&](LONG r) {
        const LONG sourceRow = flags & 8 ? static_cast<LONG>(sourceHeight) - 1 - (r - y) : r - y;
        BYTE* d = target + static_cast<size_t>(r) * stride;
        const BYTE* s = source + static_cast<size_t>(sourceRow) * sourceStride;
        UINT c = left;
        if (aligned) {
            const UINT bytes = (right - left) / 8;
            std::memcpy(d + left / 8, s + (left - x) / 8, bytes);
            c += 8 * bytes;
        }
        for (; c < right; ++c) {
            const bool on = MaskBit(s, c - x);
            BYTE& t = d[c / 8];
            const BYTE bit = g_isLookup.bitMsbFirst[c % 8];
            if (!(flags & 1)) {
                t = on ? t | bit : t & static_cast<BYTE>(~bit);
            } else if (flags & 2) {
                if (on)
                    t |= bit;
            } else if (!on) {
                t &= static_cast<BYTE>(~bit);
            }
        }
    });
    return done ? TRUE : FALSE;
}

} // namespace VevArevoz
