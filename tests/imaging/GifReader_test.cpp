// The GIF reader against files written by Pillow and ImageMagick (indices and palettes
// compared with Pillow's own decode), and against small files built here for what the
// tools do not write: tables, transparency, interlacing, stray bytes, streams without
// an end code, DIB and padded output, progress, cut and damaged files.
#include "imaging/ImgApi.h"
#include "imaging/base/ThreadState.h"
#include "imaging/io/DataSource.h"

#include "tests/imaging/GifBuilder.h"
#include "tests/imaging/HostImages.h"
#include "tests/imaging/ProgressScope.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace VevArevoz;

namespace {

const char kProgram[] = R"(
import sys, os, subprocess
from PIL import Image
d = sys.argv[1]
def p(n): return os.path.join(d, n)
def dump(name):
    im = Image.open(p(name))
    open(p(name + '.idx'), 'wb').write(im.tobytes())
    open(p(name + '.pal'), 'wb').write(bytes(im.getpalette()[:768]).ljust(768, b'\0'))
W, H = 9, 5
still = Image.new('P', (W, H)); still.putdata([(x * 3 + y * 5) % 20 for y in range(H) for x in range(W)])
still.putpalette(bytes((i * 37 + k * 11) % 256 for i in range(20) for k in range(3)))
still.save(p('still.gif')); dump('still.gif')
still.save(p('transparent.gif'), transparency=3); dump('transparent.gif')
big = Image.new('P', (40, 21)); big.putdata([(x * 7 + y * 13) % 64 for y in range(21) for x in range(40)])
big.putpalette(bytes((i * 29 + k * 50) % 256 for i in range(64) for k in range(3)))
big.save(p('interlaced.gif'), interlace=True); dump('interlaced.gif')
for h in (1, 2, 3, 5):
    subprocess.run(['/usr/bin/convert', p('interlaced.gif'), '-crop', '40x%d+0+0' % h, '+repage',
                    '-interlace', 'GIF', p('il%d.gif' % h)], check=True)
    dump('il%d.gif' % h)
rgb = Image.new('RGB', (30, 17)); rgb.putdata([(x * 8, y * 15, (x * y) % 256) for y in range(17) for x in range(30)])
rgb.save(p('rgb.png'))
subprocess.run(['/usr/bin/convert', p('rgb.png'), p('magick.gif')], check=True)
dump('magick.gif')
)";

HostFixtures File(kProgram);

struct GifRead {
    Decoded out;
    int transparent = -2;
    RGBQUAD palette[256] = {};
};

GifRead ReadGIF(const Bytes& file, DWORD flags = 0)
{
    GifRead read;
    read.out = ReadMemory(
        file,
        [&](CISIO* s, int* w, int* h) {
            return img_ReadGIF(s, w, h, &read.transparent, (flags & 2) ? nullptr : read.palette, flags);
        },
        [&](int w, int h) {
            if (flags & 2)
                return 1064 + RowBytes(w, 8, true) * h;
            return RowBytes(w, 8, flags & 8) * h;
        });
    return read;
}

// Pillow's palette file as R, G, B triples against ours (blue first).
void ExpectPalette(const Bytes& rgb, const RGBQUAD* palette, size_t entries)
{
    for (size_t i = 0; i < entries; ++i) {
        EXPECT_EQ(rgb[3 * i], palette[i].rgbRed) << i;
        EXPECT_EQ(rgb[3 * i + 1], palette[i].rgbGreen) << i;
        EXPECT_EQ(rgb[3 * i + 2], palette[i].rgbBlue) << i;
    }
}

std::vector<GifColour> Ramp(int n)
{
    std::vector<GifColour> colours;
    for (int i = 0; i < n; ++i)
        colours.push_back({static_cast<BYTE>(i * 10), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 3)});
    return colours;
}

Bytes Pattern(UINT width, UINT height, int colours)
{
    Bytes pixels(width * height);
    for (UINT i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<BYTE>((i * 7 + i / width) % colours);
    return pixels;
}

TEST(GifReader, ImagesOfRealToolsAsPillowReadsThem)
{
    for (const char* name :
         {"still.gif", "transparent.gif", "interlaced.gif", "il1.gif", "il2.gif", "il3.gif", "il5.gif", "magick.gif"}) {
        SCOPED_TRACE(name);
        const GifRead read = ReadGIF(File(name));
        EXPECT_EQ(0, read.out.error);
        EXPECT_EQ(File(std::string(name) + ".idx"), read.out.pixels);
        ExpectPalette(File(std::string(name) + ".pal"), read.palette, 256);
    }
    const GifRead still = ReadGIF(File("still.gif"));
    EXPECT_EQ(9, still.out.width);
    EXPECT_EQ(5, still.out.height);
    EXPECT_EQ(-1, still.transparent);
    // Without transparency every entry is opaque.
    for (const RGBQUAD& entry : still.palette)
        EXPECT_EQ(255, entry.rgbReserved);

    const GifRead keyed = ReadGIF(File("transparent.gif"));
    EXPECT_EQ(3, keyed.transparent);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(i == 3 ? 0 : 255, keyed.palette[i].rgbReserved) << i;
}

TEST(GifReader, DimensionQuery)
{
    // The first image sits inside a larger screen, after a control block with a key.
    const Bytes file = GifBuilder(20, 10, Ramp(4), 2)
                           .Control(0, 0, 1)
                           .Image(3, 4, 5, 2, Pattern(5, 2, 4), Ramp(8), true)
                           .Trailer()
                           .bytes;
    CISIO* source = img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    int w = 0, h = 0, bits = 0, background = 0, transparent = 0, interlaced = 0;
    RGBQUAD palette[256];
    EXPECT_TRUE(img_GetGIFDims(source, &w, &h, &bits, &background, &transparent, palette, &interlaced, 0));
    EXPECT_EQ(0, img_LastError());
    EXPECT_EQ(5, w);
    EXPECT_EQ(2, h);
    EXPECT_EQ(2, bits); // the screen's table of 4 entries
    EXPECT_EQ(2, background);
    EXPECT_EQ(1, transparent);
    EXPECT_EQ(1, interlaced);
    // The local table is the one in use.
    EXPECT_EQ(70, palette[7].rgbRed);
    EXPECT_EQ(0, palette[1].rgbReserved);
    EXPECT_EQ(255, palette[2].rgbReserved);

    img_Seek(source, 0, 0);
    EXPECT_TRUE(img_GetGIFDims(source, &w, &h, &bits, &background, nullptr, nullptr, &interlaced, 1));
    EXPECT_EQ(20, w);
    EXPECT_EQ(10, h);

    img_Seek(source, 0, 0);
    EXPECT_FALSE(img_GetGIFDims(source, &w, &h, &bits, nullptr, nullptr, nullptr, &interlaced, 0));
    EXPECT_EQ(5, img_LastError());
    img_CloseSource(source);
    EXPECT_FALSE(img_GetGIFDims(nullptr, &w, &h, &bits, &background, nullptr, nullptr, &interlaced, 0));
    EXPECT_EQ(5, img_LastError());
}

TEST(GifReader, OutputLayouts)
{
    const Bytes one = GifBuilder(1, 1, Ramp(2)).Image(0, 0, 1, 1, {1}).Trailer().bytes;
    const GifRead packed = ReadGIF(one);
    EXPECT_EQ(Bytes{1}, packed.out.pixels);
    EXPECT_EQ(Bytes({1, 0, 0, 0}), ReadGIF(one, 8).out.pixels);
    const GifRead dib = ReadGIF(one, 2);
    ASSERT_EQ(1068u, dib.out.pixels.size());
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.out.pixels.data(), sizeof header);
    EXPECT_EQ(40u, header.biSize);
    EXPECT_EQ(1, header.biWidth);
    EXPECT_EQ(1, header.biHeight);
    EXPECT_EQ(8, header.biBitCount);
    EXPECT_EQ(4u, header.biSizeImage);
    EXPECT_EQ(256u, header.biClrUsed);
    EXPECT_EQ(10, dib.out.pixels[40 + 4 + 2]); // entry 1's red
    EXPECT_EQ(1, dib.out.pixels[1064]);

    // A DIB is bottom-up with rows of 4-byte multiples; padding is zero.
    const Bytes pixels = Pattern(5, 3, 4);
    const Bytes file = GifBuilder(5, 3, Ramp(4)).Image(0, 0, 5, 3, pixels).Trailer().bytes;
    const GifRead rows = ReadGIF(file, 2);
    const GifRead padded = ReadGIF(file, 8);
    for (UINT r = 0; r < 3; ++r)
        for (UINT c = 0; c < 8; ++c) {
            const BYTE expected = c < 5 ? pixels[r * 5 + c] : 0;
            EXPECT_EQ(expected, rows.out.pixels[1064 + (2 - r) * 8 + c]);
            EXPECT_EQ(expected, padded.out.pixels[r * 8 + c]);
        }

    // Both flags at once are refused before any pixel is read.
    const GifRead both = ReadGIF(file, 10);
    EXPECT_FALSE(both.out.returned);
    EXPECT_EQ(5, both.out.error);
}

TEST(GifReader, TablesInUse)
{
    const Bytes pixels = Pattern(6, 4, 8);
    // Only a local table: every index is inside it.
    const GifRead local = ReadGIF(GifBuilder(6, 4, {}).Image(0, 0, 6, 4, pixels, Ramp(8)).Trailer().bytes);
    EXPECT_EQ(0, local.out.error);
    EXPECT_EQ(pixels, local.out.pixels);
    EXPECT_EQ(70, local.palette[7].rgbRed);
    // A local table larger than the global one.
    const GifRead larger = ReadGIF(GifBuilder(6, 4, Ramp(2)).Image(0, 0, 6, 4, pixels, Ramp(8)).Trailer().bytes);
    EXPECT_EQ(0, larger.out.error);
    EXPECT_EQ(pixels, larger.out.pixels);
    // An index beyond the table in use is reported, and decoding goes on.
    const GifRead outside = ReadGIF(GifBuilder(6, 4, Ramp(4)).Image(0, 0, 6, 4, pixels).Trailer().bytes);
    EXPECT_EQ(12, outside.out.error);
    EXPECT_EQ(pixels, outside.out.pixels);
    // No table at all: the indices, and a palette of zeros.
    const GifRead none = ReadGIF(GifBuilder(6, 4, {}).Image(0, 0, 6, 4, pixels).Trailer().bytes);
    EXPECT_EQ(0, none.out.error);
    EXPECT_EQ(pixels, none.out.pixels);
    EXPECT_EQ(0, none.palette[5].rgbRed);
}

TEST(GifReader, StreamShapes)
{
    const Bytes pixels = Pattern(7, 6, 16);
    struct Case {
        const char* what;
        Bytes file;
        Bytes expected;
    };
    GifBuilder stray(7, 6, Ramp(16));
    stray.bytes.insert(stray.bytes.end(), {0x00, 0x42, 0xFF});
    stray.Comment("made by hand").Image(0, 0, 7, 6, pixels);
    GifBuilder cut(7, 6, Ramp(16));
    Bytes half(pixels.begin(), pixels.begin() + 20);
    cut.Image(0, 0, 7, 6, half, {}, false, 8, false).Trailer();
    Bytes halfExpected = half;
    halfExpected.resize(pixels.size(), 0);
    // Every pixel fills a sub-block of its own, crossing many sub-block edges; the
    // long image runs the table full and through clear codes.
    const Bytes longPixels = Pattern(100, 90, 16);
    const Case cases[] = {
        {"stray bytes and a comment before the image", stray.bytes, pixels},
        {"no end code: the rest is index 0", cut.bytes, halfExpected},
        {"minimum code size 4", GifBuilder(7, 6, Ramp(16)).Image(0, 0, 7, 6, pixels, {}, false, 4).bytes, pixels},
        {"clear codes as the table fills", GifBuilder(100, 90, Ramp(16)).Image(0, 0, 100, 90, longPixels).bytes,
         longPixels},
        {"interlaced", GifBuilder(7, 6, Ramp(16)).Image(0, 0, 7, 6, pixels, {}, true).bytes, pixels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GifRead read = ReadGIF(c.file);
        EXPECT_EQ(0, read.out.error);
        EXPECT_EQ(c.expected, read.out.pixels);
    }
}

TEST(GifReader, RealCompressedCodesAcrossSubBlocks)
{
    // ImageMagick's 30 x 17 image uses table codes; split its data into 1-byte
    // sub-blocks and the result must not change.
    const Bytes& file = File("magick.gif");
    const GifRead whole = ReadGIF(file);
    ASSERT_EQ(0, whole.out.error);
    // Find the image data: header, screen, global table, blocks up to the descriptor.
    size_t at = 13 + ((file[10] & 0x80) ? 3u * (2u << (file[10] & 7)) : 0);
    while (file[at] == 0x21) {
        at += 2;
        while (file[at])
            at += file[at] + 1;
        ++at;
    }
    ASSERT_EQ(0x2C, file[at]);
    const BYTE packed = file[at + 9];
    at += 10 + ((packed & 0x80) ? 3u * (2u << (packed & 7)) : 0);
    Bytes split(file.begin(), file.begin() + at + 1); // through the code size byte
    for (size_t block = at + 1; file[block]; block += file[block] + 1)
        for (size_t i = 1; i <= file[block]; ++i)
            split.insert(split.end(), {1, file[block + i]});
    split.insert(split.end(), {0, 0x3B});
    EXPECT_EQ(whole.out.pixels, ReadGIF(split).out.pixels);
}

TEST(GifReader, DamagedFiles)
{
    const Bytes good = GifBuilder(4, 3, Ramp(4)).Image(0, 0, 4, 3, Pattern(4, 3, 4)).Trailer().bytes;
    auto with = [&](size_t at, BYTE value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    auto cut = [&](size_t n) { return Bytes(good.begin(), good.begin() + n); };
    const size_t descriptor = 13 + 12;
    struct Case {
        const char* what;
        Bytes file;
        int readError;
        bool returned; // the pixel block existed when the read failed
        int dimsError;
    };
    const Case cases[] = {
        {"not a GIF", with(0, 'J'), 12, false, 12},
        {"version 88a", with(4, '8'), 12, false, 12},
        {"short header", cut(9), 12, false, 3},
        {"table cut", cut(16), 12, false, 12},
        {"no image", cut(descriptor), 3, false, 3},
        {"descriptor cut", cut(descriptor + 5), 3, false, 3},
        {"zero width", with(descriptor + 5, 0), 12, false, 0},
        {"zero screen height", with(8, 0), 12, false, 0},
        {"code size byte missing", cut(descriptor + 10), 3, true, 0},
        {"code size 12", with(descriptor + 10, 12), 12, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GifRead read = ReadGIF(c.file);
        EXPECT_EQ(c.readError, read.out.error);
        EXPECT_EQ(c.returned, read.out.returned);
        CISIO* source = img_OpenMemorySource(c.file.data(), static_cast<DWORD>(c.file.size()));
        int w, h, bits, background, interlaced;
        EXPECT_EQ(c.dimsError == 0,
                  img_GetGIFDims(source, &w, &h, &bits, &background, nullptr, nullptr, &interlaced, 0) != 0);
        EXPECT_EQ(c.dimsError, img_LastError());
        img_CloseSource(source);
    }
    // Data cut inside its only sub-block: the image counts as read, all index 0.
    const GifRead partial = ReadGIF(cut(good.size() - 6));
    EXPECT_EQ(0, partial.out.error);
    EXPECT_EQ(Bytes(12, 0), partial.out.pixels);

    // Closed and null sources.
    CISIO* source = img_OpenMemorySource(good.data(), static_cast<DWORD>(good.size()));
    source->Close();
    int w, h;
    RGBQUAD palette[256];
    EXPECT_EQ(nullptr, img_ReadGIF(source, &w, &h, nullptr, palette, 0));
    EXPECT_EQ(38, img_LastError());
    img_CloseSource(source);
    EXPECT_EQ(nullptr, img_ReadGIF(nullptr, &w, &h, nullptr, palette, 0));
    EXPECT_EQ(5, img_LastError());
}

TEST(GifReader, ProgressAndCancel)
{
    const Bytes file = GifBuilder(4, 5, Ramp(4)).Image(0, 0, 4, 5, Pattern(4, 5, 4), {}, true).Trailer().bytes;
    {
        ProgressScope progress;
        EXPECT_EQ(0, ReadGIF(file).out.error);
        const std::vector<std::pair<UINT, UINT>> expected = {{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}};
        EXPECT_EQ(expected, progress.reports);
    }
    ProgressScope cancel(2);
    const GifRead read = ReadGIF(file);
    EXPECT_EQ(14, read.out.error);
    // The block comes back with the rows decoded so far (rows 0 and 4 of the passes).
    ASSERT_TRUE(read.out.returned);
    const Bytes pixels = Pattern(4, 5, 4);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.begin() + 4, read.out.pixels.begin()));
    EXPECT_EQ(Bytes(4, 0), Bytes(read.out.pixels.begin() + 4, read.out.pixels.begin() + 8));
}

TEST(GifReader, GenericReader)
{
    const Bytes& file = File("transparent.gif");
    const Bytes& indices = File("transparent.gif.idx");
    const Bytes& rgb = File("transparent.gif.pal");
    CISIO* source = img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    EXPECT_EQ(2, img_GuessFileType(source));
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        int w = 0, h = 0;
        BYTE* pixels = img_ReadImage(source, &w, &h, mode, 0);
        ASSERT_NE(nullptr, pixels);
        EXPECT_EQ(0, img_LastError());
        EXPECT_EQ(9, w);
        EXPECT_EQ(5, h);
        for (size_t i = 0; i < indices.size(); ++i) {
            const BYTE index = indices[i];
            if (mode == 2) {
                const size_t row = 4 - i / 9, column = i % 9;
                EXPECT_EQ(index, pixels[1064 + row * 12 + column]);
                continue;
            }
            const size_t size = mode == 1 ? 4 : 3;
            EXPECT_EQ(rgb[3 * index], pixels[size * i]);
            EXPECT_EQ(rgb[3 * index + 2], pixels[size * i + 2]);
            if (mode == 1) {
                EXPECT_EQ(index == 3 ? 0 : 255, pixels[4 * i + 3]);
            }
        }
        ISGlobalFreeBlock(pixels);
    }
    img_CloseSource(source);
}

} // namespace
