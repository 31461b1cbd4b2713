// The PSD reader against files written by ImageMagick (RGB with and without alpha, gray,
// indexed, CMYK, 16-bit, raw and RLE), pixels checked against Pillow's reading or the
// file's own raw planes; hand-made bitmap-mode files and image-resource sections; and
// damaged or cut files, which must fail with a clear error.
#include "imaging/ImgApi.h"
#include "imaging/base/Resolution.h"
#include "imaging/base/ThreadState.h"
#include "imaging/readers/PsdReader.h"

#include "tests/imaging/HostImages.h"
#include "tests/imaging/ProgressScope.h"
#include "tests/imaging/ReaderTests.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace VevArevoz;

namespace {

const char kProgram[] = R"(
import sys, os, random, struct, subprocess
from PIL import Image
d = sys.argv[1]
def p(n): return os.path.join(d, n)
random.seed(11)
W, H = 13, 5
rgb = Image.frombytes('RGB', (W, H), bytes(random.randrange(256) for _ in range(W*H*3)))
rgb.save(p('rgb.png'))
run = lambda *a: subprocess.run(['/usr/bin/convert', p('rgb.png'), *a], check=True)
run('-density', '72', '-units', 'PixelsPerInch', p('rgb.psd'))
run('-compress', 'none', p('rgbraw.psd'))
run('-colorspace', 'gray', p('gray.psd'))
run('-colors', '16', '-type', 'palette', p('pal.psd'))
run('-colorspace', 'cmyk', p('cmyk.psd'))
run('-colorspace', 'cmyk', '-compress', 'none', p('cmykraw.psd'))
run('-depth', '16', '-compress', 'none', p('rgb16.psd'))
run('-depth', '16', p('rgb16rle.psd'))
run('-alpha', 'set', '-channel', 'A', '-evaluate', 'set', '50%', p('rgba.psd'))
for n in ('rgb', 'gray', 'pal', 'rgba'):
    im = Image.open(p(n + '.psd'))
    open(p(n + '.rgb'), 'wb').write(im.convert('RGB').tobytes())
    open(p(n + '.rgba'), 'wb').write(im.convert('RGBA').tobytes())
open(p('pal.raw'), 'wb').write(Image.open(p('pal.psd')).tobytes())
# The raw CMYK planes as stored, interleaved.
data = open(p('cmykraw.psd'), 'rb').read()
pos = 26
for _ in range(3):
    pos += 4 + struct.unpack('>I', data[pos:pos+4])[0]
assert data[pos:pos+2] == b'\0\0'
planes = data[pos+2:pos+2+4*W*H]
open(p('cmyk.raw'), 'wb').write(bytes(planes[c*W*H + i] for i in range(W*H) for c in range(4)))
)";

HostFixtures File(kProgram);

Decoded ReadPSD(const Bytes& file, UINT depth, DWORD flags = 0, RGBQUAD* palette = nullptr, size_t bytes = 0)
{
    RGBQUAD own[256];
    RGBQUAD* table = palette ? palette : own;
    return ReadMemory(
        file, [&](CISIO* s, int* w, int* h) { return img_ReadPSD(s, w, h, depth, table, flags); },
        [&](int w, int h) { return bytes ? bytes : RowBytes(w, depth) * static_cast<size_t>(h); });
}

Bytes ThroughPalette(const Bytes& indices, const RGBQUAD* palette)
{
    Bytes rgb;
    for (BYTE i : indices)
        rgb.insert(rgb.end(), {palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue});
    return rgb;
}

void Put16BE(Bytes& out, uint32_t value)
{
    out.insert(out.end(), {static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)});
}

void Put32BE(Bytes& out, uint32_t value)
{
    Put16BE(out, value >> 16);
    Put16BE(out, value & 0xFFFF);
}

// A PSD file: header, colour mode data, resources, no layers, then `image` (the
// compression word and the planes).
Bytes HandMade(WORD channels, DWORD height, DWORD width, WORD depth, WORD mode, const Bytes& colourData,
               const Bytes& resources, const Bytes& image)
{
    Bytes file = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    Put16BE(file, channels);
    Put32BE(file, height);
    Put32BE(file, width);
    Put16BE(file, depth);
    Put16BE(file, mode);
    Put32BE(file, static_cast<uint32_t>(colourData.size()));
    file.insert(file.end(), colourData.begin(), colourData.end());
    Put32BE(file, static_cast<uint32_t>(resources.size()));
    file.insert(file.end(), resources.begin(), resources.end());
    Put32BE(file, 0);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

// One "8BIM" record with a name and data (padded to even sizes).
Bytes Resource(WORD id, const std::string& name, const Bytes& data)
{
    Bytes out = {'8', 'B', 'I', 'M'};
    Put16BE(out, id);
    out.push_back(static_cast<BYTE>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    if (name.size() % 2 == 0)
        out.push_back(0);
    Put32BE(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2)
        out.push_back(0);
    return out;
}

TEST(PsdReader, ImageMagickFilesAsRGB)
{
    const struct {
        const char* file;
        const char* expected;
    } cases[] = {{"rgb.psd", "rgb"}, {"rgbraw.psd", "rgb"}, {"gray.psd", "gray"},
                 {"pal.psd", "pal"}, {"rgba.psd", "rgba"},  {"rgb16.psd", "rgb"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        for (UINT depth : {24u, 32u}) {
            // 32 bits: the channel after the colour ones is the alpha, else 255.
            const Decoded got = ReadPSD(File(c.file), depth);
            EXPECT_EQ(0, got.error);
            EXPECT_EQ(13, got.width);
            EXPECT_EQ(5, got.height);
            EXPECT_EQ(File(std::string(c.expected) + (depth == 32 ? ".rgba" : ".rgb")), got.pixels);
        }
    }
    // 16-bit samples as numbers; their high bytes are the 8-bit image's.
    const Decoded wide = ReadPSD(File("rgb16.psd"), 48);
    EXPECT_EQ(0, wide.error);
    ASSERT_EQ(6u * 65, wide.pixels.size());
    for (size_t i = 0; i < 3 * 65; ++i) {
        WORD sample;
        std::memcpy(&sample, &wide.pixels[2 * i], 2);
        EXPECT_EQ(File("rgb.rgb")[i], sample >> 8) << i;
    }
    // 64 bits of an image whose pixels have three samples would read past the block.
    EXPECT_EQ(47, ReadPSD(File("rgb16.psd"), 64).error);
    EXPECT_EQ(46, ReadPSD(File("rgb16rle.psd"), 24).error);
    EXPECT_EQ(5, ReadPSD(File("rgb.psd"), 48).error);
}

TEST(PsdReader, CMYK)
{
    const Bytes& stored = File("cmyk.raw");
    for (const char* name : {"cmyk.psd", "cmykraw.psd"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(stored, ReadPSD(File(name), 32, 4, nullptr, 4 * 65).pixels);
        const Decoded rgb = ReadPSD(File(name), 24);
        EXPECT_EQ(0, rgb.error);
        ASSERT_EQ(3u * 65, rgb.pixels.size());
        for (size_t i = 0; i < 65; ++i)
            for (size_t c = 0; c < 3; ++c)
                EXPECT_EQ(stored[4 * i + c] * stored[4 * i + 3] / 255, rgb.pixels[3 * i + c]) << i;
    }
}

TEST(PsdReader, IndicesAndPalettes)
{
    RGBQUAD palette[256];
    const Decoded pal = ReadPSD(File("pal.psd"), 8, 0, palette);
    EXPECT_EQ(0, pal.error);
    EXPECT_EQ(File("pal.raw"), pal.pixels);
    EXPECT_EQ(File("pal.rgb"), ThroughPalette(pal.pixels, palette));

    RGBQUAD queried[256];
    UINT count = 0;
    CISIO* source = img_OpenMemorySource(File("pal.psd").data(), static_cast<DWORD>(File("pal.psd").size()));
    EXPECT_TRUE(img_GetPSDPalette(source, &count, queried));
    EXPECT_EQ(256u, count);
    EXPECT_EQ(0, std::memcmp(palette, queried, sizeof palette));
    img_CloseSource(source);

    // A gray image with no colour mode data has the gray ramp.
    source = img_OpenMemorySource(File("gray.psd").data(), static_cast<DWORD>(File("gray.psd").size()));
    EXPECT_TRUE(img_GetPSDPalette(source, &count, queried));
    EXPECT_EQ(90, queried[90].rgbRed);
    EXPECT_EQ(90, queried[90].rgbBlue);
    img_CloseSource(source);
    source = img_OpenMemorySource(File("rgb.psd").data(), static_cast<DWORD>(File("rgb.psd").size()));
    EXPECT_FALSE(img_GetPSDPalette(source, &count, queried));
    EXPECT_EQ(28, img_LastError());
    img_CloseSource(source);
    EXPECT_EQ(47, ReadPSD(File("rgb.psd"), 8).error);
}

TEST(PsdReader, BitmapMode)
{
    // 10 x 2 pixels, RLE: a repeat run and a literal run per row; 1 is black.
    Bytes image;
    Put16BE(image, 1);
    Put16BE(image, 2);
    Put16BE(image, 3);
    image.insert(image.end(), {0xFF, 0xA5});       // 0xA5 twice
    image.insert(image.end(), {0x01, 0x0F, 0xC0}); // 0x0F, 0xC0
    const Bytes file = HandMade(1, 2, 10, 1, 0, {}, {}, image);
    RGBQUAD palette[256];
    const Decoded indices = ReadPSD(file, 8, 0, palette);
    EXPECT_EQ(0, indices.error);
    EXPECT_EQ(Bytes({1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}), indices.pixels);
    EXPECT_EQ(255, palette[0].rgbRed & palette[0].rgbGreen & palette[0].rgbBlue);
    EXPECT_EQ(0, palette[1].rgbRed | palette[1].rgbGreen | palette[1].rgbBlue);
    const Decoded rgb = ReadPSD(file, 24);
    EXPECT_EQ(0, rgb.error);
    EXPECT_EQ(Bytes({0, 0, 0, 255, 255, 255}), Bytes(rgb.pixels.begin(), rgb.pixels.begin() + 6));
    // A DIB of the indices with its palette.
    const Decoded dib = ReadPSD(file, 8, 2, nullptr, 1064 + 12 * 2);
    ASSERT_EQ(0, dib.error);
    EXPECT_EQ(0, std::memcmp(&dib.pixels[1064 + 12], indices.pixels.data(), 10));
}

TEST(PsdReader, ResolutionAndResources)
{
    CISIO* source = img_OpenMemorySource(File("rgb.psd").data(), static_cast<DWORD>(File("rgb.psd").size()));
    int w = 0, h = 0, depth = 0, mode = 0;
    ISResolution resolution = {};
    EXPECT_TRUE(img_GetPSDDims(source, &w, &h, &depth, &mode, &resolution));
    EXPECT_EQ(0, img_LastError());
    EXPECT_EQ(13, w);
    EXPECT_EQ(8, depth);
    EXPECT_EQ(3, mode);
    EXPECT_EQ(72, resolution.x);
    EXPECT_EQ(72, resolution.y);
    EXPECT_EQ(1u, resolution.unit);
    img_CloseSource(source);

    // A resource section without a record: the query succeeds with 67 recorded.
    const Bytes noRecord = HandMade(1, 1, 1, 8, 1, {}, {'x', 'x', 'x', 'x', 'x', 'x'}, {0, 0, 7});
    source = img_OpenMemorySource(noRecord.data(), static_cast<DWORD>(noRecord.size()));
    EXPECT_TRUE(img_GetPSDDims(source, &w, &h, &depth, &mode, &resolution));
    EXPECT_EQ(67, img_LastError());
    img_CloseSource(source);

    // Inches across, centimetres down: the vertical value times 0.3937, truncated.
    Bytes info;
    for (WORD v : {300, 0, 1, 1, 300, 0, 2, 2})
        Put16BE(info, v);
    const Bytes mixed = HandMade(1, 1, 1, 8, 1, {}, Resource(1005, "", info), {0, 0, 7});
    source = img_OpenMemorySource(mixed.data(), static_cast<DWORD>(mixed.size()));
    EXPECT_TRUE(img_GetPSDDims(source, &w, &h, &depth, &mode, &resolution));
    EXPECT_EQ(300, resolution.x);
    EXPECT_EQ(118, resolution.y);
    EXPECT_EQ(1u, resolution.unit);
    img_CloseSource(source);

    // The parser: names of even length keep their pad byte; junk between records is
    // skipped; a record whose data runs past the end ends the parse.
    Bytes section = Resource(1, "ab", {1, 2, 3});
    section.insert(section.end(), {'z', 'z'});
    const Bytes second = Resource(2, "abc", {4});
    section.insert(section.end(), second.begin(), second.end());
    Bytes cut = Resource(3, "", {5, 6, 7, 8});
    cut.resize(cut.size() - 2);
    section.insert(section.end(), cut.begin(), cut.end());
    ISImageResourceParser parser;
    EXPECT_TRUE(parser.Parse(section.data(), static_cast<UINT>(section.size()), false));
    ASSERT_EQ(2u, parser.records.size());
    EXPECT_EQ(std::string("ab\0", 3), parser.records[0].name);
    EXPECT_EQ("abc", parser.records[1].name);
    ASSERT_NE(nullptr, parser.Find(2));
    EXPECT_EQ(4, parser.Find(2)->record[parser.Find(2)->headerLength]);
    EXPECT_EQ(nullptr, parser.Find(3));
    EXPECT_EQ(5, parser.error);
    EXPECT_FALSE(parser.Parse(section.data(), 4, false));
    EXPECT_EQ(67, parser.error);
    EXPECT_FALSE(parser.Parse(section.data(), 8, false)); // a header cut short
}

TEST(PsdReader, DamagedAndCutFilesFailClearly)
{
    const Bytes& good = File("rgb.psd");
    auto patched = [&](size_t at, BYTE value) { return Patched(good, at, value); };
    const struct {
        const char* what;
        Bytes file;
        UINT depth;
        int error;
    } cases[] = {
        {"no signature", patched(0, 'X'), 24, 46},
        {"version 2", patched(5, 2), 24, 46},
        {"depth 4", patched(23, 4), 24, 47},
        {"Lab", patched(25, 9), 24, 47},
        {"RGB with two channels", patched(13, 2), 24, 46},
        {"compression 2", HandMade(1, 1, 1, 8, 1, {}, {}, {0, 2, 7}), 24, 3},
        {"colour data past the end", HandMade(1, 1, 1, 8, 2, Bytes(10, 0), {}, {0, 0, 7}), 24, 3},
        {"rows beyond the output cap", HandMade(3, 60000, 60000, 8, 3, {}, {}, {0, 0}), 24, 1},
        {"depth 16", good, 16, 5},
    };
    for (const auto& c : cases) {
        const Decoded got = ReadPSD(c.file, c.depth);
        EXPECT_EQ(c.error, got.error) << c.what;
        EXPECT_FALSE(got.returned) << c.what;
    }
    // A literal run longer than its row's byte count.
    Bytes image;
    Put16BE(image, 1);
    Put16BE(image, 2);
    image.insert(image.end(), {0x03, 1, 2, 3, 4});
    EXPECT_EQ(3, ReadPSD(HandMade(1, 1, 4, 8, 1, {}, {}, image), 24).error);
    // A repeat run whose byte lies past its row's count.
    image = {0, 1, 0, 1, 0xFD, 9};
    EXPECT_EQ(3, ReadPSD(HandMade(1, 1, 4, 8, 1, {}, {}, image), 24).error);

    for (const char* name : {"rgb.psd", "pal.psd", "cmyk.psd", "rgb16.psd"}) {
        const Bytes& file = File(name);
        for (size_t size = 1; size < file.size(); ++size) {
            const Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
            for (UINT depth : {8u, 24u, 48u})
                ReadPSD(part, depth);
            const Decoded dib = ReadPSD(part, 24, 2, nullptr, 40);
            EXPECT_NE(0, dib.error) << name << " " << size;
        }
    }
}

TEST(PsdReader, GenericReader)
{
    const Decoded rgb = ReadImageMemory(File("gray.psd"), 0, 3 * 13 * 5);
    EXPECT_EQ(0, rgb.error);
    EXPECT_EQ(File("gray.rgb"), rgb.pixels);
    // A bit count no PSD has ends the detection.
    Bytes odd = File("gray.psd");
    odd[23] = 2;
    const Decoded refused = ReadImageMemory(odd, 0, 0);
    EXPECT_EQ(47, refused.error);
    EXPECT_FALSE(refused.returned);
}

TEST(PsdReader, ProgressCountsEveryPlaneRow)
{
    {
        ProgressScope progress;
        EXPECT_EQ(0, ReadPSD(File("rgb.psd"), 24).error);
        ASSERT_EQ(15u, progress.reports.size());
        EXPECT_EQ((std::pair<UINT, UINT>(15, 15)), progress.reports.back());
    }
    ProgressScope progress(7);
    const Decoded got = ReadPSD(File("rgb.psd"), 24);
    EXPECT_EQ(14, got.error);
    EXPECT_TRUE(got.returned);
}

int g_hookAllocations = 0;

void* CountingAllocate(size_t bytes, void*)
{
    ++g_hookAllocations;
    return std::calloc(1, bytes);
}

// A DIB read takes only its result from the caller's output hooks; the intermediate
// image is the reader's own.
TEST(PsdReader, DIBFromTheOutputHooks)
{
    CISThreadState* state = ISThreadStates().GetThreadState();
    state->outBufCallbacks = {CountingAllocate, nullptr, nullptr, nullptr};
    g_hookAllocations = 0;
    const Bytes& file = File("rgb.psd");
    CISIO* source = img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
    int w = 0, h = 0;
    BYTE* dib = img_ReadPSD(source, &w, &h, 24, nullptr, 2);
    img_CloseSource(source);
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(0, img_LastError());
    EXPECT_EQ(1, g_hookAllocations);
    EXPECT_EQ(CountingAllocate, state->outBufCallbacks.allocate);
    state->outBufCallbacks = {};
    for (size_t x = 0; x < 13; ++x)
        EXPECT_EQ(File("rgb.rgb")[3 * x], dib[40 + 4 * 40 + 3 * x + 2]) << x;
    std::free(dib);
}

} // namespace
