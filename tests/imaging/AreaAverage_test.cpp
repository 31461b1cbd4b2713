#include "imaging/ImgApi.h"
#include "imaging/base/ImgOp.h"
#include "imaging/resample/FilterResize.h"

#include "tests/imaging/ProgressScope.h"
#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace VevArevoz;

namespace {

// Packed 1-bit rows, most significant bit first, from one 0/1 value a pixel.
Bytes Pack(const Bytes& bits, UINT width, UINT height, UINT stride)
{
    Bytes rows(static_cast<size_t>(stride) * height, 0);
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
            if (bits[static_cast<size_t>(y) * width + x])
                rows[static_cast<size_t>(y) * stride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
    return rows;
}

Bytes RandomBits(UINT count, unsigned seed)
{
    Bytes bits = RandomRow(count, seed);
    for (BYTE& b : bits)
        b = b & 1;
    return bits;
}

struct Gray {
    BOOL ok;
    int error;
    Bytes pixels;
};

Gray ToGray(const Bytes& rows, UINT sw, UINT sh, UINT stride, UINT tw, UINT th, DWORD flags)
{
    Gray g{FALSE, 0, Bytes(static_cast<size_t>(tw) * th, 0xEE)};
    CISImgOp op;
    g.ok = op.ISAreaAverage1BitToGray(rows.data(), sw, sh, stride, g.pixels.data(), tw, th, tw, flags);
    g.error = op.error;
    return g;
}

TEST(AreaAverage, EqualSizesAndFlatImages)
{
    const Bytes bits = RandomBits(13 * 7, 3);
    const Bytes rows = Pack(bits, 13, 7, 2);
    const Gray light = ToGray(rows, 13, 7, 2, 13, 7, 1), dark = ToGray(rows, 13, 7, 2, 13, 7, 0);
    ASSERT_TRUE(light.ok && dark.ok);
    for (size_t i = 0; i < bits.size(); ++i) {
        EXPECT_EQ(bits[i] ? 255 : 0, light.pixels[i]) << i;
        EXPECT_EQ(bits[i] ? 0 : 255, dark.pixels[i]) << i;
    }

    // All set: the 2x path (32 x 32) and the general one (30 x 30) agree.
    const Bytes set(8 * 64, 0xFF);
    for (UINT size : {32u, 30u}) {
        EXPECT_EQ(Bytes(size * size, 0), ToGray(set, 64, 64, 8, size, size, 0).pixels) << size;
        EXPECT_EQ(Bytes(size * size, 255), ToGray(set, 64, 64, 8, size, size, 1).pixels) << size;
    }
}

TEST(AreaAverage, ThreeSamplesIntoTwo)
{
    // Spans [0, 1.5) and [1.5, 3): weights 1 and 0.5, then 0.5 and 1, totals 1.5.
    const Bytes rows = {0xA0}; // set, clear, set
    EXPECT_EQ((Bytes{170, 170}), ToGray(rows, 3, 1, 1, 2, 1, 1).pixels);
    EXPECT_EQ((Bytes{85, 85}), ToGray(rows, 3, 1, 1, 2, 1, 0).pixels);
    const Bytes middle = {0x40}; // only the middle sample: half of it in each span
    EXPECT_EQ((Bytes{85, 85}), ToGray(middle, 3, 1, 1, 2, 1, 1).pixels);
}

TEST(AreaAverage, FastPathsMatchTheGeneralAverage)
{
    struct Case {
        UINT sw, sh, tw, th;
    } cases[] = {{64, 32, 32, 16}, {64, 40, 16, 10}, {64, 30, 8, 5}, {128, 24, 8, 8}, {256, 21, 8, 3}};
    for (const Case& c : cases) {
        const UINT stride = c.sw / 8 + 1;
        const Bytes rows = Pack(RandomBits(c.sw * c.sh, c.sw + c.th), c.sw, c.sh, stride);
        for (DWORD flags : {0u, 1u}) {
            const Gray fast = ToGray(rows, c.sw, c.sh, stride, c.tw, c.th, flags);
            ASSERT_TRUE(fast.ok) << c.sw << " to " << c.tw;
            // The plain mean of each footprint: the fast paths truncate at other
            // points than the general one, so they may differ from it by 1.
            for (UINT y = 0; y < c.th; ++y)
                for (UINT x = 0; x < c.tw; ++x) {
                    const UINT fx = c.sw / c.tw, fy = c.sh / c.th;
                    int set = 0;
                    for (UINT r = y * fy; r < (y + 1) * fy; ++r)
                        for (UINT k = x * fx; k < (x + 1) * fx; ++k)
                            set += rows[r * stride + k / 8] >> (7 - k % 8) & 1;
                    const double mean = 255.0 * set / (fx * fy);
                    const int want = flags ? static_cast<int>(mean) : static_cast<int>(255 - mean);
                    EXPECT_LE(std::abs(want - fast.pixels[y * c.tw + x]), 1)
                        << c.sw << " to " << c.tw << " at " << x << "," << y << " flags " << flags;
                }
        }
    }
    // The exact levels of the 2x path: count 1 of 4 set is 192 dark, 64 light.
    const Bytes one = {0x80, 0x00}; // rows of 8: one bit in the first 2 x 2 block
    EXPECT_EQ((Bytes{192, 255, 255, 255}), ToGray(one, 8, 2, 1, 4, 1, 0).pixels);
    EXPECT_EQ((Bytes{64, 0, 0, 0}), ToGray(one, 8, 2, 1, 4, 1, 1).pixels);

    // A fast path entered with other sizes: 17; bad arguments: 5.
    Bytes target(64);
    CISImgOp op;
    EXPECT_FALSE(op.ISAreaAverage1BitToGray2x(one.data(), 8, 2, 1, target.data(), 3, 1, 3, 0));
    EXPECT_EQ(17, op.error);
    EXPECT_FALSE(op.ISAreaAverage1BitToGray8x(one.data(), 8, 2, 1, target.data(), 2, 1, 2, 0));
    EXPECT_EQ(17, op.error);
    EXPECT_FALSE(op.ISAreaAverage1BitToGray8x(one.data(), 8, 2, 1, target.data(), 1, 0, 1, 0));
    EXPECT_EQ(5, op.error);
    EXPECT_FALSE(op.ISAreaAverage1BitToGray(one.data(), 8, 2, 1, target.data(), 9, 1, 9, 0));
    EXPECT_EQ(5, op.error);
    EXPECT_FALSE(op.ISAreaAverage1BitToGray(one.data(), 8, 2, 1, target.data(), 4, 0, 4, 0));
    EXPECT_EQ(5, op.error);
}

TEST(AreaAverage, OneBitThresholdAndPalettes)
{
    // Three quarters set: mean 191, not above 192. Four fifths: 204.
    const Bytes threeQuarters = {0xE0}, fourFifths = {0xF0};
    BYTE target = 0x7F;
    CISImgOp op;
    ASSERT_TRUE(op.ISAreaAverage1Bit(threeQuarters.data(), 4, 1, 1, &target, 1, 1, 1, 192, 0));
    EXPECT_EQ(0x7F, target); // cleared bit 7, the others untouched
    ASSERT_TRUE(op.ISAreaAverage1Bit(fourFifths.data(), 5, 1, 1, &target, 1, 1, 1, 192, 0));
    EXPECT_EQ(0xFF, target);
    EXPECT_FALSE(op.ISAreaAverage1Bit(fourFifths.data(), 5, 1, 1, &target, 6, 1, 1, 192, 0));
    EXPECT_EQ(5, op.error);

    // Equal parts of pure red and pure blue average to (127, 0, 127).
    const RGBQUAD palette[3] = {{0, 0, 255, 0}, {255, 0, 0, 0}, {127, 0, 127, 0}};
    const Bytes indices = {0, 1, 1, 0};
    BYTE index = 0xEE;
    ASSERT_TRUE(op.ISAreaAveragePalettised(indices.data(), 2, 2, 2, &index, 1, 1, 1, palette, 3, 0));
    EXPECT_EQ(2, index);
    // Indices past the palette read black.
    const Bytes outside = {9, 9};
    const RGBQUAD withBlack[2] = {{0, 0, 255, 0}, {0, 0, 0, 0}};
    ASSERT_TRUE(op.ISAreaAveragePalettised(outside.data(), 2, 1, 2, &index, 1, 1, 1, withBlack, 2, 0));
    EXPECT_EQ(1, index);
    EXPECT_FALSE(op.ISAreaAveragePalettised(indices.data(), 2, 2, 2, &index, 1, 1, 1, nullptr, 3, 0));
    EXPECT_EQ(5, op.error);
}

TEST(AreaAverage, CancellingAfterTheFirstRow)
{
    const Bytes rows = Pack(RandomBits(30 * 20, 8), 30, 20, 4);
    Bytes target(7 * 6, 0xEE);
    ProgressScope progress(0);
    CISImgOp op;
    EXPECT_FALSE(op.ISAreaAverage1BitToGray(rows.data(), 30, 20, 4, target.data(), 7, 6, 7, 0));
    EXPECT_EQ(14, op.error);
    EXPECT_EQ(1u, progress.reports.size());
    EXPECT_NE(0xEE, target[6]);
    EXPECT_EQ(0xEE, target[7]);
}

TEST(AreaAverage, ResizeEntriesReachTheAveragesAndTheKernels)
{
    const Bytes rows = Pack(RandomBits(40 * 24, 5), 40, 24, 5);
    Bytes viaEntry(10 * 8), direct(10 * 8);
    ASSERT_TRUE(img_ResizeImage1To8Gray(rows.data(), 40, 24, 5, viaEntry.data(), 10, 8, 10, 14, 1));
    CISImgOp op;
    ASSERT_TRUE(op.ISAreaAverage1BitToGray(rows.data(), 40, 24, 5, direct.data(), 10, 8, 10, 1));
    EXPECT_EQ(direct, viaEntry);

    for (int id : {1, 8}) {
        ASSERT_TRUE(img_ResizeImage1To8Gray(rows.data(), 40, 24, 5, viaEntry.data(), 10, 8, 10, id, 1)) << id;
        CISFilterResize resize;
        ASSERT_TRUE(resize.Resize(rows.data(), 40, 24, direct.data(), 10, 8, 1, id, 5, 10, nullptr, 1,
                                  kISFilterOneBit));
        EXPECT_EQ(direct, viaEntry) << id;
    }

    const Bytes rgb = RandomRow(40 * 24 * 3, 6);
    Bytes resized(10 * 8 * 3), expected(10 * 8 * 3);
    ASSERT_TRUE(img_ResizeImage(rgb.data(), 40, 24, 120, resized.data(), 10, 8, 30, 3, 13, 0));
    CISFilterResize resize;
    ASSERT_TRUE(resize.Resize(rgb.data(), 40, 24, expected.data(), 10, 8, 3, 13, 120, 30, nullptr, 0,
                              kISFilterChannels));
    EXPECT_EQ(expected, resized);

    Bytes bits(2 * 8, 0);
    ASSERT_TRUE(img_ResizeImage1(rows.data(), 40, 24, 5, bits.data(), 10, 8, 2, 128, 14, 0));
    const RGBQUAD palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    Bytes indices(40 * 24), shrunk(10 * 8);
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = rows[i / 40 * 5 + i % 40 / 8] >> (7 - i % 8) & 1;
    ASSERT_TRUE(img_ResizeImage8(indices.data(), 40, 24, 40, shrunk.data(), 10, 8, 10, palette, 2, 14, 0));
    // The palette average and the 1-bit threshold agree on which footprints are mostly white.
    for (UINT y = 0; y < 8; ++y)
        for (UINT x = 0; x < 10; ++x) {
            const bool bit = bits[y * 2 + x / 8] >> (7 - x % 8) & 1;
            EXPECT_EQ(bit ? 1 : 0, shrunk[y * 10 + x] == 1 ? 1 : 0) << x << "," << y;
        }
}

} // namespace
