// Text drawn into image buffers, checked against GDI's own rendering of the same text
// into a bitmap of the image's size.
#include "imaging/Errors.h"
#include "imaging/ImgApi.h"
#include "imaging/base/ThreadState.h"
#include "imaging/draw/TextDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace VevArevoz;

namespace {

constexpr UINT kW = 72;
constexpr UINT kH = 40;
constexpr int kFontHeight = 15;
const char* const kFace = "Tahoma";

HFONT MakeFont()
{
    return CreateFontA(kFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS | DEFAULT_PITCH, kFace);
}

// GDI's drawing of white text on black into a kW x kH bitmap, one byte per pixel,
// top-down: 0 or 255 on a monochrome bitmap, the gray of a 32-bit one for `smooth`.
std::vector<BYTE> GdiText(const char* text, RECT rect, UINT format, bool smooth)
{
    std::vector<BYTE> out(kW * kH);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), static_cast<LONG>(kW), -static_cast<LONG>(kH), 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = smooth ? CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0)
                            : CreateBitmap(kW, kH, 1, 1, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT font = MakeFont();
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT all = {0, 0, kW, kH};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text, -1, &rect, format);
    GdiFlush();
    for (UINT y = 0; y < kH; ++y)
        for (UINT x = 0; x < kW; ++x) {
            if (smooth) {
                const BYTE* p = static_cast<const BYTE*>(bits) + (y * kW + x) * 4;
                out[y * kW + x] = static_cast<BYTE>((306 * p[0] + 601 * p[1] + 117 * p[2]) >> 10);
            } else {
                out[y * kW + x] = GetPixel(dc, x, y) ? 255 : 0;
            }
        }
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return out;
}

bool Bit(const std::vector<BYTE>& rows, UINT stride, UINT x, UINT y)
{
    return (rows[y * stride + x / 8] >> (7 - x % 8)) & 1;
}

// How many pixels of the 1-bit image differ from the reference's ink moved by (dx, dy).
int Mismatches(const std::vector<BYTE>& image, UINT stride, const std::vector<BYTE>& reference, int dx, int dy,
               bool ink)
{
    int count = 0;
    for (UINT y = 0; y < kH; ++y)
        for (UINT x = 0; x < kW; ++x) {
            const int rx = static_cast<int>(x) - dx;
            const int ry = static_cast<int>(y) - dy;
            const bool inked = rx >= 0 && ry >= 0 && rx < static_cast<int>(kW) && ry < static_cast<int>(kH) &&
                               reference[ry * kW + rx] != 0;
            count += Bit(image, stride, x, y) != (inked ? ink : !ink);
        }
    return count;
}

int InkCount(const std::vector<BYTE>& reference)
{
    int count = 0;
    for (BYTE b : reference)
        count += b != 0;
    return count;
}

struct Placement {
    const char* name;
    const char* text;
    RECT rect;
    UINT format;
    int slack; // centred placements may differ from GDI's by a pixel
};

const Placement kPlacements[] = {
    {"left", "Hgy Wq", {4, 3, 68, 36}, DT_SINGLELINE, 0},
    {"right", "Hgy Wq", {4, 3, 68, 36}, DT_SINGLELINE | DT_RIGHT, 0},
    {"bottom right", "Hgy Wq", {4, 3, 68, 36}, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, 0},
    {"centred", "Hgy Wq", {3, 2, 70, 37}, DT_SINGLELINE | DT_CENTER | DT_VCENTER, 1},
    {"vcentre needs singleline", "Hgy Wq", {4, 3, 68, 36}, DT_VCENTER, 0},
    {"word wrap", "one two three four", {2, 1, 44, 39}, DT_WORDBREAK, 0},
    {"clipped narrow and low", "Hgy Wq", {10, 6, 30, 12}, 0, 0},
    {"clipped right aligned", "Hgy Wq Hgy", {10, 6, 40, 30}, DT_SINGLELINE | DT_RIGHT, 0},
    {"no clip", "Hgy Wq", {10, 6, 30, 12}, DT_NOCLIP, 0},
    {"partly off the image", "Hgy Wq", {-9, -4, 40, 20}, 0, 0},
    {"off the right edge", "Hgy Wq Hgy Wq", {30, 20, 72, 40}, DT_SINGLELINE | DT_NOCLIP, 0},
};

// The placement that matches GDI within the case's slack, or a failure message.
::testing::AssertionResult MatchesGdi(const std::vector<BYTE>& image, UINT stride, const std::vector<BYTE>& reference,
                                      int slack, bool ink)
{
    int best = 1 << 30;
    for (int dy = -slack; dy <= slack; ++dy)
        for (int dx = -slack; dx <= slack; ++dx)
            best = std::min(best, Mismatches(image, stride, reference, dx, dy, ink));
    if (best == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << best << " pixels differ from GDI's rendering";
}

std::vector<BYTE> FlipRows(std::vector<BYTE> rows, UINT stride)
{
    const UINT height = static_cast<UINT>(rows.size() / stride);
    for (UINT y = 0; y < height / 2; ++y)
        std::swap_ranges(rows.begin() + y * stride, rows.begin() + (y + 1) * stride,
                         rows.begin() + (height - 1 - y) * stride);
    return rows;
}

} // namespace

TEST(TextDraw, OneBitMatchesGdiInEveryPlacement)
{
    constexpr UINT stride = (kW + 7) / 8 + 3;
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.name);
        const std::vector<BYTE> reference = GdiText(p.text, p.rect, p.format, false);
        ASSERT_GT(InkCount(reference), 10);
        // Options: bottom-up rows, and anti-aliasing, which a 1-bit image ignores.
        for (DWORD options : {0u, 2u, 0x40u}) {
            SCOPED_TRACE(options);
            for (int ink : {1, 0}) {
                std::vector<BYTE> image(stride * kH, ink ? 0x00 : 0xFF);
                ASSERT_TRUE(img_DrawTextOn1Bit(image.data(), kW, kH, stride, p.text, kFace, kFontHeight, &p.rect,
                                               p.format, options, ink));
                EXPECT_EQ(0, img_LastError());
                if (options & 2)
                    image = FlipRows(image, stride);
                EXPECT_TRUE(MatchesGdi(image, stride, reference, p.slack, ink != 0)) << "ink " << ink;
            }
        }
    }
}

TEST(TextDraw, WideTextMatchesAnsi)
{
    constexpr UINT stride = (kW + 7) / 8;
    const RECT rect = {2, 2, 70, 38};
    std::vector<BYTE> narrow(stride * kH), wide(stride * kH);
    ASSERT_TRUE(img_DrawTextOn1Bit(narrow.data(), kW, kH, stride, "Wide text", kFace, kFontHeight, &rect, 0, 0, 1));
    ASSERT_TRUE(img_DrawTextOn1Bit(wide.data(), kW, kH, stride, L"Wide text", kFace, kFontHeight, &rect, 0, 4, 1));
    EXPECT_EQ(narrow, wide);
    EXPECT_NE(narrow, std::vector<BYTE>(stride * kH));
}

TEST(TextDraw, PaletteImageTakesTheInkIndex)
{
    const Placement& p = kPlacements[6]; // clipped: nothing may land outside the rectangle
    const std::vector<BYTE> reference = GdiText(p.text, p.rect, p.format, false);
    const RGBQUAD palette[4] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 200, 0}, {0, 200, 0, 0}};
    constexpr UINT stride = kW + 4;
    std::vector<BYTE> image(stride * kH, 3);
    ASSERT_TRUE(img_DrawTextOn8Bit(image.data(), kW, kH, stride, p.text, kFace, kFontHeight, &p.rect, p.format, 0x40,
                                   2, palette, 4));
    for (UINT y = 0; y < kH; ++y)
        for (UINT x = 0; x < kW; ++x)
            ASSERT_EQ(reference[y * kW + x] ? 2 : 3, image[y * stride + x]) << x << "," << y;
}

TEST(TextDraw, ColourPixelsTakeTheInkByAlphaMode)
{
    const Placement& p = kPlacements[0];
    const std::vector<BYTE> reference = GdiText(p.text, p.rect, p.format, false);
    const BYTE background[4] = {10, 20, 30, 40};
    const DWORD colour = 0x80326496; // red 0x96, green 0x64, blue 0x32, alpha 0x80
    struct Case {
        UINT bytes;
        DWORD options;
        BYTE ink[4];
        int otherAlpha; // alpha of non-ink pixels in the text box: -1 unchanged
    } cases[] = {
        {3, 0, {0x96, 0x64, 0x32}, -1},
        {3, 1, {0x32, 0x64, 0x96}, -1},
        {4, 0, {0x96, 0x64, 0x32, 255}, 0},
        {4, 0x08, {10, 20, 30, 0x80}, -1},
        {4, 0x08 | 1, {10, 20, 30, 0x80}, -1},
        {4, 0x10, {0x96, 0x64, 0x32, 0x80}, 0},
        {4, 0x18, {0x96, 0x64, 0x32, 40}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes, options " << c.options);
        const UINT stride = kW * c.bytes + 2;
        std::vector<BYTE> image(stride * kH);
        for (UINT y = 0; y < kH; ++y)
            for (UINT x = 0; x < kW; ++x)
                std::memcpy(&image[y * stride + x * c.bytes], background, c.bytes);
        auto entry = c.bytes == 3 ? img_DrawTextOnRGB : img_DrawTextOnRGBA;
        ASSERT_TRUE(entry(image.data(), kW, kH, stride, p.text, kFace, kFontHeight, &p.rect, p.format, c.options,
                          colour));
        int cleared = 0;
        for (UINT y = 0; y < kH; ++y)
            for (UINT x = 0; x < kW; ++x) {
                const BYTE* px = &image[y * stride + x * c.bytes];
                if (reference[y * kW + x]) {
                    ASSERT_EQ(0, std::memcmp(px, c.ink, c.bytes)) << x << "," << y;
                    continue;
                }
                const bool outsideRect = static_cast<int>(x) < p.rect.left || static_cast<int>(x) >= p.rect.right ||
                                         static_cast<int>(y) < p.rect.top || static_cast<int>(y) >= p.rect.bottom;
                if (c.bytes == 4 && c.otherAlpha == 0 && px[3] == 0) {
                    ASSERT_FALSE(outsideRect) << x << "," << y;
                    ++cleared;
                    continue;
                }
                ASSERT_EQ(0, std::memcmp(px, background, c.bytes)) << x << "," << y;
            }
        if (c.otherAlpha == 0) {
            EXPECT_GT(cleared, 100); // the text box around the ink
        }
    }
}

TEST(TextDraw, AntiAliasedCoverageMatchesGdi)
{
    const Placement& p = kPlacements[3];
    const std::vector<BYTE> reference = GdiText(p.text, p.rect, p.format, true);
    ASSERT_GT(InkCount(reference), 10);
    for (UINT bytes : {3u, 4u}) {
        SCOPED_TRACE(bytes);
        const UINT stride = kW * bytes;
        std::vector<BYTE> image(stride * kH, 0);
        auto entry = bytes == 3 ? img_DrawTextOnRGB : img_DrawTextOnRGBA;
        ASSERT_TRUE(entry(image.data(), kW, kH, stride, p.text, kFace, kFontHeight, &p.rect, p.format, 0x40,
                          0xFFFFFF));
        // White blended by the coverage gives the coverage; alpha takes it where it is
        // not 0. Centring may differ from GDI's by a pixel.
        int best = 1 << 30;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int wrong = 0;
                for (UINT y = 1; y + 1 < kH; ++y)
                    for (UINT x = 1; x + 1 < kW; ++x) {
                        const BYTE m = reference[(y - dy) * kW + (x - dx)];
                        const BYTE* px = &image[y * stride + x * bytes];
                        wrong += px[0] != m || px[1] != m || px[2] != m || (bytes == 4 && px[3] != m);
                    }
                best = std::min(best, wrong);
            }
        EXPECT_EQ(0, best);
    }
}

TEST(TextDraw, NothingToDrawChangesNoPixel)
{
    const RECT inside = {2, 2, 60, 30};
    const RECT leftOfImage = {-50, 2, -5, 30};
    // Text placed at the far ends of rectangles reaching past the int range's ends.
    const RECT farRight = {-5, 2, INT_MAX, 30};
    const RECT farLeft = {INT_MIN, 2, 10, 30};
    const RGBQUAD palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    struct Case {
        const char* text;
        const RECT* rect;
        UINT format;
    } cases[] = {{"", &inside, 0},
                 {"Text", &leftOfImage, 0},
                 {"Text", &farRight, DT_RIGHT | DT_NOCLIP},
                 {"Text", &farLeft, DT_NOCLIP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rect->left);
        std::vector<BYTE> image(kW * kH * 4, 0x5A);
        const std::vector<BYTE> before = image;
        EXPECT_TRUE(
            img_DrawTextOn1Bit(image.data(), kW, kH, kW / 8, c.text, kFace, kFontHeight, c.rect, c.format, 0, 1));
        EXPECT_TRUE(img_DrawTextOn8Bit(image.data(), kW, kH, kW, c.text, kFace, kFontHeight, c.rect, c.format, 0, 1,
                                       palette, 2));
        EXPECT_TRUE(
            img_DrawTextOnRGB(image.data(), kW, kH, kW * 3, c.text, kFace, kFontHeight, c.rect, c.format, 0, 0xFF));
        EXPECT_TRUE(img_DrawTextOnRGBA(image.data(), kW, kH, kW * 4, c.text, kFace, kFontHeight, c.rect, c.format, 0x40,
                                       0xFF));
        EXPECT_EQ(before, image);
    }
}

TEST(TextDraw, EntriesRefuseBadArgumentsUnderTheirOwnNames)
{
    std::vector<BYTE> image(kW * kH * 4);
    const RECT good = {0, 0, 40, 20};
    const RECT reversed = {40, 0, 0, 20};
    const RGBQUAD palette[2] = {};
    BYTE* px = image.data();
    struct Case {
        const char* name;
        std::function<BOOL()> call;
    } cases[] = {
        {"img_DrawTextOn1Bit", [&] { return img_DrawTextOn1Bit(px, kW, kH, 9, "a", kFace, 12, nullptr, 0, 0, 1); }},
        {"img_DrawTextOn1Bit", [&] { return img_DrawTextOn1Bit(px, kW, kH, 9, nullptr, kFace, 12, &good, 0, 0, 1); }},
        {"img_DrawTextOn1Bit", [&] { return img_DrawTextOn1Bit(nullptr, kW, kH, 9, "a", kFace, 12, &good, 0, 0, 1); }},
        {"img_DrawTextOn1Bit", [&] { return img_DrawTextOn1Bit(px, kW, kH, 9, "a", kFace, 12, &reversed, 0, 0, 1); }},
        {"img_DrawTextOn8Bit",
         [&] { return img_DrawTextOn8Bit(px, kW, kH, kW, "a", kFace, 12, &good, 0, 0, 2, palette, 2); }},
        {"img_DrawTextOn8Bit",
         [&] { return img_DrawTextOn8Bit(px, kW, kH, kW, "a", kFace, 12, &good, 0, 0, 0, nullptr, 2); }},
        {"img_DrawTextOn8Bit",
         [&] { return img_DrawTextOn8Bit(px, kW, kH, kW, "a", kFace, 12, &reversed, 0, 0, 0, palette, 2); }},
        {"img_DrawTextOnRGB", [&] { return img_DrawTextOnRGB(px, kW, kH, kW * 3, "a", kFace, 12, nullptr, 0, 0, 0); }},
        {"img_DrawTextOnRGB",
         [&] { return img_DrawTextOnRGB(px, kW, kH, kW * 3, "a", kFace, 12, &reversed, 0, 0, 0); }},
        {"img_DrawTextOnRGBA",
         [&] { return img_DrawTextOnRGBA(px, kW, kH, kW * 4, nullptr, kFace, 12, &good, 0, 0, 0); }},
        {"img_DrawTextOnRGBA",
         [&] { return img_DrawTextOnRGBA(nullptr, kW, kH, kW * 4, "a", kFace, 12, &good, 0, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(ISErrBadParam, img_LastError());
        const auto& log = ISThreadStates().GetThreadState()->messageLog;
        ASSERT_FALSE(log.empty());
        EXPECT_NE(std::string::npos, log.back().text.find(std::string(" in ") + c.name + " ("));
    }
}
