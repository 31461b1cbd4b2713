// The resizers' worked examples, the modes each entry refuses, the checks of the cores,
// progress and the cut across the worker pool, and the SSE3 bicubic path next to the
// scalar one. Every resizer's arithmetic over many images is in ResizeReference_test.
#include "imaging/ImgApi.h"
#include "imaging/base/CpuFeatures.h"
#include "imaging/base/ThreadState.h"
#include "imaging/resample/BicubicSIMD.h"
#include "imaging/resample/Resize.h"

#include "tests/imaging/FeatureMask.h"
#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

using namespace VevArevoz;

namespace {

using Words = std::vector<WORD>;

struct Size {
    UINT sw, sh, tw, th;
};

// Resizes a packed 8-bit image of `channels` samples per pixel.
Bytes Resize8(const Bytes& source, UINT sw, UINT sh, UINT tw, UINT th, UINT channels, int mode, UINT flags = 0)
{
    Bytes target(static_cast<size_t>(tw) * th * channels, 0xCD);
    EXPECT_TRUE(img_ResizeImage(source.data(), sw, sh, sw * channels, target.data(), tw, th, tw * channels, channels,
                                mode, flags))
        << "mode " << mode << ", error " << img_LastError();
    return target;
}

Words Resize16(const Words& source, UINT sw, UINT sh, UINT tw, UINT th, int mode)
{
    Words target(static_cast<size_t>(tw) * th, 0xCDCD);
    EXPECT_TRUE(img_ResizeImage(source.data(), sw, sh, sw, target.data(), tw, th, tw, 1, mode, kISSamples16))
        << "mode " << mode << ", error " << img_LastError();
    return target;
}

TEST(Resize, WorkedExamples)
{
    // Bicubic, 16-bit 10, 20, 30, 40 doubled: x = 0.5 takes taps 0, 0, 1, 2 (13.75);
    // x = 2.5 taps 1, 2, 2, 2 (31.25); x = 3.5 is limited to the last column.
    const Words cubic = Resize16({10, 20, 30, 40}, 4, 1, 8, 1, kISResizeBicubic);
    EXPECT_EQ(13, cubic[1]);
    EXPECT_EQ(31, cubic[5]);
    EXPECT_EQ(40, cubic[7]);

    // Bilinear, 2 rows to 4: positions 0, 0.375, 0.75 and 1.125 (the last row twice).
    EXPECT_EQ(Bytes({0, 75, 150, 200}), Resize8({0, 200}, 1, 2, 1, 4, 1, kISResizeBilinear));
    // 4 rows to 2 take rows 0 and 2.
    EXPECT_EQ(Bytes({10, 30}), Resize8({10, 20, 30, 40}, 1, 4, 1, 2, 1, kISResizeBilinear));

    // Nearest neighbour: 3 columns to 2 take 0 and 1, 2 to 4 take 0, 0, 1, 1.
    EXPECT_EQ(Bytes({7, 8}), Resize8({7, 8, 9}, 3, 1, 2, 1, 1, kISResizeNearest));
    EXPECT_EQ(Bytes({7, 7, 8, 8}), Resize8({7, 8}, 2, 1, 4, 1, 1, kISResizeNearest));

    // Fractional decimation of 3 columns to 2: (S0 + S1 / 2) / 1.5 and (S1 / 2 + S2) / 1.5.
    EXPECT_EQ(Words({13, 33}), Resize16({10, 20, 40}, 3, 1, 2, 1, kISResizeDecimateEx));

    // Box decimation of 5 x 4 to 2 x 2: 2 x 2 boxes at columns 0 and 2; column 4 unused.
    Bytes five(20);
    for (int i = 0; i < 20; ++i)
        five[i] = static_cast<BYTE>(i % 5 == 4 ? 250 : 10 * i);
    EXPECT_EQ(Bytes({30, 50, 130, 150}), Resize8(five, 5, 4, 2, 2, 1, kISResizeDecimate));

    // 40 x 20 to 10 x 10 with mode 15: whole factors give the 8-bit box decimation of
    // 2 x 2 boxes (k = min(4, 2)); 16-bit samples always average the 4 x 2 area.
    Bytes wide(40 * 20);
    Words wide16(40 * 20);
    for (UINT i = 0; i < wide.size(); ++i)
        wide16[i] = wide[i] = static_cast<BYTE>(i % 40 * 6);
    EXPECT_EQ(3, Resize8(wide, 40, 20, 10, 10, 1, kISResizeDecimateEx)[0]);       // (0 + 6) / 2
    EXPECT_EQ(9, Resize16(wide16, 40, 20, 10, 10, kISResizeDecimateEx)[0]);       // (0 + 6 + 12 + 18) / 4
}

TEST(Resize, NearestNeighbourOfWideImages)
{
    // Column i takes source column i x 70000 / 65537: the products pass 2^32 from
    // column 61357 on, and must not wrap.
    const UINT sw = 70000, tw = 65537;
    Words source(sw);
    for (UINT i = 0; i < sw; ++i)
        source[i] = static_cast<WORD>(i);
    const Words target = Resize16(source, sw, 1, tw, 1, kISResizeNearest);
    for (UINT i = 0; i < tw; i += 97)
        ASSERT_EQ(static_cast<WORD>(static_cast<uint64_t>(i) * sw / tw), target[i]) << "column " << i;
    EXPECT_EQ(static_cast<WORD>(69998), target[tw - 1]);
}

TEST(Resize, WorkedExamplesOfOneBitAndPaletteImages)
{
    // 3 columns to 2: column 1 sits half way between source columns 1 and 2, so one set
    // bit weighs exactly 32768, which is not more than half: 0. Two set bits give 1.
    auto oneBit = [](BYTE row) {
        BYTE target = 0xFF;
        EXPECT_TRUE(img_ResizeImage1(&row, 3, 1, 1, &target, 2, 1, 1, 128, kISResizeBilinear, 0));
        return target;
    };
    EXPECT_EQ(0x00, oneBit(0x40)); // 010
    EXPECT_EQ(0x40, oneBit(0x60)); // 011
    EXPECT_EQ(0x80, oneBit(0x80)); // 100: column 0 is source column 0
    EXPECT_EQ(0xC0, oneBit(0xE0)); // four set neighbours

    // Clear bits are white, or black with flags bit 0. (At positions whose four
    // weights sum to a rounding error below 1 the truncated white is 254: halving keeps
    // every weight exact.)
    const Bytes clear(2 * 4, 0);
    Bytes gray(8 * 2, 0x11);
    EXPECT_TRUE(img_ResizeImage1To8Gray(clear.data(), 16, 4, 2, gray.data(), 8, 2, 8, kISResizeBilinear, 0));
    EXPECT_EQ(Bytes(16, 255), gray);
    EXPECT_TRUE(img_ResizeImage1To8Gray(clear.data(), 16, 4, 2, gray.data(), 8, 2, 8, kISResizeBilinear, 1));
    EXPECT_EQ(Bytes(16, 0), gray);

    // Halving picks every other pixel and matches its colour to the palette: entry 3
    // repeats entry 1, so it becomes 1.
    const RGBQUAD palette[4] = {{0, 0, 0, 0}, {10, 200, 30, 0}, {255, 255, 255, 0}, {10, 200, 30, 0}};
    const Bytes indices = {3, 0, 2, 0, 0, 0, 0, 0, 2, 0, 3, 0, 0, 0, 0, 0};
    Bytes half(4, 0xEE);
    EXPECT_TRUE(img_ResizeImage8(indices.data(), 4, 4, 4, half.data(), 2, 2, 2, palette, 4, kISResizeBilinear, 0));
    EXPECT_EQ(Bytes({1, 2, 2, 1}), half);
    // Nearest neighbour copies indices as they are.
    EXPECT_TRUE(img_ResizeImage8(indices.data(), 4, 4, 4, half.data(), 2, 2, 2, palette, 4, kISResizeNearest, 0));
    EXPECT_EQ(Bytes({3, 2, 2, 3}), half);
    // Equal sizes and strides copy every byte, padding included.
    const Bytes padded = RandomRow(6 * 3, 9);
    Bytes copy(6 * 3);
    EXPECT_TRUE(img_ResizeImage8(padded.data(), 4, 3, 6, copy.data(), 4, 3, 6, palette, 4, kISResizeBilinear, 0));
    EXPECT_EQ(padded, copy);
}

TEST(Resize, ModesAndArgumentsRefused)
{
    Bytes source(64 * 64 * 8, 1), target(64 * 64 * 8, 0);
    const RGBQUAD palette[2] = {};
    enum Entry { kSamples, kOneBit, kGray, kPalette };
    const struct {
        const char* what;
        Entry entry;
        int mode;
        UINT flags;
        UINT sw, sh, tw, th;
        int error;
    } cases[] = {
        // Filter kernels refuse targets below their support; area averages only reduce.
        {"8-bit Lanczos to 2 x 2", kSamples, 8, 0, 8, 8, 2, 2, 68},
        {"8-bit filter kernel enlarging below its support", kSamples, 13, 0, 8, 8, 1, 4, 68},
        {"mode above 18", kSamples, 19, 0, 8, 8, 4, 4, 5},
        {"negative mode", kSamples, -1, 0, 8, 8, 4, 4, 5},
        {"float box decimation", kSamples, 14, kISSamplesFloat, 8, 8, 4, 4, 5},
        {"double box decimation", kSamples, 14, kISSamplesDouble, 8, 8, 4, 4, 5},
        {"16-bit filter kernel", kSamples, 3, kISSamples16, 8, 8, 4, 4, 5},
        {"mode 15, no target columns", kSamples, 15, 0, 8, 8, 0, 4, 5},
        {"1-bit area average enlarging", kOneBit, 14, 0, 8, 8, 9, 4, 5},
        {"1-bit mode 15", kOneBit, 15, 0, 8, 8, 4, 4, 5},
        {"1-bit mode 17", kOneBit, 17, 0, 8, 8, 4, 4, 5},
        {"1-bit to gray sinc to 3 x 3", kGray, 10, 0, 8, 8, 3, 3, 68},
        {"1-bit to gray area average without rows", kGray, 14, 0, 8, 8, 4, 0, 5},
        {"1-bit to gray mode 15", kGray, 15, 0, 8, 8, 4, 4, 5},
        {"1-bit to gray mode 17", kGray, 17, 0, 8, 8, 4, 4, 5},
        {"palette area average enlarging", kPalette, 14, 0, 8, 8, 4, 9, 5},
        {"palette mode 17", kPalette, 17, 0, 8, 8, 4, 4, 5},
        // Decimation only reduces.
        {"box decimation enlarging", kSamples, 14, 0, 4, 4, 5, 4, 5},
        {"fractional decimation enlarging", kSamples, 15, kISSamples16, 4, 4, 4, 5, 5},
        // The box sum would overflow 32 bits: 5000 x 4000 pixels to one, and 16-bit 257
        // x 256 to one.
        {"8-bit box above 16843009 samples", kSamples, 14, 0, 5000, 4000, 1, 1, 5},
        {"16-bit box above 65537 samples", kSamples, 14, kISSamples16, 257, 256, 1, 1, 5},
        {"no source rows", kSamples, 16, 0, 8, 0, 4, 4, 5},
        {"no target columns", kSamples, 18, 0, 8, 8, 0, 4, 5},
        {"bicubic without target rows", kSamples, 17, kISSamples16, 8, 8, 4, 0, 5},
        {"fractional decimation without target rows", kSamples, 15, kISSamples16, 8, 8, 4, 0, 1},
        {"1-bit without target rows", kOneBit, 16, 0, 8, 8, 4, 0, 5},
        {"palette without source columns", kPalette, 16, 0, 0, 8, 4, 4, 5},
    };
    for (const auto& c : cases) {
        Bytes big;
        const BYTE* pixels = source.data();
        if (c.sw * c.sh > 64 * 64) {
            big.assign(static_cast<size_t>(c.sw) * c.sh * 2, 0);
            pixels = big.data();
        }
        BOOL done = TRUE;
        switch (c.entry) {
        case kSamples:
            done = img_ResizeImage(pixels, c.sw, c.sh, c.sw, target.data(), c.tw, c.th, c.tw, 1, c.mode, c.flags);
            break;
        case kOneBit:
            done = img_ResizeImage1(pixels, c.sw, c.sh, 8, target.data(), c.tw, c.th, 8, 128, c.mode, 0);
            break;
        case kGray:
            done = img_ResizeImage1To8Gray(pixels, c.sw, c.sh, 8, target.data(), c.tw, c.th, 8, c.mode, 0);
            break;
        case kPalette:
            done = img_ResizeImage8(pixels, c.sw, c.sh, 8, target.data(), c.tw, c.th, 8, palette, 2, c.mode, 0);
            break;
        }
        EXPECT_FALSE(done) << c.what;
        EXPECT_EQ(c.error, img_LastError()) << c.what;
    }
    EXPECT_EQ(Bytes(target.size(), 0), target);

    // Modes 15 to 18 take float and double samples.
    for (UINT type : {kISSamplesFloat, kISSamplesDouble})
        for (int mode = 15; mode <= 18; ++mode)
            EXPECT_TRUE(img_ResizeImage(source.data(), 8, 8, 8, target.data(), 4, 4, 4, 1, mode, type)) << mode;
}

TEST(Resize, CoresRefuseBadViews)
{
    Bytes image = RandomRow(12 * 12 * 4, 3);
    const RGBQUAD palette[2] = {};
    // Source and target at the same address.
    EXPECT_FALSE(img_ResizeImage(image.data(), 6, 6, 6, image.data(), 4, 4, 4, 1, kISResizeBicubic, kISSamples16));
    EXPECT_EQ(5, img_LastError());
    EXPECT_FALSE(img_ResizeImage1(image.data(), 16, 4, 2, image.data(), 8, 4, 1, 0, kISResizeBilinear, 0));
    EXPECT_EQ(5, img_LastError());
    EXPECT_FALSE(img_ResizeImage8(image.data(), 6, 6, 6, image.data(), 3, 3, 3, palette, 2, kISResizeBilinear, 0));
    EXPECT_EQ(5, img_LastError());
    EXPECT_FALSE(img_ResizeImage1To8Gray(image.data(), 8, 4, 1, image.data(), 4, 2, 4, kISResizeBilinear, 0));
    EXPECT_EQ(5, img_LastError());

    // Strides shorter than a row, of every kind and mode.
    Bytes target(12 * 12 * 4);
    for (int mode = kISResizeDecimate; mode <= kISResizeNearest; ++mode) {
        EXPECT_FALSE(img_ResizeImage(image.data(), 6, 6, 17, target.data(), 3, 3, 9, 3, mode, 0)) << mode;
        EXPECT_EQ(5, img_LastError()) << mode;
        EXPECT_FALSE(img_ResizeImage(image.data(), 6, 6, 18, target.data(), 3, 3, 8, 3, mode, 0)) << mode;
        EXPECT_EQ(5, img_LastError()) << mode;
    }
    EXPECT_FALSE(img_ResizeImage1(image.data(), 17, 4, 2, target.data(), 8, 4, 1, 0, kISResizeBilinear, 0));
    EXPECT_FALSE(img_ResizeImage1(image.data(), 16, 4, 2, target.data(), 9, 4, 1, 0, kISResizeBilinear, 0));
    EXPECT_FALSE(img_ResizeImage1To8Gray(image.data(), 17, 4, 2, target.data(), 4, 2, 4, kISResizeBilinear, 0));
    EXPECT_FALSE(img_ResizeImage1To8Gray(image.data(), 16, 4, 2, target.data(), 4, 2, 3, kISResizeBilinear, 0));
    EXPECT_FALSE(img_ResizeImage8(image.data(), 6, 6, 5, target.data(), 3, 3, 3, palette, 2, kISResizeBilinear, 0));
    EXPECT_FALSE(img_ResizeImage8(image.data(), 6, 6, 6, target.data(), 3, 3, 2, palette, 2, kISResizeNearest, 0));
    EXPECT_EQ(5, img_LastError());
    EXPECT_EQ(Bytes(target.size(), 0), target);

    // Channel counts that differ reach the bicubic resizer only through its class.
    CISBicubicResizeT<unsigned short> bicubic;
    const Words words(16, 7);
    Words out(16);
    const ISSourceView<unsigned short> three(2, 2, 3, 6, words.data());
    ISTargetView<unsigned short> four(2, 2, 4, 8, out.data());
    EXPECT_FALSE(bicubic.Run(three, four, 0));
    EXPECT_EQ(5, bicubic.error);
}

// Records the reports of a progress callback and answers `answer`.
struct Reports {
    std::vector<std::pair<UINT, UINT>> calls;
    int answer = 1;
    static int Record(UINT done, UINT total, void* user)
    {
        auto* reports = static_cast<Reports*>(user);
        reports->calls.emplace_back(done, total);
        return reports->answer;
    }
};

class ProgressScope {
public:
    explicit ProgressScope(Reports& reports) { ISSetProgressCallback(&Reports::Record, &reports); }
    ~ProgressScope() { ISSetProgressCallback(nullptr, nullptr); }
};

// How many of the calls were reports of `total` units.
size_t ReportsOf(const Reports& r, UINT total)
{
    size_t n = 0;
    for (const auto& call : r.calls)
        n += call.second == total;
    return n;
}

TEST(Resize, ProgressAndTheCutAcrossThePool)
{
    const Bytes source = RandomRow(40 * 40 * 3, 5);
    Bytes target(40 * 1000 * 3);
    // A row-cut resizer reports each row of 20 on this thread; 21 rows go to the pool's
    // workers, which report to their own hooks, unless the flag keeps them here.
    for (int mode : {kISResizeBilinear, kISResizeDecimate, kISResizeDecimateEx}) {
        for (UINT rows : {20u, 21u})
            for (UINT flags : {0u, static_cast<UINT>(kISNoThreadsFlag)}) {
                Reports r;
                ProgressScope scope(r);
                EXPECT_TRUE(img_ResizeImage(source.data(), 40, 40, 120, target.data(), 30, rows, 90, 3, mode, flags));
                const bool cut = rows == 21 && !flags;
                EXPECT_EQ(cut ? 0u : rows, ReportsOf(r, rows)) << mode << ", " << rows << " rows, flags " << flags;
                if (!cut) {
                    EXPECT_EQ(std::make_pair(rows - 1, rows), r.calls.back());
                }
            }
    }
    // The bicubic resizer cuts columns: 21 of them whatever the height, never 20.
    for (UINT columns : {20u, 21u}) {
        Reports r;
        ProgressScope scope(r);
        EXPECT_TRUE(img_ResizeImage(source.data(), 40, 40, 40, target.data(), columns, 1000, columns, 1,
                                    kISResizeBicubic, kISSamples16));
        EXPECT_EQ(columns == 21 ? 0u : 1000u, ReportsOf(r, 1000)) << columns << " columns";
    }
    // Nearest neighbour reports per channel.
    {
        Reports r;
        ProgressScope scope(r);
        EXPECT_TRUE(img_ResizeImage(source.data(), 40, 40, 120, target.data(), 30, 30, 90, 3, kISResizeNearest, 0));
        EXPECT_EQ((std::vector<std::pair<UINT, UINT>>{{0, 3}, {1, 3}, {2, 3}}), r.calls);
    }
    // Inside another library operation a resize stays silent.
    {
        Reports r;
        ProgressScope scope(r);
        ISEnterCall();
        EXPECT_TRUE(img_ResizeImage(source.data(), 40, 40, 120, target.data(), 30, 20, 90, 3, kISResizeBilinear, 0));
        ISLeaveCall();
        EXPECT_TRUE(r.calls.empty());
    }
    // A callback that answers 0 stops the resize after its first row.
    for (int mode : {kISResizeBilinear, kISResizeBicubic, kISResizeDecimateEx}) {
        Reports r;
        r.answer = 0;
        ProgressScope scope(r);
        EXPECT_FALSE(img_ResizeImage(source.data(), 40, 40, 40, target.data(), 20, 20, 20, 1, mode, kISSamples16));
        EXPECT_EQ(14, img_LastError()) << mode;
        EXPECT_EQ(1u, r.calls.size()) << mode;
    }
    {
        Reports r;
        r.answer = 0;
        ProgressScope scope(r);
        const RGBQUAD palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        EXPECT_FALSE(img_ResizeImage8(source.data(), 40, 40, 40, target.data(), 20, 20, 20, palette, 2,
                                      kISResizeBilinear, 0));
        EXPECT_EQ(14, img_LastError());
        EXPECT_FALSE(img_ResizeImage1To8Gray(source.data(), 40, 40, 5, target.data(), 20, 20, 20, kISResizeBilinear, 0));
        EXPECT_EQ(14, img_LastError());
    }
}

TEST(Resize, SIMDBicubicNextToTheScalarPath)
{
    ASSERT_TRUE(ISHasFeatures(ISCpuSSE2 | ISCpuSSE3)) << "the machine runs the SSE3 kernels";
    // The single-precision path rounds (1 channel) or truncates after float sums; the
    // double path truncates: they differ by at most 1. The AVX2 kernels (where the
    // processor has them) give the SSE3 kernels' bytes.
    const Size sizes[] = {{37, 23, 81, 50}, {81, 50, 37, 23}, {1, 1, 3, 3}, {2, 5, 7, 2}, {64, 64, 64, 32}};
    for (UINT channels : {1u, 3u, 4u})
        for (const auto& s : sizes) {
            const Bytes source = RandomRow(static_cast<size_t>(s.sw) * s.sh * channels, channels + s.sw);
            const Bytes simd = Resize8(source, s.sw, s.sh, s.tw, s.th, channels, kISResizeBicubic);
            Bytes scalar, sse3;
            {
                FeatureMask mask(Without(ISCpuSSE3 | ISCpuAVX2));
                scalar = Resize8(source, s.sw, s.sh, s.tw, s.th, channels, kISResizeBicubic);
            }
            {
                FeatureMask mask(Without(ISCpuAVX2));
                sse3 = Resize8(source, s.sw, s.sh, s.tw, s.th, channels, kISResizeBicubic);
            }
            int most = 0;
            for (size_t i = 0; i < simd.size(); ++i)
                most = std::max(most, std::abs(simd[i] - scalar[i]));
            EXPECT_LE(most, 1) << channels << " channels, " << s.sw << "x" << s.sh << " to " << s.tw << "x" << s.th;
            EXPECT_EQ(sse3, simd) << channels << " channels, " << s.sw << "x" << s.sh << " to " << s.tw << "x" << s.th;
        }

    // A 1 x 1 source enlarged: every tap is 0.
    EXPECT_EQ(Bytes(9, 77), Resize8({77}, 1, 1, 3, 3, 1, kISResizeBicubic));

    // The path refuses what it cannot run, leaving the target alone.
    const Bytes source = RandomRow(8 * 8 * 4, 1);
    Bytes target(8 * 8 * 4, 0xCD);
    const ISSourceView<BYTE> two(8, 8, 2, 16, source.data());
    ISTargetView<BYTE> twoOut(4, 4, 2, 8, target.data());
    CISBicubicSIMDOp op;
    EXPECT_FALSE(op.ISBicubicSIMDResize(two, twoOut, 0));
    EXPECT_EQ(71, op.error);
    bicubicSSETables tables;
    ASSERT_TRUE(ISBicubicColumnTable(8, 4, 2, tables));
    EXPECT_FALSE(op.ISBicubicSIMDKernel(two, twoOut, &tables, nullptr));
    EXPECT_EQ(5, op.error);

    const ISSourceView<BYTE> one(8, 8, 1, 8, source.data());
    ISTargetView<BYTE> oneOut(4, 4, 1, 4, target.data());
    ASSERT_TRUE(ISBicubicColumnTable(8, 4, 1, tables));
    EXPECT_FALSE(op.ISBicubicSSE3Rows3(one, oneOut, &tables, nullptr));
    EXPECT_EQ(5, op.error);
    EXPECT_FALSE(op.ISBicubicSSE3Rows1(one, oneOut, nullptr, nullptr));
    EXPECT_EQ(5, op.error);
    {
        // 1 channel has no AVX2 kernel; 3 and 4 channels take either.
        FeatureMask mask(Without(ISCpuSSE3));
        EXPECT_FALSE(ISBicubicSIMDUsable(one));
        EXPECT_FALSE(op.ISBicubicSIMDResize(one, oneOut, 0));
        EXPECT_EQ(71, op.error);
        EXPECT_FALSE(op.ISBicubicSSE3Rows1(one, oneOut, &tables, nullptr));
        EXPECT_EQ(71, op.error);
        const ISSourceView<BYTE> rgb(8, 8, 3, 24, source.data());
        EXPECT_EQ(ISHasFeatures(ISCpuAVX2), ISBicubicSIMDUsable(rgb));
    }
    {
        FeatureMask mask(Without(ISCpuAVX2));
        const ISSourceView<BYTE> rgba(8, 8, 4, 32, source.data());
        ISTargetView<BYTE> rgbaOut(4, 4, 4, 16, target.data());
        ASSERT_TRUE(ISBicubicColumnTable(8, 4, 4, tables));
        EXPECT_FALSE(op.ISBicubicAVX2Rows4(rgba, rgbaOut, &tables, nullptr));
        EXPECT_EQ(71, op.error);
        EXPECT_FALSE(op.ISBicubicAVX2Rows3(rgba, rgbaOut, &tables, nullptr));
        EXPECT_EQ(5, op.error);
    }
    EXPECT_EQ(Bytes(target.size(), 0xCD), target);
    // Equal geometries copy.
    ISTargetView<BYTE> same(8, 8, 1, 8, target.data());
    EXPECT_TRUE(op.ISBicubicSIMDResize(one, same, 0));
    EXPECT_EQ(Bytes(source.begin(), source.begin() + 64), Bytes(target.begin(), target.begin() + 64));
}

TEST(Resize, SingleSampleCalculator)
{
    ASSERT_TRUE(ISHasFeatures(ISCpuSSE2 | ISCpuSSE3)) << "the machine runs the SSE3 kernels";
    CISBiCubicCalcSSE calc;
    CISBiCubicCalcBase& base = calc;
    // At fraction 0.5 the weights are -0.125, 0.625, 0.625, -0.125; at a whole
    // position 0, 1, 0, 0. Only the second row counts at y = 7.
    base.SetFractions(2.5f, 7.0f);
    const BYTE ramp[16] = {0, 0, 0, 0, 10, 20, 30, 40, 0, 0, 0, 0, 99, 99, 99, 99};
    EXPECT_EQ(25, base.Apply8(ramp));
    const float overshoot[16] = {0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_FLOAT_EQ(-63.75f, base.ApplyFloat(overshoot));
    const BYTE high[16] = {0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const BYTE low[16] = {0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(255, base.Apply8(high)); // 318.75
    EXPECT_EQ(0, base.Apply8(low));    // -63.75
    // 0.625 x 4 = 2.5 and 0.625 x 12 = 7.5 round to the even neighbour.
    const BYTE two[16] = {0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const BYTE seven[16] = {0, 0, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(2, base.Apply8(two));
    EXPECT_EQ(8, base.Apply8(seven));

    // Given weights take the place of the fraction's.
    const float first[4] = {1, 0, 0, 0};
    EXPECT_EQ(10, base.SetXWeightsAndApply8(ramp, first));
    base.SetXFraction(1.0f);
    EXPECT_EQ(20, base.Apply8(ramp));
    // Vertical fraction 0.5 mixes the rows as the horizontal one mixes the columns.
    base.SetYFraction(0.5f);
    const BYTE column[16] = {0, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0};
    EXPECT_EQ(25, base.Apply8(column));

    // Any 4 x 4 neighbourhood: the same value as the 1-channel kernel gives. An 8 x 8
    // image doubled puts target pixel (5, 5) at source position (2.5, 2.5), over
    // source rows and columns 1 to 4.
    const Bytes image = RandomRow(64, 77);
    Bytes doubled(256);
    EXPECT_TRUE(img_ResizeImage(image.data(), 8, 8, 8, doubled.data(), 16, 16, 16, 1, kISResizeBicubic, 0));
    BYTE around[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            around[4 * j + i] = image[8 * (j + 1) + i + 1];
    base.SetFractions(2.5f, 2.5f);
    EXPECT_EQ(doubled[5 * 16 + 5], base.Apply8(around));
}

} // namespace
