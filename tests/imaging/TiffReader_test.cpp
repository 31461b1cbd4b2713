// The TIFF reader against files written by Pillow, ImageMagick and libtiff's tools
// (TiffFixtures.py; tiffcp for compressions, tiles, planes and pages, tiffset for
// orientations and tags): every depth, the DIB layout, bilevel photometrics, palettes,
// orientations, pages, progress and cancelling, libtiff's messages, and cut or damaged
// files.
#include "imaging/ImgApi.h"
#include "imaging/base/Resolution.h"
#include "imaging/base/ThreadState.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/MemorySource.h"
#include "imaging/readers/GenericReader.h"
#include "imaging/readers/TiffReader.h"

#include "tests/imaging/AllocationWatch.h"
#include "tests/imaging/HostImages.h"
#include "tests/imaging/ProgressScope.h"
#include "tests/imaging/ReaderTests.h"
#include "tests/imaging/ScratchFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

using namespace VevArevoz;

namespace {

constexpr int kWidth = 11, kHeight = 6, kPixels = kWidth * kHeight;
constexpr int kBigWidth = 40, kBigHeight = 20;

const std::string kFixtures = ScriptProgram("TiffFixtures.py");
HostFixtures File(kFixtures.c_str());

// Bytes of the rows a read delivers (DIB: the header and palette included).
size_t Delivered(int width, int height, UINT depth, DWORD flags)
{
    if (flags & kISTIFFDIB)
        return 0;
    return RowBytes(width, depth, (flags & kISTIFFPadRows) != 0) * height;
}

Decoded ReadTIFF(const Bytes& file, UINT depth, DWORD flags = 0, RGBQUAD* palette = nullptr, int page = 0)
{
    RGBQUAD own[256];
    return ReadMemory(
        file,
        [&](CISIO* s, int* w, int* h) {
            return img_ReadTIFF(s, w, h, depth, palette ? palette : own, page, flags);
        },
        [&](int w, int h) { return Delivered(w, h, depth, flags); });
}

// As ReadTIFF at 24 bits, from a file source over a scratch copy of `file` named `name`.
Decoded ReadTIFFFile(const wchar_t* name, const Bytes& file)
{
    return ReadSource(
        img_OpenFileSourceW(ScratchFile(name, file).c_str()),
        [](CISIO* s, int* w, int* h) { return img_ReadTIFF(s, w, h, 24, nullptr, 0, 0); },
        [](int w, int h) { return Delivered(w, h, 24, 0); });
}

// A DIB read: the whole block (header, palette, rows).
Decoded ReadDIB(const Bytes& file, size_t bytes, DWORD flags = kISTIFFDIB)
{
    return ReadMemory(
        file, [&](CISIO* s, int* w, int* h) { return img_ReadTIFF(s, w, h, 0, nullptr, 0, flags); },
        [&](int, int) { return bytes; });
}

// Packed 1-bit rows (1 = black) of one byte a pixel (1 = black).
Bytes Pack1(const Bytes& bits, int width, int height)
{
    const size_t stride = (width + 7) / 8;
    Bytes rows(stride * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (bits[y * width + x])
                rows[y * stride + x / 8] |= 0x80 >> (x % 8);
    return rows;
}

// 1-bit rows of `stride` bytes with the bits after each row's last pixel cleared (the
// reader leaves them undefined).
Bytes Masked(Bytes rows, int width, size_t stride)
{
    const BYTE used = width % 8 ? BYTE(0xFF << (8 - width % 8)) : 0xFF;
    const size_t last = (width - 1) / 8;
    for (size_t at = 0; at + stride <= rows.size(); at += stride) {
        rows[at + last] &= used;
        for (size_t i = last + 1; i < stride; ++i)
            rows[at + i] = 0;
    }
    return rows;
}

// White (1 in Pillow's bits) is 0 in the reader's rows.
Bytes Black(const Bytes& pillowBits)
{
    Bytes black(pillowBits);
    for (BYTE& b : black)
        b = b ? 0 : 1;
    return black;
}

Bytes Rgb(const Bytes& rgba)
{
    Bytes rgb;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
    return rgb;
}

// img_GetTIFFAlpha over a memory source: what it tells, -1 when it fails, and the last
// error.
std::pair<int, int> AlphaOf(const Bytes& file, int page = 0)
{
    CISIO* source = img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    BOOL alpha = -1;
    const BOOL told = img_GetTIFFAlpha(source, page, &alpha);
    const int error = img_LastError();
    img_CloseSource(source);
    return {told ? alpha : -1, error};
}

TEST(TiffReader, ColourAtEveryCompression)
{
    for (const char* name : {"rgb.tif", "rgb_lzw.tif", "rgb_zip.tif", "rgb_packbits.tif", "rgb_planes.tif"}) {
        const Decoded got = ReadTIFF(File(name), 24);
        EXPECT_EQ(0, got.error) << name;
        EXPECT_EQ(kWidth, got.width) << name;
        EXPECT_EQ(kHeight, got.height) << name;
        EXPECT_EQ(File("rgb.rgb"), got.pixels) << name;
    }
    // JPEG is lossy: compared with Pillow's own decoding of the same file.
    const Decoded jpeg = ReadTIFF(File("rgb_jpeg.tif"), 24);
    ASSERT_EQ(0, jpeg.error);
    ASSERT_EQ(File("rgb_jpeg.rgb").size(), jpeg.pixels.size());
    for (size_t i = 0; i < jpeg.pixels.size(); ++i)
        EXPECT_NEAR(File("rgb_jpeg.rgb")[i], jpeg.pixels[i], 2) << i;

    // Tiles with partial tiles at the right and bottom edges.
    const Decoded tiled = ReadTIFF(File("big_tiled.tif"), 24);
    EXPECT_EQ(0, tiled.error);
    EXPECT_EQ(File("big.rgb"), tiled.pixels);

    // 32 bits: opaque RGB gets alpha 255; blue first with flag 64; padded 24-bit rows.
    const Decoded rgba = ReadTIFF(File("rgb.tif"), 32);
    ASSERT_EQ(size_t{4} * kPixels, rgba.pixels.size());
    EXPECT_EQ(File("rgb.rgb"), Rgb(rgba.pixels));
    EXPECT_EQ(255, rgba.pixels[3]);
    const Decoded bgr = ReadTIFF(File("rgb.tif"), 24, kISTIFFBlueFirst | kISTIFFPadRows);
    ASSERT_EQ(size_t{36} * kHeight, bgr.pixels.size());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(File("rgb.rgb")[(y * kWidth + x) * 3 + 2 - k], bgr.pixels[y * 36 + x * 3 + k]);
}

TEST(TiffReader, AlphaAndCMYK)
{
    // Unassociated alpha comes out as stored at 32 bits; the 24-bit read keeps the
    // colours libtiff multiplies by their alpha for drawing.
    const Decoded rgba = ReadTIFF(File("rgba.tif"), 32);
    ASSERT_EQ(0, rgba.error);
    const Bytes& source = File("rgba.rgba");
    EXPECT_EQ(source, rgba.pixels);
    const Decoded composed = ReadTIFF(File("rgba.tif"), 24);
    ASSERT_EQ(0, composed.error);
    ASSERT_EQ(source.size() / 4 * 3, composed.pixels.size());
    for (size_t i = 0; i < source.size() / 4; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ((source[4 * i + k] * source[4 * i + 3] + 127) / 255, composed.pixels[3 * i + k]) << i;
    // Gray with alpha: the gray for all three colours, the alpha as stored.
    const Decoded la = ReadTIFF(File("la.tif"), 32);
    ASSERT_EQ(0, la.error);
    for (int i = 0; i < kPixels; ++i) {
        const BYTE g = File("la.la")[2 * i], a = File("la.la")[2 * i + 1];
        EXPECT_EQ((Bytes{g, g, g, a}), Bytes(la.pixels.begin() + 4 * i, la.pixels.begin() + 4 * i + 4)) << i;
    }
    // CMYK kept as it is with flag 4; converted by libtiff's formula without it.
    EXPECT_EQ(File("cmyk.cmyk"), ReadTIFF(File("cmyk.tif"), 32, kISTIFFKeepCMYK).pixels);
    const Decoded rgb = ReadTIFF(File("cmyk.tif"), 24);
    ASSERT_EQ(size_t{3} * kPixels, rgb.pixels.size());
    for (int i = 0; i < kPixels; ++i) {
        const BYTE* c = &File("cmyk.cmyk")[4 * i];
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ((255 - c[3]) * (255 - c[k]) / 255, rgb.pixels[3 * i + k]) << i;
    }
}

// Every kind of alpha comes out unassociated at 32 bits, as the other readers give it:
// stored unassociated, as it is; stored associated (premultiplied), divided by its alpha
// again, so that drawing multiplies it once; at 16 bits the high bytes. img_GetTIFFAlpha
// tells the pages with alpha from those without (AlphaQueryAgreesWithTheRead below has
// every layout).
TEST(TiffReader, AlphaComesOutUnassociated)
{
    const Bytes& source = File("rgba.rgba");
    Bytes la(size_t{4} * kPixels);
    for (int i = 0; i < kPixels; ++i) {
        const BYTE g = File("la.la")[2 * i];
        la[4 * i] = la[4 * i + 1] = la[4 * i + 2] = g;
        la[4 * i + 3] = File("la.la")[2 * i + 1];
    }
    const struct {
        const char* file;
        const Bytes& expected;
        bool premultiplied; // in the file
    } cases[] = {
        {"rgba_unassociated8.tif", source, false}, {"rgba_unassociated16.tif", source, false},
        {"rgba_associated8.tif", source, true},    {"rgba_associated16.tif", source, true},
        {"rgba.tif", source, false},               {"la.tif", la, false},
        {"la16.tif", la, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ((std::pair<int, int>(TRUE, 0)), AlphaOf(File(c.file)));
        const Decoded got = ReadTIFF(File(c.file), 32);
        ASSERT_EQ(0, got.error);
        ASSERT_EQ(c.expected.size(), got.pixels.size());
        for (int i = 0; i < kPixels; ++i) {
            const BYTE a = c.expected[4 * i + 3];
            ASSERT_EQ(a, got.pixels[4 * i + 3]) << i;
            for (int k = 0; k < 3; ++k) {
                if (!c.premultiplied) {
                    EXPECT_EQ(c.expected[4 * i + k], got.pixels[4 * i + k]) << i;
                } else if (a == 0) {
                    EXPECT_EQ(0, got.pixels[4 * i + k]) << i; // nothing to divide
                } else {
                    // Premultiplied into whole numbers, a colour is known to 255 / a / 2.
                    // Multiplied twice, it would be off by about c x (255 - a) / 255.
                    EXPECT_NEAR(c.expected[4 * i + k], got.pixels[4 * i + k], 128 / a + 1) << i << " alpha " << int(a);
                }
            }
        }
    }
    // Pages without alpha; a page that is not there; no output.
    for (const char* file : {"rgb.tif", "gray8.tif", "pal8.tif", "cmyk.tif", "bw_g4.tif", "rgb16.tif"})
        EXPECT_EQ((std::pair<int, int>(0, 0)), AlphaOf(File(file))) << file;
    EXPECT_EQ((std::pair<int, int>(-1, 5)), AlphaOf(File("rgba.tif"), 1));
    EXPECT_FALSE(img_GetTIFFAlpha(nullptr, 0, nullptr));
    EXPECT_EQ(5, img_LastError());
    const Bytes& file = File("rgba.tif");
    CISIO* opened = img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    EXPECT_FALSE(img_GetTIFFAlpha(opened, 0, nullptr));
    EXPECT_EQ(5, img_LastError());
    img_CloseSource(opened);
}

// The alpha query and the 32-bit read agree on every layout of a page: the query says
// the page has alpha exactly when the read delivers a pixel that is not opaque, and the
// read delivers the stored alpha of the page's first extra sample, whatever samples
// follow it. An extra sample marked unspecified, or not marked at all, is no alpha
// (padding, as a fourth sample of 0 often is): the page reads opaque, with its colours as
// stored at 32 bits and at 24 (as the viewers read a picture without alpha). Neither is
// the black of CMYK, in planes either.
TEST(TiffReader, AlphaQueryAgreesWithTheRead)
{
    const struct {
        const char* name;
        bool alpha;
        bool stored; // the colours as stored (alpha_NAME.rgb)
    } cases[] = {
        {"rgb_unassociated", true, false},
        {"rgb_associated", true, false},
        {"rgb16_unassociated", true, false},
        {"rgb_planes", true, false},
        {"rgb_tiles", true, false},
        {"rgb_unspecified", false, true},
        {"rgb16_unspecified", false, true},
        {"rgb_planes_unspecified", false, true},
        {"rgb_untagged", false, true},
        {"rgbx", false, true},
        {"rgb", false, true},
        {"gray_alpha", true, false},
        {"gray16_alpha", true, false},
        {"gray_planes", true, false},
        {"gray_alpha_padding", true, false},
        {"gray_alpha_alpha", true, false},
        {"gray16_alpha_padding", true, false},
        {"gray_unspecified", false, true},
        {"palette_alpha", true, false},
        {"palette_unspecified", false, true},
        {"palette", false, true},
        {"cmyk", false, false},
        {"cmyk_planes", false, false},
    };
    for (const auto& c : cases) {
        const std::string name = std::string("alpha_") + c.name;
        SCOPED_TRACE(name);
        const Bytes& file = File(name + ".tif");
        EXPECT_EQ((std::pair<int, int>(c.alpha, 0)), AlphaOf(file));
        const Decoded got = ReadTIFF(file, 32);
        EXPECT_EQ(0, got.error);
        if (got.pixels.size() != size_t{4} * kPixels) {
            ADD_FAILURE() << got.pixels.size() << " bytes read";
            continue;
        }
        Bytes alpha;
        for (int i = 0; i < kPixels; ++i)
            alpha.push_back(got.pixels[4 * i + 3]);
        EXPECT_EQ(c.alpha, std::count(alpha.begin(), alpha.end(), BYTE{255}) != kPixels);
        EXPECT_EQ(File(name + ".a"), alpha);
        if (c.stored) {
            EXPECT_EQ(File(name + ".rgb"), Rgb(got.pixels));
            EXPECT_EQ(File(name + ".rgb"), ReadTIFF(file, 24).pixels);
        }
    }
}

TEST(TiffReader, CommonStripsReadDirectly)
{
    // 8-bit RGB and gray strips go straight into the output (LZW here, Deflate through
    // libdeflate, on the worker pool when there are many): the same pixels as libtiff's
    // RGBA conversion gives, at 24 and 32 bits and through img_ReadImage.
    const struct {
        const char* file;
        const char* expected;
        int width, height;
    } cases[] = {
        {"many_lzw.tif", "many.rgb", 96, 64},    {"many_lzw2.tif", "many.rgb", 96, 64},
        {"many_zip.tif", "many.rgb", 96, 64},    {"many_zip2.tif", "many.rgb", 96, 64},
        {"manyg_lzw.tif", "manyg.gray", 96, 64}, {"manyg_lzw2.tif", "manyg.gray", 96, 64},
        {"manyg_zip.tif", "manyg.gray", 96, 64}, {"manyg_zip2.tif", "manyg.gray", 96, 64},
        {"noise_lzw.tif", "noise.rgb", 300, 200}, {"rgb_lzw.tif", "rgb.rgb", kWidth, kHeight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes& stored = File(c.expected);
        const size_t pixels = static_cast<size_t>(c.width) * c.height;
        const bool gray = stored.size() == pixels;
        Bytes rgb, rgba;
        for (size_t i = 0; i < pixels; ++i) {
            for (int k = 0; k < 3; ++k) {
                rgb.push_back(stored[gray ? i : 3 * i + k]);
                rgba.push_back(rgb.back());
            }
            rgba.push_back(255);
        }
        const Decoded three = ReadTIFF(File(c.file), 24);
        EXPECT_EQ(0, three.error);
        EXPECT_EQ(c.width, three.width);
        EXPECT_EQ(rgb, three.pixels);
        EXPECT_EQ(rgba, ReadTIFF(File(c.file), 32).pixels);
        EXPECT_EQ(rgb, ReadImageMemory(File(c.file), 0, rgb.size()).pixels);
        // From a file the raw strips are read out first instead of decoded where they lie.
        const Decoded fromFile = ReadTIFFFile(L"strips.tif", File(c.file));
        EXPECT_EQ(0, fromFile.error);
        EXPECT_EQ(rgb, fromFile.pixels);
    }
    // A strip that cannot be decoded fails the read as libtiff's conversion does, from
    // memory and from a file.
    const Decoded bad = ReadTIFF(File("many_lzw_badstrip.tif"), 24);
    EXPECT_EQ(20, bad.error);
    EXPECT_FALSE(bad.returned);
    const Decoded badFromFile = ReadTIFFFile(L"badstrip.tif", File("many_lzw_badstrip.tif"));
    EXPECT_EQ(20, badFromFile.error);
    EXPECT_FALSE(badFromFile.returned);
}

TEST(TiffReader, GrayAndPaletteAtEightBits)
{
    RGBQUAD palette[256];
    const Decoded gray = ReadTIFF(File("gray8.tif"), 8, 0, palette);
    EXPECT_EQ(0, gray.error);
    EXPECT_EQ(File("gray8.gray"), gray.pixels);
    EXPECT_EQ(200, palette[200].rgbGreen);

    // 16-bit gray scaled to 8 bits: v x 255 / 65535.
    const Decoded wide = ReadTIFF(File("gray16.tif"), 8, 0, palette);
    ASSERT_EQ(0, wide.error);
    const Bytes& samples = File("gray16.raw");
    for (int i = 0; i < kPixels; ++i)
        EXPECT_EQ((samples[2 * i] | samples[2 * i + 1] << 8) * 255 / 65535, wide.pixels[i]) << i;
    EXPECT_EQ(255, wide.pixels[1]);
    EXPECT_EQ(127, wide.pixels[2]);

    // 4-bit gray: indices 0 to 15 through a ramp that reaches white.
    const Decoded four = ReadTIFF(File("gray4.tif"), 8, 0, palette);
    ASSERT_EQ(0, four.error);
    for (int i = 0; i < kPixels; ++i)
        EXPECT_EQ(File("gray4.gray")[i], palette[four.pixels[i]].rgbRed) << i;
    EXPECT_EQ(255, palette[15].rgbBlue);

    // A palette image: Pillow stores the map entries as v x 256, read back as that
    // x 255 / 65535.
    const Decoded pal = ReadTIFF(File("pal8.tif"), 8, 0, palette);
    EXPECT_EQ(0, pal.error);
    EXPECT_EQ(File("pal8.idx"), pal.pixels);
    const auto stored = [](BYTE v) { return (v << 8) * 255 / 65535; };
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(stored(File("pal8.pal")[3 * i]), palette[i].rgbRed) << i;
        EXPECT_EQ(stored(File("pal8.pal")[3 * i + 2]), palette[i].rgbBlue) << i;
    }

    EXPECT_EQ(File("bigg.gray"), ReadTIFF(File("bigg_tiled.tif"), 8, 0, palette).pixels);
    // Rows padded to 4 bytes.
    const Decoded padded = ReadTIFF(File("gray8.tif"), 8, kISTIFFPadRows, palette);
    ASSERT_EQ(size_t{12} * kHeight, padded.pixels.size());
    EXPECT_EQ(File("gray8.gray")[kWidth], padded.pixels[12]);
}

TEST(TiffReader, BilevelPhotometrics)
{
    const Bytes expected = Pack1(Black(File("bw.bits")), kWidth, kHeight);
    // Black-is-zero and white-is-zero pages give the same rows: 0 white, 1 black.
    for (const char* name : {"bw_white0.tif", "bw_miniswhite.tif", "bw_g4.tif", "bw_lzw.tif", "bw_lzw_nophoto.tif"}) {
        RGBQUAD palette[256] = {};
        const Decoded got = ReadTIFF(File(name), 1, 0, palette);
        EXPECT_EQ(0, got.error) << name;
        EXPECT_EQ(expected, Masked(got.pixels, kWidth, 2)) << name;
        EXPECT_EQ(255, palette[0].rgbRed) << name;
        EXPECT_EQ(0, palette[1].rgbRed) << name;
    }
    // Without a Photometric tag a CCITT page counts as white-is-zero: inverted.
    Bytes g4 = ReadTIFF(File("bw_g4_nophoto.tif"), 1).pixels;
    for (BYTE& b : g4)
        b = static_cast<BYTE>(~b);
    EXPECT_EQ(expected, Masked(g4, kWidth, 2));
    // Bottom-up rows with flag 8; tiles.
    const Bytes bottomUp = Masked(ReadTIFF(File("bw_white0.tif"), 1, kISTIFFBottomUp1).pixels, kWidth, 2);
    ASSERT_EQ(expected.size(), bottomUp.size());
    for (int y = 0; y < kHeight; ++y)
        EXPECT_EQ(0, std::memcmp(&expected[y * 2], &bottomUp[(kHeight - 1 - y) * 2], 2)) << y;
    EXPECT_EQ(Pack1(Black(File("big1.bits")), kBigWidth, kBigHeight),
              Masked(ReadTIFF(File("big1_tiled.tif"), 1).pixels, kBigWidth, 5));
}

TEST(TiffReader, SixteenBitAndFloatSamples)
{
    // ImageMagick's raw dump is big-endian; the reader's samples are in machine order.
    Bytes swapped = File("rgb16.raw");
    for (size_t i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    const Decoded wide = ReadTIFF(File("rgb16.tif"), 48);
    EXPECT_EQ(0, wide.error);
    EXPECT_EQ(swapped, wide.pixels);
    const Decoded tiled = ReadTIFF(File("big16_tiled.tif"), 48);
    ASSERT_EQ(size_t{6} * kBigWidth * kBigHeight, tiled.pixels.size());
    for (int i = 0; i < kBigWidth * kBigHeight * 3; ++i)
        ASSERT_EQ(File("big.rgb")[i], tiled.pixels[2 * i + 1]) << i; // v x 257: high byte v

    // Blue first with flag 64.
    const Decoded bgr = ReadTIFF(File("rgb16.tif"), 48, kISTIFFBlueFirst);
    ASSERT_EQ(swapped.size(), bgr.pixels.size());
    EXPECT_EQ(0, std::memcmp(&swapped[4], &bgr.pixels[0], 2));

    // Floats: blue, green, red, each v / 255.
    const Decoded floats = ReadTIFF(File("rgbf.tif"), 96);
    ASSERT_EQ(0, floats.error);
    ASSERT_EQ(size_t{12} * kPixels, floats.pixels.size());
    for (int i = 0; i < kPixels; ++i)
        for (int k = 0; k < 3; ++k) {
            float v;
            std::memcpy(&v, &floats.pixels[12 * i + 4 * k], 4);
            EXPECT_NEAR(File("rgb.rgb")[3 * i + 2 - k] / 255.0, v, 1e-6) << i;
        }

    const struct {
        const char* file;
        UINT depth;
        int error;
    } refused[] = {
        {"rgb.tif", 48, 28},    {"rgb16.tif", 64, 28}, {"gray8.tif", 16, 28}, {"rgb.tif", 96, 28},
        {"rgb.tif", 8, 28},     {"cmyk.tif", 8, 28},   {"rgb.tif", 12, 5},    {"rgbf.tif", 24, 20},
        {"gray8.tif", 1, 28},
    };
    for (const auto& r : refused) {
        const Decoded got = ReadTIFF(File(r.file), r.depth);
        EXPECT_EQ(r.error, got.error) << r.file << " at " << r.depth;
        EXPECT_FALSE(got.returned) << r.file << " at " << r.depth;
    }
    // Depths 1 and 8 need a palette.
    const Bytes& gray = File("gray8.tif");
    CISIO* source = img_OpenMemorySource(gray.data(), static_cast<DWORD>(gray.size()));
    int width = 0, height = 0;
    EXPECT_EQ(nullptr, img_ReadTIFF(source, &width, &height, 8, nullptr, 0, 0));
    EXPECT_EQ(5, img_LastError());
    img_CloseSource(source);
}

TEST(TiffReader, OrientationsMatchPillowsUprightImage)
{
    for (int o = 2; o <= 8; ++o) {
        const std::string n = std::to_string(o);
        const bool turned = o >= 5;
        const int w = turned ? kHeight : kWidth, h = turned ? kWidth : kHeight;
        const Decoded rgb = ReadTIFF(File("orient" + n + ".tif"), 24);
        EXPECT_EQ(0, rgb.error) << o;
        EXPECT_EQ(w, rgb.width) << o;
        EXPECT_EQ(h, rgb.height) << o;
        EXPECT_EQ(File("orient" + n + ".rgb"), rgb.pixels) << o;
        EXPECT_EQ(File("gorient" + n + ".gray"), ReadTIFF(File("gorient" + n + ".tif"), 8).pixels) << o;
        EXPECT_EQ(Pack1(Black(File("borient" + n + ".bits")), w, h),
                  Masked(ReadTIFF(File("borient" + n + ".tif"), 1).pixels, w, (w + 7) / 8))
            << o;
        // Flag 1 ignores the tag.
        const Decoded ignored = ReadTIFF(File("orient" + n + ".tif"), 24, kISTIFFIgnoreOrientation);
        EXPECT_EQ(File("rgb.rgb"), ignored.pixels) << o;
    }
}

TEST(TiffReader, PackedDIBs)
{
    const auto header = [](const Decoded& d) {
        BITMAPINFOHEADER h = {};
        if (d.pixels.size() >= sizeof h)
            std::memcpy(&h, d.pixels.data(), sizeof h);
        return h;
    };
    // RGB: a 24-bit DIB, rows bottom-up at 36 bytes, blue first, 300 x 150 dpi.
    const Decoded rgb = ReadDIB(File("rgb.tif"), 40 + 36 * kHeight);
    ASSERT_EQ(0, rgb.error);
    BITMAPINFOHEADER h = header(rgb);
    EXPECT_EQ(24, h.biBitCount);
    EXPECT_EQ(kWidth, h.biWidth);
    EXPECT_EQ(kHeight, h.biHeight);
    EXPECT_EQ(36u * kHeight, h.biSizeImage);
    EXPECT_EQ(11800, h.biXPelsPerMeter);
    EXPECT_EQ(5900, h.biYPelsPerMeter);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(File("rgb.rgb")[(y * kWidth + x) * 3 + 2 - k],
                          rgb.pixels[40 + (kHeight - 1 - y) * 36 + x * 3 + k]);

    const Decoded rgba = ReadDIB(File("rgba.tif"), 40);
    EXPECT_EQ(32, header(rgba).biBitCount);
    const Decoded wide = ReadDIB(File("rgb16.tif"), 40);
    EXPECT_EQ(24, header(wide).biBitCount);

    // Gray: 1064 bytes (header and 256 entries) before the rows.
    const Decoded gray = ReadDIB(File("gray8.tif"), 1064 + 12 * kHeight);
    ASSERT_EQ(0, gray.error);
    EXPECT_EQ(8, header(gray).biBitCount);
    EXPECT_EQ(256u, header(gray).biClrUsed);
    EXPECT_EQ(File("gray8.gray")[0], gray.pixels[1064 + 12 * (kHeight - 1)]);
    EXPECT_EQ(77, gray.pixels[40 + 4 * 77]);

    // 1 bit: a 48-byte header (two entries, white then black), rows of 4 bytes.
    const Decoded one = ReadDIB(File("bw_g4.tif"), 48 + 4 * kHeight);
    ASSERT_EQ(0, one.error);
    EXPECT_EQ(1, header(one).biBitCount);
    EXPECT_EQ(2u, header(one).biClrUsed);
    EXPECT_EQ(255, one.pixels[40]);
    EXPECT_EQ(0, one.pixels[44]);
    const Bytes expected = Pack1(Black(File("bw.bits")), kWidth, kHeight);
    const Bytes rows = Masked(Bytes(one.pixels.begin() + 48, one.pixels.end()), kWidth, 4);
    for (int y = 0; y < kHeight; ++y)
        EXPECT_EQ(0, std::memcmp(&expected[y * 2], &rows[(kHeight - 1 - y) * 4], 2)) << y;

    // Orientation 6 turns the DIB too.
    const Decoded turned = ReadDIB(File("orient6.tif"), 40);
    EXPECT_EQ(kHeight, header(turned).biWidth);
    EXPECT_EQ(kWidth, header(turned).biHeight);
    // DIB and padded rows together are refused at 1 and 8 bits.
    EXPECT_EQ(5, ReadDIB(File("gray8.tif"), 0, kISTIFFDIB | kISTIFFPadRows).error);
}

TEST(TiffReader, DimensionsAndPages)
{
    const Bytes& file = File("pages.tif");
    CISIO* source = img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    int width = 0, height = 0, bits = 0;
    ISResolution resolution = {};
    EXPECT_TRUE(img_GetTIFFDims(source, 0, &width, &height, &bits, &resolution, 0));
    EXPECT_EQ(kWidth, width);
    EXPECT_EQ(kHeight, height);
    EXPECT_EQ(24, bits);
    EXPECT_EQ(300.0, resolution.x);
    EXPECT_EQ(150.0, resolution.y);
    EXPECT_EQ(2u, resolution.unit);
    EXPECT_TRUE(img_GetTIFFDims(source, 1, &width, &height, &bits, nullptr, 0));
    EXPECT_EQ(8, bits);
    EXPECT_FALSE(img_GetTIFFDims(source, 2, &width, &height, &bits, nullptr, 0));
    EXPECT_EQ(5, img_LastError());
    EXPECT_EQ(0, width);
    source->Close();
    EXPECT_FALSE(img_GetTIFFDims(source, 0, &width, &height, &bits, nullptr, 0));
    EXPECT_EQ(38, img_LastError());
    img_CloseSource(source);
    EXPECT_FALSE(img_GetTIFFDims(nullptr, 0, &width, &height, &bits, nullptr, 0));
    EXPECT_EQ(5, img_LastError());

    RGBQUAD palette[256];
    EXPECT_EQ(File("gray8.gray"), ReadTIFF(file, 8, 0, palette, 1).pixels);
    EXPECT_EQ(5, ReadTIFF(file, 8, 0, palette, 2).error);
    EXPECT_EQ(5, ReadTIFF(file, 8, 0, palette, -1).error);
}

TEST(TiffReader, ProgressAndCancelling)
{
    {
        ProgressScope progress;
        const Decoded got = ReadTIFF(File("rgb_strips.tif"), 24);
        EXPECT_EQ(0, got.error);
        ASSERT_EQ(size_t{kHeight}, progress.reports.size());
        EXPECT_EQ(std::make_pair(UINT{5}, UINT{kHeight}), progress.reports.back());
    }
    for (UINT depth : {24u, 8u}) {
        ProgressScope cancel(0);
        const Decoded got = ReadTIFF(File(depth == 24 ? "rgb_strips.tif" : "gray_strips.tif"), depth);
        EXPECT_EQ(14, got.error) << depth;
        EXPECT_FALSE(got.returned) << depth;
    }
}

TEST(TiffReader, DamagedAndCutFiles)
{
    // One strip that cannot be inflated: the other strips are delivered, without error.
    const Decoded damaged = ReadTIFF(File("gray_badstrip.tif"), 8);
    EXPECT_EQ(0, damaged.error);
    ASSERT_EQ(File("gray8.gray").size(), damaged.pixels.size());
    for (int y = 0; y < kHeight; ++y) {
        if (y != 2) {
            EXPECT_EQ(0, std::memcmp(&File("gray8.gray")[y * kWidth], &damaged.pixels[y * kWidth], kWidth)) << y;
        }
    }
    // libtiff's complaint reached the thread's log.
    const std::deque<ISLogEntry>& log = ISThreadStates().GetThreadState()->messageLog;
    bool logged = false;
    for (const ISLogEntry& e : log)
        logged |= e.code == 20 && e.level == kISLogLevelError && e.text.rfind("LibTiff Error: ", 0) == 0;
    EXPECT_TRUE(logged);

    // Cut files never crash, and a read that delivers nothing says why; the header
    // alone is no TIFF.
    for (const char* name : {"rgb_lzw.tif", "gray8.tif", "bw_g4.tif", "big_tiled.tif", "rgbf.tif", "pages.tif"}) {
        const Bytes& whole = File(name);
        for (size_t cut : {size_t{4}, size_t{8}, whole.size() / 3, whole.size() / 2, whole.size() - 9}) {
            const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            for (UINT depth : {1u, 8u, 24u, 32u, 48u, 96u}) {
                const Decoded got = ReadTIFF(part, depth);
                EXPECT_TRUE(got.error != 0 || got.returned) << name << " cut at " << cut;
            }
            ReadDIB(part, 0);
        }
    }
    EXPECT_EQ(20, ReadTIFF(Bytes{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0}, 24).error);
}

TEST(TiffReader, StripClaimingMoreThanTheFileTakesNoMemoryForIt)
{
    // A strip whose byte count claims almost 2 GB takes no buffer of the claimed size,
    // from memory and from a file, read in turn (three strips) or on the worker pool
    // (64): only the bytes the file holds are read, and as they hold the whole strip,
    // the page reads as it is.
    const struct {
        const char* file;
        const char* expected;
    } cases[] = {{"rgb_lzw_claims_2gb.tif", "rgb.rgb"}, {"many_lzw_claims_2gb.tif", "many.rgb"}};
    for (const auto& c : cases) {
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (fromFile ? " from a file" : " from memory"));
            AllocationWatch watch;
            const Decoded got = fromFile ? ReadTIFFFile(L"claims.tif", File(c.file)) : ReadTIFF(File(c.file), 24);
            EXPECT_EQ(0, got.error);
            EXPECT_EQ(File(c.expected), got.pixels);
            EXPECT_GT(size_t{1} << 20, watch.Largest());
        }
    }
}

// Strips decoded on the worker pool are taken where they lie in memory, and from a file
// each worker reads its own a few at a time into the block it keeps: no block holds all
// the strips, though here they take more bytes than the picture (an LZW or Deflate
// strip of bytes without a pattern is longer than its row).
TEST(TiffReader, StripsOnThePoolTakeNoBlockOfThemAll)
{
    for (const char* name : {"noisy_lzw.tif", "noisy_zip.tif"}) {
        for (const bool fromFile : {true, false}) {
            SCOPED_TRACE(std::string(name) + (fromFile ? " from a file" : " from memory"));
            const Bytes& file = File(name);
            const Bytes& picture = File("noisy.rgb");
            ASSERT_GT(file.size(), picture.size());
            AllocationWatch watch;
            const Decoded got = fromFile ? ReadTIFFFile(L"noisy.tif", file) : ReadTIFF(file, 24);
            EXPECT_EQ(0, got.error);
            EXPECT_EQ(picture, got.pixels);
            EXPECT_GE(picture.size(), watch.Largest());
        }
    }
}

// A read of `file` from memory or from a file: at `depth` through img_ReadTIFF, or with
// depth 0 as RGB through img_ReadImage, as the viewers and the thumbnail browser read.
Decoded ReadFrom(const Bytes& file, UINT depth, bool fromFile)
{
    RGBQUAD palette[256];
    CISIO* source = fromFile ? img_OpenFileSourceW(ScratchFile(L"claims.tif", file).c_str())
                             : img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    return ReadSource(
        source,
        [&](CISIO* s, int* w, int* h) {
            return depth == 0 ? img_ReadImage(s, w, h, 0, 0) : img_ReadTIFF(s, w, h, depth, palette, 0, 0);
        },
        [&](int w, int h) { return depth == 0 ? RowBytes(w, 24) * h : Delivered(w, h, depth, 0); });
}

TEST(TiffReader, PagesTheirBytesCannotFillAreRefusedWithoutTheirMemory)
{
    // Directories that claim more than their bytes can give: tiles of 8192 x 8192 and
    // more over a page of 64 x 48 (uncompressed: each tile must be there whole), and a
    // page of 20000 x 20000 in one strip of a few hundred bytes in each codec (no more
    // than the codec's largest expansion of those bytes). Each is refused (20) before
    // any block of the claimed size is asked for, from memory and from a file, through
    // the reader the viewers call (depth 0) and at the depths whose reads size blocks of
    // their own. Beside them, pages whose bytes do fill them read whole: the same tiles
    // with honest sizes; strips whose byte counts all run to the end of the file, stored
    // out of order, sharing their bytes or overlapping; and flat pictures at their
    // codec's largest expansion, an arithmetic-coded JPEG of a hundred bytes among them.
    const struct {
        const char* file;
        UINT depth;
        const char* reference; // the rows delivered, or null
        int flat;              // the value of every byte of 2048 x 2048 RGB pixels, or -1
    } cases[] = {
        {"tiles_claim_8192x8192.tif", 0, nullptr, -1},
        {"tiles_claim_8192x8192.tif", 24, nullptr, -1},
        {"tiles_claim_8192x8192.tif", 32, nullptr, -1},
        {"tiles_claim_16384x16384.tif", 0, nullptr, -1},
        {"tiles_claim_65536x32768.tif", 0, nullptr, -1},
        {"gray_tiles_claim_8192x8192.tif", 8, nullptr, -1},
        {"gray_tiles_claim_65536x32768.tif", 8, nullptr, -1},
        {"claims_20000_lzw_rgb.tif", 0, nullptr, -1},
        {"claims_20000_lzw_rgba.tif", 0, nullptr, -1},
        {"claims_20000_lzw_rgba.tif", 32, nullptr, -1},
        {"claims_20000_raw_rgb.tif", 0, nullptr, -1},
        {"claims_20000_deflate_rgb.tif", 0, nullptr, -1},
        {"claims_20000_packbits_rgb.tif", 0, nullptr, -1},
        {"claims_16000_raw_rgb16.tif", 48, nullptr, -1},
        {"claims_20000_g4.tif", 0, nullptr, -1},
        {"claims_20000_g4.tif", 1, nullptr, -1},
        {"claims_20000_jpeg.tif", 0, nullptr, -1},
        {"tiles_claim_16x16.tif", 0, "tiles.rgb", -1},
        {"strips_reversed_to_end.tif", 0, "strips.rgb", -1},
        {"strips_reversed_to_end.tif", 8, "strips.gray", -1},
        {"strips_shared_to_end.tif", 0, "strips_shared.rgb", -1},
        {"strips_shared_to_end.tif", 8, "strips_shared.gray", -1},
        {"strips_overlapping_to_end.tif", 0, "strips_overlapping.rgb", -1},
        {"strips_overlapping_to_end.tif", 8, "strips_overlapping.gray", -1},
        {"flat_g4.tif", 0, nullptr, 255},
        {"flat_lzw.tif", 0, nullptr, 0},
        {"flat_adobe_deflate.tif", 0, nullptr, 0},
        {"flat_packbits.tif", 0, nullptr, 0},
        {"flat_jpeg.tif", 0, nullptr, 128},
        {"flat_jpeg_arithmetic.tif", 0, nullptr, 128},
    };
    for (const auto& c : cases) {
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.depth) +
                         (fromFile ? " from a file" : " from memory"));
            AllocationWatch watch;
            const Decoded got = ReadFrom(File(c.file), c.depth, fromFile);
            if (c.reference) {
                EXPECT_EQ(0, got.error);
                EXPECT_EQ(File(c.reference), got.pixels);
            } else if (c.flat >= 0) {
                EXPECT_EQ(0, got.error);
                EXPECT_EQ(size_t{3} * 2048 * 2048, got.pixels.size());
                EXPECT_EQ(got.pixels.size(), static_cast<size_t>(std::count(got.pixels.begin(), got.pixels.end(),
                                                                            static_cast<BYTE>(c.flat))));
            } else {
                EXPECT_EQ(20, got.error);
                EXPECT_FALSE(got.returned);
                EXPECT_GT(size_t{1} << 20, watch.Largest());
            }
        }
    }
}

TEST(TiffReader, WarningsGoToTheLog)
{
    std::deque<ISLogEntry>& log = ISThreadStates().GetThreadState()->messageLog;
    log.clear();
    RGBQUAD palette[256];
    const Decoded got = ReadTIFF(File("unknown_tag.tif"), 8, 0, palette);
    EXPECT_EQ(0, got.error);
    EXPECT_EQ(File("gray8.gray"), got.pixels);
    bool warned = false;
    for (const ISLogEntry& e : log)
        warned |= e.code == 20 && e.level == kISLogLevelWarning && e.text.rfind("LibTiff Warning: ", 0) == 0 &&
                  e.text.find("65000") != std::string::npos && e.text.back() == '\n';
    EXPECT_TRUE(warned);
}

TEST(TiffReader, OutputHooksGetTheBlock)
{
    struct Count {
        int allocated = 0;
        int released = 0;
    } count;
    CISThreadState* state = ISThreadStates().GetThreadState();
    state->outBufCallbacks = {
        [](size_t bytes, void* user) -> void* {
            ++static_cast<Count*>(user)->allocated;
            return std::malloc(bytes);
        },
        [](void* block, size_t bytes, void*) { return std::realloc(block, bytes); },
        [](void* block, void* user) {
            ++static_cast<Count*>(user)->released;
            std::free(block);
            return 1;
        },
        &count};
    const auto read = [](const Bytes& file, UINT depth) {
        CISIO* source = img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
        int width = 0, height = 0;
        RGBQUAD palette[256];
        BYTE* block = img_ReadTIFF(source, &width, &height, depth, palette, 0, 0);
        img_CloseSource(source);
        Bytes pixels;
        if (block)
            pixels.assign(block, block + RowBytes(width, depth) * height);
        std::free(block);
        return pixels;
    };
    EXPECT_EQ(File("gray8.gray"), read(File("gray8.tif"), 8));
    EXPECT_EQ(File("rgb.rgb"), read(File("rgb_lzw.tif"), 24)); // shrunk from 32 bits by the hook
    {
        ProgressScope cancel(0);
        EXPECT_TRUE(read(File("gray_strips.tif"), 8).empty());
    }
    state->outBufCallbacks = {};
    EXPECT_EQ(3, count.allocated);
    EXPECT_EQ(1, count.released);
}

TEST(TiffReader, ThroughTheGenericReader)
{
    const struct {
        const char* file;
        int depth;
    } natural[] = {{"rgb.tif", 24}, {"rgba.tif", 32}, {"gray8.tif", 8}, {"gray4.tif", 8}, {"bw_g4.tif", 1},
                   {"pal8.tif", 8}, {"rgb16.tif", 24}};
    for (const auto& n : natural) {
        CISIO_Memory source;
        ASSERT_TRUE(source.OpenRead(File(n.file).data(), static_cast<DWORD>(File(n.file).size())));
        CISGenericReadBase reader;
        int type = 0, depth = 0;
        EXPECT_EQ(0, reader.DetectFormat(&source, type, depth)) << n.file;
        EXPECT_EQ(kISGenericTIFF, type) << n.file;
        EXPECT_EQ(n.depth, depth) << n.file;
    }
    const auto image = [](const char* name, int mode) {
        const int bits = mode == 1 ? 32 : mode == 3 ? 1 : 24;
        return ReadMemory(
            File(name), [&](CISIO* s, int* w, int* h) { return img_ReadImage(s, w, h, mode, 0); },
            [&](int w, int h) { return mode == 2 ? 40 : RowBytes(w, bits) * h; });
    };
    EXPECT_EQ(File("rgb.rgb"), image("rgb.tif", 0).pixels);
    Bytes gray;
    for (BYTE v : File("gray8.gray"))
        gray.insert(gray.end(), {v, v, v});
    EXPECT_EQ(gray, image("gray8.tif", 0).pixels);
    const Decoded turned = image("orient6.tif", 0);
    EXPECT_EQ(File("orient6.rgb"), turned.pixels);
    EXPECT_EQ(kHeight, turned.width);
    const Decoded rgba = image("rgb.tif", 1);
    EXPECT_EQ(0, rgba.error);
    EXPECT_EQ(255, rgba.pixels[3]);
    const Decoded bits = image("bw_g4.tif", 3);
    EXPECT_EQ(0, bits.error);
    EXPECT_EQ(size_t{2} * kHeight, bits.pixels.size());
    for (const auto& [name, depth] : {std::pair{"bw_g4.tif", 1}, {"gray8.tif", 8}, {"rgb.tif", 24}, {"rgba.tif", 32}}) {
        const Decoded dib = image(name, 2);
        ASSERT_EQ(0, dib.error) << name;
        BITMAPINFOHEADER header;
        std::memcpy(&header, dib.pixels.data(), 40);
        EXPECT_EQ(depth, header.biBitCount) << name;
        EXPECT_EQ(kWidth, dib.width) << name;
    }
}

} // namespace
