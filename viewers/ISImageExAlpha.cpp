// CISImageEx: pictures with transparent pixels. A 32-bit picture carries its alpha in
// every fourth byte. The palettes the PNG and GIF readers hand over carry each entry's
// alpha in its fourth byte (a PNG's tRNS values, 0 for a GIF's transparent index); in
// other palettes that byte means nothing. The viewers either blend such a picture over
// their background once (a solid colour), or keep it at 32 bits and blend it at every
// paint (a background that changes).
#include "viewers/ISImageEx.h"

#include "imaging/Errors.h"
#include "imaging/ImgApi.h"

using VevArevoz::ISErrBadDepthRequest;
using VevArevoz::ISErrBadParam;

namespace {

bool PaletteCarriesAlpha(int type) { return type == kImgPng8 || type == kImgGif; }

BYTE Over(UINT colour, UINT background, UINT alpha)
{
    return static_cast<BYTE>((colour * alpha + background * (255 - alpha) + 127) / 255);
}

} // namespace

void BlendRGBAOverColour(const BYTE* rgba, size_t count, COLORREF background, BYTE* rgb)
{
    const UINT red = GetRValue(background), green = GetGValue(background), blue = GetBValue(background);
    for (size_t i = 0; i < count; ++i, rgba += 4, rgb += 3) {
        const UINT alpha = rgba[3];
        rgb[0] = Over(rgba[0], red, alpha);
        rgb[1] = Over(rgba[1], green, alpha);
        rgb[2] = Over(rgba[2], blue, alpha);
    }
}

void PremultiplyRGBAToBGRA(const BYTE* rgba, size_t count, BYTE* bgra)
{
    for (size_t i = 0; i < count; ++i, rgba += 4, bgra += 4) {
        const UINT alpha = rgba[3];
        bgra[0] = static_cast<BYTE>((rgba[2] * alpha + 127) / 255);
        bgra[1] = static_cast<BYTE>((rgba[1] * alpha + 127) / 255);
        bgra[2] = static_cast<BYTE>((rgba[0] * alpha + 127) / 255);
        bgra[3] = static_cast<BYTE>(alpha);
    }
}

bool CISImageEx::HasTransparency() const
{
    if (!IsValid())
        return false;
    const BYTE* pixels = GetPixels();
    const size_t count = static_cast<size_t>(m_width) * m_height;
    if (m_bpp == 32) {
        for (size_t i = 0; i < count; ++i)
            if (pixels[i * 4 + 3] != 255)
                return true;
    } else if (m_bpp == 8 && PaletteCarriesAlpha(m_fileType)) {
        for (size_t i = 0; i < count; ++i)
            if (m_palette[pixels[i]].rgbReserved != 255)
                return true;
    }
    return false;
}

int CISImageEx::ConvertTo32BitInto(CISImageEx& target) const
{
    if (!IsValid() || &target == this)
        return ISErrBadParam;
    if (m_bpp == 32)
        return target.Assign(*this);
    if (m_bpp == 1) {
        CISImageEx indexed;
        if (const int result = ConvertTo8BitInto(indexed))
            return result;
        return indexed.ConvertTo32BitInto(target);
    }
    if (m_bpp != 8 && m_bpp != 24)
        return ISErrBadDepthRequest;
    if (const int result = target.Allocate(m_width, m_height, 32))
        return result;
    if (m_bpp == 24) {
        if (!img_RGBToRGBA(GetPixels(), m_width, m_height, GetRowBytes(), target.GetPixels(), target.GetRowBytes(),
                           255)) {
            const int result = img_LastError();
            target.Release();
            return result ? result : ISErrBadParam;
        }
    } else {
        const bool alpha = PaletteCarriesAlpha(m_fileType);
        const BYTE* in = GetPixels();
        BYTE* out = target.GetPixels();
        for (size_t i = 0, count = static_cast<size_t>(m_width) * m_height; i < count; ++i, out += 4) {
            const RGBQUAD& entry = m_palette[in[i]];
            out[0] = entry.rgbRed;
            out[1] = entry.rgbGreen;
            out[2] = entry.rgbBlue;
            out[3] = alpha ? entry.rgbReserved : 255;
        }
    }
    target.CopyProperties(*this);
    return 0;
}

int CISImageEx::ConvertTo32Bit()
{
    if (!IsValid())
        return ISErrBadParam;
    if (m_bpp == 32)
        return 0;
    CISImageEx converted;
    if (const int result = ConvertTo32BitInto(converted))
        return result;
    return TakeOver(converted);
}

int CISImageEx::ConvertTo24BitOver(COLORREF background)
{
    if (!IsValid())
        return ISErrBadParam;
    if (!HasTransparency())
        return ConvertTo24Bit();
    CISImageEx rgba;
    if (m_bpp != 32) {
        if (const int result = ConvertTo32BitInto(rgba))
            return result;
    }
    const CISImageEx& source = m_bpp == 32 ? *this : rgba;
    CISImageEx flat;
    if (const int result = flat.Allocate(m_width, m_height, 24))
        return result;
    BlendRGBAOverColour(source.GetPixels(), static_cast<size_t>(m_width) * m_height, background, flat.GetPixels());
    flat.CopyProperties(*this);
    return TakeOver(flat);
}
