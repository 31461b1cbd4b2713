// The PCX reader against files written by Pillow (24-bit, 8-bit gray and palette,
// 1-bit), pixels checked against Pillow's own reading of each file; a hand-made
// 16-colour file of four 1-bit planes; and damaged or cut files, which must fail with
// a clear error.
#include "imaging/ImgApi.h"
#include "imaging/base/Resolution.h"

#include "tests/imaging/HostImages.h"
#include "tests/imaging/ProgressScope.h"
#include "tests/imaging/ReaderTests.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace VevArevoz;

namespace {

const char kProgram[] = R"(
import sys, os, random
from PIL import Image
d = sys.argv[1]
def p(n): return os.path.join(d, n)
random.seed(5)
W, H = 13, 5
rgb = Image.frombytes('RGB', (W, H), bytes(random.randrange(256) for _ in range(W*H*3)))
rgb.save(p('rgb.pcx'))
rgb.convert('L').save(p('gray.pcx'))
rgb.quantize(40).save(p('pal.pcx'))
rgb.convert('1').save(p('bits.pcx'))
for n in ('rgb', 'gray', 'pal', 'bits'):
    im = Image.open(p(n + '.pcx'))
    open(p(n + '.rgb'), 'wb').write(im.convert('RGB').tobytes())
    open(p(n + '.raw'), 'wb').write(im.tobytes())
)";

HostFixtures File(kProgram);

Decoded ReadPCX(const Bytes& file, UINT depth, DWORD flags = 0, RGBQUAD* palette = nullptr)
{
    RGBQUAD own[256];
    RGBQUAD* table = palette ? palette : own;
    return ReadMemory(
        file, [&](CISIO* s, int* w, int* h) { return img_ReadPCX(s, w, h, depth, table, flags); },
        [&](int w, int h) {
            if (flags & 2) {
                const int bits = depth; // the caller names the DIB's depth
                return 40 + (bits == 1 ? 8 : bits == 8 ? 1024 : 0) + RowBytes(w, bits, true) * static_cast<size_t>(h);
            }
            return RowBytes(w, depth, flags & 8) * static_cast<size_t>(h);
        });
}

Bytes ThroughPalette(const Bytes& indices, const RGBQUAD* palette)
{
    Bytes rgb;
    for (BYTE i : indices)
        rgb.insert(rgb.end(), {palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue});
    return rgb;
}

// A PCX file: the 128-byte header and `data` after it.
Bytes HandMade(BYTE version, BYTE bitsPerPlane, BYTE planes, WORD width, WORD height, WORD bytesPerLine,
               const Bytes& palette16, const Bytes& data)
{
    Bytes file(128 + data.size(), 0);
    std::copy(data.begin(), data.end(), file.begin() + 128);
    file[0] = 10;
    file[1] = version;
    file[2] = 1;
    file[3] = bitsPerPlane;
    file[8] = static_cast<BYTE>(width - 1);
    file[9] = static_cast<BYTE>((width - 1) >> 8);
    file[10] = static_cast<BYTE>(height - 1);
    file[11] = static_cast<BYTE>((height - 1) >> 8);
    std::copy(palette16.begin(), palette16.end(), file.begin() + 16);
    file[65] = planes;
    file[66] = static_cast<BYTE>(bytesPerLine);
    file[67] = static_cast<BYTE>(bytesPerLine >> 8);
    return file;
}

TEST(PcxReader, PillowFilesAsRGBAndIndices)
{
    for (const char* name : {"rgb", "gray", "pal", "bits"}) {
        SCOPED_TRACE(name);
        const Bytes& file = File(std::string(name) + ".pcx");
        const Decoded rgb = ReadPCX(file, 24);
        EXPECT_EQ(0, rgb.error);
        EXPECT_EQ(13, rgb.width);
        EXPECT_EQ(5, rgb.height);
        EXPECT_EQ(File(std::string(name) + ".rgb"), rgb.pixels);
    }
    for (const char* name : {"gray", "pal"}) {
        SCOPED_TRACE(name);
        RGBQUAD palette[256];
        const Decoded indices = ReadPCX(File(std::string(name) + ".pcx"), 8, 0, palette);
        EXPECT_EQ(0, indices.error);
        EXPECT_EQ(File(std::string(name) + ".raw"), indices.pixels);
        EXPECT_EQ(File(std::string(name) + ".rgb"), ThroughPalette(indices.pixels, palette));
    }
    // 1-bit rows as stored; black and white whatever the header's colours say.
    RGBQUAD palette[256];
    const Decoded bits = ReadPCX(File("bits.pcx"), 1, 0, palette);
    EXPECT_EQ(0, bits.error);
    EXPECT_EQ(File("bits.raw"), bits.pixels);
    EXPECT_EQ(0, palette[0].rgbRed | palette[0].rgbGreen | palette[0].rgbBlue);
    EXPECT_EQ(255, palette[1].rgbRed & palette[1].rgbGreen & palette[1].rgbBlue);
    const Decoded bits8 = ReadPCX(File("bits.pcx"), 8);
    EXPECT_EQ(0, bits8.error);
    for (size_t i = 0; i < bits8.pixels.size(); ++i)
        EXPECT_EQ((File("bits.raw")[i / 13 * 2 + i % 13 / 8] >> (7 - i % 13 % 8)) & 1, bits8.pixels[i]) << i;
}

TEST(PcxReader, PaddingAndDIBs)
{
    const Bytes& expected = File("rgb.rgb");
    const Decoded padded = ReadPCX(File("rgb.pcx"), 24, 8);
    ASSERT_EQ(0, padded.error);
    ASSERT_EQ(40u * 5, padded.pixels.size());
    for (size_t y = 0; y < 5; ++y)
        for (size_t x = 0; x < 13; ++x)
            for (size_t c = 0; c < 3; ++c)
                EXPECT_EQ(expected[(y * 13 + x) * 3 + c], padded.pixels[y * 40 + x * 3 + 2 - c]);

    const struct {
        const char* name;
        int bits;
    } cases[] = {{"rgb", 24}, {"pal", 8}, {"bits", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded dib = ReadPCX(File(std::string(c.name) + ".pcx"), static_cast<UINT>(c.bits), 2);
        ASSERT_EQ(0, dib.error);
        BITMAPINFOHEADER header;
        std::memcpy(&header, dib.pixels.data(), 40);
        EXPECT_EQ(13, header.biWidth);
        EXPECT_EQ(5, header.biHeight);
        EXPECT_EQ(c.bits, header.biBitCount);
        // The DIB's rows bottom-up, seen as R, G, B through its table.
        const size_t stride = RowBytes(13, c.bits, true);
        const size_t colours = c.bits == 24 ? 0 : c.bits == 1 ? 2 : 256;
        const auto* table = reinterpret_cast<const RGBQUAD*>(dib.pixels.data() + 40);
        const BYTE* rows = dib.pixels.data() + 40 + 4 * colours;
        Bytes rgb;
        for (size_t y = 0; y < 5; ++y) {
            const BYTE* row = rows + (4 - y) * stride;
            for (size_t x = 0; x < 13; ++x) {
                if (c.bits == 24) {
                    rgb.insert(rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
                } else {
                    const BYTE index = c.bits == 8 ? row[x] : (row[x / 8] >> (7 - x % 8)) & 1;
                    rgb.insert(rgb.end(), {table[index].rgbRed, table[index].rgbGreen, table[index].rgbBlue});
                }
            }
        }
        EXPECT_EQ(File(std::string(c.name) + ".rgb"), rgb);
    }
    EXPECT_EQ(5, ReadPCX(File("rgb.pcx"), 24, 2 | 8).error);
}

TEST(PcxReader, DimensionsAndPalette)
{
    // The header's resolutions are signed.
    Bytes file = File("rgb.pcx");
    file[12] = 150;
    file[13] = 0;
    file[14] = file[15] = 0xFF;
    CISIO* source = img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    int w = 0, h = 0, bits = 0;
    ISResolution resolution = {};
    EXPECT_TRUE(img_GetPCXDims(source, &w, &h, &bits, &resolution));
    EXPECT_EQ(13, w);
    EXPECT_EQ(5, h);
    EXPECT_EQ(24, bits);
    EXPECT_EQ(150, resolution.x);
    EXPECT_EQ(-1, resolution.y);
    EXPECT_EQ(0u, resolution.unit);
    RGBQUAD palette[256];
    UINT count = 0;
    EXPECT_FALSE(img_GetPCXPalette(source, &count, palette));
    EXPECT_EQ(28, img_LastError());
    img_CloseSource(source);

    RGBQUAD read[256];
    ReadPCX(File("pal.pcx"), 8, 0, read);
    source = img_OpenMemorySource(File("pal.pcx").data(), static_cast<DWORD>(File("pal.pcx").size()));
    EXPECT_TRUE(img_GetPCXPalette(source, &count, palette));
    EXPECT_EQ(256u, count);
    EXPECT_EQ(0, std::memcmp(palette, read, sizeof palette));
    img_CloseSource(source);
}

TEST(PcxReader, SixteenColoursInFourPlanes)
{
    // 10 pixels a row, indices 0..9 and 15 - x: plane k holds bit k of each index.
    const WORD width = 10;
    Bytes palette16;
    for (int i = 0; i < 16; ++i)
        palette16.insert(palette16.end(),
                         {static_cast<BYTE>(i * 16), static_cast<BYTE>(i), static_cast<BYTE>(255 - i)});
    Bytes indices, data;
    for (int y = 0; y < 2; ++y) {
        Bytes row(2 * 4, 0);
        for (int x = 0; x < width; ++x) {
            const int index = y == 0 ? x : 15 - x;
            indices.push_back(static_cast<BYTE>(index));
            for (int k = 0; k < 4; ++k)
                if (index >> k & 1)
                    row[k * 2 + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
        for (BYTE b : row)
            data.insert(data.end(), {0xC1, b}); // every byte as a run of one
    }
    RGBQUAD palette[256];
    const Decoded got = ReadPCX(HandMade(5, 1, 4, width, 2, 2, palette16, data), 8, 0, palette);
    EXPECT_EQ(0, got.error);
    EXPECT_EQ(indices, got.pixels);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(i * 16, palette[i].rgbRed);
        EXPECT_EQ(255 - i, palette[i].rgbBlue);
    }
    EXPECT_EQ(0, std::memcmp(&palette[16], &palette[0], sizeof(RGBQUAD)));
    EXPECT_EQ(0, std::memcmp(&palette[255], &palette[0], sizeof(RGBQUAD)));
    EXPECT_EQ(ThroughPalette(indices, palette), ReadPCX(HandMade(5, 1, 4, width, 2, 2, palette16, data), 24).pixels);
    EXPECT_EQ(28, ReadPCX(HandMade(5, 1, 4, width, 2, 2, palette16, data), 1).error);
}

TEST(PcxReader, RunsStopAtTheRowEnd)
{
    // An 8-bit file of 3 x 2 pixels without the trailing palette: a run of 5 fills the
    // first row and is cut there; the second row is its own run. The gray ramp is the
    // palette.
    const Bytes file = HandMade(5, 8, 1, 3, 2, 3, {}, {0xC5, 7, 0xC3, 9});
    RGBQUAD palette[256];
    const Decoded got = ReadPCX(file, 8, 0, palette);
    EXPECT_EQ(0, got.error);
    EXPECT_EQ(Bytes({7, 7, 7, 9, 9, 9}), got.pixels);
    EXPECT_EQ(200, palette[200].rgbGreen);
    // A source that ends early leaves the rest 0.
    EXPECT_EQ(Bytes({7, 7, 0, 0, 0, 0}), ReadPCX(HandMade(5, 8, 1, 3, 2, 3, {}, {0xC2, 7}), 8).pixels);
}

TEST(PcxReader, DamagedFilesFailClearly)
{
    const Bytes& good = File("pal.pcx");
    auto patched = [&](size_t at, BYTE value) { return Patched(good, at, value); };
    const struct {
        const char* what;
        Bytes file;
        UINT depth;
        int error;
    } cases[] = {
        {"manufacturer 11", patched(0, 11), 8, 22},
        {"version 4", patched(1, 4), 8, 22},
        {"no bits per pixel", patched(3, 0), 8, 22},
        {"width 0", patched(9, 0xFF), 8, 22}, // x max below x min
        {"bytes per line 0", HandMade(5, 8, 1, 3, 2, 0, {}, {}), 8, 3},
        {"bytes per line shorter than the width", HandMade(5, 8, 1, 30, 2, 3, {}, {}), 8, 22},
        {"three 1-bit planes", HandMade(5, 1, 3, 8, 2, 1, {}, {}), 8, 17},
        {"24 bits read at 8", File("rgb.pcx"), 8, 28},
        {"depth 4", good, 4, 5},
        {"header cut short", Bytes(good.begin(), good.begin() + 100), 8, 22},
    };
    for (const auto& c : cases) {
        const Decoded got = ReadPCX(c.file, c.depth);
        EXPECT_EQ(c.error, got.error) << c.what;
        EXPECT_FALSE(got.returned) << c.what;
    }
}

// Every prefix of every file at every depth and as a DIB: no crash, and a clear error
// or the rows that were there.
TEST(PcxReader, CutFilesNeverCrash)
{
    const struct {
        const char* name;
        UINT dibBits;
    } files[] = {{"rgb.pcx", 24}, {"pal.pcx", 8}, {"bits.pcx", 1}};
    for (const auto& [name, dibBits] : files) {
        const Bytes& file = File(name);
        for (size_t size = 1; size < file.size(); ++size) {
            const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
            for (UINT depth : {1u, 8u, 24u}) {
                const Decoded got = ReadPCX(cut, depth);
                if (size < 128) {
                    EXPECT_EQ(22, got.error) << name << " " << size;
                }
            }
            ReadPCX(cut, dibBits, 2);
        }
    }
}

TEST(PcxReader, GenericReader)
{
    const Decoded rgb = ReadImageMemory(File("pal.pcx"), 0, 3 * 13 * 5);
    EXPECT_EQ(0, rgb.error);
    EXPECT_EQ(File("pal.rgb"), rgb.pixels);
    // A 1-bit file is read as it is.
    EXPECT_EQ(File("bits.raw"), ReadImageMemory(File("bits.pcx"), 3, 2 * 5).pixels);
}

TEST(PcxReader, ProgressAndCancel)
{
    {
        ProgressScope progress;
        EXPECT_EQ(0, ReadPCX(File("rgb.pcx"), 24).error);
        EXPECT_EQ((std::vector<std::pair<UINT, UINT>>{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}), progress.reports);
    }
    // A cancel keeps the rows read so far.
    ProgressScope progress(1);
    const Decoded got = ReadPCX(File("rgb.pcx"), 24);
    EXPECT_EQ(14, got.error);
    ASSERT_TRUE(got.returned);
    EXPECT_TRUE(std::equal(got.pixels.begin(), got.pixels.begin() + 78, File("rgb.rgb").begin()));
    EXPECT_EQ(0, got.pixels[78]);
}

} // namespace
