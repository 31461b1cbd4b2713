// The TGA and WBMP readers against files written by Pillow and ImageMagick (true-colour,
// gray and colour-mapped TGA, raw and run-length encoded, both row orders, 16-bit
// pixels; WBMP), pixels checked against the tools' own reading; hand-made files for
// runs across rows and the footer; damaged and cut files, which must fail clearly.
#include "imaging/ImgApi.h"

#include "tests/imaging/HostImages.h"
#include "tests/imaging/ProgressScope.h"
#include "tests/imaging/ReaderTests.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace VevArevoz;

namespace {

const char kProgram[] = R"(
import sys, os, random, subprocess
from PIL import Image
d = sys.argv[1]
def p(n): return os.path.join(d, n)
random.seed(3)
W, H = 13, 5
rgb = Image.frombytes('RGB', (W, H), bytes(random.randrange(256) for _ in range(W*H*3)))
rgb.save(p('rgb.tga'))
rgb.save(p('rgbtop.tga'), orientation=1)
rgb.save(p('rgbrle.tga'), compression='tga_rle')
open(p('rgb.rgb'), 'wb').write(rgb.tobytes())
rgba = Image.frombytes('RGBA', (W, H), bytes(random.randrange(256) for _ in range(W*H*4)))
rgba.save(p('rgba.tga'))
open(p('rgba.rgba'), 'wb').write(rgba.tobytes())
gray = rgb.convert('L')
gray.save(p('gray.tga'))
gray.save(p('grayrle.tga'), compression='tga_rle')
open(p('gray.raw'), 'wb').write(gray.tobytes())
pal = rgb.quantize(30)
pal.save(p('pal.tga'))
pal.save(p('palrle.tga'), compression='tga_rle')
open(p('pal.raw'), 'wb').write(pal.tobytes())
open(p('pal.rgb'), 'wb').write(pal.convert('RGB').tobytes())
# 16-bit pixels by ImageMagick; Pillow's reading of them is the reference (each 5-bit
# field scaled to 0-255), and ImageMagick's own reading (turned upright: it keeps the
# bottom-up rows as stored) agrees with it.
subprocess.run(['/usr/bin/convert', p('rgb.tga'), '-depth', '5', p('rgb16.tga')], check=True)
data = open(p('rgb16.tga'), 'rb').read()
assert data[16] == 16 and data[2] == 2
theirs = Image.open(p('rgb16.tga')).convert('RGB').tobytes()
magick = subprocess.run(['/usr/bin/convert', p('rgb16.tga'), '-auto-orient', '-depth', '8', 'rgb:-'], check=True,
                        capture_output=True).stdout
assert theirs == magick
open(p('rgb16.rgb'), 'wb').write(theirs)
subprocess.run(['/usr/bin/convert', p('rgb.tga'), '-depth', '5', '-compress', 'RLE', p('rgb16rle.tga')], check=True)
data = open(p('rgb16rle.tga'), 'rb').read()
assert data[16] == 16 and data[2] == 10
assert Image.open(p('rgb16rle.tga')).convert('RGB').tobytes() == theirs
# WBMP, 9 pixels wide; ImageMagick's own reading of it as the reference (1 white).
one = Image.frombytes('1', (9, 4), bytes(random.randrange(256) for _ in range(8)))
one.save(p('one.png'))
subprocess.run(['/usr/bin/convert', p('one.png'), 'WBMP:' + p('one.wbmp')], check=True)
subprocess.run(['/usr/bin/convert', 'WBMP:' + p('one.wbmp'), p('back.png')], check=True)
open(p('one.bits'), 'wb').write(Image.open(p('back.png')).convert('1').tobytes())
)";

HostFixtures File(kProgram);

Decoded ReadTGA(const Bytes& file, UINT depth, DWORD flags = 0, RGBQUAD* palette = nullptr, size_t bytes = 0)
{
    RGBQUAD own[256];
    RGBQUAD* table = palette ? palette : own;
    return ReadMemory(
        file, [&](CISIO* s, int* w, int* h) { return img_ReadTGA(s, w, h, depth, table, flags); },
        [&](int w, int h) { return bytes ? bytes : RowBytes(w, depth, flags & 8) * static_cast<size_t>(h); });
}

Bytes ThroughPalette(const Bytes& indices, const RGBQUAD* palette)
{
    Bytes rgb;
    for (BYTE i : indices)
        rgb.insert(rgb.end(), {palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue});
    return rgb;
}

// An 18-byte header, a colour map and the pixel bytes, without a footer.
Bytes HandMade(BYTE type, BYTE mapType, WORD mapLength, BYTE mapBits, WORD width, WORD height, BYTE bits,
               BYTE descriptor, const Bytes& rest)
{
    Bytes file = {0, mapType, type};
    Put16(file, 0);
    Put16(file, mapLength);
    file.push_back(mapBits);
    Put32(file, 0);
    Put16(file, width);
    Put16(file, height);
    file.insert(file.end(), {bits, descriptor});
    file.insert(file.end(), rest.begin(), rest.end());
    return file;
}

TEST(TgaReader, ToolFilesAsRGB)
{
    const struct {
        const char* file;
        const char* expected;
    } cases[] = {{"rgb.tga", "rgb.rgb"},       {"rgbtop.tga", "rgb.rgb"}, {"rgbrle.tga", "rgb.rgb"},
                 {"pal.tga", "pal.rgb"},       {"palrle.tga", "pal.rgb"}, {"rgb16.tga", "rgb16.rgb"},
                 {"rgb16rle.tga", "rgb16.rgb"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Decoded rgb = ReadTGA(File(c.file), 24);
        EXPECT_EQ(0, rgb.error);
        EXPECT_EQ(13, rgb.width);
        EXPECT_EQ(5, rgb.height);
        EXPECT_EQ(File(c.expected), rgb.pixels);
        // At 32 bits each pixel gains alpha 255.
        const Decoded rgba = ReadTGA(File(c.file), 32);
        ASSERT_EQ(4u * 13 * 5, rgba.pixels.size());
        for (size_t i = 0; i < 13 * 5; ++i) {
            EXPECT_EQ(0, std::memcmp(&rgba.pixels[4 * i], &File(c.expected)[3 * i], 3)) << i;
            EXPECT_EQ(255, rgba.pixels[4 * i + 3]) << i;
        }
    }
    // A 32-bit file keeps its alpha at 32 bits and drops it at 24.
    const Bytes& alpha = File("rgba.rgba");
    EXPECT_EQ(alpha, ReadTGA(File("rgba.tga"), 32).pixels);
    const Decoded rgb = ReadTGA(File("rgba.tga"), 24);
    ASSERT_EQ(3u * 13 * 5, rgb.pixels.size());
    for (size_t i = 0; i < 13 * 5; ++i)
        EXPECT_EQ(0, std::memcmp(&rgb.pixels[3 * i], &alpha[4 * i], 3)) << i;
}

TEST(TgaReader, IndicesGrayAndPalettes)
{
    for (const char* name : {"pal.tga", "palrle.tga"}) {
        RGBQUAD palette[256];
        const Decoded got = ReadTGA(File(name), 8, 0, palette);
        EXPECT_EQ(0, got.error) << name;
        EXPECT_EQ(File("pal.raw"), got.pixels) << name;
        EXPECT_EQ(File("pal.rgb"), ThroughPalette(got.pixels, palette)) << name;
    }
    for (const char* name : {"gray.tga", "grayrle.tga"}) {
        RGBQUAD palette[256];
        const Decoded got = ReadTGA(File(name), 8, 0, palette);
        EXPECT_EQ(0, got.error) << name;
        EXPECT_EQ(File("gray.raw"), got.pixels) << name;
        EXPECT_EQ(77, palette[77].rgbGreen) << name;
    }
    EXPECT_EQ(28, ReadTGA(File("rgb.tga"), 8).error);

    RGBQUAD read[256], palette[256];
    ReadTGA(File("pal.tga"), 8, 0, read);
    CISIO* source = img_OpenMemorySource(File("pal.tga").data(), static_cast<DWORD>(File("pal.tga").size()));
    UINT count = 0;
    EXPECT_TRUE(img_GetTGAPalette(source, &count, palette));
    EXPECT_EQ(0, std::memcmp(palette, read, sizeof palette));
    EXPECT_GE(count, 30u);
    img_CloseSource(source);
    for (const char* name : {"rgb.tga", "gray.tga"}) {
        source = img_OpenMemorySource(File(name).data(), static_cast<DWORD>(File(name).size()));
        EXPECT_FALSE(img_GetTGAPalette(source, &count, palette));
        EXPECT_EQ(std::string(name) == "rgb.tga" ? 28 : 32, img_LastError()) << name;
        int w = 0, h = 0, bits = 0;
        img_Seek(source, 0, 0);
        EXPECT_TRUE(img_GetTGADims(source, &w, &h, &bits));
        EXPECT_EQ(std::string(name) == "rgb.tga" ? 24 : 8, bits);
        img_CloseSource(source);
    }
}

TEST(TgaReader, PaddingAndDIBsAreBlueFirst)
{
    const Bytes& expected = File("rgb.rgb");
    for (const char* name : {"rgb.tga", "pal.tga"}) {
        SCOPED_TRACE(name);
        const Bytes& colours = std::string(name) == "rgb.tga" ? expected : File("pal.rgb");
        const Decoded padded = ReadTGA(File(name), 24, 8);
        ASSERT_EQ(40u * 5, padded.pixels.size());
        const Decoded dib = ReadTGA(File(name), 24, 2, nullptr, 40 + 40 * 5);
        ASSERT_EQ(0, dib.error);
        BITMAPINFOHEADER header;
        std::memcpy(&header, dib.pixels.data(), 40);
        EXPECT_EQ(name == std::string("rgb.tga") ? 24 : 8, header.biBitCount);
        for (size_t y = 0; y < 5; ++y)
            for (size_t x = 0; x < 13; ++x)
                for (size_t c = 0; c < 3; ++c) {
                    EXPECT_EQ(colours[(y * 13 + x) * 3 + c], padded.pixels[y * 40 + x * 3 + 2 - c]);
                    if (header.biBitCount == 24) {
                        EXPECT_EQ(colours[(y * 13 + x) * 3 + c], dib.pixels[40 + (4 - y) * 40 + x * 3 + 2 - c]);
                    }
                }
    }
    // An 8-bit DIB: its palette and bottom-up rows of indices.
    const Decoded dib = ReadTGA(File("pal.tga"), 8, 2, nullptr, 1064 + 16 * 5);
    ASSERT_EQ(0, dib.error);
    const auto* table = reinterpret_cast<const RGBQUAD*>(dib.pixels.data() + 40);
    Bytes indices;
    for (size_t y = 0; y < 5; ++y)
        indices.insert(indices.end(), dib.pixels.begin() + 1064 + (4 - y) * 16,
                       dib.pixels.begin() + 1064 + (4 - y) * 16 + 13);
    EXPECT_EQ(File("pal.raw"), indices);
    EXPECT_EQ(File("pal.rgb"), ThroughPalette(indices, table));
    EXPECT_EQ(5, ReadTGA(File("rgb.tga"), 24, 2 | 8).error);
}

TEST(TgaReader, HandMadeForms)
{
    // A run-length packet that continues from the first row into the second, and a raw
    // packet after it; 16-bit pixels, top-down. Full 5-bit fields are 255: 0x7FFF is
    // white, 0x001F full blue.
    Bytes pixels = {0x82};
    Put16(pixels, 0x7FFF);
    pixels.push_back(0x00);
    Put16(pixels, 0x001F);
    const Bytes file = HandMade(10, 0, 0, 0, 2, 2, 16, 0x20, pixels);
    const Decoded got = ReadTGA(file, 24);
    EXPECT_EQ(0, got.error);
    EXPECT_EQ(Bytes({255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 255}), got.pixels);

    // A colour map whose first entry is 2: its entries stand for indices 2 and 3.
    Bytes rest = {1, 2, 3, 4, 5, 6, 2, 3, 3, 2};
    Bytes mapped = HandMade(1, 1, 2, 24, 2, 2, 8, 0x20, rest);
    mapped[3] = 2;
    RGBQUAD palette[256];
    const Decoded indices = ReadTGA(mapped, 8, 0, palette);
    EXPECT_EQ(0, indices.error);
    EXPECT_EQ(Bytes({2, 3, 3, 2}), indices.pixels);
    EXPECT_EQ(3, palette[2].rgbRed);
    EXPECT_EQ(6, palette[3].rgbRed);
    EXPECT_EQ(Bytes({3, 2, 1, 6, 5, 4, 6, 5, 4, 3, 2, 1}), ReadTGA(mapped, 24).pixels);

    // A TGA 2.0 footer whose extension area lies past the end: the image, with 3.
    Bytes footer = HandMade(3, 0, 0, 0, 1, 1, 8, 0, {9});
    Put32(footer, 5000);
    Put32(footer, 0);
    const char signature[] = "TRUEVISION-XFILE.";
    footer.insert(footer.end(), signature, signature + 18);
    const Decoded withFooter = ReadTGA(footer, 8);
    EXPECT_EQ(3, withFooter.error);
    EXPECT_EQ(Bytes({9}), withFooter.pixels);
}

TEST(TgaReader, DamagedAndCutFilesFailClearly)
{
    const Bytes& good = File("rgb.tga");
    auto patched = [&](size_t at, BYTE value) { return Patched(good, at, value); };
    const struct {
        const char* what;
        Bytes file;
        UINT depth;
        int error;
    } cases[] = {
        {"image type 4", patched(2, 4), 24, 32},
        {"pixel depth 12", patched(16, 12), 24, 32},
        {"width 0", HandMade(2, 0, 0, 0, 0, 2, 24, 0, {}), 24, 32},
        {"colour-mapped without a map", HandMade(1, 0, 0, 0, 1, 1, 8, 0, {0}), 8, 32},
        {"colour map of 12-bit entries", HandMade(1, 1, 1, 12, 1, 1, 8, 0, {0, 0, 0}), 24, 32},
        {"header cut short", Bytes(good.begin(), good.begin() + 17), 24, 3},
        {"depth 16", good, 16, 5},
    };
    for (const auto& c : cases) {
        const Decoded got = ReadTGA(c.file, c.depth);
        EXPECT_EQ(c.error, got.error) << c.what;
        EXPECT_FALSE(got.returned) << c.what;
    }
    // Cut in the pixels: the rows read so far, with 3.
    for (const char* name : {"rgb.tga", "rgbrle.tga", "palrle.tga", "rgba.tga"}) {
        const Bytes& file = File(name);
        for (size_t size = 1; size < file.size(); ++size) {
            const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
            for (UINT depth : {8u, 24u, 32u})
                ReadTGA(cut, depth);
            const Decoded got = ReadTGA(cut, 24, 2, nullptr, 40);
            if (size < 18) {
                EXPECT_EQ(3, got.error) << name << " " << size;
            }
        }
    }
    const Bytes cut(good.begin(), good.begin() + 18 + 3 * 13 * 2);
    const Decoded partial = ReadTGA(cut, 24);
    EXPECT_EQ(3, partial.error);
    ASSERT_TRUE(partial.returned);
    // Stored bottom-up: the two rows read are the image's last two.
    EXPECT_TRUE(std::equal(partial.pixels.end() - 78, partial.pixels.end(), File("rgb.rgb").end() - 78));
}

TEST(TgaReader, GenericReaderFindsTheFooter)
{
    const Decoded rgba = ReadImageMemory(File("rgba.tga"), 1, 4 * 13 * 5);
    EXPECT_EQ(0, rgba.error);
    EXPECT_EQ(File("rgba.rgba"), rgba.pixels);
}

Decoded ReadWBMP(const Bytes& file, UINT depth, DWORD flags, size_t bytes)
{
    RGBQUAD palette[2];
    return ReadMemory(
        file, [&](CISIO* s, int* w, int* h) { return img_ReadWBMP(s, w, h, palette, depth, flags); },
        [&](int, int) { return bytes; });
}

TEST(WbmpReader, RowsOfEveryForm)
{
    const Bytes& file = File("one.wbmp");
    const Bytes& bits = File("one.bits"); // 2 bytes a row, 1 white
    const Decoded packed = ReadWBMP(file, 1, 0, 2 * 4);
    EXPECT_EQ(0, packed.error);
    EXPECT_EQ(9, packed.width);
    EXPECT_EQ(4, packed.height);
    EXPECT_EQ(bits, packed.pixels);
    const Decoded padded = ReadWBMP(file, 1, 8, 4 * 4);
    for (size_t y = 0; y < 4; ++y)
        EXPECT_EQ(0, std::memcmp(&padded.pixels[4 * y], &bits[2 * y], 2)) << y;
    const Decoded bytes = ReadWBMP(file, 8, 0, 9 * 4);
    EXPECT_EQ(0, bytes.error);
    for (size_t i = 0; i < 36; ++i)
        EXPECT_EQ((bits[i / 9 * 2 + i % 9 / 8] >> (7 - i % 9 % 8)) & 1, bytes.pixels[i]) << i;
    const Decoded dib = ReadWBMP(file, 8, 2, 48 + 4 * 4);
    EXPECT_EQ(0, dib.error);
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.pixels.data(), 40);
    EXPECT_EQ(1, header.biBitCount);
    EXPECT_EQ(0xFF, dib.pixels[44] & dib.pixels[45] & dib.pixels[46]); // entry 1 white
    for (size_t y = 0; y < 4; ++y)
        EXPECT_EQ(0, std::memcmp(&dib.pixels[48 + (3 - y) * 4], &bits[2 * y], 2)) << y;

    CISIO* source = img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    int w = 0, h = 0;
    EXPECT_TRUE(img_GetWBMPDims(source, &w, &h));
    EXPECT_EQ(9, w);
    img_CloseSource(source);
}

TEST(WbmpReader, BadHeadersAndCutRows)
{
    const Bytes& file = File("one.wbmp");
    Bytes typed = file;
    typed[0] = 1;
    EXPECT_EQ(53, ReadWBMP(typed, 8, 0, 0).error);
    EXPECT_EQ(53, ReadWBMP({0, 0, 0, 4}, 8, 0, 0).error);                      // width 0
    EXPECT_EQ(53, ReadWBMP({0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 1}, 8, 0, 0).error); // beyond 32 bits
    EXPECT_EQ(5, ReadWBMP(file, 1, 2 | 8, 0).error);
    const Decoded cut = ReadWBMP(Bytes(file.begin(), file.end() - 3), 1, 0, 8);
    EXPECT_EQ(3, cut.error);
    ASSERT_TRUE(cut.returned);
    EXPECT_EQ(0, std::memcmp(cut.pixels.data(), File("one.bits").data(), 4));
}

TEST(TgaReader, ProgressAndCancel)
{
    ProgressScope progress(2);
    const Decoded got = ReadTGA(File("rgbtop.tga"), 24);
    EXPECT_EQ(14, got.error);
    ASSERT_TRUE(got.returned);
    EXPECT_EQ(3u, progress.reports.size());
    EXPECT_TRUE(std::equal(got.pixels.begin(), got.pixels.begin() + 117, File("rgb.rgb").begin()));
    // A WBMP read runs at the caller's nesting depth: no reports.
    progress.reports.clear();
    EXPECT_EQ(0, ReadWBMP(File("one.wbmp"), 8, 0, 36).error);
    EXPECT_TRUE(progress.reports.empty());
}

} // namespace
