// CISImageEx: the viewers' image object. Holds one picture (size, depth, palette,
// resolution, file-type code, one pixel buffer) and offers loading from files, memory
// blocks and resources, depth conversion, resizing and drawing over the image library.
// It never writes image files, and every pixel buffer it frees is wiped first: the
// pictures it holds are often decrypted ones.
#pragma once

#include "framework/base/Geometry.h"
#include "framework/base/String.h"

#include <windows.h>

#include <cstddef>

namespace VevArevoz {
class CISIO;
}
class CDC;

// File-type codes: which reader and which depth a load uses.
enum ISImageType : int {
    kImgJpeg = 0,
    kImgJpegGray = 1,
    kImgBmp = 2,
    kImgBmp8 = 3,
    kImgPcx = 4,
    kImgPcx8 = 5,
    kImgPng = 6,
    kImgPngAlpha = 7,
    kImgPng8 = 9,
    kImgTiff = 10,
    kImgTiff8 = 11,
    kImgTiffAlpha = 13,
    kImgTga = 14,
    kImgTga8 = 15,
    kImgTgaAlpha = 16,
    kImgWmf = 17,
    kImgEmf = 18,
    kImgPsd = 19,
    kImgPsd8 = 20,
    kImgWbmp = 21,
    kImgTiff1 = 22,
    kImgPng1 = 23,
    kImgBmp1 = 24,
    kImgPcd = 25,
    kImgGif = 26,
    kImgUnknown = 27,
};

// Resize mode of this object's own two-pass tent resampler (24-bit pictures).
constexpr int kImgResizeTwoPass = 20;

// Called with every pixel buffer the image objects free, after it was wiped and
// before it is freed; null (the default) for none. For tests.
using ImageFreeHook = void (*)(const BYTE* pixels, size_t size);
void SetImageFreeHook(ImageFreeHook hook);
// Wipes a pixel buffer that is about to be freed and reports it to the hook; every
// window that keeps decoded pixels frees its buffers through it.
void WipePixelsBeforeFree(BYTE* pixels, size_t size);

// `count` R, G, B, A pixels blended by their alpha over a solid colour, as R, G, B.
void BlendRGBAOverColour(const BYTE* rgba, size_t count, COLORREF background, BYTE* rgb);
// `count` R, G, B, A pixels as GDI's alpha blending takes them: B, G, R premultiplied
// by A, then A.
void PremultiplyRGBAToBGRA(const BYTE* rgba, size_t count, BYTE* bgra);

inline UINT BytesForBits(UINT bits) { return (bits + 7) / 8; }

class CISImageEx {
public:
    CISImageEx();
    virtual ~CISImageEx();
    virtual void Release();
    CISImageEx(const CISImageEx&) = delete;
    CISImageEx& operator=(const CISImageEx&) = delete;

    // ---- Storage ----
    int Allocate(UINT width, UINT height, UINT bpp);
    int Allocate(CSize size, UINT bpp) { return Allocate(size.cx, size.cy, bpp); }
    int AllocateLike(const CISImageEx& source);
    int Assign(const CISImageEx& source);
    int TakeOver(CISImageEx& source);
    void CopyPaletteAndProperties(const CISImageEx& source);
    void CopyProperties(const CISImageEx& source);
    void SetGrayPalette();
    void SetTargetBox(UINT width, UINT height)
    {
        m_targetWidth = width;
        m_targetHeight = height;
    }

    BOOL IsValid() const { return GetPixels() != nullptr; }
    UINT GetWidth() const { return m_width; }
    UINT GetHeight() const { return m_height; }
    UINT GetBitsPerPixel() const { return m_bpp; }
    int GetColorCount() const { return m_colorsUsed; }
    CSize GetSize() const { return CSize(m_width, m_height); }
    double GetResolutionX() const { return m_resolutionX; }
    double GetResolutionY() const { return m_resolutionY; }
    int GetResolutionXInt() const { return static_cast<int>(m_resolutionX); }
    int GetResolutionYInt() const { return static_cast<int>(m_resolutionY); }
    int GetResolutionUnit() const { return m_resolutionUnit; }
    int GetFileType() const { return m_fileType; }
    const CString& GetSourceName() const { return m_sourceName; }
    int GetPageIndex() const { return m_pageIndex; }
    UINT GetFullWidth() const { return m_fullWidth; }
    UINT GetFullHeight() const { return m_fullHeight; }
    RGBQUAD* GetPalette() { return m_palette; }
    const RGBQUAD* GetPalette() const { return m_palette; }
    BYTE* GetPixels() const { return m_globalBuffer ? m_globalPixels : m_ownPixels; }
    UINT GetRowBytes() const;
    UINT GetBufferSize() const;

    // ---- Loading (0 or an image-library error code) ----
    int LoadFromFile(const wchar_t* path, int type = kImgUnknown, int page = 0);
    int LoadFromMemory(const void* data, DWORD size, int type = kImgUnknown, int page = 0,
                       const wchar_t* nameHint = nullptr);
    int LoadFromResource(UINT resourceId, const wchar_t* resourceType);
    int ReadFromSource(VevArevoz::CISIO* source, int type, int page);
    static int GuessTypeFromSource(VevArevoz::CISIO* source, const wchar_t* nameHint);
    static int GuessTypeFromPath(const wchar_t* path);
    static int TypeFromExtension(const wchar_t* name);
    // For a file whose extension gave `type`: a PNG's, TGA's or TIFF's finer code from its
    // header, so that a picture with alpha (or a PNG's palette with alpha) is read with
    // it; `type` for other formats and when the file cannot be opened.
    static int AlphaTypeFromPath(const wchar_t* path, int type);
    // The DCT scale denominator (1, 2, 4 or 8) that still decodes at least the target box.
    int SelectJpegScale(UINT width, UINT height) const;

    // ---- Conversion and resizing ----
    int ConvertTo8Bit(const RGBQUAD* palette = nullptr, int count = 0);
    int ConvertTo24Bit();
    int ConvertTo8BitInto(CISImageEx& target, const RGBQUAD* palette = nullptr, int count = 0) const;
    int ConvertTo24BitInto(CISImageEx& target) const;
    // Transparency: pixels that are not fully opaque, in a 32-bit picture or through
    // the alpha of a PNG's or GIF's palette.
    bool HasTransparency() const;
    // R, G, B, A; the alpha of a PNG's or GIF's palette is kept, other pixels are opaque.
    int ConvertTo32Bit();
    int ConvertTo32BitInto(CISImageEx& target) const;
    // As ConvertTo24Bit, with transparent and translucent pixels blended over `background`.
    int ConvertTo24BitOver(COLORREF background);
    int SplitAlpha(CISImageEx& rgbTarget, CISImageEx& alphaTarget) const;
    int ResizeTo(CSize size, int mode, BOOL toGray = FALSE);
    int ResizeInto(const CISImageEx& source, UINT width, UINT height, int mode, BOOL toGray = FALSE);
    int ResizeFrom(CSize size, const CISImageEx& source, int mode);

    // ---- Output ----
    int Draw(CDC* dc, CPoint point, HPALETTE palette = nullptr) const;
    int StretchDraw(CDC* dc, const CRect& rect) const;
    int DrawStripFrame(CDC* dc, CPoint point, int frameIndex, int frameCount) const;
    int FillRect(COLORREF colour);

private:
    void ReadResolution(VevArevoz::CISIO* source, int type);
    // Makes the reader's global block the pixels after checking that it holds the
    // picture the reader reported; 5 (and the block wiped and freed) when it does not.
    int AdoptGlobal(BYTE* block, int width, int height, UINT bpp);
    BYTE PaletteIndexFor(COLORREF colour) const;

    UINT m_fullWidth = 0, m_fullHeight = 0;
    UINT m_targetWidth = 0, m_targetHeight = 0;
    double m_resolutionX = 0.0, m_resolutionY = 0.0;
    int m_resolutionUnit = 1;
    UINT m_width = 0, m_height = 0;
    UINT m_bpp = 0;
    int m_colorsUsed = 0;
    RGBQUAD m_palette[256] = {};
    int m_fileType = kImgUnknown;
    CString m_sourceName;
    int m_pageIndex = 0;
    BYTE m_globalBuffer = 1;
    BYTE* m_ownPixels = nullptr;
    BYTE* m_globalPixels = nullptr;
};
