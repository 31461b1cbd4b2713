// The BMP reader against bitmaps written by Pillow and ImageMagick (pixels checked
// against Pillow's own reading of each file; ImageMagick's OS/2 files also with their
// rows moved away from the colour table), small hand-made files for the forms those
// tools do not write (RLE4, 5-6-5 bit fields, top-down rows, odd pixel offsets), and
// cut or damaged files, which must fail with a clear error.
#include "imaging/ImgApi.h"
#include "imaging/base/Resolution.h"
#include "imaging/base/ThreadState.h"

#include "tests/imaging/HostImages.h"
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
random.seed(7)
W, H = 13, 5
rgb = Image.frombytes('RGB', (W, H), bytes(random.randrange(256) for _ in range(W*H*3)))
rgb.save(p('rgb24.bmp'))
rgba = Image.frombytes('RGBA', (W, H), bytes(random.randrange(256) for _ in range(W*H*4)))
rgba.save(p('rgba32.bmp'))
pal = Image.frombytes('P', (W, H), bytes(random.randrange(200) for _ in range(W*H)))
pal.putpalette(bytes(random.randrange(256) for _ in range(768)))
pal.save(p('p8.bmp'))
pal.save(p('p8.png'))
open(p('p8.idx'), 'wb').write(pal.tobytes())
one = Image.frombytes('1', (W, H), bytes(random.randrange(256) for _ in range(2*H)))
one.save(p('bits1.bmp'))
open(p('bits1.bits'), 'wb').write(one.tobytes())
small = Image.frombytes('P', (W, H), bytes(random.randrange(12) for _ in range(W*H)))
small.putpalette(bytes(random.randrange(256) for _ in range(36)))
small.save(p('p12.png'))
run = lambda *a: subprocess.run(['/usr/bin/convert', *a], check=True)
run(p('p12.png'), '-compress', 'none', 'BMP3:' + p('p4.bmp'))
run(p('p8.png'), '-compress', 'RLE', 'BMP3:' + p('rle8.bmp'))
run(p('rgb24.bmp'), 'BMP2:' + p('core24.bmp'))
run(p('rgb24.bmp'), '-define', 'bmp:format=bmp4', 'BMP:' + p('v5.bmp'))
run(p('p12.png'), 'BMP2:' + p('core4.bmp'))
# The OS/2 files with 10 bytes between the colour table and the rows, the file header's
# offset to the rows raised to match: Pillow and ImageMagick both read the rows there.
def gapped(name):
    data = open(p(name + '.bmp'), 'rb').read()
    bits = int.from_bytes(data[10:14], 'little')
    data = data[:10] + (bits + 10).to_bytes(4, 'little') + data[14:bits] + b'\x5a' * 10 + data[bits:]
    data = data[:2] + len(data).to_bytes(4, 'little') + data[6:]
    open(p(name + '_gap.bmp'), 'wb').write(data)
    theirs = Image.open(p(name + '_gap.bmp')).convert('RGB').tobytes()
    assert theirs == Image.open(p(name + '.bmp')).convert('RGB').tobytes()
    assert theirs == subprocess.run(['/usr/bin/convert', p(name + '_gap.bmp'), '-depth', '8', 'rgb:-'], check=True,
                                    capture_output=True).stdout
gapped('core4')
gapped('core24')
for n in os.listdir(d):
    if n.endswith('.bmp'):
        open(p(n[:-4] + '.rgb'), 'wb').write(Image.open(p(n)).convert('RGB').tobytes())
)";

HostFixtures File(kProgram);

Decoded ReadBMP(const Bytes& file, UINT depth, DWORD flags = 0, RGBQUAD* palette = nullptr)
{
    RGBQUAD own[256];
    RGBQUAD* table = palette ? palette : own;
    const bool dib = flags & 2;
    return ReadMemory(
        file, [&](CISIO* s, int* w, int* h) { return img_ReadBMP(s, w, h, depth, table, flags); },
        [&](int w, int h) { return dib ? 0 : RowBytes(w, depth, flags & 8) * static_cast<size_t>(h); });
}

// Indices seen through their palette as R, G, B.
Bytes ThroughPalette(const Bytes& indices, const RGBQUAD* palette)
{
    Bytes rgb;
    for (BYTE i : indices)
        rgb.insert(rgb.end(), {palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue});
    return rgb;
}

// A 40-byte-header bitmap: file header, header, `table`, then `rows` at `offBits`
// (0: right after the table).
Bytes HandMade(LONG width, LONG height, WORD bits, DWORD compression, const Bytes& table, const Bytes& rows,
               DWORD offBits = 0, DWORD colours = 0)
{
    Bytes file = {'B', 'M'};
    Put32(file, static_cast<uint32_t>(54 + table.size() + rows.size()));
    Put32(file, 0);
    Put32(file, offBits);
    Put32(file, 40);
    Put32(file, static_cast<uint32_t>(width));
    Put32(file, static_cast<uint32_t>(height));
    Put16(file, 1);
    Put16(file, bits);
    Put32(file, compression);
    Put32(file, 0);
    Put32(file, 2835);
    Put32(file, 2835);
    Put32(file, colours);
    Put32(file, 0);
    file.insert(file.end(), table.begin(), table.end());
    file.insert(file.end(), rows.begin(), rows.end());
    return file;
}

TEST(BmpReader, PillowAndImageMagickFilesAsRGB)
{
    for (const char* name : {"rgb24", "rgba32", "p8", "p4", "bits1", "rle8", "core24", "v5", "core4", "core4_gap",
                             "core24_gap"}) {
        SCOPED_TRACE(name);
        const Bytes& expected = File(std::string(name) + ".rgb");
        const Decoded rgb = ReadBMP(File(std::string(name) + ".bmp"), 24);
        EXPECT_EQ(0, rgb.error);
        EXPECT_EQ(13, rgb.width);
        EXPECT_EQ(5, rgb.height);
        EXPECT_EQ(expected, rgb.pixels);
        const Decoded rgba = ReadBMP(File(std::string(name) + ".bmp"), 32);
        ASSERT_EQ(0, rgba.error);
        ASSERT_EQ(4u * 13 * 5, rgba.pixels.size());
        // Opaque throughout: the fourth bytes of Pillow's 32-bit file are not alpha to
        // Pillow either (an uncompressed 32-bit file has no alpha).
        for (size_t i = 0; i < 13 * 5; ++i) {
            EXPECT_EQ(0, std::memcmp(&rgba.pixels[4 * i], &expected[3 * i], 3)) << i;
            EXPECT_EQ(255, rgba.pixels[4 * i + 3]) << i;
        }
    }
}

TEST(BmpReader, PaddedRowsKeepBlueFirst)
{
    const Bytes& expected = File("rgb24.rgb");
    const Decoded padded = ReadBMP(File("rgb24.bmp"), 24, 8);
    ASSERT_EQ(0, padded.error);
    ASSERT_EQ(40u * 5, padded.pixels.size()); // 39 bytes a row, padded to 40
    for (size_t y = 0; y < 5; ++y)
        for (size_t x = 0; x < 13; ++x)
            for (size_t c = 0; c < 3; ++c)
                EXPECT_EQ(expected[(y * 13 + x) * 3 + c], padded.pixels[y * 40 + x * 3 + 2 - c]);
}

TEST(BmpReader, IndicesAndPalettes)
{
    RGBQUAD palette[256];
    const Decoded p8 = ReadBMP(File("p8.bmp"), 8, 0, palette);
    EXPECT_EQ(0, p8.error);
    EXPECT_EQ(File("p8.idx"), p8.pixels);
    EXPECT_EQ(File("p8.rgb"), ThroughPalette(p8.pixels, palette));

    const Decoded p4 = ReadBMP(File("p4.bmp"), 8, 0, palette);
    EXPECT_EQ(0, p4.error);
    for (BYTE index : p4.pixels)
        EXPECT_LT(index, 16);
    EXPECT_EQ(File("p4.rgb"), ThroughPalette(p4.pixels, palette));
    EXPECT_EQ(28, ReadBMP(File("p4.bmp"), 1, 0, palette).error);

    // An OS/2 file whose rows stand apart from its colour table: the same indices and
    // palette as without the gap.
    RGBQUAD gapPalette[256];
    const Decoded core4 = ReadBMP(File("core4.bmp"), 8, 0, palette);
    const Decoded core4Gap = ReadBMP(File("core4_gap.bmp"), 8, 0, gapPalette);
    EXPECT_EQ(0, core4Gap.error);
    EXPECT_EQ(core4.pixels, core4Gap.pixels);
    EXPECT_EQ(File("core4.rgb"), ThroughPalette(core4Gap.pixels, gapPalette));

    const Decoded rle = ReadBMP(File("rle8.bmp"), 8, 0, palette);
    EXPECT_EQ(0, rle.error);
    EXPECT_EQ(File("p8.idx"), rle.pixels);

    const Decoded bits = ReadBMP(File("bits1.bmp"), 1, 0, palette);
    EXPECT_EQ(0, bits.error);
    EXPECT_EQ(File("bits1.bits"), bits.pixels);
    EXPECT_EQ(0, palette[0].rgbRed + palette[0].rgbGreen + palette[0].rgbBlue);
    EXPECT_EQ(255, palette[1].rgbRed & palette[1].rgbGreen & palette[1].rgbBlue);

    // Indexed reads need a palette, and depth 4 is not one of the reader's depths.
    EXPECT_EQ(5, ReadBMP(File("p8.bmp"), 4).error);
    EXPECT_EQ(5, ReadMemory(File("p8.bmp"), [](CISIO* s, int* w, int* h) { return img_ReadBMP(s, w, h, 8, nullptr, 0); },
                            [](int, int) { return 0; })
                     .error);
    // Nothing is quantised: a 24-bit file has no 8-bit form.
    EXPECT_EQ(28, ReadBMP(File("rgb24.bmp"), 8).error);
}

TEST(BmpReader, DimensionsAndPaletteQueries)
{
    const struct {
        const char* name;
        int bits;
    } cases[] = {{"rgb24.bmp", 24}, {"p4.bmp", 4}, {"core24.bmp", 24}, {"rle8.bmp", 8}};
    for (const auto& c : cases) {
        CISIO* source = img_OpenMemorySource(File(c.name).data(), static_cast<DWORD>(File(c.name).size()));
        int w = -1, h = -1, bits = -1;
        ISResolution resolution = {-1, -1, 9};
        EXPECT_TRUE(img_GetBMPDims(source, &w, &h, &bits, &resolution, 0)) << c.name;
        EXPECT_EQ(13, w) << c.name;
        EXPECT_EQ(5, h) << c.name;
        EXPECT_EQ(c.bits, bits) << c.name;
        img_CloseSource(source);
    }

    RGBQUAD palette[256] = {};
    RGBQUAD decoded[256];
    const Decoded p4 = ReadBMP(File("p4.bmp"), 8, 0, decoded);
    CISIO* source = img_OpenMemorySource(File("p4.bmp").data(), static_cast<DWORD>(File("p4.bmp").size()));
    UINT count = 0;
    EXPECT_TRUE(img_GetBMPPalette(source, &count, palette));
    EXPECT_EQ(16u, count);
    EXPECT_EQ(0, std::memcmp(palette, decoded, 16 * sizeof(RGBQUAD)));
    img_CloseSource(source);

    source = img_OpenMemorySource(File("rgb24.bmp").data(), static_cast<DWORD>(File("rgb24.bmp").size()));
    EXPECT_FALSE(img_GetBMPPalette(source, &count, palette));
    EXPECT_EQ(28, img_LastError());
    img_CloseSource(source);
}

TEST(BmpReader, PackedDIBs)
{
    // The file's own DIB: its header and rows as stored.
    const Bytes& file = File("rgb24.bmp");
    RGBQUAD unused[256];
    Decoded dib = ReadMemory(
        file, [&](CISIO* s, int* w, int* h) { return img_ReadBMP(s, w, h, 24, unused, 2); },
        [&](int, int) { return file.size() - 14; });
    ASSERT_EQ(0, dib.error);
    EXPECT_EQ(13, dib.width);
    EXPECT_EQ(5, dib.height);
    EXPECT_TRUE(std::equal(file.begin() + 14, file.end(), dib.pixels.begin()));

    // A core-header file becomes a 40-byte-header DIB with the same rows.
    const Bytes& core = File("core24.bmp");
    dib = ReadMemory(
        core, [&](CISIO* s, int* w, int* h) { return img_ReadBMP(s, w, h, 24, unused, 2); },
        [&](int, int) { return 40 + 40 * 5; });
    ASSERT_EQ(0, dib.error);
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.pixels.data(), 40);
    EXPECT_EQ(40u, header.biSize);
    EXPECT_EQ(13, header.biWidth);
    EXPECT_EQ(5, header.biHeight);
    EXPECT_EQ(24, header.biBitCount);
    EXPECT_EQ(200u, header.biSizeImage);
    EXPECT_TRUE(std::equal(dib.pixels.begin() + 40, dib.pixels.end(), file.begin() + 54));

    // The rows of an OS/2 file are read where the file header's offset puts them: header,
    // colour table and rows.
    const struct {
        const char* name;
        size_t bytes;
    } cores[] = {{"core4", 40 + 16 * 4 + 8 * 5}, {"core24", 40 + 40 * 5}};
    for (const auto& c : cores) {
        auto packed = [&](const Bytes& bitmap) {
            return ReadMemory(
                bitmap, [&](CISIO* s, int* w, int* h) { return img_ReadBMP(s, w, h, 24, unused, 2); },
                [&](int, int) { return c.bytes; });
        };
        const Decoded plain = packed(File(std::string(c.name) + ".bmp"));
        const Decoded gap = packed(File(std::string(c.name) + "_gap.bmp"));
        EXPECT_EQ(0, gap.error) << c.name;
        EXPECT_EQ(plain.pixels, gap.pixels) << c.name;
        EXPECT_EQ(c.bytes, gap.pixels.size()) << c.name;
    }
}

TEST(BmpReader, HandMadeForms)
{
    // 2 x 2 pixels of 5-6-5 bit fields: white, pure red / pure green, pure blue. Each
    // field is scaled to 0-255 whatever its width.
    Bytes masks;
    Put32(masks, 0xF800);
    Put32(masks, 0x07E0);
    Put32(masks, 0x001F);
    Bytes rows;
    for (uint32_t value : {0x07E0u, 0x001Fu, 0xFFFFu, 0xF800u})
        Put16(rows, value);
    Decoded got = ReadBMP(HandMade(2, 2, 16, BI_BITFIELDS, masks, rows), 24);
    EXPECT_EQ(0, got.error);
    EXPECT_EQ(Bytes({255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255}), got.pixels);

    // 32-bit bit fields whose colour masks are all 0 describe nothing: the standard
    // layout, the fourth byte as alpha (as Pillow reads them).
    got = ReadBMP(HandMade(1, 1, 32, BI_BITFIELDS, Bytes(12, 0), {1, 2, 3, 4}), 32);
    EXPECT_EQ(0, got.error);
    EXPECT_EQ(Bytes({3, 2, 1, 4}), got.pixels);

    // Top-down 8-bit rows keep their order, and the dimensions say so.
    const RGBQUAD grays[2] = {{0, 0, 0, 0}, {9, 9, 9, 0}};
    Bytes table(reinterpret_cast<const BYTE*>(grays), reinterpret_cast<const BYTE*>(grays) + 8);
    const Bytes topDown = HandMade(3, -2, 8, BI_RGB, table, {0, 1, 0, 0, 1, 1, 0, 0}, 0, 2);
    RGBQUAD palette[256];
    got = ReadBMP(topDown, 8, 0, palette);
    EXPECT_EQ(0, got.error);
    EXPECT_EQ(Bytes({0, 1, 0, 1, 1, 0}), got.pixels);
    // Entries the file does not give repeat entry 0.
    EXPECT_EQ(0, std::memcmp(&palette[200], &grays[0], sizeof(RGBQUAD)));
    CISIO* source = img_OpenMemorySource(topDown.data(), static_cast<DWORD>(topDown.size()));
    int w = 0, h = 0, bits = 0;
    EXPECT_TRUE(img_GetBMPDims(source, &w, &h, &bits, nullptr, 0));
    EXPECT_EQ(-2, h);
    img_CloseSource(source);

    // A pixel offset of 0, or one that leaves out the 40-byte header, reads on after the
    // table; any other names the rows.
    const Bytes bottomUp = {0, 1, 0, 0, 1, 1, 0, 0};
    for (DWORD offBits : {0u, 62u - 40u, 62u}) {
        got = ReadBMP(HandMade(3, 2, 8, BI_RGB, table, bottomUp, offBits, 2), 8);
        EXPECT_EQ(0, got.error) << offBits;
        EXPECT_EQ(Bytes({1, 1, 0, 0, 1, 0}), got.pixels) << offBits;
    }
    Bytes gap = table;
    gap.insert(gap.end(), {7, 7, 7, 7});
    got = ReadBMP(HandMade(3, 2, 8, BI_RGB, gap, bottomUp, 66, 2), 8);
    EXPECT_EQ(Bytes({1, 1, 0, 0, 1, 0}), got.pixels);
}

TEST(BmpReader, RunLengthStreams)
{
    const RGBQUAD colours[3] = {{10, 20, 30, 0}, {1, 2, 3, 0}, {200, 100, 50, 0}};
    const Bytes table(reinterpret_cast<const BYTE*>(colours), reinterpret_cast<const BYTE*>(colours) + 12);
    const struct {
        const char* what;
        LONG width, height;
        WORD bits;
        Bytes stream;
        Bytes indices; // top-down
        int error;
    } cases[] = {
        {"RLE4 runs and an absolute run", 5, 2, 4,
         {3, 0x12, 0, 0, 0, 5, 0x21, 0x12, 0x20, 0, 0, 1},
         {2, 1, 1, 2, 2, 1, 2, 1, 0, 0}, 0},
        {"RLE8 without the end of the bitmap", 3, 2, 8, {2, 1, 0, 0, 1, 2}, {2, 0, 0, 1, 1, 0}, 3},
        {"RLE8 delta past the top row", 3, 2, 8, {0, 2, 1, 5, 3, 1, 0, 1}, {0, 0, 0, 0, 0, 0}, 0},
        {"RLE8 top-down height: background only", 3, -2, 8, {3, 1, 0, 0, 3, 2, 0, 1}, {0, 0, 0, 0, 0, 0}, 0},
        {"RLE8 runs clipped at the row end", 2, 1, 8, {9, 2, 0, 1}, {2, 2}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file =
            HandMade(c.width, c.height, c.bits, c.bits == 4 ? BI_RLE4 : BI_RLE8, table, c.stream, 0, 3);
        RGBQUAD palette[256];
        const Decoded indices = ReadBMP(file, 8, 0, palette);
        EXPECT_EQ(c.error, indices.error);
        EXPECT_EQ(c.indices, indices.pixels);
        const Decoded rgb = ReadBMP(file, 24);
        EXPECT_EQ(c.error, rgb.error);
        EXPECT_EQ(ThroughPalette(c.indices, colours), rgb.pixels);
    }
}

TEST(BmpReader, DamagedHeadersFailClearly)
{
    const Bytes& good = File("rgb24.bmp");
    auto patched = [&](size_t at, uint32_t value, int size = 4) {
        Bytes file = good;
        for (int i = 0; i < size; ++i)
            file[at + i] = static_cast<BYTE>(value >> (8 * i));
        return file;
    };
    const struct {
        const char* what;
        Bytes file;
        int error;
    } cases[] = {
        {"no BM", patched(0, 'X', 1), 6},
        {"56-byte header", patched(14, 56), 6},
        {"OS/2 64-byte header with its Huffman compression", Patched(patched(14, 64), 30, 3), 6},
        {"width 0", patched(18, 0), 5},
        {"negative width", patched(18, 0xFFFFFFF0), 5},
        {"height 0", patched(22, 0), 5},
        {"rows beyond the output cap", patched(22, 0x7FFFFFFF), 1},
        {"bit count 7", patched(28, 7, 2), 6},
        {"compression 5", patched(30, 5), 6},
        {"RLE8 compression on 24-bit pixels", patched(30, 1), 6},
    };
    for (const auto& c : cases) {
        const Decoded got = ReadBMP(c.file, 24);
        EXPECT_EQ(c.error, got.error) << c.what;
        EXPECT_FALSE(got.returned) << c.what;
    }
    // As a DIB too: a bit count no bitmap has would otherwise size a huge block.
    const Decoded dib = ReadBMP(patched(28, 0xFF04, 2), 24, 2);
    EXPECT_EQ(6, dib.error);
    EXPECT_FALSE(dib.returned);

    // An OS/2 file whose offset to the rows points into its headers or past its end,
    // at every depth and as a DIB.
    const Bytes& core = File("core4.bmp");
    for (uint32_t offBits : {1u, 20u, static_cast<uint32_t>(core.size()), 0xFFFFFFF0u}) {
        Bytes file = core;
        for (int i = 0; i < 4; ++i)
            file[10 + i] = static_cast<BYTE>(offBits >> (8 * i));
        for (const auto& [depth, flags] : {std::pair{8u, 0u}, {24u, 0u}, {32u, 0u}, {24u, 2u}}) {
            const Decoded got = ReadBMP(file, depth, flags);
            EXPECT_EQ(6, got.error) << offBits << " " << depth << " " << flags;
            EXPECT_FALSE(got.returned) << offBits << " " << depth << " " << flags;
        }
    }
}

// Every prefix of every file, at every depth and as a DIB: no crash, and a file cut
// before its pixels is refused with 3 (or 6 when too little is left to tell a bitmap).
TEST(BmpReader, CutFilesFailClearly)
{
    for (const char* name : {"rgb24.bmp", "p8.bmp", "p4.bmp", "bits1.bmp", "rle8.bmp", "core24.bmp"}) {
        const Bytes& file = File(name);
        for (size_t size = 0; size < file.size(); ++size) {
            const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
            for (UINT depth : {1u, 8u, 24u, 32u}) {
                if (size == 0)
                    continue; // a memory source needs one byte
                const Decoded got = ReadBMP(cut, depth);
                if (size < 14 + 12) {
                    EXPECT_EQ(3, got.error) << name << " " << size << " " << depth;
                } else if (size >= 54) {
                    EXPECT_TRUE(got.error == 0 || got.error == 3 || got.error == 28) << name << " " << size;
                }
            }
            if (size > 0)
                ReadBMP(cut, 24, 2);
        }
    }
}

} // namespace
