#include "viewers/2PassScale.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
using Scaler = C2PassScale<CBilinearFilter, CDataRGB_UBYTE>;

Bytes Picture(UINT width, UINT height, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes pixels(static_cast<size_t>(width) * height * 3);
    for (BYTE& b : pixels)
        b = static_cast<BYTE>(random());
    return pixels;
}

Bytes Scale(const Bytes& source, UINT width, UINT height, UINT newWidth, UINT newHeight, TwoPassProgress progress = nullptr)
{
    Bytes target(static_cast<size_t>(newWidth) * newHeight * 3, 0xEE);
    Scaler scaler(progress);
    if (!scaler.Scale(source.data(), width, height, target.data(), newWidth, newHeight))
        target.clear();
    return target;
}

TEST(TwoPassScale, SameSizeKeepsThePicture)
{
    const Bytes picture = Picture(17, 9, 1);
    EXPECT_EQ(picture, Scale(picture, 17, 9, 17, 9));
}

TEST(TwoPassScale, HalvingAndDoublingWeights)
{
    // One row of gray levels: halving mixes 1/4, 1/2, 1/4 of pixels 2i - 1, 2i, 2i + 1;
    // at the left edge the two remaining weights 1/2 and 1/4 are renormalised.
    const BYTE levels[8] = {0, 40, 80, 120, 160, 200, 240, 100};
    Bytes row;
    for (BYTE v : levels)
        row.insert(row.end(), {v, v, v});
    const Bytes half = Scale(row, 8, 1, 4, 1);
    ASSERT_EQ(12u, half.size());
    const BYTE expected[4] = {
        static_cast<BYTE>(int((0 * 0.5 + 40 * 0.25) / 0.75)),
        static_cast<BYTE>(int(40 * 0.25 + 80 * 0.5 + 120 * 0.25)),
        static_cast<BYTE>(int(120 * 0.25 + 160 * 0.5 + 200 * 0.25)),
        static_cast<BYTE>(int(200 * 0.25 + 240 * 0.5 + 100 * 0.25)),
    };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], half[i * 3]) << i;

    const Bytes doubled = Scale(row, 8, 1, 16, 1);
    EXPECT_EQ(0, doubled[0]);
    EXPECT_EQ(20, doubled[3]); // centre 0.5: half of pixel 0, half of pixel 1
    EXPECT_EQ(40, doubled[6]);

    // Columns are scaled like rows.
    const Bytes column = Scale(row, 1, 8, 1, 4);
    EXPECT_EQ(half, column);
}

TEST(TwoPassScale, CancelBeforeTheVerticalPass)
{
    static int calls;
    calls = 0;
    const Bytes picture = Picture(10, 6, 2);
    EXPECT_TRUE(Scale(picture, 10, 6, 5, 3, [](BYTE) {
                    ++calls;
                    return false;
                }).empty());
    EXPECT_EQ(1, calls);
    static std::vector<BYTE> seen;
    seen.clear();
    EXPECT_FALSE(Scale(picture, 10, 6, 5, 3, [](BYTE percent) {
                     seen.push_back(percent);
                     return true;
                 }).empty());
    EXPECT_EQ((std::vector<BYTE>{0, 8, 16, 25, 33, 41, 50, 60, 70, 80, 90}), seen);
}

} // namespace
