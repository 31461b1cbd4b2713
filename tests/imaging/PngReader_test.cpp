// The PNG reader against files written by Pillow and ImageMagick (with bKGD, gAMA and
// sRGB chunks added by hand where the tools do not write them): depths per colour
// type, palettes and transparency, compositing over the background, gamma, 16-bit
// samples, interlacing, DIBs, and cut or damaged files.
#include "imaging/ImgApi.h"
#include "imaging/base/Resolution.h"
#include "imaging/base/ThreadState.h"
#include "imaging/readers/PngReader.h"

#include "tests/imaging/HostImages.h"
#include "tests/imaging/ReaderTests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <zlib.h>

using namespace VevArevoz;

namespace {

const char kProgram[] = R"(
import sys, os, subprocess, struct, zlib
from PIL import Image
d = sys.argv[1]
def p(n): return os.path.join(d, n)
def add_chunk(name, ctype, data):
    b = open(p(name), 'rb').read()
    chunk = struct.pack('>I', len(data)) + ctype + data + struct.pack('>I', zlib.crc32(ctype + data) & 0xffffffff)
    open(p(name), 'wb').write(b[:33] + chunk + b[33:])
W, H = 9, 4
px = [(x * 28 % 256, y * 60 % 256, (x * y * 7) % 256) for y in range(H) for x in range(W)]
rgb = Image.new('RGB', (W, H)); rgb.putdata(px); rgb.save(p('rgb8.png'))
open(p('rgb8.rgb'), 'wb').write(rgb.tobytes())
rgba = Image.new('RGBA', (W, H)); rgba.putdata([c + ((i * 29) % 256,) for i, c in enumerate(px)]); rgba.save(p('rgba8.png'))
open(p('rgba8.rgba'), 'wb').write(rgba.tobytes())
rgba.save(p('rgba8bkgd.png')); add_chunk('rgba8bkgd.png', b'bKGD', struct.pack('>HHH', 0, 0, 255))
pal = Image.new('P', (W, H)); pal.putdata([i % 20 for i in range(W * H)])
pal.putpalette(bytes((i * 37 + k * 11) % 256 for i in range(20) for k in range(3)))
pal.save(p('pal8.png'), transparency=bytes(range(0, 200, 20)))
open(p('pal8.idx'), 'wb').write(pal.tobytes())
pal4 = Image.new('P', (W, H)); pal4.putdata([i % 13 for i in range(W * H)])
pal4.putpalette(bytes((i * 19 + k * 40) % 256 for i in range(13) for k in range(3)))
pal4.save(p('pal4.png'), bits=4)
open(p('pal4.idx'), 'wb').write(pal4.tobytes())
one = Image.new('1', (W, H)); one.putdata([255 * ((x + y) % 3 == 0) for y in range(H) for x in range(W)]); one.save(p('gray1.png'))
open(p('gray1.idx'), 'wb').write(bytes(1 if v else 0 for v in one.getdata()))
la = Image.new('LA', (W, H)); la.putdata([(i * 7 % 256, i * 13 % 256) for i in range(W * H)]); la.save(p('la.png'))
open(p('la.la'), 'wb').write(la.tobytes())
gray = rgb.convert('L'); gray.save(p('gama.png')); add_chunk('gama.png', b'gAMA', struct.pack('>I', 45455))
gray.save(p('srgb.png')); add_chunk('srgb.png', b'sRGB', b'\0')
open(p('gray8.gray'), 'wb').write(gray.tobytes())
run = lambda *a: subprocess.run(['/usr/bin/convert', *a], check=True)
run(p('rgb8.png'), '-depth', '16', 'PNG48:' + p('rgb16.png'))
run(p('rgb16.png'), '-depth', '16', 'rgb:' + p('rgb16.raw'))
run(p('rgb8.png'), '-interlace', 'PNG', 'PNG24:' + p('interlaced.png'))
)";

constexpr int kWidth = 9, kHeight = 4, kPixels = kWidth * kHeight;

HostFixtures File(kProgram);

Decoded ReadPNG(const Bytes& file, UINT depth, DWORD flags = 0, RGBQUAD* palette = nullptr)
{
    RGBQUAD own[256];
    return ReadMemory(
        file, [&](CISIO* s, int* w, int* h) { return img_ReadPNG(s, w, h, depth, palette ? palette : own, flags); },
        [&](int w, int h) { return (flags & kISPNGDIB) ? 0 : RowBytes(w, depth, flags & kISPNGPadRows) * h; });
}

TEST(PngReader, ColourImagesAtTheirDepths)
{
    const Decoded rgb = ReadPNG(File("rgb8.png"), 24);
    EXPECT_EQ(0, rgb.error);
    EXPECT_EQ(kWidth, rgb.width);
    EXPECT_EQ(kHeight, rgb.height);
    EXPECT_EQ(File("rgb8.rgb"), rgb.pixels);

    // Padded rows of 27 bytes become 28, blue first.
    const Decoded padded = ReadPNG(File("rgb8.png"), 24, kISPNGPadRows);
    ASSERT_EQ(28u * kHeight, padded.pixels.size());
    EXPECT_EQ(File("rgb8.rgb")[2], padded.pixels[0]);
    EXPECT_EQ(File("rgb8.rgb")[3 * 9 + 2], padded.pixels[28]);

    const Decoded rgba = ReadPNG(File("rgba8.png"), 32);
    EXPECT_EQ(0, rgba.error);
    EXPECT_EQ(File("rgba8.rgba"), rgba.pixels);
    // An opaque image gets alpha 255.
    const Decoded opaque = ReadPNG(File("rgb8.png"), 32);
    for (int i = 0; i < kPixels; ++i)
        EXPECT_EQ(255, opaque.pixels[4 * i + 3]);

    // 16-bit samples kept, little-endian; ImageMagick's raw dump is big-endian.
    const Decoded wide = ReadPNG(File("rgb16.png"), 48);
    EXPECT_EQ(0, wide.error);
    Bytes swapped = File("rgb16.raw");
    for (size_t i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    EXPECT_EQ(swapped, wide.pixels);
    EXPECT_EQ(File("rgb8.rgb"), ReadPNG(File("rgb16.png"), 24).pixels); // v x 257 stripped to v

    const Decoded interlaced = ReadPNG(File("interlaced.png"), 24);
    EXPECT_EQ(0, interlaced.error);
    EXPECT_EQ(File("rgb8.rgb"), interlaced.pixels);

    const Decoded la = ReadPNG(File("la.png"), 16);
    EXPECT_EQ(0, la.error);
    EXPECT_EQ(File("la.la"), la.pixels);

    const struct {
        const char* what;
        const char* file;
        UINT depth;
        int error;
    } refused[] = {
        {"8-bit RGB at 48", "rgb8.png", 48, 17}, {"RGB as gray with alpha", "rgb8.png", 16, 28},
        {"RGB at 8 bits: nothing is quantised", "rgb8.png", 8, 28}, {"4-bit palette at 1 bit", "pal4.png", 1, 17},
        {"depth 12", "rgb8.png", 12, 5},
    };
    for (const auto& r : refused) {
        const Decoded got = ReadPNG(File(r.file), r.depth);
        EXPECT_EQ(r.error, got.error) << r.what;
    }
}

TEST(PngReader, CompositingOverTheBackground)
{
    const Bytes& source = File("rgba8.rgba");
    const struct {
        const char* file;
        BYTE background[3];
    } cases[] = {{"rgba8.png", {0, 0, 0}}, {"rgba8bkgd.png", {0, 0, 255}}};
    for (const auto& c : cases) {
        const Decoded got = ReadPNG(File(c.file), 24);
        ASSERT_EQ(0, got.error) << c.file;
        for (int i = 0; i < kPixels; ++i) {
            const int alpha = source[4 * i + 3];
            for (int k = 0; k < 3; ++k) {
                const double expected = (source[4 * i + k] * alpha + c.background[k] * (255.0 - alpha)) / 255.0;
                EXPECT_NEAR(expected, got.pixels[3 * i + k], 1.0) << c.file << " pixel " << i;
            }
        }
    }
    // The file's background becomes the thread's last one; a file without resets it.
    CISThreadState* state = ISThreadStates().GetThreadState();
    EXPECT_EQ(0, state->lastPNGBackground.red);
    ReadPNG(File("rgba8bkgd.png"), 24);
    EXPECT_EQ(255, state->lastPNGBackground.blue);
    ReadPNG(File("rgb8.png"), 24);
    EXPECT_EQ(0, state->lastPNGBackground.blue);
}

TEST(PngReader, PalettesAndTransparency)
{
    RGBQUAD palette[256];
    const Decoded indices = ReadPNG(File("pal8.png"), 8, 0, palette);
    EXPECT_EQ(0, indices.error);
    EXPECT_EQ(File("pal8.idx"), indices.pixels);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ((i * 37) % 256, palette[i].rgbRed) << i;
        EXPECT_EQ((i * 37 + 22) % 256, palette[i].rgbBlue) << i;
        EXPECT_EQ(i < 10 ? i * 20 : 255, palette[i].rgbReserved) << i; // tRNS alphas
    }
    // At 32 bits the tRNS entries become the alpha channel.
    const Decoded rgba = ReadPNG(File("pal8.png"), 32);
    for (int i = 0; i < kPixels; ++i) {
        const BYTE index = File("pal8.idx")[i];
        EXPECT_EQ(index < 10 ? index * 20 : 255, rgba.pixels[4 * i + 3]) << i;
        EXPECT_EQ(palette[index].rgbRed, rgba.pixels[4 * i]) << i;
    }

    const Decoded four = ReadPNG(File("pal4.png"), 8, 0, palette);
    EXPECT_EQ(0, four.error);
    EXPECT_EQ(File("pal4.idx"), four.pixels);

    // 1-bit gray at 8 bits: values 0 and 1 over a black and white palette whose
    // further entries repeat entry 0.
    const Decoded gray = ReadPNG(File("gray1.png"), 8, 0, palette);
    EXPECT_EQ(0, gray.error);
    EXPECT_EQ(File("gray1.idx"), gray.pixels);
    EXPECT_EQ(0, palette[0].rgbRed);
    EXPECT_EQ(255, palette[1].rgbRed);
    EXPECT_EQ(0, std::memcmp(&palette[0], &palette[77], sizeof(RGBQUAD)));
    const Decoded bits = ReadPNG(File("gray1.png"), 1, 0, palette);
    EXPECT_EQ(0, bits.error);
    ASSERT_EQ(2u * kHeight, bits.pixels.size());
    for (int i = 0; i < kPixels; ++i)
        EXPECT_EQ(File("gray1.idx")[i], (bits.pixels[2 * (i / kWidth) + i % kWidth / 8] >> (7 - i % kWidth % 8)) & 1);

    UINT count = 0;
    CISIO* source = img_OpenMemorySource(File("pal8.png").data(), static_cast<DWORD>(File("pal8.png").size()));
    EXPECT_TRUE(img_GetPNGPalette(source, &count, palette));
    EXPECT_EQ(20u, count);
    EXPECT_EQ(40, palette[2].rgbReserved);
    img_CloseSource(source);
}

TEST(PngReader, DimensionsQuery)
{
    CISIO* source = img_OpenMemorySource(File("pal8.png").data(), static_cast<DWORD>(File("pal8.png").size()));
    int w, h, depth, type, interlace, index = 7, red, green, blue, gray;
    EXPECT_TRUE(img_GetPNGDims(source, &w, &h, &depth, &type, &interlace, &index, &red, &green, &blue, &gray,
                               nullptr, 0));
    EXPECT_EQ(kWidth, w);
    EXPECT_EQ(8, depth);
    EXPECT_EQ(3, type);
    EXPECT_EQ(0, interlace);
    img_CloseSource(source);
    source = img_OpenMemorySource(File("interlaced.png").data(), static_cast<DWORD>(File("interlaced.png").size()));
    EXPECT_TRUE(img_GetPNGDims(source, &w, &h, &depth, &type, &interlace, &index, &red, &green, &blue, &gray,
                               nullptr, 0));
    EXPECT_EQ(1, interlace);
    EXPECT_EQ(-1, index); // no tRNS colour
    EXPECT_FALSE(img_GetPNGDims(source, &w, &h, &depth, &type, nullptr, &index, &red, &green, &blue, &gray,
                                nullptr, 0));
    EXPECT_EQ(5, img_LastError());
    img_CloseSource(source);
}

TEST(PngReader, GammaCorrection)
{
    const Bytes& gray = File("gray8.gray");
    CISThreadState* state = ISThreadStates().GetThreadState();
    ASSERT_EQ(2.9, state->screenGamma);
    const double exponent = 1 / (0.45455 * 2.9);
    const Decoded corrected = ReadPNG(File("gama.png"), 24, kISPNGGamma);
    ASSERT_EQ(0, corrected.error);
    for (int i = 0; i < kPixels; ++i)
        EXPECT_NEAR(255 * std::pow(gray[i] / 255.0, exponent), corrected.pixels[3 * i], 1.0) << i;
    const Decoded plain = ReadPNG(File("gama.png"), 24);
    const Decoded srgb = ReadPNG(File("srgb.png"), 24, kISPNGGamma);
    for (int i = 0; i < kPixels; ++i) {
        EXPECT_EQ(gray[i], plain.pixels[3 * i]) << i;
        EXPECT_EQ(gray[i], srgb.pixels[3 * i]) << i;
    }
}

TEST(PngReader, PackedDIBs)
{
    const struct {
        const char* file;
        WORD bits;
        DWORD colours;
    } cases[] = {{"interlaced.png", 24, 0}, {"rgba8.png", 32, 0}, {"pal4.png", 4, 16}, {"gray1.png", 1, 2},
                 {"pal8.png", 8, 256}};
    for (const auto& c : cases) {
        const Decoded dib = ReadMemory(
            File(c.file), [](CISIO* s, int* w, int* h) { return img_ReadPNG(s, w, h, 0, nullptr, kISPNGDIB); },
            [&](int w, int h) { return 40 + 4 * c.colours + ((w * c.bits + 31) / 32 * 4) * static_cast<size_t>(h); });
        ASSERT_EQ(0, dib.error) << c.file;
        BITMAPINFOHEADER header;
        std::memcpy(&header, dib.pixels.data(), 40);
        EXPECT_EQ(c.bits, header.biBitCount) << c.file;
        EXPECT_EQ(c.colours, header.biClrUsed) << c.file;
        EXPECT_EQ(kHeight, header.biHeight) << c.file;
        const BYTE* rows = dib.pixels.data() + 40 + 4 * c.colours;
        const size_t stride = (kWidth * c.bits + 31) / 32 * 4;
        if (c.bits == 24) { // bottom-up, blue first
            const Bytes& rgb = File("rgb8.rgb");
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    for (int k = 0; k < 3; ++k)
                        EXPECT_EQ(rgb[(y * kWidth + x) * 3 + k], rows[(kHeight - 1 - y) * stride + x * 3 + 2 - k]);
        }
        if (c.bits == 4) { // the last image row first, two pixels a byte
            EXPECT_EQ(File("pal4.idx")[3 * kWidth] << 4 | File("pal4.idx")[3 * kWidth + 1], rows[0]);
        }
    }
    EXPECT_EQ(5, ReadPNG(File("rgb8.png"), 24, kISPNGDIB | kISPNGPadRows).error);
}

TEST(PngReader, CutAndDamagedFiles)
{
    const Bytes& file = File("interlaced.png");
    for (size_t size = 1; size < file.size(); ++size) {
        const Decoded got = ReadPNG(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)), 24);
        EXPECT_EQ(15, got.error) << size;
        // Once the rows are set up, the rows read so far come back.
        if (got.returned) {
            EXPECT_EQ(3u * kPixels, got.pixels.size());
        }
    }
    // A damaged ancillary chunk is only a warning to libpng.
    for (size_t at = 8; at < file.size(); at += 5) {
        Bytes damaged = file;
        damaged[at] ^= 0x20;
        const Decoded got = ReadPNG(damaged, 24);
        EXPECT_TRUE(got.error == 0 || got.error == 15) << at << ": " << got.error;
    }
    // A valid header of 60000 x 60000 pixels: the rows would pass the output cap, so
    // nothing is allocated for them.
    Bytes huge = File("rgb8.png");
    for (size_t at : {16u, 20u}) {
        huge[at] = 0;
        huge[at + 1] = 0;
        huge[at + 2] = 60000 >> 8;
        huge[at + 3] = 60000 & 0xFF;
    }
    const uLong crc = crc32(0, huge.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        huge[29 + i] = static_cast<BYTE>(crc >> (24 - 8 * i));
    const Decoded got = ReadPNG(huge, 24);
    EXPECT_EQ(1, got.error);
    EXPECT_FALSE(got.returned);
}

} // namespace
