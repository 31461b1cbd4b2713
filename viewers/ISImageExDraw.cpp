// CISImageEx: drawing into a device context and solid fills onto the pixels.
#include "viewers/ISImageEx.h"

#include "framework/gdi/DC.h"
#include "imaging/Errors.h"
#include "imaging/ImgApi.h"
#include "imaging/palette/ColorMatch.h"

using VevArevoz::ISErrBadDepthRequest;
using VevArevoz::ISErrBadParam;
using VevArevoz::ISErrNoMemory;

namespace {

// Blends R, G, B, A rows over what the device context shows, through a premultiplied
// copy (GDI's alpha blending wants blue first and premultiplied colours). The copy is
// wiped before it goes: it is the picture.
int DrawRGBA(HDC dc, const BYTE* pixels, UINT width, UINT height, UINT rowBytes, int x, int y)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = memory ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!bitmap) {
        if (memory)
            DeleteDC(memory);
        return ISErrNoMemory;
    }
    BYTE* out = static_cast<BYTE*>(bits);
    for (UINT row = 0; row < height; ++row, out += static_cast<size_t>(width) * 4)
        PremultiplyRGBAToBGRA(pixels + static_cast<size_t>(row) * rowBytes, width, out);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const BOOL drawn = GdiAlphaBlend(dc, x, y, static_cast<int>(width), static_cast<int>(height), memory, 0, 0,
                                     static_cast<int>(width), static_cast<int>(height), blend);
    SelectObject(memory, old);
    SecureZeroMemory(bits, static_cast<size_t>(width) * height * 4);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return drawn ? 0 : ISErrBadParam;
}

// Draws `width` columns of the rows starting at `pixels` (rows `rowBytes` apart).
int DrawRows(HDC dc, const BYTE* pixels, UINT bpp, UINT width, UINT height, UINT rowBytes, const RGBQUAD* palette,
             int x, int y, HPALETTE logicalPalette)
{
    switch (bpp) {
    case 24:
        img_DrawRGB(dc, pixels, width, height, rowBytes, x, y, logicalPalette);
        break;
    case 8:
        img_Draw8Bit(dc, pixels, width, height, rowBytes, palette, x, y, logicalPalette);
        break;
    case 1:
        img_Draw1Bit(dc, pixels, width, height, rowBytes, palette, x, y, logicalPalette);
        break;
    case 32:
        return DrawRGBA(dc, pixels, width, height, rowBytes, x, y);
    default:
        return ISErrBadDepthRequest;
    }
    return img_LastError();
}

} // namespace

int CISImageEx::Draw(CDC* dc, CPoint point, HPALETTE palette) const
{
    if (!IsValid() || !dc)
        return ISErrBadParam;
    return DrawRows(dc->GetSafeHdc(), GetPixels(), m_bpp, m_width, m_height, GetRowBytes(), m_palette, point.x,
                    point.y, palette);
}

int CISImageEx::StretchDraw(CDC* dc, const CRect& rect) const
{
    if (!IsValid() || !dc)
        return ISErrBadParam;
    HDC hdc = dc->GetSafeHdc();
    switch (m_bpp) {
    case 24: {
        const int previous = SetStretchBltMode(hdc, COLORONCOLOR);
        img_StretchDrawRGB(hdc, GetPixels(), m_width, m_height, GetRowBytes(), rect.left, rect.top, rect.Width(),
                           rect.Height());
        const int result = img_LastError();
        if (previous)
            SetStretchBltMode(hdc, previous);
        return result;
    }
    case 8:
        img_StretchDraw8Bit(hdc, GetPixels(), m_width, m_height, GetRowBytes(), m_palette, rect.left, rect.top,
                            rect.Width(), rect.Height());
        return img_LastError();
    case 1:
        img_StretchDraw1Bit(hdc, GetPixels(), m_width, m_height, GetRowBytes(), m_palette, rect.left, rect.top,
                            rect.Width(), rect.Height());
        return img_LastError();
    default:
        return ISErrBadDepthRequest;
    }
}

int CISImageEx::DrawStripFrame(CDC* dc, CPoint point, int frameIndex, int frameCount) const
{
    if (!IsValid() || !dc || frameCount <= 0)
        return ISErrBadParam;
    // Frames start on whole bytes only at 8 bits a pixel and more.
    if (m_bpp < 8)
        return ISErrBadDepthRequest;
    const UINT frameWidth = m_width / static_cast<UINT>(frameCount);
    if (frameWidth == 0)
        return ISErrBadParam;
    const int index = frameIndex < 0 ? 0 : frameIndex >= frameCount ? frameCount - 1 : frameIndex;
    const BYTE* start = GetPixels() + static_cast<size_t>(frameWidth) * index * (m_bpp / 8);
    return DrawRows(dc->GetSafeHdc(), start, m_bpp, frameWidth, m_height, GetRowBytes(), m_palette, point.x, point.y,
                    nullptr);
}

BYTE CISImageEx::PaletteIndexFor(COLORREF colour) const
{
    VevArevoz::CISImgColorMatch matcher;
    matcher.SetPalette(m_palette, static_cast<UINT>(m_colorsUsed));
    return matcher.FindClosestColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

int CISImageEx::FillRect(COLORREF colour)
{
    if (!IsValid())
        return ISErrBadParam;
    const RECT box{0, 0, static_cast<LONG>(m_width), static_cast<LONG>(m_height)};
    switch (m_bpp) {
    case 1:
        // A colour with any non-zero channel sets the bits.
        img_FillSolidRect1Bit(GetPixels(), m_width, m_height, GetRowBytes(), &box, colour != 0);
        break;
    case 8:
        img_FillSolidRect(GetPixels(), m_width, m_height, 1, GetRowBytes(), &box, PaletteIndexFor(colour), 0);
        break;
    case 24:
    case 32:
        img_FillSolidRect(GetPixels(), m_width, m_height, m_bpp / 8, GetRowBytes(), &box, colour, 0);
        break;
    default:
        return ISErrBadDepthRequest;
    }
    return 0;
}
