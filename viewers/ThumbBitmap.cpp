#include "viewers/ThumbBitmap.h"

#include "viewers/ISImageEx.h"

bool CThumbBitmap::Make(const CISImageEx& image)
{
    Release();
    const UINT bpp = image.GetBitsPerPixel();
    if (!image.IsValid() || (bpp != 24 && bpp != 32) || image.GetWidth() == 0 || image.GetHeight() == 0)
        return false;
    const int width = static_cast<int>(image.GetWidth()), height = static_cast<int>(image.GetHeight());
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        if (bitmap)
            DeleteObject(bitmap);
        return false;
    }
    auto* out = static_cast<BYTE*>(bits);
    for (int row = 0; row < height; ++row) {
        const BYTE* in = image.GetPixels() + static_cast<size_t>(row) * image.GetRowBytes();
        if (bpp == 32) {
            // Premultiplied, for the alpha blend that draws it over the cell.
            PremultiplyRGBAToBGRA(in, static_cast<size_t>(width), out);
            out += static_cast<size_t>(width) * 4;
            continue;
        }
        // R, G, B rows in; blue first, four bytes a pixel out.
        for (int column = 0; column < width; ++column, in += 3, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 0;
        }
    }
    m_bitmap = bitmap;
    m_bits = bits;
    m_width = width;
    m_height = height;
    m_blend = bpp == 32;
    return true;
}

void CThumbBitmap::Release()
{
    if (!m_bitmap)
        return;
    GdiFlush();
    SecureZeroMemory(m_bits, static_cast<size_t>(m_width) * m_height * 4);
    DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    m_bits = nullptr;
    m_width = m_height = 0;
    m_blend = false;
}

void CThumbBitmap::Draw(HDC dc, int x, int y) const
{
    StretchDraw(dc, RECT{x, y, x + m_width, y + m_height});
}

void CThumbBitmap::StretchDraw(HDC dc, const RECT& rect) const
{
    DrawArea(dc, rect, 0, m_width);
}

void CThumbBitmap::DrawStripFrame(HDC dc, int x, int y, int index, int count) const
{
    const int frameWidth = count > 0 ? m_width / count : 0;
    if (frameWidth <= 0)
        return;
    index = index < 0 ? 0 : index >= count ? count - 1 : index;
    DrawArea(dc, RECT{x, y, x + frameWidth, y + m_height}, index * frameWidth, frameWidth);
}

void CThumbBitmap::DrawArea(HDC dc, const RECT& rect, int sourceLeft, int sourceWidth) const
{
    if (!m_bitmap)
        return;
    HDC source = CreateCompatibleDC(dc);
    if (!source)
        return;
    HGDIOBJ old = SelectObject(source, m_bitmap);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (m_blend) {
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        GdiAlphaBlend(dc, rect.left, rect.top, width, height, source, sourceLeft, 0, sourceWidth, m_height, blend);
    } else if (width == sourceWidth && height == m_height) {
        BitBlt(dc, rect.left, rect.top, width, height, source, sourceLeft, 0, SRCCOPY);
    } else {
        const int mode = SetStretchBltMode(dc, COLORONCOLOR);
        StretchBlt(dc, rect.left, rect.top, width, height, source, sourceLeft, 0, sourceWidth, m_height, SRCCOPY);
        SetStretchBltMode(dc, mode);
    }
    SelectObject(source, old);
    DeleteDC(source);
}
