// CISImageEx: conversion between bit depths and resizing. Every conversion works into
// a temporary image that the object takes over only on success, so a failure leaves
// the picture as it was (and the temporary is wiped when it goes).
#include "viewers/ISImageEx.h"

#include "imaging/Errors.h"
#include "imaging/ImgApi.h"
#include "imaging/base/ImgOp.h"
#include "imaging/resample/Resize.h"
#include "viewers/2PassScale.h"

#include <cstring>

using VevArevoz::ISErrBadDepthRequest;
using VevArevoz::ISErrBadParam;
using VevArevoz::ISErrNoMemory;
using VevArevoz::ISErrOpen;

using VevArevoz::CISImgOp;

int CISImageEx::ConvertTo8BitInto(CISImageEx& target, const RGBQUAD* palette, int count) const
{
    if (!IsValid() || &target == this)
        return ISErrBadParam;
    if (m_bpp == 8)
        return target.Assign(*this);
    if (m_bpp == 32) {
        CISImageEx rgb;
        if (const int result = ConvertTo24BitInto(rgb))
            return result;
        if (const int result = rgb.ConvertTo8Bit(palette, count))
            return result;
        return target.TakeOver(rgb);
    }
    if (const int result = target.Allocate(m_width, m_height, 8))
        return result;
    int result = 0;
    switch (m_bpp) {
    case 24:
        if (!palette) {
            img_QuantizeRGBTo8Bit(GetPixels(), m_width, m_height, GetRowBytes(), target.GetPixels(),
                                  target.GetRowBytes(), 256, target.m_palette, 1, 20, 0);
            result = img_LastError();
            target.m_colorsUsed = 256;
        } else {
            count = count <= 2 ? 2 : count > 256 ? 256 : count;
            img_RGBTo8BitDithered(GetPixels(), m_width, m_height, GetRowBytes(), target.GetPixels(),
                                  target.GetRowBytes(), count, palette, 1, 20, 0);
            result = img_LastError();
            target.m_colorsUsed = count;
            memcpy(target.m_palette, palette, sizeof(RGBQUAD) * count);
        }
        break;
    case 1: {
        CISImgOp op;
        op.ISUnpackNBitTo8Bit(GetPixels(), m_width, m_height, GetRowBytes(), 1, target.GetPixels(),
                              target.GetRowBytes());
        result = op.error;
        memset(target.m_palette, 0, sizeof(target.m_palette));
        memcpy(target.m_palette, m_palette, sizeof(RGBQUAD) * m_colorsUsed);
        target.m_colorsUsed = 256;
        break;
    }
    default:
        result = ISErrBadDepthRequest;
        break;
    }
    if (result) {
        target.Release();
        return result;
    }
    target.CopyProperties(*this);
    return 0;
}

int CISImageEx::ConvertTo24BitInto(CISImageEx& target) const
{
    if (!IsValid() || &target == this)
        return ISErrBadParam;
    if (m_bpp == 24)
        return target.Assign(*this);
    int result = 0;
    switch (m_bpp) {
    case 1: {
        CISImageEx indices;
        if ((result = ConvertTo8BitInto(indices)) == 0)
            result = indices.ConvertTo24BitInto(target);
        break;
    }
    case 8: {
        if ((result = target.Allocate(m_width, m_height, 24)) != 0)
            return result;
        CISImgOp op;
        op.ISPaletteToRGB(GetPixels(), target.GetPixels(), m_width, m_height, GetRowBytes(), target.GetRowBytes(),
                          m_colorsUsed, m_palette, 0);
        result = op.error;
        break;
    }
    case 32: {
        CISImageEx alpha;
        result = SplitAlpha(target, alpha);
        break;
    }
    default:
        result = ISErrBadDepthRequest;
        break;
    }
    if (result) {
        target.Release();
        return result;
    }
    target.m_colorsUsed = 0;
    target.CopyProperties(*this);
    return 0;
}

int CISImageEx::SplitAlpha(CISImageEx& rgbTarget, CISImageEx& alphaTarget) const
{
    if (!IsValid() || &rgbTarget == this || &alphaTarget == this || &rgbTarget == &alphaTarget)
        return ISErrBadParam;
    if (m_bpp != 32)
        return ISErrBadDepthRequest;
    if (const int result = rgbTarget.Allocate(m_width, m_height, 24))
        return result;
    if (const int result = alphaTarget.Allocate(m_width, m_height, 8))
        return result;
    CISImgOp op;
    op.ISSplitRGBA8(GetPixels(), m_width, m_height, GetRowBytes(), rgbTarget.GetPixels(), rgbTarget.GetRowBytes(),
                    alphaTarget.GetPixels(), alphaTarget.GetRowBytes());
    alphaTarget.SetGrayPalette();
    return op.error;
}

int CISImageEx::ConvertTo8Bit(const RGBQUAD* palette, int count)
{
    if (!IsValid())
        return ISErrBadParam;
    if (m_bpp == 8)
        return 0;
    CISImageEx converted;
    const int result = ConvertTo8BitInto(converted, palette, count);
    return result ? result : TakeOver(converted);
}

int CISImageEx::ConvertTo24Bit()
{
    if (!IsValid())
        return ISErrBadParam;
    if (m_bpp == 24)
        return 0;
    CISImageEx converted;
    const int result = ConvertTo24BitInto(converted);
    if (result)
        return result;
    // TakeOver keeps the page and source name of this image; they are the same picture's.
    return TakeOver(converted);
}

int CISImageEx::ResizeInto(const CISImageEx& source, UINT width, UINT height, int mode, BOOL toGray)
{
    if (!source.IsValid() || &source == this)
        return ISErrBadParam;
    if (width == source.m_width && height == source.m_height)
        return Assign(source);
    const UINT bpp = source.m_bpp;
    const bool gray = toGray && bpp == 1;
    if (const int result = Allocate(width, height, gray ? 8 : bpp)) {
        Release();
        return result;
    }
    const bool enlarging = width > source.m_width || height > source.m_height;
    const BYTE* from = source.GetPixels();
    const UINT fromRowBytes = source.GetRowBytes();
    BOOL done = FALSE;
    if (gray) {
        if (mode == VevArevoz::kISResizeDecimateEx)
            mode = VevArevoz::kISResizeDecimate;
        else if (mode >= VevArevoz::kISResizeBicubic)
            mode = VevArevoz::kISResizeBilinear;
        // Box decimation only shrinks.
        if (enlarging && mode == VevArevoz::kISResizeDecimate)
            mode = VevArevoz::kISResizeBilinear;
        const UINT zeroIsBlack = source.m_palette[0].rgbRed == 0 ? 1 : 0;
        done = img_ResizeImage1To8Gray(from, source.m_width, source.m_height, fromRowBytes, GetPixels(), width,
                                       height, GetRowBytes(), mode, zeroIsBlack);
    } else if (bpp == 1 || bpp == 8) {
        if (mode == VevArevoz::kISResizeDecimateEx)
            mode = VevArevoz::kISResizeDecimate;
        else if (mode != VevArevoz::kISResizeDecimate && mode != VevArevoz::kISResizeBilinear &&
                 !(bpp == 8 && mode == VevArevoz::kISResizeNearest))
            mode = VevArevoz::kISResizeBilinear;
        if (enlarging && mode == VevArevoz::kISResizeDecimate)
            mode = VevArevoz::kISResizeBilinear;
        if (bpp == 1) {
            UINT threshold = 192;
            DWORD counts[2] = {};
            CISImgOp op;
            if (!enlarging && op.ISOneBitHistogram(from, source.m_width, source.m_height, fromRowBytes, counts, 0) &&
                counts[1] < counts[0])
                threshold = 64;
            done = img_ResizeImage1(from, source.m_width, source.m_height, fromRowBytes, GetPixels(), width, height,
                                    GetRowBytes(), threshold, mode, 0);
        } else {
            done = img_ResizeImage8(from, source.m_width, source.m_height, fromRowBytes, GetPixels(), width, height,
                                    GetRowBytes(), source.m_palette, source.m_colorsUsed, mode, 0);
        }
    } else if (mode == kImgResizeTwoPass) {
        // The two-pass resampler knows three bytes a pixel only.
        if (bpp != 24) {
            Release();
            return ISErrBadDepthRequest;
        }
        C2PassScale<CBilinearFilter, CDataRGB_UBYTE> scaler;
        if (!scaler.Scale(from, source.m_width, source.m_height, GetPixels(), width, height)) {
            Release();
            return ISErrNoMemory;
        }
        done = TRUE;
    } else {
        if (enlarging && (mode == VevArevoz::kISResizeDecimate || mode == VevArevoz::kISResizeDecimateEx))
            mode = VevArevoz::kISResizeBicubic;
        done = img_ResizeImage(from, source.m_width, source.m_height, fromRowBytes, GetPixels(), width, height,
                               GetRowBytes(), bpp / 8, mode, 0);
    }
    if (!done) {
        const int result = img_LastError();
        Release();
        return result ? result : ISErrBadParam;
    }
    if (gray) {
        SetGrayPalette();
    } else {
        memcpy(m_palette, source.m_palette, sizeof(RGBQUAD) * source.m_colorsUsed);
        m_colorsUsed = source.m_colorsUsed;
    }
    m_fileType = source.m_fileType;
    m_resolutionX = static_cast<int>(source.m_resolutionX);
    m_resolutionY = static_cast<int>(source.m_resolutionY);
    m_resolutionUnit = source.m_resolutionUnit;
    return 0;
}

int CISImageEx::ResizeTo(CSize size, int mode, BOOL toGray)
{
    if (!IsValid() || size.cx < 0 || size.cy < 0)
        return ISErrBadParam;
    CISImageEx resized;
    const int result = resized.ResizeInto(*this, size.cx, size.cy, mode, toGray);
    return result ? result : TakeOver(resized);
}

int CISImageEx::ResizeFrom(CSize size, const CISImageEx& source, int mode)
{
    if (&source == this || size.cx < 0 || size.cy < 0)
        return ISErrBadParam;
    Release();
    if (const int result = Allocate(size, 24))
        return result;
    if (!source.IsValid() || source.m_bpp != 24)
        return ISErrBadParam;
    img_ResizeImage(source.GetPixels(), source.m_width, source.m_height, source.GetRowBytes(), GetPixels(), size.cx,
                    size.cy, size.cx * 3, 3, mode, 0);
    return 0;
}
