#include "imaging/palette/ColorMatch.h"

#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VevArevoz;

namespace {

RGBQUAD Entry(BYTE red, BYTE green, BYTE blue)
{
    return {blue, green, red, 0};
}

// The first entry with the smallest squared distance, found the plain way.
int Closest(const std::vector<RGBQUAD>& palette, int red, int green, int blue)
{
    int best = -1, bestDistance = 0;
    for (size_t i = 0; i < palette.size(); ++i) {
        const int dr = palette[i].rgbRed - red, dg = palette[i].rgbGreen - green, db = palette[i].rgbBlue - blue;
        const int distance = dr * dr + dg * dg + db * db;
        if (best < 0 || distance < bestDistance)
            best = static_cast<int>(i), bestDistance = distance;
    }
    return best;
}

TEST(ColorMatch, BlackAndWhite)
{
    CISImgColorMatch matcher;
    EXPECT_EQ(0, matcher.FindClosestColor(200, 200, 200)); // no palette yet
    EXPECT_EQ(0u, matcher.CachedCount());
    const RGBQUAD palette[2] = {Entry(0, 0, 0), Entry(255, 255, 255)};
    matcher.SetPalette(palette, 2);
    EXPECT_EQ(0, matcher.FindClosestColor(100, 100, 100));
    EXPECT_EQ(1, matcher.FindClosestColor(200, 200, 200));
    // 3 x 127^2 = 48,387 to white against 3 x 128^2 = 49,152 to black.
    EXPECT_EQ(1, matcher.FindClosestColor(128, 128, 128));
    EXPECT_EQ(0, matcher.FindClosestColor(127, 127, 127));

    const RGBQUAD twins[3] = {Entry(9, 9, 9), Entry(50, 60, 70), Entry(50, 60, 70)};
    matcher.SetPalette(twins, 3);
    EXPECT_EQ(1, matcher.FindClosestColor(52, 61, 69));
    EXPECT_EQ(1, matcher.FindClosestColor(50, 60, 70));
}

TEST(ColorMatch, CacheAndPaletteChanges)
{
    std::vector<RGBQUAD> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back(Entry(static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2)));
    CISImgColorMatch matcher;
    matcher.SetPalette(palette.data(), 256);
    // 256 different colours: the 256th miss finds 255 answers cached and starts over.
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(i, matcher.FindClosestColor(static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2)));
        EXPECT_EQ(i < 255 ? static_cast<UINT>(i + 1) : 1u, matcher.CachedCount()) << i;
    }
    EXPECT_EQ(0, matcher.FindClosestColor(0, 255, 0));
    EXPECT_EQ(2u, matcher.CachedCount());
    EXPECT_EQ(0, matcher.FindClosestColor(0, 255, 0)); // answered from the cache
    EXPECT_EQ(2u, matcher.CachedCount());

    // A null palette keeps the palette but forgets the answers.
    matcher.SetPalette(nullptr, 7);
    EXPECT_EQ(0u, matcher.CachedCount());
    EXPECT_EQ(200, matcher.FindClosestColor(200, 55, 100));

    // A new palette is searched afresh, not answered from the old one's cache.
    const RGBQUAD grey[1] = {Entry(128, 128, 128)};
    matcher.SetPalette(grey, 1);
    EXPECT_EQ(0, matcher.FindClosestColor(200, 55, 100));

    // At most 256 entries are taken: an exact match at entry 300 is never seen.
    std::vector<RGBQUAD> longPalette(301, Entry(0, 0, 0));
    longPalette[300] = Entry(77, 88, 99);
    matcher.SetPalette(longPalette.data(), 301);
    EXPECT_EQ(0, matcher.FindClosestColor(77, 88, 99));
}

// Random palettes with repeated entries, asked for colours that repeat, so that
// answers come from both the search and the cache.
TEST(ColorMatch, AgreesWithAPlainSearch)
{
    for (UINT count : {1u, 5u, 64u, 256u}) {
        const Bytes bytes = RandomRow(3 * count, count);
        std::vector<RGBQUAD> palette;
        for (UINT i = 0; i < count; ++i)
            palette.push_back(Entry(bytes[3 * i] & 0xF0, bytes[3 * i + 1] & 0xF0, bytes[3 * i + 2] & 0xF0));
        CISImgColorMatch matcher;
        matcher.SetPalette(palette.data(), count);
        const Bytes colours = RandomRow(3 * 600, count + 1);
        for (int round = 0; round < 2; ++round)
            for (UINT i = 0; i < 600; ++i) {
                const BYTE r = colours[3 * i], g = colours[3 * i + 1] & 0x3F, b = colours[3 * i + 2] | 0xC0;
                ASSERT_EQ(Closest(palette, r, g, b), matcher.FindClosestColor(r, g, b)) << count << " " << i;
            }
    }
}

} // namespace
