#include "imaging/draw/SolidFill.h"

#include "imaging/ImgApi.h"

#include "tests/imaging/ProgressScope.h"
#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace VevArevoz;

namespace {

bool Bit(const Bytes& row, UINT i)
{
    return row[i / 8] & (0x80 >> (i % 8));
}

TEST(SolidFill, SpanChangesExactlyItsBits)
{
    const struct {
        UINT first, end;
    } spans[] = {{2, 5}, {2, 12}, {0, 8}, {0, 0}, {7, 9}, {3, 30}, {8, 40}, {5, 6}};
    for (const auto& span : spans) {
        for (int set : {0, 1}) {
            const Bytes before = RandomRow(12, span.first * 64 + span.end);
            Bytes image = before; // two rows of 6 bytes: row 1 is filled
            ASSERT_EQ(1, ISFillSpan1Bit(image.data(), 6, 1, span.first, span.end, set));
            for (UINT i = 0; i < 96; ++i) {
                const bool inside = i >= 48 + span.first && i < 48 + span.end;
                EXPECT_EQ(inside ? set != 0 : Bit(before, i), Bit(image, i))
                    << "span " << span.first << ".." << span.end << " set " << set << " bit " << i;
            }
        }
    }
    EXPECT_EQ(0, ISFillSpan1Bit(nullptr, 1, 0, 0, 8, 1));
}

TEST(SolidFill, OneBitRectanglesAreCutAtTheEdges)
{
    const struct {
        UINT left, top, w, h;
        UINT firstBit, endBit, firstRow, endRow; // what gets set
    } cases[] = {
        {5, 0, 2, 1, 5, 7, 0, 1},     // inside one byte
        {3, 1, 20, 2, 3, 20, 1, 3},   // cut at the right edge (width 20)
        {0, 2, 20, 9, 0, 20, 2, 4},   // cut at the bottom
        {20, 0, 4, 4, 0, 0, 0, 0},    // starts at the width: nothing
        {2, 4, 4, 4, 0, 0, 0, 0},     // starts at the height
        {2, 1, 0, 3, 0, 0, 0, 0},     // no width
    };
    for (const auto& c : cases) {
        Bytes image(4 * 4, 0);
        CISImgFill fill;
        ASSERT_TRUE(fill.ISFillSolidRect1Bit(image.data(), 20, 4, 4, c.left, c.top, c.w, c.h, 1));
        EXPECT_EQ(0, fill.error);
        for (UINT row = 0; row < 4; ++row)
            for (UINT bit = 0; bit < 32; ++bit) {
                const bool set = row >= c.firstRow && row < c.endRow && bit >= c.firstBit && bit < c.endBit;
                EXPECT_EQ(set, (image[row * 4 + bit / 8] & (0x80 >> (bit % 8))) != 0)
                    << c.left << "," << c.top << " " << c.w << "x" << c.h << ": row " << row << " bit " << bit;
            }
    }
}

// Fills a 7 x 5 image (stride with 3 spare bytes) of random bytes and compares it with
// the image filled pixel by pixel.
void ExpectFill(UINT bytesPerPixel, UINT left, UINT top, UINT w, UINT h, DWORD colour, DWORD flags,
                const BYTE* pixel)
{
    const UINT width = 7, height = 5, stride = width * bytesPerPixel + 3;
    const Bytes before = RandomRow(stride * height, bytesPerPixel * 1000 + left * 10 + top);
    Bytes image = before;
    CISImgFill fill;
    if (bytesPerPixel == 1)
        ASSERT_TRUE(fill.ISFillSolidRect8(image.data(), width, height, stride, left, top, w, h, pixel[0]));
    else
        ASSERT_TRUE(fill.ISFillSolidRectRGB(image.data(), width, height, stride, left, top, w, h, colour,
                                            bytesPerPixel, flags));
    Bytes expected = before;
    for (UINT y = top; y < top + h && y < height; ++y)
        for (UINT x = left; x < left + w && x < width; ++x)
            std::memcpy(&expected[y * stride + x * bytesPerPixel], pixel, bytesPerPixel);
    EXPECT_EQ(expected, image) << bytesPerPixel << " bytes, " << left << "," << top << " " << w << "x" << h
                               << " colour " << std::hex << colour << " flags " << flags;
}

TEST(SolidFill, ByteAndColourRectangles)
{
    const BYTE grey[4] = {0x80, 0x80, 0x80, 0x80};
    const BYTE rgb[4] = {0x11, 0x22, 0x33, 0x44};
    const BYTE bgr[4] = {0x33, 0x22, 0x11, 0x44};
    const BYTE swappedRed[3] = {0x00, 0x00, 0xFF};
    const struct {
        UINT left, top, w, h;
    } rects[] = {{0, 0, 7, 5}, {2, 1, 3, 2}, {4, 3, 10, 10}, {7, 0, 2, 2}, {0, 5, 1, 1}, {6, 4, 1, 1}};
    for (const auto& r : rects) {
        ExpectFill(1, r.left, r.top, r.w, r.h, 0, 0, rgb);
        for (UINT bpp : {3u, 4u}) {
            ExpectFill(bpp, r.left, r.top, r.w, r.h, 0x80808080, 0, grey);
            ExpectFill(bpp, r.left, r.top, r.w, r.h, 0x44332211, 0, rgb);
            ExpectFill(bpp, r.left, r.top, r.w, r.h, 0x44332211, 1, bgr);
        }
        ExpectFill(3, r.left, r.top, r.w, r.h, 0x000000FF, 1, swappedRed);
    }
}

TEST(SolidFill, UniformWholeImageFillsTheBufferAtOnce)
{
    // Tightly packed: one fill, no progress reports.
    Bytes image(4 * 3 * 3, 0);
    ProgressScope progress;
    CISImgFill fill;
    ASSERT_TRUE(fill.ISFillSolidRectRGB(image.data(), 4, 3, 12, 0, 0, 4, 3, 0x00808080, 3, 0));
    EXPECT_EQ(Bytes(36, 0x80), image);
    EXPECT_TRUE(progress.reports.empty());
    // Four bytes per pixel count the fourth byte: 0x00808080 is not uniform there.
    Bytes rgba(2 * 4, 0xEE);
    ASSERT_TRUE(fill.ISFillSolidRectRGB(rgba.data(), 2, 1, 8, 0, 0, 2, 1, 0x00808080, 4, 0));
    EXPECT_EQ((Bytes{0x80, 0x80, 0x80, 0, 0x80, 0x80, 0x80, 0}), rgba);
}

TEST(SolidFill, BadArgumentsAndCancelling)
{
    Bytes image(64, 0);
    CISImgFill fill;
    EXPECT_FALSE(fill.ISFillSolidRectRGB(image.data(), 4, 4, 16, 0, 0, 2, 2, 0, 2, 0));
    EXPECT_EQ(5, fill.error);
    EXPECT_FALSE(fill.ISFillSolidRectRGB(nullptr, 4, 4, 16, 0, 0, 2, 2, 0, 3, 0));
    EXPECT_EQ(5, fill.error);
    EXPECT_FALSE(fill.ISFillSolidRect8(nullptr, 4, 4, 16, 0, 0, 2, 2, 0));
    EXPECT_EQ(5, fill.error);
    EXPECT_FALSE(fill.ISFillSolidRect1Bit(nullptr, 4, 4, 16, 0, 0, 2, 2, 1));
    EXPECT_EQ(5, fill.error);
    // Strides shorter than a row would let the last row run past the image.
    EXPECT_FALSE(fill.ISFillSolidRectRGB(image.data(), 4, 4, 11, 0, 0, 4, 4, 0, 3, 0));
    EXPECT_EQ(5, fill.error);
    EXPECT_FALSE(fill.ISFillSolidRect8(image.data(), 4, 4, 3, 0, 0, 4, 4, 0));
    EXPECT_EQ(5, fill.error);
    EXPECT_FALSE(fill.ISFillSolidRect1Bit(image.data(), 9, 4, 1, 0, 0, 9, 4, 1));
    EXPECT_EQ(5, fill.error);
    EXPECT_EQ(Bytes(64, 0), image);

    ProgressScope progress(1);
    EXPECT_FALSE(fill.ISFillSolidRect8(image.data(), 16, 4, 16, 0, 0, 16, 4, 9));
    EXPECT_EQ(14, fill.error);
    EXPECT_EQ((std::vector<std::pair<UINT, UINT>>{{0, 4}, {1, 4}}), progress.reports);
    EXPECT_EQ(Bytes(32, 9), Bytes(image.begin(), image.begin() + 32));
    EXPECT_EQ(Bytes(32, 0), Bytes(image.begin() + 32, image.end()));
}

TEST(SolidFill, ApiRectangles)
{
    // img_FillSolidRect counts the right edge in and the bottom one out.
    Bytes image(5 * 4, 0);
    RECT r = {1, 1, 3, 3};
    ASSERT_TRUE(img_FillSolidRect(image.data(), 5, 4, 1, 5, &r, 7, 0));
    EXPECT_EQ(0, img_LastError());
    EXPECT_EQ((Bytes{0, 0, 0, 0, 0, 0, 7, 7, 7, 0, 0, 7, 7, 7, 0, 0, 0, 0, 0, 0}), image);
    EXPECT_FALSE(img_FillSolidRect(image.data(), 5, 4, 2, 10, &r, 7, 0));
    EXPECT_EQ(5, img_LastError());
    RECT negative = {-1, 0, 2, 2};
    EXPECT_FALSE(img_FillSolidRect(image.data(), 5, 4, 1, 5, &negative, 7, 0));
    EXPECT_EQ(5, img_LastError());
    EXPECT_FALSE(img_FillSolidRect(image.data(), 5, 4, 1, 5, nullptr, 7, 0));

    // img_FillSolidRect1Bit: both edges out.
    Bytes bits(2 * 2, 0xFF);
    RECT span = {3, 1, 10, 2};
    ASSERT_TRUE(img_FillSolidRect1Bit(bits.data(), 16, 2, 2, &span, 0));
    EXPECT_EQ(0, img_LastError());
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0xE0, 0x3F}), bits);
}

} // namespace
