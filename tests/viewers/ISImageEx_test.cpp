// The image object's storage, depth conversions, resizing in every mode it offers,
// fills, and drawing into a memory device context checked pixel by pixel.
#include "viewers/ISImageEx.h"

#include "framework/gdi/DC.h"
#include "imaging/ImgApi.h"
#include "tests/viewers/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void SetPalette(CISImageEx& image, std::initializer_list<COLORREF> colours)
{
    int i = 0;
    for (COLORREF c : colours)
        image.GetPalette()[i++] = RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0};
}

TEST(ImageStorage, AllocateAssignTakeOver)
{
    CISImageEx image;
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(27, image.GetFileType());
    EXPECT_EQ(1, image.GetResolutionUnit());

    const struct {
        UINT bpp, rowBytes, size, colours;
    } depths[] = {{1, 2, 6, 2}, {8, 9, 27, 256}, {24, 27, 81, 0}, {32, 36, 108, 0}};
    for (const auto& d : depths) {
        ASSERT_EQ(0, image.Allocate(9, 3, d.bpp));
        EXPECT_EQ(d.rowBytes, image.GetRowBytes());
        EXPECT_EQ(d.size, image.GetBufferSize());
        EXPECT_EQ(static_cast<int>(d.colours), image.GetColorCount());
    }
    // A new buffer is cleared, even where freed memory held something: a picture that
    // is never drawn into shows black, not stale (possibly decrypted) pixels.
    for (int round = 0; round < 4; ++round) {
        BYTE* stale = new BYTE[300 * 200 * 3];
        memset(stale, 0xA5, 300 * 200 * 3);
        delete[] stale;
        ASSERT_EQ(0, image.Allocate(300, 200, 24));
        for (UINT i = 0; i < image.GetBufferSize(); ++i)
            ASSERT_EQ(0, image.GetPixels()[i]) << i;
    }
    EXPECT_EQ(1, image.Allocate(0x10000, 0x10000, 32)); // 16 GiB: refused, not wrapped
    EXPECT_FALSE(image.IsValid());

    CISImageEx source, copy, moved;
    MakeImage(source, 4, 3, 8, [](UINT i) { return i * 7; });
    SetPalette(source, {RGB(1, 2, 3), RGB(4, 5, 6)});
    ASSERT_EQ(0, copy.Assign(source));
    EXPECT_NE(source.GetPixels(), copy.GetPixels());
    EXPECT_EQ(0, memcmp(source.GetPixels(), copy.GetPixels(), 12));
    EXPECT_EQ(0, memcmp(source.GetPalette(), copy.GetPalette(), 8));

    BYTE* pixels = copy.GetPixels();
    ASSERT_EQ(0, moved.TakeOver(copy));
    EXPECT_EQ(pixels, moved.GetPixels());
    EXPECT_FALSE(copy.IsValid());
    EXPECT_EQ(5, moved.TakeOver(copy));
}

TEST(ImageConvert, DepthsKeepTheColours)
{
    // Palette indices through a four-colour palette.
    CISImageEx indexed;
    MakeImage(indexed, 5, 2, 8, [](UINT i) { return i % 4; });
    SetPalette(indexed, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(9, 8, 7)});
    CISImageEx rgb;
    ASSERT_EQ(0, indexed.ConvertTo24BitInto(rgb));
    EXPECT_EQ(24u, rgb.GetBitsPerPixel());
    EXPECT_EQ(0, rgb.GetColorCount());
    const BYTE expected[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 8, 7};
    EXPECT_EQ(0, memcmp(expected, rgb.GetPixels(), sizeof expected));

    // Back onto a given palette: every pixel finds its own entry again.
    CISImageEx back;
    ASSERT_EQ(0, rgb.ConvertTo8BitInto(back, indexed.GetPalette(), 4));
    EXPECT_EQ(4, back.GetColorCount());
    EXPECT_EQ(0, memcmp(indexed.GetPixels(), back.GetPixels(), 10));
    // Without a palette one is made; the colours come back.
    ASSERT_EQ(0, rgb.ConvertTo8BitInto(back));
    EXPECT_EQ(256, back.GetColorCount());
    EXPECT_EQ(RgbOf(rgb), RgbOf(back));

    // One bit a pixel, most significant first, through its two entries.
    CISImageEx bits;
    ASSERT_EQ(0, bits.Allocate(10, 1, 1));
    bits.GetPixels()[0] = 0xA0;
    bits.GetPixels()[1] = 0x40;
    SetPalette(bits, {RGB(0, 0, 0), RGB(200, 100, 50)});
    const Bytes fromBits = RgbOf(bits);
    ASSERT_EQ(30u, fromBits.size());
    for (UINT x = 0; x < 10; ++x)
        EXPECT_EQ(x == 0 || x == 2 || x == 9 ? 200 : 0, fromBits[x * 3]) << x;

    // Alpha is split off and dropped.
    CISImageEx rgba, colour, alpha;
    MakeImage(rgba, 2, 1, 32, [](UINT i) { return 10 + i; });
    ASSERT_EQ(0, rgba.SplitAlpha(colour, alpha));
    const BYTE rgbPart[] = {10, 11, 12, 14, 15, 16}, alphaPart[] = {13, 17};
    EXPECT_EQ(0, memcmp(rgbPart, colour.GetPixels(), 6));
    EXPECT_EQ(0, memcmp(alphaPart, alpha.GetPixels(), 2));
    EXPECT_EQ(28, colour.SplitAlpha(rgba, alpha));
    ASSERT_EQ(0, rgba.ConvertTo24Bit());
    EXPECT_EQ(0, memcmp(rgbPart, rgba.GetPixels(), 6));

    CISImageEx empty;
    EXPECT_EQ(5, empty.ConvertTo24Bit());
    EXPECT_EQ(5, empty.ConvertTo8Bit());
}

// Alpha counts where the picture carries it: in 32-bit pixels (and a PNG's or GIF's
// palette, checked with their files in the preview's tests), not in the fourth byte of
// other palettes, which is 0 there. Blending puts the pixels over a colour.
TEST(ImageConvert, TransparencyOnlyWhereThePictureCarriesIt)
{
    CISImageEx indexed;
    MakeImage(indexed, 2, 1, 8, [](UINT i) { return i; });
    SetPalette(indexed, {RGB(255, 0, 0), RGB(9, 8, 7)});   // fourth bytes 0
    EXPECT_FALSE(indexed.HasTransparency());
    ASSERT_EQ(0, indexed.ConvertTo32Bit());
    const BYTE opaque[] = {255, 0, 0, 255, 9, 8, 7, 255};
    EXPECT_EQ(0, memcmp(opaque, indexed.GetPixels(), sizeof opaque));

    CISImageEx rgb;
    MakeImage(rgb, 2, 1, 24, [](UINT i) { return 10 + i; });
    EXPECT_FALSE(rgb.HasTransparency());
    ASSERT_EQ(0, rgb.ConvertTo32Bit());
    const BYTE rgbOpaque[] = {10, 11, 12, 255, 13, 14, 15, 255};
    EXPECT_EQ(0, memcmp(rgbOpaque, rgb.GetPixels(), sizeof rgbOpaque));
    EXPECT_FALSE(rgb.HasTransparency());

    // Opaque, half and fully transparent over RGB(100, 50, 0).
    CISImageEx rgba;
    const BYTE pixels[] = {200, 20, 40, 255, 200, 20, 40, 128, 200, 20, 40, 0};
    MakeImage(rgba, 3, 1, 32, [&](UINT i) { return pixels[i]; });
    EXPECT_TRUE(rgba.HasTransparency());
    ASSERT_EQ(0, rgba.ConvertTo24BitOver(RGB(100, 50, 0)));
    EXPECT_EQ(24u, rgba.GetBitsPerPixel());
    const BYTE blended[] = {200, 20, 40, 150, 35, 20, 100, 50, 0};
    EXPECT_EQ(0, memcmp(blended, rgba.GetPixels(), sizeof blended));

    CISImageEx empty;
    EXPECT_FALSE(empty.HasTransparency());
    EXPECT_EQ(5, empty.ConvertTo32Bit());
    EXPECT_EQ(5, empty.ConvertTo24BitOver(RGB(0, 0, 0)));
}

// A picture of one colour stays that colour under every mode, shrinking and
// enlarging, at every depth (the filters truncate, once a pass: within 2); the size is the
// one asked for.
TEST(ImageResize, EveryModeAndDepth)
{
    const int modes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, kImgResizeTwoPass};
    const struct {
        UINT bpp;
        BOOL toGray;
        BYTE value;
    } depths[] = {{24, FALSE, 0x5A}, {32, FALSE, 0x5A}, {8, FALSE, 3}, {1, FALSE, 0xFF}, {1, TRUE, 0xFF}};
    const CSize sizes[] = {CSize(7, 5), CSize(40, 31), CSize(20, 16)};
    for (const auto& d : depths) {
        for (int mode : modes) {
            for (CSize size : sizes) {
                SCOPED_TRACE(testing::Message() << d.bpp << " bpp" << (d.toGray ? " to gray" : "") << ", mode "
                                                << mode << ", " << size.cx << "x" << size.cy);
                CISImageEx image;
                MakeImage(image, 20, 16, d.bpp, [&](UINT) { return d.value; });
                SetPalette(image, {RGB(0, 0, 0), RGB(255, 255, 255), RGB(1, 2, 3), RGB(90, 80, 70)});
                const int result = image.ResizeTo(size, mode, d.toGray);
                const bool copy = size.cx == 20 && size.cy == 16; // the same size copies, at its depth
                const bool gray = d.toGray && !copy;
                if (mode == kImgResizeTwoPass && d.bpp == 32 && !copy) {
                    EXPECT_EQ(28, result);
                    EXPECT_EQ(20u, image.GetWidth()); // unchanged
                    continue;
                }
                ASSERT_EQ(0, result);
                EXPECT_EQ(static_cast<UINT>(size.cx), image.GetWidth());
                EXPECT_EQ(static_cast<UINT>(size.cy), image.GetHeight());
                EXPECT_EQ(gray ? 8u : d.bpp, image.GetBitsPerPixel());
                const BYTE expected = gray ? 255 : d.value;
                const BYTE* p = image.GetPixels();
                const UINT rowBytes = image.GetRowBytes();
                for (UINT y = 0; y < image.GetHeight(); ++y)
                    for (UINT x = 0; x < (d.bpp == 1 && !gray ? size.cx / 8 : rowBytes); ++x)
                        ASSERT_NEAR(expected, p[y * rowBytes + x], gray || d.bpp >= 24 ? 2 : 0) << x << "," << y;
                EXPECT_EQ(gray ? 256 : d.bpp <= 8 ? 1 << d.bpp : 0, image.GetColorCount());
            }
        }
    }
}

TEST(ImageResize, ModeAdjustmentAndCopies)
{
    CISImageEx source;
    MakeImage(source, 6, 4, 24, [](UINT i) { return i * 37; });
    // Enlarging by decimation would lose the picture: bicubic instead.
    CISImageEx byDecimation, byBicubic;
    ASSERT_EQ(0, byDecimation.ResizeInto(source, 9, 7, 14));
    ASSERT_EQ(0, byBicubic.ResizeInto(source, 9, 7, 17));
    EXPECT_EQ(RgbOf(byBicubic), RgbOf(byDecimation));

    // The same size copies.
    CISImageEx same;
    ASSERT_EQ(0, same.ResizeInto(source, 6, 4, 3));
    EXPECT_EQ(RgbOf(source), RgbOf(same));

    // The two-pass tent resampler: every output sample is a weighted mean of source
    // samples, so it stays within their range.
    CISImageEx twoPass;
    ASSERT_EQ(0, twoPass.ResizeInto(source, 3, 2, kImgResizeTwoPass));
    const Bytes in = RgbOf(source), out = RgbOf(twoPass);
    for (size_t i = 0; i < out.size(); ++i) {
        BYTE lo = 255, hi = 0;
        for (size_t j = i % 3; j < in.size(); j += 3)
            lo = std::min(lo, in[j]), hi = std::max(hi, in[j]);
        EXPECT_TRUE(out[i] >= lo && out[i] <= hi) << i;
    }

    // A 24-bit copy made from a 24-bit source; any other source is refused.
    CISImageEx thumb;
    EXPECT_EQ(0, thumb.ResizeFrom(CSize(3, 2), source, 18));
    EXPECT_EQ(24u, thumb.GetBitsPerPixel());
    CISImageEx indexed;
    MakeImage(indexed, 4, 4, 8, [](UINT) { return 1; });
    EXPECT_EQ(5, thumb.ResizeFrom(CSize(3, 2), indexed, 18));

    EXPECT_EQ(5, CISImageEx().ResizeTo(CSize(2, 2), 0));
    // A mode the library does not know fails and leaves the picture.
    EXPECT_NE(0, source.ResizeTo(CSize(3, 3), 99));
    EXPECT_EQ(6u, source.GetWidth());
}

TEST(ImageFill, NearestPaletteEntryOrColour)
{
    CISImageEx indexed;
    MakeImage(indexed, 3, 2, 8, [](UINT) { return 0; });
    SetPalette(indexed, {RGB(0, 0, 0), RGB(250, 0, 0), RGB(0, 250, 0)});
    ASSERT_EQ(0, indexed.FillRect(RGB(10, 240, 5)));
    for (UINT i = 0; i < 6; ++i)
        EXPECT_EQ(2, indexed.GetPixels()[i]);

    CISImageEx rgb;
    MakeImage(rgb, 2, 2, 24, [](UINT) { return 0; });
    ASSERT_EQ(0, rgb.FillRect(RGB(1, 2, 3)));
    for (UINT i = 0; i < 12; i += 3)
        EXPECT_EQ(0x010203, rgb.GetPixels()[i] << 16 | rgb.GetPixels()[i + 1] << 8 | rgb.GetPixels()[i + 2]);
    EXPECT_EQ(5, CISImageEx().FillRect(0));
}

// ---- Drawing into a memory device context ------------------------------------------

class MemoryDC {
public:
    MemoryDC(int width, int height)
    {
        m_cdc.CreateCompatibleDC(nullptr);
        m_dc = m_cdc.GetSafeHdc();
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
        m_bits = static_cast<DWORD*>(bits);
        m_width = width;
        memset(m_bits, 0x11, static_cast<size_t>(width) * height * 4);
    }
    ~MemoryDC()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        m_cdc.DeleteDC();
    }
    CDC* dc() { return &m_cdc; }
    // The pixel as a COLORREF (red in the low byte).
    COLORREF At(int x, int y) const
    {
        GdiFlush();
        const DWORD v = m_bits[y * m_width + x] & 0xFFFFFF;
        return RGB(v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF);
    }

private:
    CDC m_cdc;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
    DWORD* m_bits;
    int m_width;
};

constexpr COLORREF kUntouched = RGB(0x11, 0x11, 0x11);

TEST(ImageDraw, EachDepthAtItsPlace)
{
    CISImageEx rgb, indexed, bits;
    MakeImage(rgb, 2, 2, 24, [](UINT i) { return i * 20; }); // (0,20,40) (60,80,100) / (120,...) (180,...)
    MakeImage(indexed, 2, 2, 8, [](UINT i) { return i; });
    SetPalette(indexed, {RGB(10, 20, 30), RGB(40, 50, 60), RGB(70, 80, 90), RGB(100, 110, 120)});
    MakeImage(bits, 2, 2, 1, [](UINT i) { return i == 0 ? 0x40 : 0x80; });
    SetPalette(bits, {RGB(0, 0, 0), RGB(255, 255, 255)});

    MemoryDC target(8, 8);
    ASSERT_EQ(0, rgb.Draw(target.dc(), CPoint(1, 2)));
    EXPECT_EQ(RGB(0, 20, 40), target.At(1, 2));
    EXPECT_EQ(RGB(60, 80, 100), target.At(2, 2));
    EXPECT_EQ(RGB(120, 140, 160), target.At(1, 3));
    EXPECT_EQ(kUntouched, target.At(0, 2));
    EXPECT_EQ(kUntouched, target.At(3, 2));

    ASSERT_EQ(0, indexed.Draw(target.dc(), CPoint(4, 4)));
    EXPECT_EQ(RGB(10, 20, 30), target.At(4, 4));
    EXPECT_EQ(RGB(100, 110, 120), target.At(5, 5));

    ASSERT_EQ(0, bits.Draw(target.dc(), CPoint(6, 0)));
    EXPECT_EQ(RGB(0, 0, 0), target.At(6, 0));
    EXPECT_EQ(RGB(255, 255, 255), target.At(7, 0));
    EXPECT_EQ(RGB(255, 255, 255), target.At(6, 1));

    // R, G, B, A blended over what is there (0x11 grey): opaque, half and clear.
    CISImageEx rgba;
    MakeImage(rgba, 3, 1, 32, [](UINT i) {
        const BYTE pixel[] = {200, 100, 50, 255, 200, 100, 50, 128, 200, 100, 50, 0};
        return pixel[i];
    });
    ASSERT_EQ(0, rgba.Draw(target.dc(), CPoint(0, 7)));
    EXPECT_EQ(RGB(200, 100, 50), target.At(0, 7));
    const COLORREF half = target.At(1, 7);
    EXPECT_NEAR(100 + 8, GetRValue(half), 2);
    EXPECT_NEAR(50 + 8, GetGValue(half), 2);
    EXPECT_NEAR(25 + 8, GetBValue(half), 2);
    EXPECT_EQ(kUntouched, target.At(2, 7));

    EXPECT_EQ(5, CISImageEx().Draw(target.dc(), CPoint(0, 0)));
}

TEST(ImageDraw, StretchAndStripFrames)
{
    CISImageEx rgb;
    MakeImage(rgb, 2, 1, 24, [](UINT i) { return i < 3 ? 200 : 50; });
    MemoryDC target(8, 8);
    SetStretchBltMode(*target.dc(), HALFTONE);
    ASSERT_EQ(0, rgb.StretchDraw(target.dc(), CRect(0, 0, 4, 2)));
    EXPECT_EQ(HALFTONE, GetStretchBltMode(*target.dc())); // restored
    EXPECT_EQ(RGB(200, 200, 200), target.At(0, 0));
    EXPECT_EQ(RGB(200, 200, 200), target.At(1, 1));
    EXPECT_EQ(RGB(50, 50, 50), target.At(3, 1));
    EXPECT_EQ(kUntouched, target.At(4, 0));

    CISImageEx rgba;
    MakeImage(rgba, 2, 2, 32, [](UINT) { return 0x77; });
    EXPECT_EQ(28, rgba.StretchDraw(target.dc(), CRect(0, 4, 4, 8)));
    EXPECT_EQ(kUntouched, target.At(0, 4));

    // Three frames of 2 by 1 pixels: red, green, blue.
    CISImageEx strip;
    MakeImage(strip, 6, 1, 24, [](UINT i) { return (i / 3) / 2 == i % 3 ? 255 : 0; });
    ASSERT_EQ(0, strip.DrawStripFrame(target.dc(), CPoint(5, 5), 1, 3));
    EXPECT_EQ(RGB(0, 255, 0), target.At(5, 5));
    EXPECT_EQ(RGB(0, 255, 0), target.At(6, 5));
    EXPECT_EQ(kUntouched, target.At(7, 5));
    ASSERT_EQ(0, strip.DrawStripFrame(target.dc(), CPoint(5, 6), 9, 3)); // clamped to the last
    EXPECT_EQ(RGB(0, 0, 255), target.At(5, 6));
    ASSERT_EQ(0, strip.DrawStripFrame(target.dc(), CPoint(5, 7), -4, 3)); // and to the first
    EXPECT_EQ(RGB(255, 0, 0), target.At(5, 7));
}

} // namespace
