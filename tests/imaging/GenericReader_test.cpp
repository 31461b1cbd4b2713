// The generic reader (img_ReadImage): format and natural depth from content and name,
// the four modes over real BMP, JPEG and PNG files, conversions between depths, the
// JPEG orientation flag, and the output-buffer hooks kept off during a read.
#include "imaging/ImgApi.h"
#include "imaging/base/ThreadState.h"
#include "imaging/io/FileSource.h"
#include "imaging/io/MemorySource.h"
#include "imaging/readers/GenericReader.h"

#include "tests/imaging/HostImages.h"
#include "tests/imaging/ReaderTests.h"
#include "tests/imaging/ScratchFiles.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace VevArevoz;

namespace {

const char kProgram[] = R"(
import sys, os, subprocess
from PIL import Image
d = sys.argv[1]
def p(n): return os.path.join(d, n)
W, H = 11, 6
rgb = Image.new('RGB', (W, H))
rgb.putdata([(x * 23 % 256, y * 40 % 256, (x * y * 9) % 256) for y in range(H) for x in range(W)])
rgb.save(p('rgb24.bmp'))
rgb.convert('RGBA').save(p('rgba32.bmp'))
rgb.convert('L').save(p('gray8.png'))
rgb.convert('L').save(p('gray.jpg'), quality=95)
rgba = rgb.convert('RGBA'); rgba.putalpha(128); rgba.save(p('rgba8.png'))
subprocess.run(['/usr/bin/convert', p('rgba8.png'), '-depth', '16', 'PNG64:' + p('rgba16.png')], check=True)
pal = rgb.quantize(12); pal.save(p('pal4.png'), bits=4); pal.save(p('pal8.bmp'))
open(p('pal.rgb'), 'wb').write(pal.convert('RGB').tobytes())
two = Image.new('P', (W, H)); two.putpalette(bytes([0, 0, 0, 255, 255, 255]))
two.putdata([(x + y) % 2 for y in range(H) for x in range(W)]); two.save(p('pal1.png'), bits=1)
two.convert('1').save(p('gray1.png'))
open(p('bits1.bits'), 'wb').write(two.convert('1').tobytes())
exif = Image.Exif(); exif[274] = 6
rgb.save(p('exif6.jpg'), quality=95, exif=exif.tobytes())
open(p('rgb.rgb'), 'wb').write(rgb.tobytes())
)";

constexpr int kWidth = 11, kHeight = 6;

HostFixtures File(kProgram);

Decoded ReadImage(const Bytes& file, int mode, DWORD flags = 0)
{
    const int bits = mode == 1 ? 32 : mode == 3 ? 1 : 24;
    return ReadMemory(
        file, [&](CISIO* s, int* w, int* h) { return img_ReadImage(s, w, h, mode, flags); },
        [&](int w, int h) { return mode == 2 ? 40 : RowBytes(w, bits) * static_cast<size_t>(h); });
}

struct Detected {
    int error, type, depth;
};

Detected Detect(CISIO& source)
{
    CISGenericReadBase reader;
    Detected out = {};
    out.error = reader.DetectFormat(&source, out.type, out.depth);
    return out;
}

Detected DetectMemory(const Bytes& bytes)
{
    CISIO_Memory source;
    EXPECT_TRUE(source.OpenRead(bytes.data(), static_cast<DWORD>(bytes.size())));
    return Detect(source);
}

Detected DetectFile(const std::wstring& name, const Bytes& bytes)
{
    CISIO_File source;
    EXPECT_TRUE(source.OpenW(ScratchFile(name, bytes).c_str()));
    const Detected out = Detect(source);
    source.Close();
    return out;
}

TEST(GenericReader, FormatAndNaturalDepth)
{
    const struct {
        const char* file;
        int type, depth;
    } cases[] = {
        {"gray8.png", kISGenericPNG, 24}, {"rgba16.png", kISGenericPNG, 24}, {"rgba8.png", kISGenericPNG, 32},
        {"pal4.png", kISGenericPNG, 4},   {"pal1.png", kISGenericPNG, 1},    {"gray1.png", kISGenericPNG, 1},
        {"pal8.bmp", kISGenericBMP, 8},   {"rgba32.bmp", kISGenericBMP, 32}, {"rgb24.bmp", kISGenericBMP, 24},
        {"gray.jpg", kISGenericJPEG, 8},  {"exif6.jpg", kISGenericJPEG, 24},
    };
    for (const auto& c : cases) {
        const Detected got = DetectMemory(File(c.file));
        EXPECT_EQ(0, got.error) << c.file;
        EXPECT_EQ(c.type, got.type) << c.file;
        EXPECT_EQ(c.depth, got.depth) << c.file;
    }
}

TEST(GenericReader, NamesDecideWhereTheBytesDoNot)
{
    const Bytes unknown(64, 0x33);
    const Bytes icon = {0, 0, 1, 0, 0x33, 0x33, 0x33, 0x33};
    EXPECT_EQ(5, DetectMemory(unknown).error);
    const Detected jpeg = DetectFile(L"photo.JPG", unknown);
    EXPECT_EQ(0, jpeg.error);
    EXPECT_EQ(kISGenericJPEG, jpeg.type);
    EXPECT_EQ(5, DetectFile(L"photo.jpg.bak", unknown).error);
    const Detected png = DetectFile(L"icon.png", icon);
    EXPECT_EQ(kISGenericPNG, png.type);
    // TLA with the first version's signature.
    EXPECT_EQ(5, DetectMemory({'T', 'L', 'A', 1, 0, 0, 0, 0}).error);

    // Read as JPEG, the bytes fail in the JPEG reader; unknown bytes fail with 5.
    int w = -1, h = -1;
    CISIO* source = img_OpenFileSourceW(ScratchFile(L"photo.JPG", unknown).c_str());
    ASSERT_NE(nullptr, source);
    EXPECT_EQ(nullptr, img_ReadImage(source, &w, &h, 0, 0));
    EXPECT_EQ(9, img_LastError());
    EXPECT_EQ(0, w);
    img_CloseSource(source);
    const Decoded none = ReadImage(unknown, 0);
    EXPECT_EQ(5, none.error);
    EXPECT_FALSE(none.returned);
}

TEST(GenericReader, ModesOverRealFiles)
{
    const Bytes& rgb = File("rgb.rgb");
    // Mode 0: RGB of every format, palette images through their palette.
    EXPECT_EQ(rgb, ReadImage(File("rgb24.bmp"), 0).pixels);
    EXPECT_EQ(File("pal.rgb"), ReadImage(File("pal4.png"), 0).pixels);
    EXPECT_EQ(File("pal.rgb"), ReadImage(File("pal8.bmp"), 0).pixels);
    const Decoded gray = ReadImage(File("gray.jpg"), 0);
    EXPECT_EQ(0, gray.error);
    EXPECT_EQ(3u * kWidth * kHeight, gray.pixels.size());

    // Mode 1: RGBA; formats without alpha get 255.
    const Decoded rgba = ReadImage(File("rgba8.png"), 1);
    EXPECT_EQ(0, rgba.error);
    for (int i = 0; i < kWidth * kHeight; ++i) {
        EXPECT_EQ(128, rgba.pixels[4 * i + 3]);
        EXPECT_EQ(0, std::memcmp(&rgba.pixels[4 * i], &rgb[3 * i], 3));
    }
    const Decoded opaque = ReadImage(File("gray.jpg"), 1);
    for (int i = 0; i < kWidth * kHeight; ++i)
        EXPECT_EQ(255, opaque.pixels[4 * i + 3]);

    // Mode 3: a 1-bit palette PNG as it is; 1-bit gray and everything else thresholded.
    for (const char* name : {"pal1.png", "gray1.png"}) {
        const Decoded bits = ReadImage(File(name), 3);
        EXPECT_EQ(0, bits.error) << name;
        EXPECT_EQ(File("bits1.bits"), bits.pixels) << name;
    }
    const Decoded thresholded = ReadImage(File("rgb24.bmp"), 3);
    EXPECT_EQ(0, thresholded.error);
    EXPECT_EQ(2u * kHeight, thresholded.pixels.size());

    // Mode 2: a DIB at the reader's depth; width and height from its header.
    const struct {
        const char* file;
        WORD bits;
    } dibs[] = {{"pal4.png", 4}, {"rgb24.bmp", 24}, {"gray.jpg", 8}, {"rgba8.png", 32}};
    for (const auto& d : dibs) {
        const Decoded dib = ReadImage(File(d.file), 2);
        ASSERT_EQ(0, dib.error) << d.file;
        EXPECT_EQ(kWidth, dib.width);
        EXPECT_EQ(kHeight, dib.height);
        BITMAPINFOHEADER header;
        std::memcpy(&header, dib.pixels.data(), 40);
        EXPECT_EQ(d.bits, header.biBitCount) << d.file;
    }
}

TEST(GenericReader, DepthRequests)
{
    const struct {
        const char* file;
        int depth, error, bits;
    } cases[] = {
        {"rgb24.bmp", 8, 28, 0}, // nothing is quantised
        {"gray8.png", 8, 0, 8},  {"pal4.png", 4, 0, 8}, {"pal4.png", 0, 0, 8}, {"rgb24.bmp", 16, 0, 24},
        {"gray.jpg", 0, 0, 8},   {"rgba8.png", 0, 0, 32},
    };
    for (const auto& c : cases) {
        CISIO_Memory source;
        ASSERT_TRUE(source.OpenRead(File(c.file).data(), static_cast<DWORD>(File(c.file).size())));
        CISGenericReadBase reader;
        EXPECT_EQ(c.error, reader.Read(&source, c.depth)) << c.file << " at " << c.depth;
        EXPECT_EQ(c.bits, reader.bitsPerPixel) << c.file << " at " << c.depth;
        reader.Clear();
    }
}

TEST(GenericReader, JpegOrientationFlag)
{
    const Decoded turned = ReadImage(File("exif6.jpg"), 0);
    EXPECT_EQ(kHeight, turned.width);
    EXPECT_EQ(kWidth, turned.height);
    const Decoded stored = ReadImage(File("exif6.jpg"), 0, 1);
    EXPECT_EQ(kWidth, stored.width);
    EXPECT_EQ(kHeight, stored.height);
}

struct HookCounts {
    int allocations = 0;
};

void* CountingAllocate(size_t bytes, void* user)
{
    ++static_cast<HookCounts*>(user)->allocations;
    return std::calloc(1, bytes);
}

int CountingRelease(void* block, void*)
{
    std::free(block);
    return 1;
}

TEST(GenericReader, OutputHooksAreOffDuringARead)
{
    HookCounts counts;
    CISThreadState* state = ISThreadStates().GetThreadState();
    state->outBufCallbacks = {CountingAllocate, nullptr, CountingRelease, &counts};
    const Decoded got = ReadImage(File("pal4.png"), 1); // freed with GlobalFree
    EXPECT_EQ(0, got.error);
    EXPECT_EQ(0, counts.allocations);
    EXPECT_EQ(&counts, state->outBufCallbacks.user);
    state->outBufCallbacks = {};
}

TEST(GenericReader, BadSources)
{
    int w = 7, h = 7;
    EXPECT_EQ(nullptr, img_ReadImage(nullptr, &w, &h, 0, 0));
    EXPECT_EQ(5, img_LastError());
    EXPECT_EQ(0, w); // modes 0 and 1 clear the size first
    CISIO_Memory closed;
    EXPECT_EQ(nullptr, img_ReadImage(&closed, &w, &h, 2, 0));
    EXPECT_EQ(38, img_LastError());
    // Cut files fail with their reader's code, never quietly.
    for (const char* name : {"rgb24.bmp", "pal4.png", "gray.jpg"}) {
        const Bytes& file = File(name);
        for (size_t size = 1; size < file.size(); size += 3) {
            const Decoded got = ReadImage(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)), 0);
            if (!got.returned) {
                EXPECT_NE(0, got.error) << name << " " << size;
            }
        }
    }
}

} // namespace
