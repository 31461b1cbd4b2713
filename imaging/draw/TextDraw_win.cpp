#include "imaging/draw/TextDraw.h"

#include "imaging/Errors.h"
#include "imaging/ImgApi.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/Platform.h"
#include "imaging/base/ThreadState.h"
#include "imaging/composite/ImgOverlay.h"
#include "imaging/dib/Dib.h"
#include "imaging/dib/GdiScope_win.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>
#include <new>

namespace VevArevoz {

namespace {

// Largest mask the renderer makes (bytes of the 32-bit render surface).
constexpr uint64_t kMaxMaskBytes = 256ull << 20;

using ScopedFont = CISScopedObject<HFONT>;

// The calling thread's text opacity, limited to [0, 1].
double TextOpacity()
{
    CISThreadState* state = ISThreadStates().GetThreadState();
    const double opacity = state ? state->textOpacity : 1.0;
    return opacity >= 0.0 && opacity <= 1.0 ? opacity : (opacity > 1.0 ? 1.0 : 0.0);
}

BYTE OpacityAlpha(double opacity)
{
    return static_cast<BYTE>(static_cast<int>(255.0 * opacity));
}

bool TextIsEmpty(const void* text, bool wide)
{
    return wide ? *static_cast<const wchar_t*>(text) == L'\0' : *static_cast<const char*>(text) == '\0';
}

// DrawTextEx never gets DT_MODIFYSTRING: the caller's text is read-only and the
// ellipsis it would write in could run past its end.
UINT DrawFormat(UINT format)
{
    return format & ~static_cast<UINT>(DT_CALCRECT | DT_MODIFYSTRING);
}

int DrawTextOf(HDC dc, const void* text, bool wide, RECT* rect, UINT format)
{
    if (wide)
        return DrawTextExW(dc, const_cast<wchar_t*>(static_cast<const wchar_t*>(text)), -1, rect, format, nullptr);
    return DrawTextExA(dc, const_cast<char*>(static_cast<const char*>(text)), -1, rect, format, nullptr);
}

// The red and blue bytes of an R, G, B, A colour exchanged.
DWORD SwapRedBlue(DWORD colour)
{
    return (colour & 0xFF00FF00u) | ((colour >> 16) & 0xFFu) | ((colour & 0xFFu) << 16);
}

} // namespace

// A memory DC with the font selected; `error` set when either cannot be had.
struct CISFontDC {
    CISScopedDC dc;
    ScopedFont font;
    CISSelectedObject selected;
    int error = ISErrNone;

    CISFontDC(HDC compatibleWith, const LOGFONTA& logFont)
        : dc(CISScopedDC::Memory(compatibleWith)), font(dc.Get() ? CreateFontIndirectA(&logFont) : nullptr),
          selected(dc.Get(), font.Get())
    {
        if (!dc.Get())
            error = ISErrCreateDC;
        else if (!font.Get())
            error = kISErrCreateFont;
        else if (!selected.Selected())
            error = ISErrSelectBitmap;
    }
};

template <typename Body>
BOOL CISImgText::WithFont(const char* faceName, int fontHeight, Body body)
{
    error = ISErrNone;
    POINT point = {0, fontHeight};
    {
        CISScopedDC dc = CISScopedDC::Memory(nullptr);
        if (!dc.Get()) {
            error = ISErrCreateDC;
            return FALSE;
        }
        DPtoLP(dc.Get(), &point, 1);
    }
    ScopedFont font(CreateFontA(point.y, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS | DEFAULT_PITCH, faceName));
    if (!font.Get()) {
        error = kISErrCreateFont;
        return FALSE;
    }
    LOGFONTA logFont = {};
    if (GetObjectA(font.Get(), sizeof logFont, &logFont) != sizeof logFont) {
        error = kISErrCreateFont;
        return FALSE;
    }
    font.Reset(nullptr);
    return body(logFont);
}

bool CISImgText::MeasureText(const LOGFONTA& font, const Request& request, RECT& textRect, int& spaceWidth)
{
    CISFontDC dc(nullptr, font);
    if (dc.error != ISErrNone) {
        error = dc.error;
        return false;
    }
    const bool wide = (request.options & kISTextWide) != 0;
    textRect = {request.left, request.top, request.right, request.bottom};
    DrawTextOf(dc.dc.Get(), request.text, wide, &textRect, DrawFormat(request.format) | DT_CALCRECT);
    RECT space = {};
    DrawTextExA(dc.dc.Get(), const_cast<char*>(" "), 1, &space, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX, nullptr);
    spaceWidth = std::max<int>(0, space.right - space.left);
    return true;
}

bool CISImgText::PaintText(HDC dc, const Request& request, const RECT& box, const Mask& mask)
{
    CISScopedObject<HBRUSH> black(CreateSolidBrush(RGB(0, 0, 0)));
    if (!black.Get()) {
        error = ISErrCreateBrush;
        return false;
    }
    RECT all = {0, 0, static_cast<LONG>(mask.width), static_cast<LONG>(mask.height)};
    FillRect(dc, &all, black.Get());
    SetBkColor(dc, RGB(0, 0, 0));
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    RECT target = box;
    DrawTextOf(dc, request.text, (request.options & kISTextWide) != 0, &target, DrawFormat(request.format) | DT_NOCLIP);
    return true;
}

bool CISImgText::RenderMono(HDC dc, const Request& request, const RECT& box, Mask& mask)
{
    CISScopedObject<HBITMAP> bitmap(CreateBitmap(static_cast<int>(mask.width), static_cast<int>(mask.height), 1, 1,
                                                 nullptr));
    if (!bitmap.Get()) {
        error = ISErrCreateBitmap;
        return false;
    }
    CISSelectedObject selected(dc, bitmap.Get());
    if (!selected.Selected()) {
        error = ISErrSelectBitmap;
        return false;
    }
    if (!PaintText(dc, request, box, mask))
        return false;
    selected.Restore();

    CISDIBOp dibOp;
    BYTE* dib = dibOp.ISHBITMAPToDIB(bitmap.Get(), BI_RGB, nullptr);
    if (!dib) {
        error = dibOp.error;
        return false;
    }
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
    const auto* table = reinterpret_cast<const RGBQUAD*>(dib + kISDIBHeaderSize);
    const uint64_t dibStride = ISDIBStride(mask.width, 1);
    bool fits = header->biBitCount == 1 && static_cast<uint64_t>(std::abs(header->biHeight)) >= mask.height &&
                GlobalSize(dib) >= kISDIBHeaderSize + 2 * sizeof(RGBQUAD) + dibStride * mask.height;
    if (fits) {
        // White text: whichever table entry is the brighter is ink.
        const bool inkIsOne = table[1].rgbGreen > table[0].rgbGreen;
        const BYTE* rows = dib + kISDIBHeaderSize + 2 * sizeof(RGBQUAD);
        const bool bottomUpMask = (request.options & kISTextBottomUp) != 0;
        for (UINT r = 0; r < mask.height; ++r) {
            const UINT from = bottomUpMask ? r : mask.height - 1 - r;
            BYTE* out = mask.bytes.data() + static_cast<size_t>(r) * mask.stride;
            std::memcpy(out, rows + from * dibStride, mask.stride);
            if (!inkIsOne)
                for (UINT i = 0; i < mask.stride; ++i)
                    out[i] = static_cast<BYTE>(~out[i]);
        }
    } else {
        error = ISErrNoMemory;
    }
    ISGlobalFreeBlock(dib);
    return fits;
}

bool CISImgText::RenderSmooth(HDC dc, const Request& request, const RECT& box, Mask& mask)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(mask.width);
    info.bmiHeader.biHeight = static_cast<LONG>(mask.height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    CISScopedObject<HBITMAP> section(CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!section.Get() || !bits) {
        error = ISErrDIBSection;
        return false;
    }
    CISSelectedObject selected(dc, section.Get());
    if (!selected.Selected()) {
        error = ISErrSelectBitmap;
        return false;
    }
    if (!PaintText(dc, request, box, mask))
        return false;
    GdiFlush();

    // Coverage from the white-on-black pixels; the surface is bottom-up, the mask
    // top-down unless the image is stored bottom-up.
    const bool bottomUpMask = (request.options & kISTextBottomUp) != 0;
    const auto* rows = static_cast<const BYTE*>(bits);
    const size_t rowBytes = static_cast<size_t>(mask.width) * 4;
    for (UINT r = 0; r < mask.height; ++r) {
        const BYTE* in = rows + static_cast<size_t>(bottomUpMask ? r : mask.height - 1 - r) * rowBytes;
        BYTE* out = mask.bytes.data() + static_cast<size_t>(r) * mask.stride;
        for (UINT c = 0; c < mask.width; ++c, in += 4)
            out[c] = static_cast<BYTE>((306 * in[0] + 601 * in[1] + 117 * in[2]) >> 10);
    }
    return true;
}

bool CISImgText::RenderMask(const LOGFONTA& font, const Request& request, int textWidth, int textHeight,
                            int spaceWidth, Mask& mask)
{
    const int64_t width = static_cast<int64_t>(textWidth) + 2 * static_cast<int64_t>(spaceWidth);
    if (width <= 0 || textHeight <= 0 || static_cast<uint64_t>(width) * textHeight * 4 > kMaxMaskBytes) {
        error = ISErrNoMemory;
        return false;
    }
    mask.smooth = (request.options & kISTextAntiAliased) != 0;
    mask.width = static_cast<UINT>(width);
    mask.height = static_cast<UINT>(textHeight);
    mask.stride = mask.smooth ? mask.width : (mask.width + 7) / 8;
    try {
        mask.bytes.assign(static_cast<size_t>(mask.stride) * mask.height, 0);
    } catch (const std::bad_alloc&) {
        error = ISErrNoMemory;
        return false;
    }
    const RECT box = {spaceWidth, 0, spaceWidth + textWidth, textHeight};
    if (!mask.smooth) {
        CISFontDC dc(nullptr, font);
        if (dc.error != ISErrNone) {
            error = dc.error;
            return false;
        }
        return RenderMono(dc.dc.Get(), request, box, mask);
    }
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    if (!display) {
        error = ISErrCreateDC;
        return false;
    }
    bool rendered = false;
    {
        CISFontDC dc(display, font);
        if (dc.error != ISErrNone)
            error = dc.error;
        else
            rendered = RenderSmooth(dc.dc.Get(), request, box, mask);
    }
    DeleteDC(display);
    return rendered;
}

bool CISImgText::ClipMask(Mask& mask, UINT x, UINT y, UINT width, UINT height)
{
    const UINT stride = mask.smooth ? width : (width + 7) / 8;
    std::vector<BYTE> clipped;
    try {
        clipped.assign(static_cast<size_t>(stride) * height, 0);
    } catch (const std::bad_alloc&) {
        error = ISErrNoMemory;
        return false;
    }
    CISImgOp op;
    if (mask.smooth)
        op.ISCopyRect(mask.bytes.data(), clipped.data(), mask.width, mask.height, 1, x, y, width, height, mask.stride,
                      stride);
    else
        op.ISCopyBitRect(mask.bytes.data(), clipped.data(), mask.width, mask.height, x, y, width, height, mask.stride,
                         stride);
    mask.bytes.swap(clipped);
    mask.width = width;
    mask.height = height;
    mask.stride = stride;
    return true;
}

void CISImgText::ScaleMask(Mask& mask, double opacity)
{
    if (opacity == 1.0)
        return;
    BYTE table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<BYTE>(static_cast<int>(i * opacity));
    const BYTE* tables[1] = {table};
    CISImgOp op;
    op.ISApplyLUTs(mask.bytes.data(), mask.width, mask.height, 1, mask.stride, tables);
}

bool CISImgText::PrepareMask(const LOGFONTA& font, const Request& request, Mask& mask)
{
    if (request.left > static_cast<int64_t>(request.width) || request.top > static_cast<int64_t>(request.height) ||
        request.right < 0 || request.bottom < 0 || TextIsEmpty(request.text, (request.options & kISTextWide) != 0))
        return true;

    RECT textRect = {};
    int space = 0;
    if (!MeasureText(font, request, textRect, space))
        return false;
    const int textWidth = textRect.right - textRect.left;
    const int textHeight = textRect.bottom - textRect.top;
    if (!RenderMask(font, request, textWidth, textHeight, space, mask))
        return false;

    // Positions in 64 bits: a rectangle reaching far outside the image must not wrap.
    const UINT format = request.format;
    const int64_t left = request.left, top = request.top, right = request.right, bottom = request.bottom;
    int64_t x = left - space;
    int64_t y = top;
    if (format & DT_CENTER)
        x = (right - left - textWidth) / 2 + left - space;
    else if (format & DT_RIGHT)
        x = right - space - textWidth;
    if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
        y = bottom - textHeight;
    else if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        y = (bottom - top - textHeight) / 2 + top;
    int64_t clipTop = top, clipBottom = bottom;
    if (request.options & kISTextBottomUp) {
        // Stored rows count from the image's bottom: the placed mask (already
        // bottom-up) and the clip rectangle are mirrored into them.
        y = static_cast<int64_t>(request.height) - mask.height - y;
        clipTop = static_cast<int64_t>(request.height) - bottom;
        clipBottom = static_cast<int64_t>(request.height) - top;
    }
    // Without DT_NOCLIP the text stays inside the rectangle; it always stays inside
    // the image.
    int64_t clipLeft = left, clipRight = right;
    if (format & DT_NOCLIP) {
        clipLeft = clipTop = INT64_MIN;
        clipRight = clipBottom = INT64_MAX;
    }
    // The visible part keeps its place.
    const int64_t visibleLeft = std::max({x, clipLeft, int64_t{0}});
    const int64_t visibleRight = std::min({x + mask.width, clipRight, static_cast<int64_t>(request.width)});
    const int64_t visibleTop = std::max({y, clipTop, int64_t{0}});
    const int64_t visibleBottom = std::min({y + mask.height, clipBottom, static_cast<int64_t>(request.height)});
    if (visibleLeft >= visibleRight || visibleTop >= visibleBottom) {
        mask.bytes.clear();
        mask.width = mask.height = 0;
        return true;
    }
    if (!ClipMask(mask, static_cast<UINT>(visibleLeft - x), static_cast<UINT>(visibleTop - y),
                  static_cast<UINT>(visibleRight - visibleLeft), static_cast<UINT>(visibleBottom - visibleTop)))
        return false;
    mask.x = static_cast<int>(visibleLeft);
    mask.y = static_cast<int>(visibleTop);
    return true;
}

BOOL CISImgText::Draw(Kind kind, const LOGFONTA& font, BYTE* image, UINT width, UINT height, UINT stride,
                      const void* text, int left, int top, int right, int bottom, UINT format, DWORD options,
                      DWORD ink, const RGBQUAD* palette, UINT paletteCount)
{
    error = ISErrNone;
    if (right < left || bottom < top || !text || !image || width > INT_MAX || height > INT_MAX) {
        error = ISErrBadParam;
        return FALSE;
    }
    if (kind == Kind::OneBit || kind == Kind::Palette)
        options &= ~static_cast<DWORD>(kISTextAntiAliased);
    Mask mask;
    const Request request = {width, height, text, left, top, right, bottom, format, options};
    if (!PrepareMask(font, request, mask))
        return FALSE;
    if (mask.bytes.empty())
        return TRUE;

    const double opacity = TextOpacity();
    CISImgOverlay overlay;
    BOOL drawn = FALSE;
    if (kind == Kind::OneBit) {
        if (!ink)
            for (BYTE& b : mask.bytes)
                b = static_cast<BYTE>(~b);
        drawn = overlay.Overlay1Bit(image, width, height, stride, mask.bytes.data(), mask.width, mask.height,
                                    mask.stride, mask.x, mask.y, ink ? 3 : 1);
    } else if (kind == Kind::Palette) {
        const RGBQUAD& entry = palette[ink];
        const BYTE colours[8] = {0, 0, 0, 0, entry.rgbBlue, entry.rgbGreen, entry.rgbRed, OpacityAlpha(opacity)};
        drawn = overlay.OverlayMask1BitPaletted(image, width, height, stride, mask.bytes.data(), mask.width,
                                                mask.height, mask.stride, mask.x, mask.y, paletteCount, palette,
                                                colours);
    } else {
        // The alpha byte is kept when red and blue are exchanged, so that the alpha
        // modes that write it work on blue-first pixels too.
        const DWORD colour = (options & kISTextBlueFirst) ? SwapRedBlue(ink) : ink;
        const DWORD alphaMode = options & kISTextAlphaMask;
        const UINT channels = kind == Kind::RGBA ? 4 : 3;
        if (mask.smooth) {
            ScaleMask(mask, opacity);
            if (kind == Kind::RGB) {
                drawn = overlay.BlendColorThroughMask(image, width, height, 3, stride, mask.bytes.data(), mask.width,
                                                      mask.height, mask.stride, colour, mask.x, mask.y, 0);
            } else {
                static const DWORD kSmoothFlags[4] = {0, 2, 8, 0x10};
                drawn = overlay.BlendColorMaskRGBA(image, width, height, stride, mask.bytes.data(), mask.width,
                                                   mask.height, mask.stride, colour, mask.x, mask.y,
                                                   kSmoothFlags[alphaMode >> 3]);
            }
        } else {
            static const DWORD kMonoFlags[4] = {0, 6, 8, 0x10};
            const bool colourAlpha = kind == Kind::RGBA && (alphaMode == 0x08 || alphaMode == 0x10);
            const BYTE colours[8] = {0,
                                     0,
                                     0,
                                     0,
                                     static_cast<BYTE>(colour >> 16),
                                     static_cast<BYTE>(colour >> 8),
                                     static_cast<BYTE>(colour),
                                     colourAlpha ? static_cast<BYTE>(colour >> 24) : OpacityAlpha(opacity)};
            CISImgBufExtern<BYTE> target(width, height, channels, stride, image);
            CISImgBufExternConst<BYTE> maskView(mask.width, mask.height, 1, mask.stride, mask.bytes.data());
            drawn = overlay.OverlayMasked(target, maskView, mask.x, mask.y, colours,
                                          kind == Kind::RGBA ? kMonoFlags[alphaMode >> 3] : 0);
        }
    }
    error = overlay.error;
    return drawn;
}

BOOL CISImgText::DrawTextOn1Bit(BYTE* image, UINT width, UINT height, UINT stride, const void* text,
                                const char* faceName, int fontHeight, int left, int top, int right, int bottom,
                                UINT format, DWORD options, int ink)
{
    return WithFont(faceName, fontHeight, [&](const LOGFONTA& font) {
        return Draw(Kind::OneBit, font, image, width, height, stride, text, left, top, right, bottom, format, options,
                    ink ? 1 : 0, nullptr, 0);
    });
}

BOOL CISImgText::DrawTextOn8Bit(BYTE* image, UINT width, UINT height, UINT stride, const void* text,
                                const char* faceName, int fontHeight, int left, int top, int right, int bottom,
                                UINT format, DWORD options, UINT colourIndex, const RGBQUAD* palette,
                                UINT paletteCount)
{
    if (!palette || paletteCount == 0 || paletteCount > 256 || colourIndex >= paletteCount) {
        error = ISErrBadParam;
        return FALSE;
    }
    return WithFont(faceName, fontHeight, [&](const LOGFONTA& font) {
        return Draw(Kind::Palette, font, image, width, height, stride, text, left, top, right, bottom, format,
                    options, colourIndex, palette, paletteCount);
    });
}

BOOL CISImgText::DrawTextOnRGB(BYTE* image, UINT width, UINT height, UINT bytesPerPixel, UINT stride,
                               const void* text, const char* faceName, int fontHeight, int left, int top, int right,
                               int bottom, UINT format, DWORD options, DWORD colour)
{
    if (bytesPerPixel != 3 && bytesPerPixel != 4) {
        error = ISErrBadParam;
        return FALSE;
    }
    return WithFont(faceName, fontHeight, [&](const LOGFONTA& font) {
        return Draw(bytesPerPixel == 3 ? Kind::RGB : Kind::RGBA, font, image, width, height, stride, text, left, top,
                    right, bottom, format, options, colour, nullptr, 0);
    });
}

} // namespace VevArevoz

using namespace VevArevoz;

namespace {

template <typename Draw>
BOOL RunText(const char* name, const RECT* rect, Draw draw)
{
    if (!ISThreadStates().GetThreadState())
        return FALSE;
    CISImgText op;
    BOOL drawn = FALSE;
    if (!rect) {
        op.error = ISErrBadParam;
    } else {
        CISCallScope scope;
        drawn = draw(op, *rect);
    }
    ISReportError(op.error, name);
    return drawn && op.error == ISErrNone;
}

} // namespace

BOOL img_DrawTextOn1Bit(BYTE* pixels, UINT width, UINT height, UINT stride, const void* text, const char* faceName,
                        int fontHeight, const RECT* rect, UINT format, DWORD options, int ink)
{
    return RunText("img_DrawTextOn1Bit", rect, [&](CISImgText& op, const RECT& r) {
        return op.DrawTextOn1Bit(pixels, width, height, stride, text, faceName, fontHeight, r.left, r.top, r.right,
                                 r.bottom, format, options, ink);
    });
}

BOOL img_DrawTextOn8Bit(BYTE* pixels, UINT width, UINT height, UINT stride, const void* text, const char* faceName,
                        int fontHeight, const RECT* rect, UINT format, DWORD options, UINT colourIndex,
                        const RGBQUAD* palette, UINT paletteCount)
{
    return RunText("img_DrawTextOn8Bit", rect, [&](CISImgText& op, const RECT& r) {
        return op.DrawTextOn8Bit(pixels, width, height, stride, text, faceName, fontHeight, r.left, r.top, r.right,
                                 r.bottom, format, options, colourIndex, palette, paletteCount);
    });
}

BOOL img_DrawTextOnRGB(BYTE* pixels, UINT width, UINT height, UINT stride, const void* text, const char* faceName,
                       int fontHeight, const RECT* rect, UINT format, DWORD options, DWORD colour)
{
    return RunText("img_DrawTextOnRGB", rect, [&](CISImgText& op, const RECT& r) {
        return op.DrawTextOnRGB(pixels, width, height, 3, stride, text, faceName, fontHeight, r.left, r.top, r.right,
                                r.bottom, format, options, colour);
    });
}

BOOL img_DrawTextOnRGBA(BYTE* pixels, UINT width, UINT height, UINT stride, const void* text, const char* faceName,
                        int fontHeight, const RECT* rect, UINT format, DWORD options, DWORD colour)
{
    return RunText("img_DrawTextOnRGBA", rect, [&](CISImgText& op, const RECT& r) {
        return op.DrawTextOnRGB(pixels, width, height, 4, stride, text, faceName, fontHeight, r.left, r.top, r.right,
                                r.bottom, format, options, colour);
    });
}
