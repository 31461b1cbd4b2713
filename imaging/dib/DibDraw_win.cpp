// The img_ drawing functions: an image becomes a packed DIB, then either a device
// bitmap blitted into the DC or, for the stretching forms, the source of StretchDIBits.
#include "imaging/ImgApi.h"

#include "imaging/Errors.h"
#include "imaging/base/Platform.h"
#include "imaging/base/ThreadState.h"
#include "imaging/dib/Dib.h"
#include "imaging/dib/GdiScope_win.h"

using namespace VevArevoz;

namespace {

// Draws the device bitmap `make` gives at (x, y) with the image's size and records the
// outcome under `name`.
template <typename Make>
BOOL DrawThroughBitmap(const char* name, HDC dc, bool argumentsOk, UINT width, UINT height, int x, int y,
                       HPALETTE palette, Make make)
{
    if (!ISThreadStates().GetThreadState())
        return FALSE;
    if (!dc || !argumentsOk) {
        ISReportError(ISErrBadParam, name);
        return FALSE;
    }
    CISCallScope scope;
    CISDIBOp op;
    CISScopedObject<HBITMAP> bitmap(make(op));
    const BOOL drawn = bitmap.Get() && op.ISBlitBitmap(dc, bitmap.Get(), x, y, 0, 0, static_cast<int>(width),
                                                      static_cast<int>(height), palette);
    ISReportError(op.error, name);
    return drawn;
}

// A DIB of the image made by `make`, given to the packed DIB's device bitmap.
template <typename Make>
HBITMAP DIBBitmap(CISDIBOp& op, HPALETTE palette, HDC dc, Make make)
{
    BYTE* dib = make();
    if (!dib)
        return nullptr;
    HBITMAP bitmap = op.ISDIBToHBITMAP(dib, palette, dc);
    ISGlobalFreeBlock(dib);
    return bitmap;
}

// StretchDIBits of the DIB `make` gives, scaled to the target size.
template <typename Make>
BOOL StretchDraw(const char* name, HDC dc, bool argumentsOk, UINT width, UINT height, int x, int y, int targetWidth,
                 int targetHeight, Make make)
{
    if (!ISThreadStates().GetThreadState())
        return FALSE;
    if (!dc || !argumentsOk) {
        ISReportError(ISErrBadParam, name);
        return FALSE;
    }
    if (!(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHDIB)) {
        ISReportError(ISErrDeviceCaps, name);
        return FALSE;
    }
    CISCallScope scope;
    CISDIBOp op;
    BYTE* dib = make(op);
    BOOL drawn = FALSE;
    if (dib) {
        BYTE* pixels = op.ISDIBPixelStart(dib);
        drawn = StretchDIBits(dc, x, y, targetWidth, targetHeight, 0, 0, static_cast<int>(width),
                              static_cast<int>(height), pixels, reinterpret_cast<BITMAPINFO*>(dib), DIB_RGB_COLORS,
                              SRCCOPY) == static_cast<int>(height);
        if (!drawn)
            op.error = ISErrBlit;
        ISGlobalFreeBlock(dib);
    }
    ISReportError(op.error, name);
    return drawn;
}

} // namespace

BOOL img_Draw1Bit(HDC dc, const BYTE* pixels, UINT width, UINT height, UINT stride, const RGBQUAD* palette, int x,
                  int y, HPALETTE hpal)
{
    // Made without a DC, the bitmap is monochrome: it draws in the DC's text and
    // background colours.
    return DrawThroughBitmap("img_Draw1Bit", dc, pixels && palette, width, height, x, y, hpal, [&](CISDIBOp& op) {
        return DIBBitmap(op, hpal, nullptr,
                         [&] { return op.ISOneBitToDIB(pixels, width, height, stride, palette, nullptr); });
    });
}

BOOL img_Draw8Bit(HDC dc, const BYTE* pixels, UINT width, UINT height, UINT stride, const RGBQUAD* palette, int x,
                  int y, HPALETTE hpal)
{
    return DrawThroughBitmap("img_Draw8Bit", dc, pixels && palette, width, height, x, y, hpal, [&](CISDIBOp& op) {
        return DIBBitmap(op, hpal, dc,
                         [&] { return op.ISIndexedToDIB(pixels, width, height, stride, 8, 256, palette, nullptr); });
    });
}

BOOL img_DrawRGB(HDC dc, const BYTE* pixels, UINT width, UINT height, UINT stride, int x, int y, HPALETTE hpal)
{
    return DrawThroughBitmap("img_DrawRGB", dc, pixels != nullptr, width, height, x, y, hpal, [&](CISDIBOp& op) {
        return op.ISRGBToHBITMAP(pixels, width, height, stride, hpal, 0, dc);
    });
}

BOOL img_StretchDraw1Bit(HDC dc, const BYTE* pixels, UINT width, UINT height, UINT stride, const RGBQUAD* palette,
                         int x, int y, int targetWidth, int targetHeight)
{
    return StretchDraw("img_StretchDraw1Bit", dc, pixels && palette, width, height, x, y, targetWidth, targetHeight,
                       [&](CISDIBOp& op) { return op.ISOneBitToDIB(pixels, width, height, stride, palette, nullptr); });
}

BOOL img_StretchDraw8Bit(HDC dc, const BYTE* pixels, UINT width, UINT height, UINT stride, const RGBQUAD* palette,
                         int x, int y, int targetWidth, int targetHeight)
{
    return StretchDraw("img_StretchDraw8Bit", dc, pixels && palette, width, height, x, y, targetWidth, targetHeight,
                       [&](CISDIBOp& op) {
                           return op.ISIndexedToDIB(pixels, width, height, stride, 8, 256, palette, nullptr);
                       });
}

BOOL img_StretchDrawRGB(HDC dc, const BYTE* pixels, UINT width, UINT height, UINT stride, int x, int y,
                        int targetWidth, int targetHeight)
{
    return StretchDraw("img_StretchDrawRGB", dc, pixels != nullptr, width, height, x, y, targetWidth, targetHeight,
                       [&](CISDIBOp& op) { return op.ISRGBToDIB(pixels, width, height, stride, 0, nullptr); });
}
