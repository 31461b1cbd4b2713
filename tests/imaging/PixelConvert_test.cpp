#include "imaging/base/ImgOp.h"
#include "imaging/base/ThreadPool.h"
#include "imaging/base/ThreadState.h"
#include "imaging/convert/ImgUtil.h"
#include "imaging/convert/RowUtils.h"

#include "tests/imaging/FeatureMask.h"
#include "tests/imaging/ProgressScope.h"
#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace VevArevoz;

namespace {

using Words = std::vector<WORD>;

BYTE Gray(BYTE r, BYTE g, BYTE b)
{
    return static_cast<BYTE>((306 * r + 601 * g + 117 * b) >> 10);
}

TEST(PixelConvert, GrayOfColours)
{
    const struct {
        BYTE pixel[3];
        DWORD flags;
        BYTE gray;
    } cases[] = {
        {{255, 255, 255}, 0, 255}, {{255, 0, 0}, 0, 76}, {{0, 255, 0}, 0, 149},
        {{0, 0, 255}, 0, 29},      {{0, 0, 255}, 1, 76}, {{255, 0, 0}, 1, 29},
    };
    for (const auto& c : cases) {
        BYTE gray = 0;
        CISImgUtilT<unsigned char> util;
        ASSERT_TRUE(util.RGBToGray(c.pixel, 1, 1, 3, 3, 1, c.flags, &gray));
        EXPECT_EQ(c.gray, gray) << int(c.pixel[0]) << "," << int(c.pixel[1]) << "," << int(c.pixel[2]);
    }
    // Equal channels keep their value: the weights sum to 1024.
    Bytes grays(256 * 4), out(256);
    for (int v = 0; v < 256; ++v)
        std::fill_n(&grays[4 * v], 3, static_cast<BYTE>(v)), grays[4 * v + 3] = static_cast<BYTE>(255 - v);
    CISImgUtilT<unsigned char> util;
    ASSERT_TRUE(util.RGBToGray(grays.data(), 256, 1, 4, 1024, 256, 0, out.data()));
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(v, out[v]);
}

// Heights on both sides of the pool's cut (20 rows with 4 slices), on the pool and with
// the pool turned off by the flags: every row converted, the padding left alone.
TEST(PixelConvert, GrayOnAndOffThePool)
{
    const UINT width = 33, sourceStride = 4 * width + 5, targetStride = width + 3;
    for (UINT height : {1u, 20u, 21u, 23u, 301u}) {
        for (DWORD flags : {DWORD(0), DWORD(1), kISNoThreadsFlag}) {
            for (UINT size : {3u, 4u}) {
                const Bytes source = RandomRow(sourceStride * height, height + size);
                Bytes target(targetStride * height, 0xEE);
                CISImgUtilT<unsigned char> util;
                ASSERT_TRUE(util.RGBToGray(source.data(), width, height, size, sourceStride, targetStride, flags,
                                           target.data()));
                for (UINT y = 0; y < height; ++y) {
                    for (UINT x = 0; x < width; ++x) {
                        const BYTE* p = &source[y * sourceStride + x * size];
                        const BYTE expected = flags & 1 ? Gray(p[2], p[1], p[0]) : Gray(p[0], p[1], p[2]);
                        ASSERT_EQ(expected, target[y * targetStride + x]) << height << " " << flags << " " << x << "," << y;
                    }
                    ASSERT_TRUE(std::all_of(&target[y * targetStride + width], &target[(y + 1) * targetStride],
                                            [](BYTE b) { return b == 0xEE; }));
                }
            }
        }
    }
    Bytes pixel(4), gray(1);
    CISImgUtilT<unsigned char> util;
    for (UINT size : {0u, 1u, 2u, 5u}) {
        EXPECT_FALSE(util.RGBToGray(pixel.data(), 1, 1, size, 4, 1, 0, gray.data()));
        EXPECT_EQ(5, util.error);
    }
    EXPECT_FALSE(util.RGBToGray(nullptr, 1, 1, 3, 3, 1, 0, gray.data()));
    EXPECT_FALSE(util.RGBToGray(pixel.data(), 1, 1, 3, 3, 1, 0, nullptr));
    EXPECT_FALSE(util.RGBToGray(pixel.data(), 2, 1, 3, 5, 2, 0, gray.data())); // short source rows
}

TEST(PixelConvert, RedBlueExchanges)
{
    // 8-bit RGBA, 16-bit RGBA and RGB: samples 0 and 2 of every pixel, padding kept.
    Bytes rgba = {1, 2, 3, 4, 5, 6, 7, 8, 99, 11, 12, 13, 14, 15, 16, 17, 18, 98};
    CISImgUtilT<unsigned char> bytes;
    ASSERT_TRUE(bytes.SwapRedBlueRGBA(rgba.data(), 2, 2, 9));
    EXPECT_EQ(Bytes({3, 2, 1, 4, 7, 6, 5, 8, 99, 13, 12, 11, 14, 17, 16, 15, 18, 98}), rgba);
    Words wide = {1, 2, 3, 4, 0xF00D, 5, 6, 7, 8, 0xBEEF};
    CISImgUtilT<unsigned short> words;
    ASSERT_TRUE(words.SwapRedBlueRGBA(wide.data(), 1, 2, 5));
    EXPECT_EQ(Words({3, 2, 1, 4, 0xF00D, 7, 6, 5, 8, 0xBEEF}), wide);
    Words rgb = {1, 2, 3, 4, 5, 6, 0xF00D};
    ASSERT_TRUE(words.SwapRedBlueRGB(rgb.data(), 2, 1, 7));
    EXPECT_EQ(Words({3, 2, 1, 6, 5, 4, 0xF00D}), rgb);
    EXPECT_FALSE(words.SwapRedBlueRGB(nullptr, 1, 1, 3));
    EXPECT_EQ(5, words.error);
    EXPECT_FALSE(bytes.SwapRedBlueRGBA(rgba.data(), 3, 1, 11)); // rows shorter than their pixels
    EXPECT_EQ(5, bytes.error);

    // The plain swaps, on the SIMD rows and without them, at lengths around a step.
    for (DWORD mask : {DWORD(0xFFFFFFFF), Without(ISCpuSSSE3)}) {
        FeatureMask features(mask);
        for (UINT width : {1u, 15u, 16u, 17u, 40u}) {
            const UINT height = 3;
            const Bytes source = RandomRow(3 * width * height, width);
            Bytes expected = source;
            for (size_t i = 0; i < expected.size(); i += 3)
                std::swap(expected[i], expected[i + 2]);
            Bytes inPlace = source;
            ISSwapRedBlue24(inPlace.data(), width, height);
            EXPECT_EQ(expected, inPlace) << mask << " " << width;
            Bytes copied(source.size() + 1, 0xEE);
            ISSwapRedBlue24Copy(source.data(), copied.data(), width * height);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), copied.begin())) << mask << " " << width;
            EXPECT_EQ(0xEE, copied.back());
        }
    }
    Bytes quads = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ISSwapRedBlue32(quads.data(), 1, 2);
    EXPECT_EQ(Bytes({3, 2, 1, 4, 7, 6, 5, 8, 9, 10, 11, 12}), quads);
}

// Little-endian 16-bit samples go to the nearest 8-bit value, never below the high
// byte: max(v >> 8, round(v / 257)). Big-endian ones (flag 1) keep their first byte.
TEST(PixelConvert, SixteenToEightBitForEveryValue)
{
    Words all(65536);
    for (UINT v = 0; v < 65536; ++v)
        all[v] = static_cast<WORD>(v);
    Bytes little(65536), big(65536);
    CISImgOp op;
    ASSERT_TRUE(op.ISConvert16To8Bit(all.data(), 256, 256, 1, 256, little.data(), 256, 0));
    ASSERT_TRUE(op.ISConvert16To8Bit(all.data(), 256, 256, 1, 256, big.data(), 256, 1));
    for (UINT v = 0; v < 65536; ++v) {
        ASSERT_EQ(std::max(v >> 8, (v + 128) / 257), little[v]) << v;
        ASSERT_EQ(*reinterpret_cast<const BYTE*>(&all[v]), big[v]) << v;
    }
    EXPECT_EQ(0x80, little[0x8000]);
    EXPECT_EQ(0x80, little[0x80FF]);
    EXPECT_EQ(0x02, little[0x01FF]);

    // Interleaved samples with strides: 2 pixels of 3 samples, source stride 7 samples.
    const Words pixels = {0x0101, 0x0202, 0x0303, 0x0404, 0x0505, 0x0606, 0xAAAA,
                          0x0707, 0x0808, 0x0909, 0x0A0A, 0x0B0B, 0x0C0C, 0xAAAA};
    Bytes out(2 * 8, 0xEE);
    ASSERT_TRUE(op.ISConvert16To8Bit(pixels.data(), 2, 2, 3, 7, out.data(), 8, 0));
    EXPECT_EQ(Bytes({1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE}), out);
    EXPECT_FALSE(op.ISConvert16To8Bit(all.data(), 2, 1, 1, 2, reinterpret_cast<BYTE*>(all.data()), 2, 0));
    EXPECT_EQ(5, op.error);
    EXPECT_FALSE(op.ISConvert16To8Bit(nullptr, 2, 1, 1, 2, out.data(), 2, 0));
    EXPECT_EQ(5, op.error);
}

TEST(PixelConvert, LookupTables)
{
    BYTE invert[256], half[256];
    for (int i = 0; i < 256; ++i)
        invert[i] = static_cast<BYTE>(255 - i), half[i] = static_cast<BYTE>(i / 2);
    const Bytes image = RandomRow(4 * 10, 5); // 3 pixels of 3 channels, stride 10, 4 rows
    CISImgOp op;

    Bytes none = image;
    const BYTE* nulls[3] = {};
    EXPECT_TRUE(op.ISApplyLUTs(none.data(), 3, 4, 3, 10, nulls));
    EXPECT_TRUE(op.ISApplyLUTs(none.data(), 3, 4, 0, 10, nulls));
    EXPECT_EQ(image, none);

    Bytes mapped = image;
    const BYTE* tables[3] = {invert, nullptr, half};
    ASSERT_TRUE(op.ISApplyLUTs(mapped.data(), 3, 4, 3, 10, tables));
    for (UINT i = 0; i < image.size(); ++i) {
        const UINT column = i % 10;
        const BYTE expected = column >= 9 ? image[i] : column % 3 == 0 ? invert[image[i]] : column % 3 == 2 ? half[image[i]] : image[i];
        ASSERT_EQ(expected, mapped[i]) << i;
    }
    Bytes single = image;
    const BYTE* one[1] = {half};
    ASSERT_TRUE(op.ISApplyLUTs(single.data(), 9, 4, 1, 10, one));
    for (UINT i = 0; i < image.size(); ++i)
        ASSERT_EQ(i % 10 < 9 ? half[image[i]] : image[i], single[i]) << i;

    // Cancelled at row 1: rows 0 and 1 are mapped, the rest are not.
    Bytes cancelled = image;
    {
        ProgressScope progress(1);
        EXPECT_FALSE(op.ISApplyLUTs(cancelled.data(), 9, 4, 1, 10, one));
        EXPECT_EQ(14, op.error);
        EXPECT_EQ((std::vector<std::pair<UINT, UINT>>{{0, 4}, {1, 4}}), progress.reports);
    }
    EXPECT_TRUE(std::equal(cancelled.begin(), cancelled.begin() + 20, single.begin()));
    EXPECT_TRUE(std::equal(cancelled.begin() + 20, cancelled.end(), image.begin() + 20));
    EXPECT_FALSE(op.ISApplyLUTs(nullptr, 9, 4, 1, 10, one));
    EXPECT_EQ(5, op.error);
}

TEST(PixelConvert, PalettesAndOneBitToRGB)
{
    const RGBQUAD palette[3] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}};
    const Bytes indices = {0, 1, 2, 0xEE, 2, 255, 1, 0xEE}; // 3 wide, stride 4, 2 rows
    Bytes rgb(2 * 10, 0xEE);
    CISImgOp op;
    ASSERT_TRUE(op.ISPaletteToRGB(indices.data(), rgb.data(), 3, 2, 4, 10, 3, palette, 0));
    // Index 255 lies past the 3 entries: black.
    EXPECT_EQ(Bytes({30, 20, 10, 60, 50, 40, 90, 80, 70, 0xEE, 90, 80, 70, 0, 0, 0, 60, 50, 40, 0xEE}), rgb);
    ASSERT_TRUE(op.ISPaletteToRGB(indices.data(), rgb.data(), 3, 1, 4, 10, 3, palette, 1));
    EXPECT_EQ(Bytes({10, 20, 30, 40, 50, 60, 70, 80, 90}), Bytes(rgb.begin(), rgb.begin() + 9));
    // A palette read as 2 entries: index 2 is black too.
    ASSERT_TRUE(op.ISPaletteToRGB(indices.data(), rgb.data(), 3, 1, 4, 10, 2, palette, 0));
    EXPECT_EQ(Bytes({30, 20, 10, 60, 50, 40, 0, 0, 0}), Bytes(rgb.begin(), rgb.begin() + 9));
    EXPECT_FALSE(op.ISPaletteToRGB(indices.data(), rgb.data(), 3, 2, 4, 10, 3, nullptr, 0));
    EXPECT_EQ(5, op.error);
    {
        ProgressScope progress(0);
        EXPECT_FALSE(op.ISPaletteToRGB(indices.data(), rgb.data(), 3, 2, 4, 10, 3, palette, 0));
        EXPECT_EQ(14, op.error);
    }

    // 13 pixels a row: bits 1010... then the last five of the second byte.
    const RGBQUAD twoColours[2] = {{0, 0, 0, 0}, {1, 2, 3, 0}};
    const Bytes bits = {0xAA, 0xF8, 0x55, 0x07};
    Bytes out(2 * 39, 0xEE);
    ASSERT_TRUE(op.IS1BitToRGB(bits.data(), 13, 2, 2, twoColours, out.data(), 39, 0));
    EXPECT_EQ(0, op.error);
    for (UINT y = 0; y < 2; ++y)
        for (UINT x = 0; x < 13; ++x) {
            const bool one = (bits[2 * y + x / 8] >> (7 - x % 8)) & 1;
            EXPECT_EQ(Bytes(one ? Bytes{3, 2, 1} : Bytes{0, 0, 0}), Bytes(&out[39 * y + 3 * x], &out[39 * y + 3 * x + 3]))
                << x << "," << y;
        }
    EXPECT_FALSE(op.IS1BitToRGB(bits.data(), 0, 2, 2, twoColours, out.data(), 39, 0));
    EXPECT_EQ(1, op.error);
}

TEST(PixelConvert, RGBToRGBA)
{
    const Bytes rgb = {1, 2, 3, 4, 5, 6, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE};
    Bytes rgba(2 * 9, 0xDD);
    CISImgOp op;
    ASSERT_TRUE(op.ISRGBToRGBA(rgb.data(), 2, 2, 7, 9, 0x80, rgba.data()));
    EXPECT_EQ(Bytes({1, 2, 3, 0x80, 4, 5, 6, 0x80, 0xDD, 7, 8, 9, 0x80, 10, 11, 12, 0x80, 0xDD}), rgba);
    EXPECT_FALSE(op.ISRGBToRGBA(rgb.data(), 2, 2, 7, 7, 0x80, rgba.data()));
    EXPECT_EQ(5, op.error);
    ProgressScope progress(0);
    EXPECT_FALSE(op.ISRGBToRGBA(rgb.data(), 2, 2, 7, 9, 0x80, rgba.data()));
    EXPECT_EQ(14, op.error);
}

TEST(PixelConvert, OneBitHistogram)
{
    DWORD counts[2] = {7, 7};
    CISImgOp op;
    const Bytes ones = {0xFF, 0xFF};
    ASSERT_TRUE(op.ISOneBitHistogram(ones.data(), 13, 1, 2, counts, 0));
    EXPECT_EQ(0u, counts[0]);
    EXPECT_EQ(13u, counts[1]);

    // Rows of 77 pixels (10 bytes) in a stride of 12, counted one bit at a time.
    const Bytes image = RandomRow(12 * 7, 9);
    ASSERT_TRUE(op.ISOneBitHistogram(image.data(), 77, 7, 12, counts, 0));
    DWORD set = 0;
    for (UINT y = 0; y < 7; ++y)
        for (UINT x = 0; x < 77; ++x)
            set += (image[12 * y + x / 8] >> (7 - x % 8)) & 1;
    EXPECT_EQ(set, counts[1]);
    EXPECT_EQ(77u * 7 - set, counts[0]);
    EXPECT_FALSE(op.ISOneBitHistogram(nullptr, 13, 1, 2, counts, 0));
    EXPECT_EQ(5, op.error);
    EXPECT_FALSE(op.ISOneBitHistogram(image.data(), 13, 1, 2, nullptr, 0));
    EXPECT_EQ(5, op.error);
}

} // namespace
