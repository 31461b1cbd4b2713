#include "imaging/base/Array.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/LookupTables.h"
#include "imaging/base/Platform.h"
#include "imaging/convert/ImgUtil.h"

#include "tests/imaging/FeatureMask.h"
#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace VevArevoz;

namespace {

TEST(Buffers, ArrayResizeKeepsOnlyTheSameCount)
{
    CISArray<DWORD> words(4);
    ASSERT_EQ(4u, words.Count());
    words.Fill(0xA5A5A5A5u);
    EXPECT_TRUE(words.Resize(4));
    EXPECT_EQ(0xA5A5A5A5u, words[3]);
    EXPECT_TRUE(words.Resize(6));
    EXPECT_EQ(6u, words.Count());
    EXPECT_TRUE(words.Resize(0));
    EXPECT_TRUE(words.IsEmpty());
    EXPECT_EQ(nullptr, words.Data());

    // Sizes whose byte count passes 32 bits are refused without asking for memory.
    CISArray<double> huge(0x20000000u);
    EXPECT_TRUE(huge.IsEmpty());
    EXPECT_EQ(0u, huge.Count());
    EXPECT_FALSE(CISArray<DWORD>().Resize(0x40000000u));
    EXPECT_FALSE(CISArray<WORD>().Resize(0x80000000u));
}

TEST(Buffers, ArrayAssignAndCopy)
{
    const BYTE bytes[] = {1, 2, 3};
    CISArray<BYTE> a, b;
    EXPECT_TRUE(a.Assign(bytes, 3));
    EXPECT_EQ(0, memcmp(bytes, a.Data(), 3));
    EXPECT_FALSE(a.Assign(bytes, 0));
    EXPECT_TRUE(a.IsEmpty());
    a.Assign(bytes, 3);
    EXPECT_TRUE(b.CopyFrom(a));
    EXPECT_EQ(3u, b.Count());
    EXPECT_EQ(3, b[2]);
}

TEST(Buffers, ViewsAndSmallHelpers)
{
    float pixels[6] = {};
    CISImgBufExtern<float> target(2, 1, 3, 6, pixels);
    CISImgBufExternConst<float> source(2, 1, 3, 6, pixels);
    CISImgBufBase<float>& view = source;
    EXPECT_EQ(pixels, target.Data());
    EXPECT_EQ(pixels, view.ConstData());
    EXPECT_EQ(3u, view.samplesPerPixel);

    EXPECT_TRUE((CISSize{3, 4} == CISSize{3, 4}));
    EXPECT_FALSE((CISSize{3, 4} == CISSize{4, 3}));
    EXPECT_EQ(1.0, ISClamp(7.5, 0.0, 1.0));
    EXPECT_EQ(-1.0f, ISClamp(-3.0f, -1.0f, 1.0f));
    EXPECT_EQ(0.25, ISClamp(0.25, 0.0, 1.0));
    WORD value = 0x1234;
    ISSwapBytes16(&value);
    EXPECT_EQ(0x3412, value);
}

TEST(Buffers, GlobalReAlloc)
{
    void* block = ISGlobalAllocZeroed(16);
    ASSERT_NE(nullptr, block);
    memset(block, 7, 16);
    EXPECT_EQ(nullptr, ISGlobalReAlloc(block, 2147348479ull));
    void* grown = ISGlobalReAlloc(block, 64 * 1024);
    ASSERT_NE(nullptr, grown);
    EXPECT_EQ(7, static_cast<BYTE*>(grown)[15]);
    ISGlobalFreeBlock(grown);
}

TEST(Buffers, LookupTables)
{
    const ISLookupTables& t = g_isLookup;
    EXPECT_EQ(0x80, t.reversed[0x01]);
    EXPECT_EQ(0xF0, t.reversed[0x0F]);
    EXPECT_EQ(0x7F, t.reversedComplement[0x01]);
    EXPECT_EQ(0x0F, t.reversedComplement[0x0F]);
    const BYTE row3[8] = {0x0F, 0x0E, 0x0C, 0x08, 0, 0, 0, 0};
    const BYTE row7[8] = {0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80};
    const BYTE row0[8] = {0x01, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(row3, t.bitRange[3], 8));
    EXPECT_EQ(0, memcmp(row7, t.bitRange[7], 8));
    EXPECT_EQ(0, memcmp(row0, t.bitRange[0], 8));
    const BYTE a0[8] = {1, 0, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(a0, t.unpack[0xA0], 8));
    EXPECT_EQ(0, memcmp(t.unpack, t.unpackWords, sizeof t.unpack)); // on a little-endian processor
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(1 << k, t.bitLsbFirst[k]);
        EXPECT_EQ(0x80 >> k, t.bitMsbFirst[k]);
        EXPECT_EQ(static_cast<BYTE>(~(1 << k)), t.clearedBit[k]);
    }
    EXPECT_EQ(200, t.grayPalette[200].rgbRed);
    EXPECT_EQ(200, t.grayPalette[200].rgbBlue);
    EXPECT_EQ(0, t.grayPalette[200].rgbReserved);
}

TEST(Buffers, FlipHorizontal)
{
    // Three RGB pixels ABC with padding become CBA; the padding stays.
    Bytes rgb = {'a', 'A', '1', 'b', 'B', '2', 'c', 'C', '3', 'x', 'y', 'z'};
    CISImgUtilT<unsigned char> bytes;
    EXPECT_TRUE(bytes.FlipHorizontal(rgb.data(), 3, 1, 3, 12));
    EXPECT_EQ((Bytes{'c', 'C', '3', 'b', 'B', '2', 'a', 'A', '1', 'x', 'y', 'z'}), rgb);

    std::vector<WORD> words = {1, 2, 3, 4, 5, 6};
    CISImgUtilT<unsigned short> wide;
    EXPECT_EQ(0xFFFF, wide.maxValue);
    EXPECT_TRUE(wide.FlipHorizontal(words.data(), 3, 2, 1, 3));
    EXPECT_EQ((std::vector<WORD>{3, 2, 1, 6, 5, 4}), words);

    std::vector<float> floats = {1, 2, 3, 4};
    CISImgUtilT<float> real;
    EXPECT_TRUE(real.FlipHorizontal(floats.data(), 2, 1, 2, 4));
    EXPECT_EQ((std::vector<float>{3, 4, 1, 2}), floats);

    EXPECT_FALSE(bytes.FlipHorizontal(nullptr, 3, 1, 3, 12));
    EXPECT_EQ(5, bytes.error);
    EXPECT_FALSE(bytes.FlipHorizontal(rgb.data(), 4, 1, 3, 9)); // the row would overrun its stride
    EXPECT_EQ(5, bytes.error);
}

TEST(Buffers, ChannelLookupAndHistograms)
{
    BYTE table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<BYTE>(255 - i);
    Bytes pixels = {10, 20, 30, 40, 50, 60, 99, 70, 80, 90, 100, 110, 120, 99};
    CISImgChannelOp op;
    EXPECT_TRUE(op.ISApplyChannelLUT(pixels.data(), 2, 2, 3, 7, table, 1));
    EXPECT_EQ((Bytes{10, 235, 30, 40, 205, 60, 99, 70, 175, 90, 100, 145, 120, 99}), pixels);
    EXPECT_TRUE(op.ISApplyChannelLUT(pixels.data(), 2, 2, 3, 7, table, 3)); // no such channel
    EXPECT_EQ(10, pixels[0]);
    Bytes gray = {0, 1, 2};
    EXPECT_TRUE(op.ISApplyChannelLUT(gray.data(), 3, 1, 1, 3, table, 0));
    EXPECT_EQ((Bytes{255, 254, 253}), gray);
    EXPECT_FALSE(op.ISApplyChannelLUT(nullptr, 3, 1, 1, 3, table, 0));
    EXPECT_EQ(5, op.error);

    std::vector<DWORD> red(256, 99), green(256, 99);
    DWORD* counts[2] = {red.data(), green.data()};
    const Bytes twoChannels = {5, 6, 5, 7, 0, 0, 5, 6};
    CISImgChannelOp histograms;
    EXPECT_TRUE(histograms.ISChannelHistograms(twoChannels.data(), 2, 2, 2, 4, counts));
    EXPECT_EQ(3u, red[5]);
    EXPECT_EQ(1u, red[0]);
    EXPECT_EQ(0u, red[6]);
    EXPECT_EQ(2u, green[6]);
    EXPECT_EQ(1u, green[7]);
    EXPECT_EQ(1u, green[0]);
    DWORD* missing[2] = {red.data(), nullptr};
    EXPECT_FALSE(histograms.ISChannelHistograms(twoChannels.data(), 2, 2, 2, 4, missing));
    EXPECT_EQ(5, histograms.error);
}

TEST(Buffers, SplitRGBA)
{
    // 19 pixels: a whole SIMD step and a remainder, with padded rows.
    const UINT width = 19, height = 2, stride = 4 * width + 5;
    Bytes rgba(stride * height);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<BYTE>(i * 7 + 3);
    for (DWORD mask : {Without(0), Without(ISCpuSSSE3)}) {
        FeatureMask narrowed(mask);
        Bytes rgb(60 * height, 0xEE), alpha(25 * height, 0xEE);
        CISImgOp op;
        EXPECT_TRUE(op.ISSplitRGBA8(rgba.data(), width, height, stride, rgb.data(), 60, alpha.data(), 25));
        for (UINT y = 0; y < height; ++y) {
            for (UINT x = 0; x < width; ++x) {
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(rgba[y * stride + 4 * x + c], rgb[y * 60 + 3 * x + c]);
                EXPECT_EQ(rgba[y * stride + 4 * x + 3], alpha[y * 25 + x]);
            }
            EXPECT_EQ(0xEE, rgb[y * 60 + 57]);
            EXPECT_EQ(0xEE, alpha[y * 25 + 19]);
        }
        Bytes alphaOnly(25 * height, 0xEE);
        EXPECT_TRUE(op.ISSplitRGBA8(rgba.data(), width, height, stride, nullptr, 0, alphaOnly.data(), 25));
        EXPECT_EQ(alpha, alphaOnly);
        Bytes untouched = rgb;
        EXPECT_FALSE(op.ISSplitRGBA8(rgba.data(), width, height, stride, nullptr, 0, nullptr, 0));
        EXPECT_EQ(5, op.error);
        EXPECT_EQ(untouched, rgb);
    }

    const std::vector<WORD> wide = {1, 2, 3, 4, 5, 6, 7, 8, 0, 9, 10, 11, 12};
    std::vector<WORD> rgb16(8, 0), alpha16(3, 0);
    CISImgOp op;
    EXPECT_TRUE(op.ISSplitRGBA16(wide.data(), 2, 1, 9, rgb16.data(), 8, alpha16.data(), 3));
    EXPECT_EQ((std::vector<WORD>{1, 2, 3, 5, 6, 7, 0, 0}), rgb16);
    EXPECT_EQ((std::vector<WORD>{4, 8, 0}), alpha16);
}

} // namespace
