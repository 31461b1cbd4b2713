#include "imaging/resample/FilterResize.h"

#include "imaging/base/ThreadState.h"

#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace VevArevoz;

namespace {

constexpr UINT kNoThreads = kISNoThreadsFlag;

struct Resized {
    bool ok;
    int error;
    Bytes pixels;
};

Resized Resample(const Bytes& source, UINT sw, UINT sh, UINT tw, UINT th, UINT channels, int id, UINT flags = kNoThreads,
            int kind = kISFilterChannels)
{
    const UINT sourceStride = kind == kISFilterOneBit ? (sw + 7) / 8 : sw * channels;
    Resized r{false, 0, Bytes(static_cast<size_t>(tw) * th * channels, 0xEE)};
    CISFilterResize resize;
    r.ok = resize.Resize(source.data(), sw, sh, r.pixels.data(), tw, th, channels, id, sourceStride, tw * channels,
                         nullptr, flags, kind);
    r.error = resize.error;
    return r;
}

TEST(FilterResize, BoxAtEqualSizeCopiesAndFlatAreasStayExact)
{
    const Bytes source = RandomRow(13 * 9 * 3, 5);
    const Resized copy = Resample(source, 13, 9, 13, 9, 3, 0);
    ASSERT_TRUE(copy.ok) << copy.error;
    EXPECT_EQ(source, copy.pixels);

    const Bytes flat(17 * 11 * 4, 0xB7);
    for (int id = 0; id <= 13; ++id)
        for (auto [tw, th] : {std::pair<UINT, UINT>{5, 4}, {40, 31}}) {
            const Resized r = Resample(flat, 17, 11, tw, th, 4, id);
            ASSERT_TRUE(r.ok) << id << ": " << r.error;
            EXPECT_TRUE(std::all_of(r.pixels.begin(), r.pixels.end(), [](BYTE b) { return b == 0xB7; }))
                << "filter " << id << " to " << tw << "x" << th;
        }
}

TEST(FilterResize, SmallestTargetsAndBadArguments)
{
    const Bytes source = RandomRow(8 * 8, 9);
    const UINT minimum[14] = {1, 1, 1, 2, 2, 2, 1, 2, 3, 2, 4, 1, 1, 2};
    for (int id = 0; id <= 13; ++id) {
        EXPECT_TRUE(Resample(source, 8, 8, minimum[id], minimum[id], 1, id).ok) << id;
        if (minimum[id] > 1) {
            EXPECT_EQ(68, Resample(source, 8, 8, minimum[id] - 1, 8, 1, id).error) << id;
            EXPECT_EQ(68, Resample(source, 8, 8, 8, minimum[id] - 1, 1, id).error) << id;
        }
    }
    EXPECT_EQ(5, Resample(source, 8, 8, 4, 4, 1, 14).error);
    EXPECT_EQ(5, Resample(source, 8, 8, 4, 4, 1, -1).error);
    EXPECT_EQ(5, Resample(source, 8, 8, 0, 4, 1, 1).error);
    EXPECT_EQ(5, Resample(source, 8, 8, 4, 4, 0, 1).error);
    EXPECT_EQ(17, Resample(source, 8, 8, 4, 4, 1, 1, kNoThreads, 7).error);

    Bytes target(16);
    CISFilterResize resize;
    EXPECT_FALSE(resize.Resize(source.data(), 8, 8, target.data(), 4, 4, 1, 1, 7, 4, nullptr, kNoThreads, 0));
    EXPECT_EQ(5, resize.error) << "a source stride shorter than a row";
    EXPECT_FALSE(resize.Resize(source.data(), 8, 8, target.data(), 4, 4, 1, 1, 8, 4, nullptr, kNoThreads,
                               kISFilterPalette));
    EXPECT_EQ(5, resize.error) << "a palette source without a palette";
}

TEST(FilterResize, OneBitSourcesBecomeGray)
{
    const Bytes clear(2 * 10, 0x00);
    const Resized white = Resample(clear, 16, 10, 7, 5, 1, 1, kNoThreads, kISFilterOneBit);
    ASSERT_TRUE(white.ok);
    EXPECT_EQ(Bytes(35, 255), white.pixels);
    const Resized black = Resample(clear, 16, 10, 7, 5, 1, 1, kNoThreads | 1, kISFilterOneBit);
    EXPECT_EQ(Bytes(35, 0), black.pixels);

    // Left half set: with flags bit 0 the set bits are white, the edge column mixes.
    Bytes halves;
    for (int y = 0; y < 4; ++y)
        halves.insert(halves.end(), {0xFF, 0x00});
    const Resized mixed = Resample(halves, 16, 4, 4, 4, 1, 1, kNoThreads | 1, kISFilterOneBit);
    ASSERT_TRUE(mixed.ok);
    EXPECT_EQ(255, mixed.pixels[0]);
    EXPECT_EQ(0, mixed.pixels[3]);
}

TEST(FilterResize, TwinIdsAndTruncatedTriangleWeights)
{
    const Bytes source = RandomRow(23 * 19 * 3, 17);
    EXPECT_EQ(Resample(source, 23, 19, 9, 30, 3, 5).pixels, Resample(source, 23, 19, 9, 30, 3, 7).pixels);
    EXPECT_EQ(Resample(source, 23, 19, 41, 8, 3, 6).pixels, Resample(source, 23, 19, 41, 8, 3, 11).pixels);

    // 2 x 2 to 4 x 4: target column 1 sits half-way between source columns 0 and 1.
    const Bytes square = {10, 21, 10, 21};
    const Resized r = Resample(square, 2, 2, 4, 4, 1, 1);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ((Bytes{10, 15, 21, 21}), Bytes(r.pixels.begin(), r.pixels.begin() + 4)); // 15.5 truncates to 15; column 3 reflects onto 1
}

TEST(FilterResize, BandsOnThePoolGiveTheSameResult)
{
    const Bytes source = RandomRow(50 * 37 * 3, 23);
    for (UINT tw : {20u, 21u, 77u}) {
        const Resized alone = Resample(source, 50, 37, tw, 29, 3, 8, kNoThreads);
        const Resized pooled = Resample(source, 50, 37, tw, 29, 3, 8, 0);
        ASSERT_TRUE(alone.ok && pooled.ok) << tw;
        EXPECT_EQ(alone.pixels, pooled.pixels) << tw;
    }
}

TEST(FilterResize, CancellingStopsAfterTheFirstColumn)
{
    struct Calls {
        int count = 0;
    } calls;
    ISSetProgressCallback(
        [](UINT, UINT, void* user) {
            ++static_cast<Calls*>(user)->count;
            return 0;
        },
        &calls);
    const Bytes source = RandomRow(30 * 10, 4);
    const Resized r = Resample(source, 30, 10, 15, 5, 1, 1);
    ISSetProgressCallback(nullptr, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(14, r.error);
    EXPECT_EQ(1, calls.count);
    EXPECT_NE(0xEE, r.pixels[0]);  // column 0 written
    EXPECT_EQ(0xEE, r.pixels[1]);  // column 1 not
}

} // namespace
