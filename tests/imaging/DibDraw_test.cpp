// Drawing into memory device contexts, read back pixel by pixel with GetDIBits.
#include "imaging/ImgApi.h"
#include "imaging/base/Platform.h"
#include "imaging/base/ThreadState.h"
#include "imaging/dib/Dib.h"

#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

using namespace VevArevoz;

namespace {

using Pixels = std::vector<DWORD>; // 0xRRGGBB, rows top-down

// A memory DC holding a bitmap compatible with the screen, filled with one colour.
class Canvas {
public:
    Canvas(int width, int height, COLORREF fill) : m_width(width), m_height(height)
    {
        HDC screen = GetDC(nullptr);
        m_dc = CreateCompatibleDC(screen);
        m_bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        m_old = SelectObject(m_dc, m_bitmap);
        HBRUSH brush = CreateSolidBrush(fill);
        RECT all = {0, 0, width, height};
        FillRect(m_dc, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return m_dc; }
    HBITMAP Bitmap() const { return m_bitmap; }

    // The pixels as GetDIBits gives them at 32 bits, read with the bitmap deselected.
    Pixels Read() const
    {
        SelectObject(m_dc, m_old);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = m_width;
        info.bmiHeader.biHeight = -m_height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        Pixels pixels(static_cast<size_t>(m_width) * m_height);
        EXPECT_EQ(m_height, GetDIBits(m_dc, m_bitmap, 0, m_height, pixels.data(), &info, DIB_RGB_COLORS));
        SelectObject(m_dc, m_bitmap);
        for (DWORD& p : pixels)
            p &= 0xFFFFFF;
        return pixels;
    }

private:
    int m_width, m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

DWORD Rgb(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) << 16 | p[1] << 8 | p[2];
}

DWORD Rgb(const RGBQUAD& q)
{
    return static_cast<DWORD>(q.rgbRed) << 16 | q.rgbGreen << 8 | q.rgbBlue;
}

// The canvas `width` wide after an image of w x h pixels, whose colour at (x, y) is
// colour(x, y), went to (left, top) on a background of `fill`.
template <typename Colour>
Pixels Expected(int width, int height, DWORD fill, int left, int top, int w, int h, Colour colour)
{
    Pixels pixels(static_cast<size_t>(width) * height, fill);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[(top + y) * width + left + x] = colour(x, y);
    return pixels;
}

constexpr DWORD kFill = 0x123456;
constexpr COLORREF kFillRef = RGB(0x12, 0x34, 0x56);

// The thread's choice of DIB sections for device bitmaps, for the scope.
class DIBSectionDrawing {
public:
    explicit DIBSectionDrawing(int value) { ISThreadStates().GetThreadState()->dibSectionDrawing = value; }
    ~DIBSectionDrawing() { ISThreadStates().GetThreadState()->dibSectionDrawing = 0; }
};

TEST(DibDraw, RGBAndPaletteImages)
{
    const int w = 5, h = 3, stride = 17;
    const Bytes rgb = RandomRow(stride * h, 1);
    for (int sections : {0, 1}) {
        DIBSectionDrawing setting(sections);
        Canvas canvas(9, 6, kFillRef);
        ASSERT_TRUE(img_DrawRGB(canvas.Dc(), rgb.data(), w, h, stride, 2, 1, nullptr));
        EXPECT_EQ(0, img_LastError());
        EXPECT_EQ(Expected(9, 6, kFill, 2, 1, w, h, [&](int x, int y) { return Rgb(&rgb[y * stride + 3 * x]); }),
                  canvas.Read())
            << sections;
    }

    RGBQUAD palette[256];
    const Bytes colours = RandomRow(4 * 256, 2);
    std::memcpy(palette, colours.data(), sizeof palette);
    const Bytes indices = RandomRow(8 * h, 3);
    Canvas canvas(9, 6, kFillRef);
    ASSERT_TRUE(img_Draw8Bit(canvas.Dc(), indices.data(), 7, h, 8, palette, 0, 2, nullptr));
    EXPECT_EQ(Expected(9, 6, kFill, 0, 2, 7, h, [&](int x, int y) { return Rgb(palette[indices[y * 8 + x]]); }),
              canvas.Read());
}

TEST(DibDraw, OneBitImagesAreMonochromeBitmaps)
{
    // 10 x 2 pixels: 1000 0000 01 / 0111 1111 10.
    const Bytes bits = {0x80, 0x40, 0xEE, 0x7F, 0x80, 0xEE};
    const RGBQUAD blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    auto bit = [&](int x, int y) { return (bits[y * 3 + x / 8] >> (7 - x % 8)) & 1; };
    Canvas canvas(12, 4, kFillRef);
    ASSERT_TRUE(img_Draw1Bit(canvas.Dc(), bits.data(), 10, 2, 3, blackWhite, 1, 1, nullptr));
    EXPECT_EQ(Expected(12, 4, kFill, 1, 1, 10, 2, [&](int x, int y) { return bit(x, y) ? 0xFFFFFFu : 0u; }),
              canvas.Read());

    // The monochrome bitmap takes the DC's colours: text colour for 0, background for 1.
    SetTextColor(canvas.Dc(), RGB(255, 0, 0));
    SetBkColor(canvas.Dc(), RGB(0, 0, 255));
    ASSERT_TRUE(img_Draw1Bit(canvas.Dc(), bits.data(), 10, 2, 3, blackWhite, 1, 1, nullptr));
    EXPECT_EQ(Expected(12, 4, kFill, 1, 1, 10, 2, [&](int x, int y) { return bit(x, y) ? 0x0000FFu : 0xFF0000u; }),
              canvas.Read());
}

TEST(DibDraw, StretchedImages)
{
    const Bytes rgb = {1, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10, 11, 12, 0};
    Canvas canvas(6, 6, kFillRef);
    SetStretchBltMode(canvas.Dc(), COLORONCOLOR);
    ASSERT_TRUE(img_StretchDrawRGB(canvas.Dc(), rgb.data(), 2, 2, 7, 1, 1, 4, 4));
    EXPECT_EQ(0, img_LastError());
    EXPECT_EQ(Expected(6, 6, kFill, 1, 1, 4, 4, [&](int x, int y) { return Rgb(&rgb[y / 2 * 7 + 3 * (x / 2)]); }),
              canvas.Read());

    // Stretching draws through the DIB's own palette, colours and all.
    const Bytes bits = {0x40, 0x80};
    const RGBQUAD twoColours[2] = {{10, 20, 30, 0}, {40, 50, 60, 0}};
    Canvas oneBit(4, 4, kFillRef);
    ASSERT_TRUE(img_StretchDraw1Bit(oneBit.Dc(), bits.data(), 2, 2, 1, twoColours, 0, 0, 2, 2));
    EXPECT_EQ(Expected(4, 4, kFill, 0, 0, 2, 2,
                       [&](int x, int y) { return Rgb(twoColours[(bits[y] >> (7 - x)) & 1]); }),
              oneBit.Read());
    RGBQUAD palette[256] = {};
    palette[7] = {1, 2, 3, 0};
    palette[9] = {4, 5, 6, 0};
    const Bytes indices = {7, 9, 9, 7};
    Canvas eight(4, 4, kFillRef);
    SetStretchBltMode(eight.Dc(), COLORONCOLOR);
    ASSERT_TRUE(img_StretchDraw8Bit(eight.Dc(), indices.data(), 2, 2, 2, palette, 0, 0, 4, 2));
    EXPECT_EQ(Expected(4, 4, kFill, 0, 0, 4, 2, [&](int x, int y) { return Rgb(palette[indices[y * 2 + x / 2]]); }),
              eight.Read());
}

// A metafile records drawing but has no raster capabilities: every draw is refused and
// nothing reaches it.
TEST(DibDraw, RefusedDrawsDrawNothing)
{
    const Bytes rgb(12, 0x80);
    const RGBQUAD palette[256] = {};
    auto metafileBytes = [](HDC metafile) {
        HMETAFILE done = CloseMetaFile(metafile);
        const UINT size = GetMetaFileBitsEx(done, 0, nullptr);
        DeleteMetaFile(done);
        return size;
    };
    const UINT empty = metafileBytes(CreateMetaFileW(nullptr));
    HDC metafile = CreateMetaFileW(nullptr);
    ASSERT_NE(nullptr, metafile);
    EXPECT_FALSE(img_StretchDrawRGB(metafile, rgb.data(), 2, 2, 6, 0, 0, 4, 4));
    EXPECT_EQ(26, img_LastError());
    EXPECT_FALSE(img_StretchDraw8Bit(metafile, rgb.data(), 2, 2, 2, palette, 0, 0, 4, 4));
    EXPECT_EQ(26, img_LastError());
    EXPECT_FALSE(img_DrawRGB(metafile, rgb.data(), 2, 2, 6, 0, 0, nullptr));
    EXPECT_EQ(26, img_LastError());
    EXPECT_EQ(empty, metafileBytes(metafile));

    Canvas canvas(2, 2, kFillRef);
    const struct {
        const char* what;
        BOOL (*draw)(HDC, const BYTE*, const RGBQUAD*);
    } nulls[] = {
        {"1-bit without a DC", [](HDC, const BYTE* p, const RGBQUAD* q) { return img_Draw1Bit(nullptr, p, 2, 2, 1, q, 0, 0, nullptr); }},
        {"1-bit without a palette", [](HDC dc, const BYTE* p, const RGBQUAD*) { return img_Draw1Bit(dc, p, 2, 2, 1, nullptr, 0, 0, nullptr); }},
        {"8-bit without pixels", [](HDC dc, const BYTE*, const RGBQUAD* q) { return img_Draw8Bit(dc, nullptr, 2, 2, 2, q, 0, 0, nullptr); }},
        {"RGB without pixels", [](HDC dc, const BYTE*, const RGBQUAD*) { return img_DrawRGB(dc, nullptr, 2, 2, 6, 0, 0, nullptr); }},
        {"RGB of no width", [](HDC dc, const BYTE* p, const RGBQUAD*) { return img_DrawRGB(dc, p, 0, 2, 6, 0, 0, nullptr); }},
        {"stretched 1-bit without a palette", [](HDC dc, const BYTE* p, const RGBQUAD*) { return img_StretchDraw1Bit(dc, p, 2, 2, 1, nullptr, 0, 0, 2, 2); }},
        {"stretched RGB without pixels", [](HDC dc, const BYTE*, const RGBQUAD*) { return img_StretchDrawRGB(dc, nullptr, 2, 2, 6, 0, 0, 2, 2); }},
    };
    for (const auto& c : nulls) {
        EXPECT_FALSE(c.draw(canvas.Dc(), rgb.data(), palette)) << c.what;
        EXPECT_EQ(5, img_LastError()) << c.what;
    }
    EXPECT_EQ(Pixels(4, kFill), canvas.Read());
}

TEST(DibDraw, DeviceBitmapsBackToRGB)
{
    const int w = 7, h = 5;
    const Bytes rgb = RandomRow(3 * w * h, 4);
    const int width = 12, height = 9;
    Canvas canvas(width, height, kFillRef);
    ASSERT_TRUE(img_DrawRGB(canvas.Dc(), rgb.data(), w, h, 3 * w, 3, 2, nullptr));

    // The drawn rectangle and one pixel of background around it.
    Bytes captured(3 * (w + 2) * (h + 2));
    CISDIBOp op;
    ASSERT_TRUE(op.ISCaptureDCToRGB(canvas.Dc(), 2, 1, w + 2, h + 2, captured.data()));
    EXPECT_EQ(0, op.error);
    const Pixels pixels = canvas.Read();
    for (int y = 0; y < h + 2; ++y)
        for (int x = 0; x < w + 2; ++x)
            ASSERT_EQ(pixels[(y + 1) * width + x + 2], Rgb(&captured[3 * (y * (w + 2) + x)])) << x << "," << y;

    // A device bitmap as a packed DIB at its own bit count, and back to RGB.
    HBITMAP bitmap = CreateCompatibleBitmap(canvas.Dc(), width, height);
    HDC copy = CreateCompatibleDC(canvas.Dc());
    HGDIOBJ old = SelectObject(copy, bitmap);
    BitBlt(copy, 0, 0, width, height, canvas.Dc(), 0, 0, SRCCOPY);
    SelectObject(copy, old);
    DeleteDC(copy);
    BYTE* dib = op.ISHBITMAPToDIB(bitmap, BI_RGB, nullptr);
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(width, reinterpret_cast<BITMAPINFOHEADER*>(dib)->biWidth);
    Bytes whole(3 * width * height);
    EXPECT_TRUE(op.ISDIBToRGB(dib, GlobalSize(dib), whole.data()));
    ISGlobalFreeBlock(dib);
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], Rgb(&whole[3 * i])) << i;

    EXPECT_EQ(nullptr, op.ISHBITMAPToDIB(bitmap, BI_BITFIELDS, nullptr));
    EXPECT_EQ(17, op.error);
    DeleteObject(bitmap);
    EXPECT_FALSE(op.ISCaptureDCToRGB(canvas.Dc(), 0, 0, 0, 3, captured.data()));
    EXPECT_EQ(5, op.error);
    EXPECT_FALSE(op.ISBlitBitmap(canvas.Dc(), nullptr, 0, 0, 0, 0, 1, 1, nullptr));
    EXPECT_EQ(5, op.error);
    BITMAPINFOHEADER core = {};
    core.biSize = 12;
    EXPECT_EQ(nullptr, op.ISDIBToHBITMAP(&core, nullptr, canvas.Dc()));
    EXPECT_EQ(5, op.error);
}

} // namespace

TEST(DibDraw, RGBABlendsOverWhatTheDCShows)
{
    // 3 x 2 pixels at (1, 1): transparent, opaque, half-covered; the stride has spare bytes.
    const int stride = 16;
    Bytes rgba(stride * 2, 0xEE);
    const BYTE rows[2][12] = {{0x90, 0x20, 0xF0, 0, 0x90, 0x20, 0xF0, 255, 0x90, 0x20, 0xF0, 128},
                              {0x00, 0xFF, 0x00, 255, 0xFF, 0xFF, 0xFF, 64, 0x00, 0x00, 0x00, 0}};
    for (int r = 0; r < 2; ++r)
        std::memcpy(&rgba[r * stride], rows[r], 12);
    Canvas canvas(5, 4, kFillRef);
    ASSERT_TRUE(img_DrawRGBA(canvas.Dc(), rgba.data(), 3, 2, stride, 1, 1, nullptr, 0));
    EXPECT_EQ(0, img_LastError());
    const Pixels drawn = canvas.Read();
    auto blend = [](DWORD source, DWORD target, int alpha, int shift) {
        const int s = (source >> shift) & 0xFF, d = (target >> shift) & 0xFF;
        return (s * alpha + d * (255 - alpha)) / 255;
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            const BYTE* p = inside ? rows[y - 1] + 4 * (x - 1) : nullptr;
            const DWORD got = drawn[y * 5 + x];
            for (int shift : {0, 8, 16}) {
                const int expected = inside ? blend(Rgb(p), kFill, p[3], shift) : (kFill >> shift) & 0xFF;
                EXPECT_NEAR(expected, static_cast<int>((got >> shift) & 0xFF), 1) << x << "," << y;
            }
        }

    // Refused before anything is drawn.
    EXPECT_FALSE(img_DrawRGBA(canvas.Dc(), nullptr, 3, 2, stride, 0, 0, nullptr, 0));
    EXPECT_EQ(5, img_LastError());
    EXPECT_FALSE(img_DrawRGBA(nullptr, rgba.data(), 3, 2, stride, 0, 0, nullptr, 0));
    EXPECT_EQ(5, img_LastError());
    EXPECT_FALSE(img_DrawRGBA(canvas.Dc(), rgba.data(), 5, 2, stride, 0, 0, nullptr, 0));
    EXPECT_EQ(5, img_LastError());
    EXPECT_EQ(drawn, canvas.Read());
}
