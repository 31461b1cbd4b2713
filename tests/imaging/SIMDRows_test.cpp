#include "imaging/base/ImgOp.h"
#include "imaging/convert/RowUtils.h"

#include "tests/imaging/FeatureMask.h"
#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VevArevoz;

namespace {


BYTE Blend(int p, int c, int m)
{
    return static_cast<BYTE>((c * m + p * (255 - m)) / 255);
}

// The SIMD paths run on processors with every extension they use; Wine passes the
// host's processor features through.
class SIMDRows : public testing::Test {
protected:
    void SetUp() override
    {
        if (!ISHasFeatures(ISCpuSSE2 | ISCpuSSE3 | ISCpuSSSE3 | ISCpuSSE41))
            GTEST_SKIP() << "the processor lacks an SSE extension";
    }
};

TEST_F(SIMDRows, SwapRedBlueAtEveryLength)
{
    for (UINT count = 0; count <= 200; ++count) {
        for (UINT offset = 0; offset < 4; ++offset) {
            const Bytes source = RandomRow(3 * count + 8, count * 4 + offset);
            Bytes expected = source;
            for (UINT p = 0; p < count; ++p)
                std::swap(expected[offset + 3 * p], expected[offset + 3 * p + 2]);

            Bytes inPlace = source;
            CISImgOp op;
            ASSERT_TRUE(op.ISSwapRedBlueRow24(&inPlace[offset], count));
            ASSERT_EQ(expected, inPlace) << count << " " << offset;

            Bytes copied(source.size(), 0xEE);
            ASSERT_TRUE(op.ISSwapRedBlueCopyRow24(&source[offset], &copied[3 - offset], count));
            for (size_t i = 0; i < copied.size(); ++i) {
                const bool inside = i >= 3 - offset && i < 3 - offset + 3 * count;
                ASSERT_EQ(inside ? expected[i - (3 - offset) + offset] : 0xEE, copied[i]) << count << " " << offset;
            }
        }
    }
}

TEST_F(SIMDRows, SplitRGBAAtEveryLength)
{
    for (BOOL exchange : {FALSE, TRUE}) {
        for (UINT count = 0; count <= 200; ++count) {
            const UINT offset = count % 4;
            const Bytes rgba = RandomRow(4 * count + 4, count);
            Bytes rgb(3 * count + 4, 0xEE), alpha(count + 4, 0xEE);
            CISImgOp op;
            ASSERT_TRUE(op.ISSplitRGBASSSE3(&rgba[offset], &rgb[1], &alpha[2], count, exchange));
            for (UINT p = 0; p < count; ++p) {
                const BYTE* in = &rgba[offset + 4 * p];
                ASSERT_EQ(in[exchange ? 2 : 0], rgb[1 + 3 * p]) << count;
                ASSERT_EQ(in[1], rgb[2 + 3 * p]);
                ASSERT_EQ(in[exchange ? 0 : 2], rgb[3 + 3 * p]);
                ASSERT_EQ(in[3], alpha[2 + p]);
            }
            ASSERT_EQ(0xEE, rgb[0]);
            ASSERT_EQ(0xEE, rgb[1 + 3 * count]);
            ASSERT_EQ(0xEE, alpha[2 + count]);
            Bytes rgbOnly(3 * count + 4, 0xEE);
            ASSERT_TRUE(op.ISSplitRGBASSSE3(&rgba[offset], &rgbOnly[1], nullptr, count, exchange));
            ASSERT_EQ(rgb, rgbOnly);
        }
    }
    CISImgOp op;
    BYTE pixel[4] = {1, 2, 3, 4};
    EXPECT_FALSE(op.ISSplitRGBASSSE3(pixel, nullptr, nullptr, 1, FALSE));
    EXPECT_EQ(5, op.error);
    EXPECT_FALSE(op.ISSplitRGBASSSE3(nullptr, pixel, pixel, 1, FALSE));
    EXPECT_EQ(5, op.error);
}

TEST_F(SIMDRows, BlendColorForEveryPixelAndMaskPair)
{
    // Pixel i: every byte i & 255 under mask i >> 8; whole rows, then runs of 15
    // pixels that only the one-by-one part sees.
    for (DWORD colour : {0x000000u, 0xFFFFFFu, 0x7F0180u, 0x123456u}) {
        for (UINT run : {65536u, 15u}) {
            Bytes rgb(3 * 65536), mask(65536);
            for (UINT i = 0; i < 65536; ++i) {
                rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = static_cast<BYTE>(i);
                mask[i] = static_cast<BYTE>(i >> 8);
            }
            CISImgOp op;
            for (UINT at = 0; at < 65536; at += run)
                ASSERT_TRUE(op.ISBlendColorRowRGB(&rgb[3 * at], &mask[at], std::min(run, 65536 - at), colour));
            for (UINT i = 0; i < 65536; ++i)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(Blend(i & 255, (colour >> (8 * k)) & 255, i >> 8), rgb[3 * i + k])
                        << std::hex << colour << std::dec << " p=" << (i & 255) << " m=" << (i >> 8);
        }
    }
}

TEST_F(SIMDRows, BlendRGBAOverRGBForEveryPair)
{
    // Pixel i: alpha i >> 8 with target bytes i & 255 (every target and alpha pair),
    // and in the second pass source bytes i & 255 (every source and alpha pair).
    for (int pass = 0; pass < 2; ++pass) {
        for (UINT run : {65536u, 15u}) {
            Bytes rgba(4 * 65536), rgb(3 * 65536);
            for (UINT i = 0; i < 65536; ++i) {
                for (int k = 0; k < 3; ++k) {
                    const BYTE low = static_cast<BYTE>(i), other = static_cast<BYTE>(i * (7 + 6 * k) + 31 * k);
                    rgba[4 * i + k] = pass ? low : other;
                    rgb[3 * i + k] = pass ? other : low;
                }
                rgba[4 * i + 3] = static_cast<BYTE>(i >> 8);
            }
            const Bytes before = rgb;
            CISImgOp op;
            for (UINT at = 0; at < 65536; at += run)
                ASSERT_TRUE(op.ISBlendRGBAOverRGBRow(&rgba[4 * at], &rgb[3 * at], std::min(run, 65536 - at)));
            for (UINT i = 0; i < 65536; ++i)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(Blend(before[3 * i + k], rgba[4 * i + k], i >> 8), rgb[3 * i + k]) << pass << " " << i;
        }
    }
}

TEST_F(SIMDRows, BlendsAtEveryLength)
{
    for (UINT count = 0; count <= 200; ++count) {
        const UINT offset = count % 3;
        const Bytes rgba = RandomRow(4 * count + 3, count), mask = RandomRow(count + 3, count + 1000);
        const Bytes rgb = RandomRow(3 * count + 6, count + 2000);
        Bytes over = rgb, coloured = rgb;
        CISImgOp op;
        ASSERT_TRUE(op.ISBlendRGBAOverRGBRow(&rgba[offset], &over[3], count));
        ASSERT_TRUE(op.ISBlendColorRowRGB(&coloured[3], &mask[offset], count, 0x00332211));
        for (UINT i = 0; i < rgb.size(); ++i) {
            const bool inside = i >= 3 && i < 3 + 3 * count;
            const UINT p = (i - 3) / 3, k = (i - 3) % 3;
            ASSERT_EQ(inside ? Blend(rgb[i], rgba[offset + 4 * p + k], rgba[offset + 4 * p + 3]) : rgb[i], over[i]);
            ASSERT_EQ(inside ? Blend(rgb[i], 0x11 * (k + 1), mask[offset + p]) : rgb[i], coloured[i]);
        }
    }
}

TEST_F(SIMDRows, EachRoutineNeedsTheExtensionsItUses)
{
    const struct {
        const char* what;
        DWORD masked;
        bool shuffles, blends; // whether they still run
        bool levels[5];
    } cases[] = {
        {"all", 0, true, true, {true, true, true, true, true}},
        {"no SSE4.1", ISCpuSSE41, true, false, {false, true, false, true, true}},
        {"no SSSE3", ISCpuSSSE3, false, false, {false, false, false, false, true}},
        {"no SSE2", ISCpuSSE2, false, false, {false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        FeatureMask mask(Without(c.masked));
        Bytes rgb(48, 9), rgba(64, 200), mask16(16, 100);
        const Bytes before = rgb;
        CISImgOp op;
        EXPECT_EQ(c.shuffles, op.ISSwapRedBlueRow24(rgb.data(), 16) != FALSE) << c.what;
        EXPECT_EQ(c.shuffles ? 0 : 71, op.error) << c.what;
        EXPECT_EQ(c.shuffles, op.ISSwapRedBlueCopyRow24(before.data(), rgb.data(), 16) != FALSE) << c.what;
        EXPECT_EQ(c.blends, op.ISBlendColorRowRGB(rgb.data(), mask16.data(), 16, 0xFFFFFF) != FALSE) << c.what;
        EXPECT_EQ(c.blends ? 0 : 71, op.error) << c.what;
        EXPECT_EQ(c.blends, op.ISBlendRGBAOverRGBRow(rgba.data(), rgb.data(), 16) != FALSE) << c.what;
        if (!c.shuffles) {
            EXPECT_EQ(before, rgb) << c.what;
        }
        for (int level = 0; level < 5; ++level)
            EXPECT_EQ(c.levels[level], ISSIMDLevelAvailable(level)) << c.what << " level " << level;
        EXPECT_FALSE(ISSIMDLevelAvailable(5));
        EXPECT_FALSE(ISSIMDLevelAvailable(-1));
    }
    CISImgOp op;
    EXPECT_FALSE(op.ISSwapRedBlueRow24(nullptr, 1));
    EXPECT_EQ(5, op.error);
    EXPECT_FALSE(op.ISBlendColorRowRGB(nullptr, nullptr, 1, 0));
    EXPECT_EQ(5, op.error);
}

} // namespace
