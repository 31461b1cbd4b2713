// The netpbm reader against files written by Pillow, ImageMagick and the netpbm tools
// (raw and plain PBM, PGM and PPM, maximum values 15 and 65535), the expected samples
// taken from each file's own raster; the read flags; damaged and cut files.
#include "imaging/ImgApi.h"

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
def tool(args, out, stdin=None):
    with open(p(out), 'wb') as f:
        subprocess.run(args, stdin=stdin, stdout=f, check=True)
def raster(name):
    # The bytes after the header of a raw file: magic, width, height (, maxval), one space.
    data = open(p(name), 'rb').read()
    fields, pos = 0, 2
    need = 2 if data[1:2] == b'4' else 3
    while fields < need:
        while data[pos:pos+1].isspace(): pos += 1
        while data[pos:pos+1].isdigit(): pos += 1
        fields += 1
    return data[pos+1:]
random.seed(9)
W, H = 13, 5
rgb = Image.frombytes('RGB', (W, H), bytes(random.randrange(256) for _ in range(W*H*3)))
rgb.save(p('rgb.ppm'))
rgb.convert('L').save(p('gray.pgm'))
rgb.convert('1').save(p('bits.pbm'))
open(p('rgb.raw'), 'wb').write(raster('rgb.ppm'))
open(p('gray.raw'), 'wb').write(raster('gray.pgm'))
open(p('bits.raw'), 'wb').write(raster('bits.pbm'))
for n in ('rgb.ppm', 'gray.pgm', 'bits.pbm'):
    tool(['/usr/bin/pnmtoplainpnm', p(n)], 'plain_' + n)
tool(['/usr/bin/pamdepth', '15', p('gray.pgm')], 'gray15.pgm')
open(p('gray15.raw'), 'wb').write(raster('gray15.pgm'))
subprocess.run(['/usr/bin/convert', p('rgb.ppm'), '-depth', '16', p('rgb48.ppm')], check=True)
subprocess.run(['/usr/bin/convert', p('gray.pgm'), '-depth', '16', p('gray16.pgm')], check=True)
open(p('rgb48.raw'), 'wb').write(raster('rgb48.ppm'))
open(p('gray16.raw'), 'wb').write(raster('gray16.pgm'))
tool(['/usr/bin/pnmtoplainpnm', p('gray15.pgm')], 'plain_gray15.pgm')
)";

HostFixtures File(kProgram);

Decoded ReadPNM(const Bytes& file, UINT depth, DWORD flags = 0, size_t bytes = 0)
{
    return ReadMemory(
        file, [&](CISIO* s, int* w, int* h) { return img_ReadPNM(s, w, h, depth, flags); },
        [&](int w, int h) { return bytes ? bytes : RowBytes(w, depth) * static_cast<size_t>(h); });
}

// Big-endian 16-bit samples as numbers in the machine's order.
Bytes Words(const Bytes& bigEndian)
{
    Bytes out;
    for (size_t i = 0; i + 1 < bigEndian.size(); i += 2) {
        const WORD value = static_cast<WORD>(bigEndian[i] << 8 | bigEndian[i + 1]);
        out.insert(out.end(), reinterpret_cast<const BYTE*>(&value), reinterpret_cast<const BYTE*>(&value) + 2);
    }
    return out;
}

TEST(PnmReader, RawAndPlainFilesGiveTheirSamples)
{
    const struct {
        const char* name;
        UINT depth;
        const char* raster;
    } cases[] = {{"rgb.ppm", 24, "rgb.raw"}, {"gray.pgm", 8, "gray.raw"}, {"bits.pbm", 1, "bits.raw"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string prefix : {"", "plain_"}) {
            const Decoded got = ReadPNM(File(prefix + c.name), c.depth);
            EXPECT_EQ(0, got.error) << prefix;
            EXPECT_EQ(13, got.width);
            EXPECT_EQ(5, got.height);
            EXPECT_EQ(File(c.raster), got.pixels) << prefix;
        }
    }
    // 16-bit samples as numbers, and scaled to 0..255 at 8 bits.
    EXPECT_EQ(Words(File("rgb48.raw")), ReadPNM(File("rgb48.ppm"), 48).pixels);
    EXPECT_EQ(Words(File("gray16.raw")), ReadPNM(File("gray16.pgm"), 16).pixels);
    const Bytes& wide = File("gray16.raw");
    const Decoded narrow = ReadPNM(File("gray16.pgm"), 8);
    ASSERT_EQ(65u, narrow.pixels.size());
    for (size_t i = 0; i < 65; ++i)
        EXPECT_EQ((wide[2 * i] << 8 | wide[2 * i + 1]) * 255 / 65535, narrow.pixels[i]) << i;
    EXPECT_EQ(File("gray.raw"), narrow.pixels); // ImageMagick widened each v to 257 v
}

TEST(PnmReader, ScaledAndRawValues)
{
    const Bytes& values = File("gray15.raw");
    for (const char* name : {"gray15.pgm", "plain_gray15.pgm"}) {
        SCOPED_TRACE(name);
        const Decoded scaled = ReadPNM(File(name), 8);
        EXPECT_EQ(0, scaled.error);
        ASSERT_EQ(values.size(), scaled.pixels.size());
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(values[i] * 255 / 15, scaled.pixels[i]) << i;
        EXPECT_EQ(values, ReadPNM(File(name), 8, 8).pixels);
        const Decoded sixteen = ReadPNM(File(name), 16);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(values[i] * 65535 / 15, sixteen.pixels[2 * i] | sixteen.pixels[2 * i + 1] << 8) << i;
    }
}

TEST(PnmReader, OrderFlagsAndDIBs)
{
    const Bytes& rgb = File("rgb.raw");
    const Decoded blueFirst = ReadPNM(File("rgb.ppm"), 24, 16);
    const Decoded bottomUp = ReadPNM(File("rgb.ppm"), 24, 32);
    const Decoded padded = ReadPNM(File("rgb.ppm"), 24, 0x80000000u, 40 * 5);
    for (size_t y = 0; y < 5; ++y)
        for (size_t x = 0; x < 13; ++x)
            for (size_t c = 0; c < 3; ++c) {
                const BYTE sample = rgb[(y * 13 + x) * 3 + c];
                EXPECT_EQ(sample, blueFirst.pixels[(y * 13 + x) * 3 + 2 - c]);
                EXPECT_EQ(sample, bottomUp.pixels[((4 - y) * 13 + x) * 3 + c]);
                EXPECT_EQ(sample, padded.pixels[y * 40 + x * 3 + c]);
            }

    const Decoded dib = ReadPNM(File("rgb.ppm"), 0, 2, 40 + 40 * 5);
    ASSERT_EQ(0, dib.error);
    for (size_t y = 0; y < 5; ++y)
        for (size_t x = 0; x < 13; ++x)
            for (size_t c = 0; c < 3; ++c)
                EXPECT_EQ(rgb[(y * 13 + x) * 3 + c], dib.pixels[40 + (4 - y) * 40 + x * 3 + 2 - c]);

    // A PBM DIB shows 1 as black: entry 0 white, entry 1 black.
    const Decoded bits = ReadPNM(File("bits.pbm"), 1, 2, 48 + 4 * 5);
    ASSERT_EQ(0, bits.error);
    EXPECT_EQ(Bytes({255, 255, 255, 255, 0, 0, 0, 255}), Bytes(bits.pixels.begin() + 40, bits.pixels.begin() + 48));
    for (size_t y = 0; y < 5; ++y)
        EXPECT_EQ(0, std::memcmp(&bits.pixels[48 + (4 - y) * 4], &File("bits.raw")[2 * y], 2));
    const Decoded gray = ReadPNM(File("gray.pgm"), 8, 2, 1064 + 16 * 5);
    EXPECT_EQ(100, gray.pixels[40 + 4 * 100]);
    EXPECT_EQ(0, std::memcmp(&gray.pixels[1064 + 4 * 16], File("gray.raw").data(), 13));
}

TEST(PnmReader, DimensionsOfEachType)
{
    const struct {
        const char* name;
        int maxValue;
        int format;
    } cases[] = {{"bits.pbm", 1, 0x5034}, {"plain_gray15.pgm", 15, 0x5032}, {"rgb48.ppm", 65535, 0x5036}};
    for (const auto& c : cases) {
        CISIO* source = img_OpenMemorySource(File(c.name).data(), static_cast<DWORD>(File(c.name).size()));
        int w = 0, h = 0, maxValue = 0, format = 0;
        EXPECT_TRUE(img_GetPNMDims(source, &w, &h, &maxValue, &format)) << c.name;
        EXPECT_EQ(13, w);
        EXPECT_EQ(5, h);
        EXPECT_EQ(c.maxValue, maxValue) << c.name;
        EXPECT_EQ(c.format, format) << c.name;
        EXPECT_FALSE(img_GetPNMDims(source, &w, &h, &maxValue, nullptr));
        EXPECT_EQ(5, img_LastError());
        img_CloseSource(source);
    }
}

TEST(PnmReader, BadFilesFailClearly)
{
    auto text = [](const char* s) { return Bytes(s, s + std::strlen(s)); };
    const struct {
        const char* what;
        Bytes file;
        UINT depth;
        DWORD flags;
        int error;
    } cases[] = {
        {"PAM", text("P7\nWIDTH 1\n"), 8, 0, 78},
        {"no magic", text("Q5 1 1 255 x"), 8, 0, 78},
        {"maximum value 0", text("P2 1 1 0 0"), 8, 0, 78},
        {"maximum value above 65535", text("P2 1 1 70000 0"), 8, 0, 78},
        {"width 0", text("P2 0 1 255 "), 8, 0, 78},
        {"junk for a number", text("P2 1 x 255 0"), 8, 0, 78},
        {"8 bits of a PPM", File("rgb.ppm"), 8, 0, 28},
        {"24 bits of a PGM", File("gray.pgm"), 24, 0, 28},
        {"16 bits as a DIB", File("gray.pgm"), 16, 2, 5},
        {"16 bits padded", File("gray.pgm"), 16, 0x80000000u, 5},
        {"rows beyond the output cap", text("P5 60000 60000 255 "), 8, 0, 1},
    };
    for (const auto& c : cases) {
        const Decoded got = ReadPNM(c.file, c.depth, c.flags);
        EXPECT_EQ(c.error, got.error) << c.what;
        EXPECT_FALSE(got.returned) << c.what;
    }
    // Bad samples, and a last plain number with no byte after it, stop the read in their row.
    for (const Bytes& bad : {text("P2 2 1 15 3 16"), text("P1 2 1 0 2"), text("P2 2 1 15 3 4")}) {
        const Decoded got = ReadPNM(bad, bad[1] == '1' ? 1 : 8);
        EXPECT_EQ(78, got.error);
        EXPECT_EQ(Bytes({0}), Bytes(got.pixels.begin(), got.pixels.begin() + 1));
    }
    // A bad first row of a file far larger than the pipe: the read stops without
    // waiting for the rest.
    Bytes large = text("P5 1000 1000 15 ");
    large.resize(large.size() + 1000 * 1000, 16);
    const Decoded stopped = ReadPNM(large, 8);
    EXPECT_EQ(78, stopped.error);
    CISIO* source = img_OpenMemorySource(large.data(), static_cast<DWORD>(large.size()));
    int width = 0, height = 0, maxValue = 0, format = 0;
    EXPECT_TRUE(img_GetPNMDims(source, &width, &height, &maxValue, &format));
    EXPECT_EQ(1000, width);
    img_CloseSource(source);

    // Comments anywhere in the header.
    const Decoded commented = ReadPNM(text("P2 # one\n2 # two\n1\n#three\n15 15 0\n"), 8);
    EXPECT_EQ(0, commented.error);
    EXPECT_EQ(Bytes({255, 0}), commented.pixels);

    // Cut in the pixels: the rows before the cut, with 78.
    const Bytes& file = File("rgb.ppm");
    const size_t header = file.size() - 3 * 13 * 5;
    const auto end = file.begin() + static_cast<std::ptrdiff_t>(header + 3 * 13 * 2 + 7);
    const Decoded cut = ReadPNM(Bytes(file.begin(), end), 24);
    EXPECT_EQ(78, cut.error);
    ASSERT_TRUE(cut.returned);
    EXPECT_TRUE(std::equal(cut.pixels.begin(), cut.pixels.begin() + 78, File("rgb.raw").begin()));
    for (const char* name : {"rgb.ppm", "plain_gray.pgm", "bits.pbm", "plain_bits.pbm", "rgb48.ppm"}) {
        const Bytes& whole = File(name);
        for (size_t size = 1; size < whole.size(); size += 3) {
            const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
            const Decoded got = ReadPNM(part, 0, 2, 40);
            EXPECT_EQ(78, got.error) << name << " " << size;
        }
    }
}

TEST(PnmReader, GenericReader)
{
    // PBM's 1 is black in every generic form.
    const Bytes& bits = File("bits.raw");
    const Decoded rgb = ReadImageMemory(File("bits.pbm"), 0, 3 * 13 * 5);
    ASSERT_EQ(0, rgb.error);
    for (size_t i = 0; i < 13 * 5; ++i) {
        const bool black = (bits[i / 13 * 2 + i % 13 / 8] >> (7 - i % 13 % 8)) & 1;
        EXPECT_EQ(black ? 0 : 255, rgb.pixels[3 * i]) << i;
    }
    EXPECT_EQ(bits, ReadImageMemory(File("bits.pbm"), 3, 10).pixels);

    const Decoded gray = ReadImageMemory(File("plain_gray.pgm"), 0, 3 * 13 * 5);
    ASSERT_EQ(0, gray.error);
    for (size_t i = 0; i < 13 * 5; ++i)
        EXPECT_EQ(File("gray.raw")[i], gray.pixels[3 * i + 1]) << i;
    EXPECT_EQ(File("rgb.raw"), ReadImageMemory(File("rgb.ppm"), 0, 3 * 13 * 5).pixels);
}

} // namespace
