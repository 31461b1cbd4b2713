#include "imaging/base/ImgOp.h"
#include "imaging/convert/ThresholdRules.h"

#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VevArevoz;

namespace {

using Histogram = std::vector<DWORD>;

Histogram Levels(std::initializer_list<std::pair<int, DWORD>> pairs)
{
    Histogram h(256, 0);
    for (const auto& [value, count] : pairs)
        h[value] += count;
    return h;
}

// The pixels of a histogram, in value order, as one row.
Bytes RowOf(const Histogram& h)
{
    Bytes row;
    for (int v = 0; v < 256; ++v)
        row.insert(row.end(), h[v], static_cast<BYTE>(v));
    return row;
}

// The cut a mode chooses for an image (threshold only).
int Cut(const Bytes& pixels, UINT width, UINT height, int mode, int parameter = 0)
{
    BYTE cut = 0xEE;
    CISImgOp op;
    EXPECT_TRUE(op.ISThresholdTo1Bit(pixels.data(), nullptr, width, height, width, 0, mode, parameter, 0, 1, &cut))
        << mode;
    EXPECT_EQ(0, op.error);
    return cut;
}

// The 1-bit rows of an image as strings of '0' and '1'.
std::vector<std::string> Threshold(const Bytes& pixels, UINT width, UINT height, int mode, int parameter = 0,
                                   UINT sourceStride = 0)
{
    const UINT stride = (width + 7) / 8 + 1;
    Bytes target(stride * height, 0xA5);
    CISImgOp op;
    BYTE result = 0xEE;
    EXPECT_TRUE(op.ISThresholdTo1Bit(pixels.data(), target.data(), width, height, sourceStride ? sourceStride : width,
                                     stride, mode, parameter, 0, 0, &result));
    EXPECT_EQ(0, op.error);
    EXPECT_EQ(0, result);
    std::vector<std::string> rows;
    for (UINT y = 0; y < height; ++y) {
        std::string row;
        for (UINT x = 0; x < width; ++x)
            row += (target[y * stride + x / 8] >> (7 - x % 8)) & 1 ? '1' : '0';
        // Packed rows end in 0 bits; the byte after them is not the operation's.
        if (width % 8) {
            EXPECT_EQ(0, target[y * stride + width / 8] & (0xFF >> (width % 8)));
        }
        EXPECT_EQ(0xA5, target[y * stride + stride - 1]);
        rows.push_back(row);
    }
    return rows;
}

// Every gray value once, in order: pixel v is 1 exactly from the cut up.
std::string Ramp(int mode, int parameter)
{
    Bytes ramp(256);
    for (int v = 0; v < 256; ++v)
        ramp[v] = static_cast<BYTE>(v);
    return Threshold(ramp, 256, 1, mode, parameter)[0];
}

std::string OnesFrom(int cut)
{
    return std::string(cut, '0') + std::string(256 - cut, '1');
}

TEST(Threshold, FixedThresholdAndModesWithoutRule)
{
    EXPECT_EQ(OnesFrom(128), Ramp(kISThresholdFixed, 127));
    EXPECT_EQ(OnesFrom(255), Ramp(kISThresholdFixed, 255));
    EXPECT_EQ(OnesFrom(255), Ramp(kISThresholdFixed, 254));
    EXPECT_EQ(OnesFrom(0), Ramp(kISThresholdFixed, -1));
    EXPECT_EQ(OnesFrom(0), Ramp(kISThresholdFixed, -1000));
    EXPECT_EQ(OnesFrom(255), Ramp(kISThresholdFixed, 0x7FFFFFFF));
    EXPECT_EQ(OnesFrom(0), Ramp(14, 0));
    EXPECT_EQ(OnesFrom(0), Ramp(-3, 0));
}

// Expected cuts from tests/imaging/ThresholdReference.py, a separate model of each rule.
TEST(Threshold, HistogramRulesMatchTheReferenceModel)
{
    const int modes[] = {kISThresholdTwoPeaks,   kISThresholdMean,        kISThresholdIterative,
                         kISThresholdOtsu,       kISThresholdMovingMean,  kISThresholdJohannsen,
                         kISThresholdLi,         kISThresholdMinimumError, kISThresholdBalancedEntropy,
                         kISThresholdRenyi};
    Histogram twoHills(256), ramp(256), falling(256);
    for (int i = 0; i < 256; ++i) {
        twoHills[i] = std::max(0, 400 - (i - 60) * (i - 60)) / 4 + std::max(0, 900 - (i - 170) * (i - 170)) / 9;
        ramp[i] = i >= 30 ? (255 - i) / 8 : 0;
        falling[i] = 256 - i;
    }
    ramp[250] += 60;
    const struct {
        const char* name;
        Histogram h;
        std::vector<int> cuts; // in the order of `modes`
    } cases[] = {
        {"two levels", Levels({{40, 100}, {200, 156}}), {42, 138, 121, 41, 13, 0, 42, 121, 41, 1}},
        {"two hills", twoHills, {81, 127, 116, 80, 59, 142, 81, 104, 153, 153}},
        {"ramp and spike", ramp, {249, 107, 119, 120, 255, 241, 105, 119, 128, 113}},
        {"three clusters",
         Levels({{20, 30}, {21, 50}, {22, 30}, {120, 40}, {121, 80}, {122, 40}, {230, 20}, {231, 35}, {232, 20}}),
         {24, 114, 89, 23, 15, 231, 24, 24, 121, 122}},
        {"one level", Levels({{90, 50}}), {1, 91, 46, 0, 255, 0, 2, 0, 255, 1}},
        {"five levels", Levels({{30, 20}, {60, 5}, {90, 40}, {150, 8}, {220, 30}}),
         {92, 120, 138, 91, 9, 61, 92, 140, 91, 61}},
        {"falling", falling, {1, 86, 97, 98, 130, 115, 76, 97, 117, 120}},
    };
    for (const auto& c : cases) {
        const Bytes row = RowOf(c.h);
        for (size_t m = 0; m < std::size(modes); ++m)
            EXPECT_EQ(c.cuts[m], Cut(row, static_cast<UINT>(row.size()), 1, modes[m])) << c.name << ", mode " << modes[m];
    }
}

TEST(Threshold, EdgeCasesOfTheRules)
{
    // The mean of 10s and 11s is 10: the 11s are the bright side.
    const Bytes tens = RowOf(Levels({{10, 8}, {11, 8}}));
    EXPECT_EQ(std::vector<std::string>({"0000000011111111"}), Threshold(tens, 16, 1, kISThresholdMean));
    // The whole image at or below the largest value present.
    EXPECT_EQ(201, Cut(RowOf(Levels({{3, 5}, {77, 2}, {200, 9}})), 16, 1, kISThresholdPercentile, 10000));
    EXPECT_EQ(78, Cut(RowOf(Levels({{3, 5}, {77, 2}, {200, 9}})), 16, 1, kISThresholdPercentile, 4375));
    // One gray value has no neighbours of another: only 0 stays 0 (T = 0).
    EXPECT_EQ(1, Cut(Bytes(12, 90), 4, 3, kISThresholdCooccurrence));
    // A one-level image: the minimum error has no classes and chooses none.
    EXPECT_EQ(0, Cut(Bytes(12, 90), 4, 3, kISThresholdMinimumError));
}

TEST(Threshold, NeighbourAndAdaptiveModesMatchTheReferenceModel)
{
    const UINT width = 24, height = 5;
    Bytes noise(width * height), stripes(width * height);
    uint32_t x = 7;
    for (UINT i = 0; i < width * height; ++i) {
        x = x * 1103515245u + 12345u;
        noise[i] = static_cast<BYTE>(x >> 16);
    }
    for (UINT y = 0; y < height; ++y)
        for (UINT c = 0; c < width; ++c)
            stripes[y * width + c] = static_cast<BYTE>(((c / 3 + y) % 2 ? 60 : 180) + (c * 7 + y * 3) % 20);

    EXPECT_EQ(39, Cut(noise, width, height, kISThresholdCooccurrence));
    EXPECT_EQ(80, Cut(stripes, width, height, kISThresholdCooccurrence));
    EXPECT_EQ(std::vector<std::string>({"101100001110101011101011", "101110101110010110001001",
                                        "010110101010111010101101", "101011111100001101010100",
                                        "111010110111010111011101"}),
              Threshold(noise, width, height, kISThresholdAdaptive, 1500));
    EXPECT_EQ(std::vector<std::string>({"111000111000111000111000", "000111000111000111000111",
                                        "111000111000111000111000", "000111000111000111000111",
                                        "111000111000111000111000"}),
              Threshold(stripes, width, height, kISThresholdAdaptive, 1500));

    // A uniform 200: the average climbs from 127 toward 200 without passing it, so
    // every pixel of every row is 1; below 8 pixels the window is empty, all 1 too.
    EXPECT_EQ(std::vector<std::string>(3, std::string(64, '1')),
              Threshold(Bytes(64 * 3, 200), 64, 3, kISThresholdAdaptive, 1500));
    EXPECT_EQ(std::vector<std::string>(2, "1111111"), Threshold(Bytes(14, 0), 7, 2, kISThresholdAdaptive, 1500));
}

TEST(Threshold, ThresholdOnlyAndBadArguments)
{
    const Bytes image = RowOf(Levels({{40, 10}, {200, 6}}));
    Bytes target(2, 0x5A);
    BYTE cut = 0xEE;
    CISImgOp op;
    EXPECT_TRUE(op.ISThresholdTo1Bit(image.data(), target.data(), 16, 1, 16, 2, kISThresholdOtsu, 0, 0, 1, &cut));
    EXPECT_EQ(41, cut);
    EXPECT_EQ(Bytes(2, 0x5A), target);

    const struct {
        const char* what;
        const BYTE* source;
        BYTE* target;
        UINT width, height, sourceStride, targetStride;
        int mode;
        BYTE thresholdOnly;
    } bad[] = {
        {"adaptive threshold only", image.data(), target.data(), 16, 1, 16, 2, kISThresholdAdaptive, 1},
        {"no source", nullptr, target.data(), 16, 1, 16, 2, kISThresholdOtsu, 0},
        {"no target", image.data(), nullptr, 16, 1, 16, 2, kISThresholdOtsu, 0},
        {"empty width", image.data(), target.data(), 0, 1, 16, 2, kISThresholdOtsu, 0},
        {"empty height", image.data(), target.data(), 16, 0, 16, 2, kISThresholdOtsu, 0},
        {"short source rows", image.data(), target.data(), 16, 1, 15, 2, kISThresholdOtsu, 0},
        {"short target rows", image.data(), target.data(), 16, 1, 16, 1, kISThresholdMean, 0},
    };
    for (const auto& c : bad) {
        cut = 0xEE;
        EXPECT_FALSE(op.ISThresholdTo1Bit(c.source, c.target, c.width, c.height, c.sourceStride, c.targetStride,
                                          c.mode, 0, 0, c.thresholdOnly, &cut))
            << c.what;
        EXPECT_EQ(5, op.error) << c.what;
        EXPECT_EQ(0, cut) << c.what;
    }
    EXPECT_EQ(Bytes(2, 0x5A), target);
}

TEST(Threshold, WideRowsWithPaddedStrides)
{
    const UINT width = 37, height = 9, sourceStride = 40;
    const Bytes pixels = RandomRow(sourceStride * height, 3);
    const auto rows = Threshold(pixels, width, height, kISThresholdFixed, 99, sourceStride);
    // The stride's padding is not part of the image.
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
            ASSERT_EQ(pixels[y * sourceStride + x] >= 100 ? '1' : '0', rows[y][x]) << x << "," << y;
}

} // namespace
