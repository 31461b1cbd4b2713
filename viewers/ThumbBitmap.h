// CThumbBitmap: a thumbnail ready to draw, a 32-bit DIB section made once from the
// picture the loader hands over. Drawing it is one BitBlt (or one alpha blend for a
// picture with transparent pixels, which shows what is behind it there); drawing the
// picture itself converts it on every paint, which is most of a frame's time while the
// grid scrolls. The pixels are wiped before the bitmap is deleted.
#pragma once

#include <windows.h>

class CISImageEx;

class CThumbBitmap {
public:
    CThumbBitmap() = default;
    ~CThumbBitmap() { Release(); }
    CThumbBitmap(const CThumbBitmap&) = delete;
    CThumbBitmap& operator=(const CThumbBitmap&) = delete;

    // Copies a 24-bit picture, or a 32-bit one with its alpha; false (and nothing held)
    // for any other depth or when the bitmap cannot be made.
    bool Make(const CISImageEx& image);
    void Release();
    bool IsValid() const { return m_bitmap != nullptr; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void Draw(HDC dc, int x, int y) const;
    void StretchDraw(HDC dc, const RECT& rect) const;
    // Frame `index` of a strip of `count` frames side by side.
    void DrawStripFrame(HDC dc, int x, int y, int index, int count) const;

private:
    // Columns sourceLeft .. sourceLeft + sourceWidth of the bitmap, into `rect`.
    void DrawArea(HDC dc, const RECT& rect, int sourceLeft, int sourceWidth) const;

    HBITMAP m_bitmap = nullptr;
    void* m_bits = nullptr;
    int m_width = 0, m_height = 0;
    // Premultiplied alpha: drawn blended over the target.
    bool m_blend = false;
};
