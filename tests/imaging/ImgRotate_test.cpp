#include "imaging/convert/ImgRotate.h"

#include "tests/imaging/ProgressScope.h"
#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace VevArevoz;

namespace {

// Where source pixel (x, y) of a width x height image lands, and the target's width.
struct Place {
    UINT row, column;
};
Place Turned(int type, UINT x, UINT y, UINT width, UINT height)
{
    if (type == 0)
        return {x, height - 1 - y};
    if (type == 1)
        return {height - 1 - y, width - 1 - x};
    return {width - 1 - x, y};
}
UINT TurnedWidth(int type, UINT width, UINT height)
{
    return type == 1 ? width : height;
}
UINT TurnedHeight(int type, UINT width, UINT height)
{
    return type == 1 ? height : width;
}

TEST(ImgRotate, SmallRGBImage)
{
    // a b c / d e f, one byte per channel: pixel p is {p, p + 100, p + 200}.
    const char* source = "abcdef";
    const struct {
        int type;
        UINT width;
        const char* expected;
    } cases[] = {{0, 2, "daebfc"}, {1, 3, "fedcba"}, {2, 2, "cfbead"}};
    Bytes image;
    for (const char* p = source; *p; ++p)
        image.insert(image.end(), {BYTE(*p), BYTE(*p + 100), BYTE(*p + 50)});
    for (const auto& c : cases) {
        Bytes target(18, 0);
        CISImgRotate rotate;
        ASSERT_TRUE(rotate.Rotate8(image.data(), 3, 2, 9, target.data(), c.width * 3, c.type, 3)) << c.type;
        Bytes expected;
        for (const char* p = c.expected; *p; ++p)
            expected.insert(expected.end(), {BYTE(*p), BYTE(*p + 100), BYTE(*p + 50)});
        EXPECT_EQ(expected, target) << c.type;

        Bytes inPlace = image;
        ASSERT_TRUE(rotate.RotateInPlace8(inPlace.data(), 3, 2, c.type, 3));
        EXPECT_EQ(expected, inPlace) << c.type;
    }
}

// Every turn of every sample type, into padded targets and in place, against the
// mapping pixel by pixel.
template <typename T, typename Turn, typename TurnInPlace>
void ExpectTurnsMatchTheMapping(Turn turn, TurnInPlace turnInPlace)
{
    const struct {
        UINT width, height, samples;
    } sizes[] = {{1, 1, 1}, {5, 3, 1}, {3, 5, 3}, {7, 4, 4}, {16, 9, 2}, {1, 6, 3}};
    for (const auto& s : sizes)
        for (int type = 0; type < 3; ++type) {
            const UINT sourceStride = s.width * s.samples + 2;
            std::vector<T> source(sourceStride * s.height);
            const Bytes random = RandomRow(source.size(), s.width * 31 + s.height);
            for (size_t i = 0; i < source.size(); ++i)
                source[i] = static_cast<T>(random[i] * 257 + i);
            const UINT tw = TurnedWidth(type, s.width, s.height), th = TurnedHeight(type, s.width, s.height);
            const UINT targetStride = tw * s.samples + 1;
            std::vector<T> target(targetStride * th, T(7)), expected(target);
            std::vector<T> packed(tw * th * s.samples), packedSource;
            for (UINT y = 0; y < s.height; ++y)
                for (UINT x = 0; x < s.width; ++x)
                    for (UINT k = 0; k < s.samples; ++k) {
                        const Place p = Turned(type, x, y, s.width, s.height);
                        const T v = source[y * sourceStride + x * s.samples + k];
                        expected[p.row * targetStride + p.column * s.samples + k] = v;
                        packed[(p.row * tw + p.column) * s.samples + k] = v;
                        packedSource.push_back(v);
                    }
            CISImgRotate rotate;
            ASSERT_TRUE(turn(rotate, source.data(), s.width, s.height, sourceStride, target.data(), targetStride,
                             type, s.samples));
            EXPECT_EQ(expected, target) << s.width << "x" << s.height << "x" << s.samples << " type " << type;
            ASSERT_TRUE(turnInPlace(rotate, packedSource.data(), s.width, s.height, type, s.samples));
            EXPECT_EQ(packed, packedSource) << "in place " << s.width << "x" << s.height << " type " << type;
        }
}

TEST(ImgRotate, EverySampleTypeMatchesTheMapping)
{
    ExpectTurnsMatchTheMapping<BYTE>(
        [](CISImgRotate& r, auto... a) { return r.Rotate8(a...); },
        [](CISImgRotate& r, auto... a) { return r.RotateInPlace8(a...); });
    ExpectTurnsMatchTheMapping<WORD>(
        [](CISImgRotate& r, auto... a) { return r.Rotate16(a...); },
        [](CISImgRotate& r, auto... a) { return r.RotateInPlace16(a...); });
    ExpectTurnsMatchTheMapping<float>(
        [](CISImgRotate& r, auto... a) { return r.RotateFloat(a...); },
        [](CISImgRotate& r, auto... a) { return r.RotateInPlaceFloat(a...); });
}

TEST(ImgRotate, FourQuarterTurnsGiveTheSourceBack)
{
    const Bytes source = RandomRow(5 * 3 * 4, 9);
    Bytes image = source;
    CISImgRotate rotate;
    for (int turn = 0; turn < 4; ++turn)
        ASSERT_TRUE(rotate.RotateInPlace8(image.data(), turn % 2 ? 3 : 5, turn % 2 ? 5 : 3, 0, 4));
    EXPECT_EQ(source, image);
}

TEST(ImgRotate, RefusedArguments)
{
    Bytes image(64, 1), target(64, 0);
    CISImgRotate rotate;
    EXPECT_FALSE(rotate.Rotate8(image.data(), 2, 2, 2, target.data(), 2, 3, 1));
    EXPECT_EQ(5, rotate.error);
    EXPECT_FALSE(rotate.Rotate8(nullptr, 2, 2, 2, target.data(), 2, 0, 1));
    EXPECT_EQ(5, rotate.error);
    EXPECT_FALSE(rotate.RotateInPlace16(nullptr, 2, 2, 1, 1));
    EXPECT_EQ(5, rotate.error);
    // A stride shorter than its row would make the rows overlap.
    EXPECT_FALSE(rotate.Rotate8(image.data(), 4, 2, 4, target.data(), 2, 0, 2));
    EXPECT_EQ(5, rotate.error);
    EXPECT_FALSE(rotate.Rotate8(image.data(), 4, 2, 4, target.data(), 1, 0, 1));
    EXPECT_EQ(5, rotate.error);
    // An empty image has no temporary for a quarter turn.
    EXPECT_FALSE(rotate.RotateInPlace8(image.data(), 0, 3, 2, 1));
    EXPECT_EQ(1, rotate.error);
    // 1-bit: never in place; type 3 is refused without an error code.
    EXPECT_FALSE(rotate.Rotate1Bit(image.data(), image.data(), 8, 8, 0, 1, 1));
    EXPECT_EQ(5, rotate.error);
    EXPECT_FALSE(rotate.Rotate1Bit(image.data(), target.data(), 8, 8, 3, 1, 1));
    EXPECT_EQ(0, rotate.error);
    EXPECT_TRUE(rotate.Rotate1Bit(image.data(), target.data(), 8, 8, 4 | 1, 1, 1));
}

TEST(ImgRotate, CancellingStopsAfterTheRow)
{
    const Bytes image = RandomRow(4 * 6, 3);
    Bytes target(24, 0);
    ProgressScope progress(2);
    CISImgRotate rotate;
    EXPECT_FALSE(rotate.Rotate8(image.data(), 4, 6, 4, target.data(), 6, 0, 1));
    EXPECT_EQ(14, rotate.error);
    EXPECT_EQ((std::vector<std::pair<UINT, UINT>>{{0, 6}, {1, 6}, {2, 6}}), progress.reports);
}

bool BitAt(const Bytes& image, UINT stride, UINT x, UINT y)
{
    return image[y * stride + x / 8] & (0x80 >> (x % 8));
}

TEST(ImgRotate, OneBitTurnsMatchTheMapping)
{
    const struct {
        UINT width, height;
    } sizes[] = {{8, 8}, {9, 7}, {17, 3}, {1, 1}, {10, 1}, {23, 17}, {16, 16}, {3, 20}};
    for (const auto& s : sizes)
        for (int type = 0; type < 3; ++type) {
            const UINT sourceStride = (s.width + 7) / 8 + 1;
            const Bytes source = RandomRow(sourceStride * s.height, s.width * 100 + s.height);
            const UINT tw = TurnedWidth(type, s.width, s.height), th = TurnedHeight(type, s.width, s.height);
            const UINT targetStride = (tw + 7) / 8 + 2;
            Bytes target = RandomRow(targetStride * th, 77);
            CISImgRotate rotate;
            ASSERT_TRUE(rotate.Rotate1Bit(source.data(), target.data(), s.width, s.height, type, sourceStride,
                                          targetStride));
            for (UINT y = 0; y < s.height; ++y)
                for (UINT x = 0; x < s.width; ++x) {
                    const Place p = Turned(type, x, y, s.width, s.height);
                    ASSERT_EQ(BitAt(source, sourceStride, x, y), BitAt(target, targetStride, p.column, p.row))
                        << s.width << "x" << s.height << " type " << type << " pixel " << x << "," << y;
                }
            // A half turn leaves 0 bits after each row's last pixel.
            if (type == 1) {
                for (UINT y = 0; y < th; ++y)
                    for (UINT x = tw; x < (tw + 7) / 8 * 8; ++x)
                        EXPECT_FALSE(BitAt(target, targetStride, x, y)) << s.width << " row " << y << " bit " << x;
            }
        }
}

TEST(ImgRotate, FourOneBitQuarterTurnsGiveTheSourceBack)
{
    const UINT width = 13, height = 6;
    Bytes image = RandomRow(2 * height, 5);
    const Bytes source = image;
    UINT w = width, h = height;
    for (int turn = 0; turn < 4; ++turn) {
        Bytes next(w * 2, 0);
        CISImgRotate rotate;
        ASSERT_TRUE(rotate.Rotate1Bit(image.data(), next.data(), w, h, 0, 2, 2));
        image.swap(next);
        std::swap(w, h);
    }
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x)
            EXPECT_EQ(BitAt(source, 2, x, y), BitAt(image, 2, x, y)) << x << "," << y;
}

TEST(ImgRotate, OneBitHalfTurnKeepsPixelsLeftAligned)
{
    // 10 pixels wide: pixel 9 of the source lands in the first bit of the target.
    const Bytes source = {0x00, 0x40};
    Bytes target(2, 0xFF);
    CISImgRotate rotate;
    ASSERT_TRUE(rotate.Rotate1Bit(source.data(), target.data(), 10, 1, 1, 2, 2));
    EXPECT_EQ((Bytes{0x80, 0x00}), target);
}

} // namespace
