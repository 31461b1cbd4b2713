#include "imaging/ImgApi.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/ThreadState.h"
#include "imaging/palette/Quantize.h"

#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <tuple>

using namespace VevArevoz;

namespace {

using Colour = std::array<BYTE, 3>; // red, green, blue

// Rows of 3-byte pixels, red first, cycling through `colours`.
Bytes Image(const std::vector<Colour>& colours, UINT width, UINT height)
{
    Bytes pixels;
    for (UINT i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), colours[i % colours.size()].begin(), colours[i % colours.size()].end());
    return pixels;
}

Colour EntryColour(const RGBQUAD& entry)
{
    return {entry.rgbRed, entry.rgbGreen, entry.rgbBlue};
}

std::set<Colour> PaletteColours(const RGBQUAD* palette, UINT count)
{
    std::set<Colour> colours;
    for (UINT i = 0; i < count; ++i)
        colours.insert(EntryColour(palette[i]));
    return colours;
}

// Ten colours that differ in their top five bits.
const std::vector<Colour> kTen = {{{0, 0, 0}},     {{248, 0, 0}},   {{0, 248, 0}},   {{0, 0, 248}},
                                  {{128, 64, 32}}, {{8, 16, 24}},   {{200, 100, 0}}, {{255, 255, 255}},
                                  {{40, 80, 160}}, {{96, 96, 96}}};

TEST(Quantize, BuildersFindEveryColourOfASmallImage)
{
    const Bytes pixels = Image(kTen, 10, 7);
    RGBQUAD marker;
    marker.rgbBlue = marker.rgbGreen = marker.rgbRed = marker.rgbReserved = 0x5A;

    std::vector<RGBQUAD> palette(256, marker);
    CISImgQuantize tree;
    EXPECT_EQ(10u, tree.BuildPalette(pixels.data(), 10, 7, 30, 256, palette.data(), 0));
    EXPECT_EQ(std::set<Colour>(kTen.begin(), kTen.end()), PaletteColours(palette.data(), 10));
    for (UINT i = 10; i < 256; ++i)
        EXPECT_EQ((Colour{0, 0, 0}), EntryColour(palette[i])) << i;
    EXPECT_EQ(0x5A, palette[3].rgbReserved); // the fourth byte is never written

    std::fill(palette.begin(), palette.end(), marker);
    CISImgOctree octree;
    EXPECT_EQ(10u, octree.Build(pixels.data(), 10, 7, 30, 256, palette.data(), 0));
    EXPECT_EQ(std::set<Colour>(kTen.begin(), kTen.end()), PaletteColours(palette.data(), 10));
    EXPECT_EQ((Colour{0x5A, 0x5A, 0x5A}), EntryColour(palette[10]));
}

TEST(Quantize, OneColourAndOneLeaf)
{
    const Bytes single = Image({{{17, 34, 51}}}, 5, 5);
    RGBQUAD palette[256] = {};
    CISImgQuantize tree;
    EXPECT_EQ(1u, tree.BuildPalette(single.data(), 5, 5, 15, 300, palette, 0)); // 300 taken as 256
    EXPECT_EQ((Colour{17, 34, 51}), EntryColour(palette[0]));
    CISImgOctree octree;
    EXPECT_EQ(1u, octree.Build(single.data(), 5, 5, 15, 256, palette, 0));
    EXPECT_EQ((Colour{17, 34, 51}), EntryColour(palette[0]));

    // One wanted colour: the truncated mean of all pixels.
    const Bytes two = Image({{{10, 20, 31}}, {{11, 21, 30}}}, 2, 1);
    EXPECT_EQ(1u, octree.Build(two.data(), 2, 1, 6, 1, palette, 0));
    EXPECT_EQ((Colour{10, 20, 30}), EntryColour(palette[0]));
}

TEST(Quantize, BlueFirstImagesGiveTheSamePaletteAndIndices)
{
    const Bytes rgb = RandomRow(3 * 24 * 9, 41);
    Bytes bgr = rgb;
    for (size_t i = 0; i < bgr.size(); i += 3)
        std::swap(bgr[i], bgr[i + 2]);
    for (int kind : {0, 1}) {
        RGBQUAD fromRgb[256] = {}, fromBgr[256] = {};
        Bytes indicesRgb(24 * 9), indicesBgr(24 * 9);
        CISImgOp op;
        ASSERT_TRUE(op.ISQuantizeRGBTo8Bit(rgb.data(), indicesRgb.data(), 24, 9, 72, 24, 13, fromRgb, kind, 20, 4));
        ASSERT_TRUE(op.ISQuantizeRGBTo8Bit(bgr.data(), indicesBgr.data(), 24, 9, 72, 24, 13, fromBgr, kind, 20, 5));
        EXPECT_EQ(0, std::memcmp(fromRgb, fromBgr, sizeof fromRgb)) << kind;
        EXPECT_EQ(indicesRgb, indicesBgr) << kind;
    }
}

TEST(Quantize, DitheringPaletteColoursKeepsTheirIndices)
{
    const std::vector<Colour> colours = {{{255, 0, 0}}, {{0, 128, 0}}, {{20, 20, 200}}, {{250, 250, 250}}};
    RGBQUAD palette[4];
    for (int i = 0; i < 4; ++i)
        palette[i] = {colours[i][2], colours[i][1], colours[i][0], 0};
    const Bytes pixels = Image(colours, 7, 5); // 7 columns: the colours move along every row
    for (int kind : {0, 1}) {
        Bytes indices(7 * 5, 0xEE);
        CISImgQuantize quantize;
        quantize.ditherKind = kind;
        ASSERT_TRUE(quantize.Dither(pixels.data(), indices.data(), 7, 5, 21, 7, 4, palette, 0));
        for (UINT i = 0; i < 35; ++i)
            EXPECT_EQ(i % 4, indices[i]) << "kind " << kind << " pixel " << i;
    }
}

TEST(Quantize, FourBytePixelsSkipTheirFourthByte)
{
    const Bytes rgb = RandomRow(3 * 16 * 6, 7);
    Bytes rgba;
    for (size_t i = 0; i < rgb.size(); i += 3)
        rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], static_cast<BYTE>(i)});
    for (DWORD builder : {0u, 4u}) {
        RGBQUAD three[256] = {}, four[256] = {};
        Bytes indices3(16 * 6), indices4(16 * 6);
        CISImgOp op;
        ASSERT_TRUE(op.ISQuantizeRGBTo8Bit(rgb.data(), indices3.data(), 16, 6, 48, 16, 20, three, 1, 20, builder));
        ASSERT_TRUE(op.ISQuantizeRGBTo8Bit(rgba.data(), indices4.data(), 16, 6, 64, 16, 20, four, 1, 20, builder | 2));
        EXPECT_EQ(0, std::memcmp(three, four, sizeof three)) << builder;
        EXPECT_EQ(indices3, indices4) << builder;
    }
}

TEST(Quantize, BadArgumentsAndCancelling)
{
    const Bytes pixels = RandomRow(3 * 8 * 8, 3);
    RGBQUAD palette[256] = {};
    Bytes indices(64);
    struct Case {
        const char* name;
        const BYTE* source;
        BYTE* target;
        UINT sourceStride, targetStride, colours;
        DWORD flags;
        int error;
    } cases[] = {
        {"no source", nullptr, indices.data(), 24, 8, 16, 0, 5},
        {"no target", pixels.data(), nullptr, 24, 8, 16, 0, 5},
        {"short source stride", pixels.data(), indices.data(), 23, 8, 16, 0, 5},
        {"short target stride", pixels.data(), indices.data(), 24, 7, 16, 0, 5},
        {"octree without a colour", pixels.data(), indices.data(), 24, 8, 0, 4, 17},
        {"257 colours to dither", pixels.data(), indices.data(), 24, 8, 257, 4, 5},
    };
    for (const Case& c : cases) {
        CISImgOp op;
        EXPECT_FALSE(op.ISQuantizeRGBTo8Bit(c.source, c.target, 8, 8, c.sourceStride, c.targetStride, c.colours,
                                            palette, 1, 20, c.flags))
            << c.name;
        EXPECT_EQ(c.error, op.error) << c.name;
    }
    CISImgOp op;
    EXPECT_FALSE(op.ISDitherToPalette(pixels.data(), indices.data(), 8, 8, 24, 8, 0, palette, 1, 20, 0));
    EXPECT_EQ(5, op.error);

    // The outermost call reports progress; a zero answer cancels with 14.
    struct Reports {
        std::vector<std::pair<UINT, UINT>> seen;
        UINT stopAt;
    };
    auto report = [](UINT done, UINT total, void* user) -> int {
        auto* r = static_cast<Reports*>(user);
        r->seen.emplace_back(done, total);
        return done == r->stopAt && total == 8 ? 0 : 1;
    };
    for (DWORD flags : {0u, 4u}) {
        Reports all{{}, ~0u}, stopped{{}, 3};
        ISSetProgressCallback(report, &all);
        EXPECT_TRUE(img_QuantizeRGBTo8Bit(pixels.data(), 8, 8, 24, indices.data(), 8, 16, palette, 1, 20, flags));
        ISSetProgressCallback(report, &stopped);
        EXPECT_FALSE(img_QuantizeRGBTo8Bit(pixels.data(), 8, 8, 24, indices.data(), 8, 16, palette, 1, 20, flags));
        EXPECT_EQ(14, img_LastError());
        ISSetProgressCallback(nullptr, nullptr);
        // The colour tree's four steps or the octree's eight rows, then the ditherer's rows.
        const size_t builder = flags ? 8 : 4;
        ASSERT_EQ(builder + 8, all.seen.size()) << flags;
        EXPECT_EQ(std::make_pair(builder == 4 ? 3u : 7u, builder == 4 ? 4u : 8u), all.seen[builder - 1]);
        EXPECT_EQ(std::make_pair(7u, 8u), all.seen.back());
    }
}

TEST(Quantize, EntryLimitsTheColourCount)
{
    const Bytes pixels = RandomRow(3 * 64 * 64, 11);
    Bytes indices(64 * 64);
    RGBQUAD palette[256];
    std::memset(palette, 0x77, sizeof palette);
    ASSERT_TRUE(img_QuantizeRGBTo8Bit(pixels.data(), 64, 64, 192, indices.data(), 64, 0, palette, 1, 20, 0));
    EXPECT_EQ(0, img_LastError());
    EXPECT_EQ(0x77, palette[1].rgbRed); // one entry written
    EXPECT_TRUE(std::all_of(indices.begin(), indices.end(), [](BYTE i) { return i == 0; }));

    ASSERT_TRUE(img_QuantizeRGBTo8Bit(pixels.data(), 64, 64, 192, indices.data(), 64, 300, palette, 1, 20, 0));
    EXPECT_EQ(256u, PaletteColours(palette, 256).size());
    EXPECT_FALSE(img_RGBTo8BitDithered(pixels.data(), 64, 64, 192, indices.data(), 64, 300, palette, 1, 20, 0));
    EXPECT_EQ(5, img_LastError());
}

} // namespace
