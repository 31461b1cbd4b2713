// The JPEG reader against files written by Pillow and jpegtran, with Pillow's own
// decoding as the expected pixels: colour spaces and depths, EXIF orientation, DCT
// scaling, progressive display passes, the data source's end-of-data and seek-back
// behaviour, and cut or damaged files.
#include "imaging/ImgApi.h"
#include "imaging/base/Resolution.h"
#include "imaging/base/ThreadState.h"
#include "imaging/io/MemorySource.h"
#include "imaging/readers/JpegReader.h"

#include "tests/imaging/HostImages.h"
#include "tests/imaging/ReaderTests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace VevArevoz;

namespace {

const char kProgram[] = R"(
import sys, os, subprocess
from PIL import Image, ImageOps
d = sys.argv[1]
def p(n): return os.path.join(d, n)
W, H = 40, 30
rgb = Image.new('RGB', (W, H))
rgb.putdata([((x * 6) % 256, (y * 8) % 256, ((x + y) * 5) % 256) for y in range(H) for x in range(W)])
rgb.save(p('rgb.jpg'), quality=95, dpi=(72, 300))
rgb.save(p('prog.jpg'), quality=90, progressive=True)
rgb.convert('L').save(p('gray.jpg'), quality=95)
rgb.convert('CMYK').save(p('cmyk.jpg'), quality=95)
for o in (3, 6):
    exif = Image.Exif()
    exif[274] = o
    rgb.save(p('exif%d.jpg' % o), quality=95, exif=exif.tobytes())
rgb.resize((320, 240)).save(p('big.jpg'), quality=90)
subprocess.run(['/usr/bin/jpegtran', '-arithmetic', '-outfile', p('arith.jpg'), p('rgb.jpg')], check=True)
with open(p('comment.jpg'), 'wb') as out:
    subprocess.run(['/usr/bin/wrjpgcom', '-comment', 'Quorvel test', p('exif6.jpg')], stdout=out, check=True)
with open(p('longcomment.jpg'), 'wb') as out:
    subprocess.run(['/usr/bin/wrjpgcom', '-comment', 'x' * 20000, p('rgb.jpg')], stdout=out, check=True)
for n in ('rgb', 'prog', 'arith'):
    open(p(n + '.rgb'), 'wb').write(Image.open(p(n + '.jpg')).convert('RGB').tobytes())
open(p('gray.gray'), 'wb').write(Image.open(p('gray.jpg')).tobytes())
open(p('cmyk.cmyk'), 'wb').write(Image.open(p('cmyk.jpg')).tobytes())
for o in (3, 6):
    open(p('exif%d.rgb' % o), 'wb').write(ImageOps.exif_transpose(Image.open(p('exif%d.jpg' % o))).convert('RGB').tobytes())
big = Image.open(p('big.jpg'))
big.draft('RGB', (40, 30))
open(p('big8.rgb'), 'wb').write(big.convert('RGB').tobytes())
)";

HostFixtures File(kProgram);

Decoded ReadJPG(const Bytes& file, UINT depth, DWORD flags = 0)
{
    return ReadMemory(
        file, [&](CISIO* s, int* w, int* h) { return img_ReadJPG(s, w, h, depth, flags); },
        [&](int w, int h) {
            if (flags & kISJPGDIB)
                return size_t(0);
            return RowBytes(w, depth, flags & kISJPGPadRows) * static_cast<size_t>(h);
        });
}

// The largest difference between two equally long sample lists (256 when they differ
// in length). Pillow decodes with the same libjpeg, so real faults show far above 2.
int MaxDifference(const Bytes& a, const Bytes& b)
{
    if (a.size() != b.size())
        return 256;
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
        most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

TEST(JpegReader, ColourFilesAsPillowDecodesThem)
{
    for (const char* name : {"rgb", "prog", "arith"}) {
        const Decoded got = ReadJPG(File(std::string(name) + ".jpg"), 24);
        EXPECT_EQ(0, got.error) << name;
        EXPECT_EQ(40, got.width) << name;
        EXPECT_EQ(30, got.height) << name;
        EXPECT_LE(MaxDifference(File(std::string(name) + ".rgb"), got.pixels), 2) << name;
    }
    // A comment of 20000 bytes is skipped over several refills of the source's buffer.
    const Decoded skipped = ReadJPG(File("longcomment.jpg"), 24);
    EXPECT_EQ(0, skipped.error);
    EXPECT_EQ(File("rgb.rgb"), skipped.pixels);
    // Padded rows: 120 bytes already a multiple of 4, blue first.
    const Decoded padded = ReadJPG(File("rgb.jpg"), 24, kISJPGPadRows);
    ASSERT_EQ(0, padded.error);
    Bytes swapped = padded.pixels;
    for (size_t i = 0; i + 2 < swapped.size(); i += 3)
        std::swap(swapped[i], swapped[i + 2]);
    EXPECT_LE(MaxDifference(File("rgb.rgb"), swapped), 2);
    // RGB has no 8-bit or 32-bit form.
    EXPECT_EQ(9, ReadJPG(File("rgb.jpg"), 8).error);
    EXPECT_EQ(9, ReadJPG(File("rgb.jpg"), 32).error);
    EXPECT_EQ(5, ReadJPG(File("rgb.jpg"), 16).error);
    EXPECT_EQ(5, ReadJPG(File("rgb.jpg"), 24, kISJPGDIB | kISJPGPadRows).error);
}

TEST(JpegReader, GrayFiles)
{
    const Bytes& gray = File("gray.gray");
    const Decoded eight = ReadJPG(File("gray.jpg"), 8);
    EXPECT_EQ(0, eight.error);
    EXPECT_LE(MaxDifference(gray, eight.pixels), 2);
    const Decoded rgb = ReadJPG(File("gray.jpg"), 24);
    ASSERT_EQ(0, rgb.error);
    ASSERT_EQ(3 * eight.pixels.size(), rgb.pixels.size());
    for (size_t i = 0; i < eight.pixels.size(); ++i)
        EXPECT_TRUE(rgb.pixels[3 * i] == eight.pixels[i] && rgb.pixels[3 * i + 1] == eight.pixels[i] &&
                    rgb.pixels[3 * i + 2] == eight.pixels[i]);
    EXPECT_EQ(9, ReadJPG(File("gray.jpg"), 32).error);

    // As a DIB: 8 bits with a 256-entry gray table, rows bottom-up and padded.
    const Decoded dib = ReadMemory(
        File("gray.jpg"), [](CISIO* s, int* w, int* h) { return img_ReadJPG(s, w, h, 24, kISJPGDIB); },
        [](int, int) { return 40 + 1024 + 40 * 30; });
    ASSERT_EQ(0, dib.error);
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.pixels.data(), 40);
    EXPECT_EQ(8, header.biBitCount);
    EXPECT_EQ(30, header.biHeight);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(i, dib.pixels[40 + 4 * i + 1]);
    EXPECT_EQ(0, std::memcmp(&dib.pixels[40 + 1024], &eight.pixels[29 * 40], 40)); // last row first
}

TEST(JpegReader, CMYKFiles)
{
    // Pillow stores CMYK inverted (255 = no ink), which is what libjpeg delivers.
    const Bytes& ink = File("cmyk.cmyk");
    const Decoded stored = ReadJPG(File("cmyk.jpg"), 32, kISJPGKeepCMYK);
    ASSERT_EQ(0, stored.error);
    Bytes inverted = ink;
    for (BYTE& b : inverted)
        b = static_cast<BYTE>(255 - b);
    EXPECT_LE(MaxDifference(inverted, stored.pixels), 2);

    const Decoded rgb = ReadJPG(File("cmyk.jpg"), 24);
    ASSERT_EQ(0, rgb.error);
    ASSERT_EQ(3 * 40 * 30u, rgb.pixels.size());
    for (size_t i = 0; i < 40 * 30; ++i) {
        const BYTE* c = &stored.pixels[4 * i];
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(c[k] * c[3] / 255, rgb.pixels[3 * i + k]) << i;
    }
    EXPECT_EQ(9, ReadJPG(File("cmyk.jpg"), 24, kISJPGKeepCMYK).error);
    EXPECT_EQ(9, ReadJPG(File("cmyk.jpg"), 32).error);
}

TEST(JpegReader, ExifOrientation)
{
    const Decoded turned = ReadJPG(File("exif6.jpg"), 24, kISJPGOrientation);
    EXPECT_EQ(0, turned.error);
    EXPECT_EQ(30, turned.width);
    EXPECT_EQ(40, turned.height);
    EXPECT_LE(MaxDifference(File("exif6.rgb"), turned.pixels), 2);

    const Decoded half = ReadJPG(File("exif3.jpg"), 24, kISJPGOrientation);
    EXPECT_EQ(40, half.width);
    EXPECT_LE(MaxDifference(File("exif3.rgb"), half.pixels), 2);

    const Decoded asStored = ReadJPG(File("exif6.jpg"), 24);
    EXPECT_EQ(40, asStored.width);
    EXPECT_EQ(30, asStored.height);
    EXPECT_LE(MaxDifference(File("rgb.rgb"), asStored.pixels), 8); // another encoding of the same picture

    // As a DIB the turned image is 30 x 40.
    const Decoded dib = ReadMemory(
        File("exif6.jpg"),
        [](CISIO* s, int* w, int* h) { return img_ReadJPG(s, w, h, 24, kISJPGDIB | kISJPGOrientation); },
        [](int, int) { return 40; });
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.pixels.data(), 40);
    EXPECT_EQ(30, header.biWidth);
    EXPECT_EQ(40, header.biHeight);

    const struct {
        int orientation;
        ISOrientationSteps steps;
    } table[] = {{1, {kISTurnNone, false, false}},           {2, {kISTurnNone, false, true}},
                 {4, {kISTurnNone, true, false}},            {5, {kISTurnClockwise, false, true}},
                 {7, {kISTurnCounterClockwise, false, true}}, {8, {kISTurnCounterClockwise, false, false}},
                 {9, {kISTurnNone, false, false}},           {-1, {kISTurnNone, false, false}}};
    for (const auto& row : table) {
        const ISOrientationSteps steps = ISOrientationToTransforms(row.orientation);
        EXPECT_TRUE(steps.turn == row.steps.turn && steps.upsideDown == row.steps.upsideDown &&
                    steps.mirror == row.steps.mirror)
            << row.orientation;
    }
    // Orientation 5 is the transpose: a 3 x 2 image of 1-byte pixels becomes 2 x 3.
    Bytes pixels = {1, 2, 3, 4, 5, 6};
    UINT w = 3, h = 2;
    ISApplyOrientation(pixels.data(), w, h, 1, 5);
    EXPECT_EQ(2u, w);
    EXPECT_EQ(Bytes({1, 4, 2, 5, 3, 6}), pixels);
}

TEST(JpegReader, DimensionsAndScaling)
{
    CISIO* source = img_OpenMemorySource(File("rgb.jpg").data(), static_cast<DWORD>(File("rgb.jpg").size()));
    int w = 0, h = 0, bits = 0, space = 0, flags = -1;
    ISResolution resolution = {};
    EXPECT_TRUE(img_GetJPGDims(source, &w, &h, &bits, &space, &flags, &resolution, 0));
    EXPECT_EQ(40, w);
    EXPECT_EQ(30, h);
    EXPECT_EQ(24, bits);
    EXPECT_EQ(JCS_YCbCr, space);
    EXPECT_EQ(0, flags);
    EXPECT_EQ(72.0, resolution.x);
    EXPECT_EQ(300.0, resolution.y);
    EXPECT_EQ(1u, resolution.unit);
    img_CloseSource(source);

    for (const char* name : {"prog.jpg", "arith.jpg"}) {
        source = img_OpenMemorySource(File(name).data(), static_cast<DWORD>(File(name).size()));
        EXPECT_TRUE(img_GetJPGDims(source, &w, &h, &bits, &space, &flags, nullptr, 0));
        EXPECT_EQ(std::string(name) == "prog.jpg" ? 1 : 2, flags) << name;
        img_CloseSource(source);
    }

    img_SetJPGDCTScaleFactors(1, 8);
    const Decoded scaled = ReadJPG(File("big.jpg"), 24);
    img_SetJPGDCTScaleFactors(1, 1);
    EXPECT_EQ(0, scaled.error);
    EXPECT_EQ(40, scaled.width);
    EXPECT_EQ(30, scaled.height);
    EXPECT_LE(MaxDifference(File("big8.rgb"), scaled.pixels), 2);
    source = img_OpenMemorySource(File("big.jpg").data(), static_cast<DWORD>(File("big.jpg").size()));
    EXPECT_TRUE(img_GetJPGDims(source, &w, &h, nullptr, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(320, w);
    img_CloseSource(source);
}

TEST(JpegReader, ProgressCancelKeepsTheRowsRead)
{
    struct Count {
        static int OnRow(UINT done, UINT, void*) { return done == 10 ? 0 : 1; }
    };
    ISSetProgressCallback(Count::OnRow, nullptr);
    const Decoded got = ReadJPG(File("rgb.jpg"), 24);
    ISSetProgressCallback(nullptr, nullptr);
    EXPECT_EQ(14, got.error);
    ASSERT_TRUE(got.returned);
    const Bytes& expected = File("rgb.rgb");
    EXPECT_LE(MaxDifference(Bytes(expected.begin(), expected.begin() + 11 * 120),
                            Bytes(got.pixels.begin(), got.pixels.begin() + 11 * 120)),
              2);
    for (size_t i = 11 * 120; i < got.pixels.size(); ++i)
        ASSERT_EQ(0, got.pixels[i]) << i;
}

TEST(JpegReader, ProgressiveDisplayPasses)
{
    struct Passes {
        static int OnPass(BYTE* pixels, int width, int height, int depth, int pass, void* user)
        {
            auto* seen = static_cast<std::vector<int>*>(user);
            seen->push_back(pass);
            return pixels && width == 40 && height == 30 && depth == 24 ? 1 : 0;
        }
    };
    std::vector<int> passes;
    CISThreadState* state = ISThreadStates().GetThreadState();
    state->jpegPassCallback = Passes::OnPass;
    state->jpegPassUser = &passes;
    const Decoded got = ReadJPG(File("prog.jpg"), 24, kISJPGProgressive);
    state->jpegPassCallback = nullptr;
    EXPECT_EQ(0, got.error);
    // One pass per scan taken in; the last scan can show twice, the second time once
    // the end of the image has been read.
    EXPECT_GT(passes.size(), 2u);
    for (size_t i = 1; i < passes.size(); ++i)
        EXPECT_LT(passes[i - 1], passes[i] + (i + 1 == passes.size() ? 1 : 0)) << i;
    EXPECT_LE(MaxDifference(File("prog.rgb"), got.pixels), 2);
}

TEST(JpegReader, SeekBackStopsAfterTheImage)
{
    Bytes joined = File("rgb.jpg");
    const size_t end = joined.size();
    joined.insert(joined.end(), {'t', 'a', 'i', 'l'});
    CISIO_Memory source;
    ASSERT_TRUE(source.OpenRead(joined.data(), static_cast<DWORD>(joined.size())));
    int w = 0, h = 0;
    // Also when the orientation lookup has read the file again.
    for (DWORD flags : {DWORD(kISJPGSeekBack), DWORD(kISJPGSeekBack | kISJPGOrientation)}) {
        ASSERT_TRUE(source.Seek(0, kISSeekStart));
        BYTE* pixels = img_ReadJPG(&source, &w, &h, 24, flags);
        ASSERT_NE(nullptr, pixels);
        ISGlobalFreeBlock(pixels);
        DWORD position = 0;
        EXPECT_TRUE(source.GetPos(position));
        EXPECT_EQ(end, position) << flags;
    }
}

TEST(JpegReader, CommentAndApplicationMarkers)
{
    CISIO_Memory source;
    const Bytes& file = File("comment.jpg");
    ASSERT_TRUE(source.OpenRead(file.data(), static_cast<DWORD>(file.size())));
    CISJPGReader reader;
    ISJPGMarkerSet markers;
    ASSERT_TRUE(reader.ReadMarkers(&source, markers));
    ASSERT_EQ(1u, markers.comments.size());
    EXPECT_EQ(254, markers.comments[0]->identifier);
    EXPECT_STREQ("Quorvel test", reinterpret_cast<const char*>(markers.comments[0]->value.Data()));
    // The EXIF segment with its marker and length bytes, as it stands in the file.
    ASSERT_EQ(1u, markers.markers.size());
    const CFileDataTag& exif = *markers.markers[0];
    EXPECT_EQ(225, exif.identifier);
    const UINT length = exif.value[2] << 8 | exif.value[3];
    ASSERT_EQ(length + 2, exif.value.Count());
    const Bytes segment(exif.value.Data(), exif.value.Data() + exif.value.Count());
    EXPECT_NE(file.end(), std::search(file.begin(), file.end(), segment.begin(), segment.end()));
    EXPECT_EQ(0, std::memcmp(exif.value.Data() + 4, "Exif\0\0", 6));

    const Bytes notJpeg = {'B', 'M', 1, 2, 3};
    ASSERT_TRUE(source.OpenRead(notJpeg.data(), 5));
    EXPECT_FALSE(reader.ReadMarkers(&source, markers));
    EXPECT_EQ(9, reader.error);
}

// The first scan of a progressive file repeated `count` times: libjpeg only warns about
// the repeated scans, and would take in every one of them.
Bytes RepeatedScans(const Bytes& file, size_t count)
{
    size_t start = 0;
    while (start + 1 < file.size() && !(file[start] == 0xFF && file[start + 1] == 0xDA))
        ++start;
    size_t end = start + 2;
    while (end + 1 < file.size() &&
           !(file[end] == 0xFF && file[end + 1] != 0 && (file[end + 1] < 0xD0 || file[end + 1] > 0xD7)))
        ++end;
    Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(start));
    for (size_t i = 0; i < count; ++i)
        out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(start),
                   file.begin() + static_cast<std::ptrdiff_t>(end));
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(end), file.end());
    return out;
}

TEST(JpegReader, FilesOfTooManyScansAreRefused)
{
    const Decoded many = ReadJPG(RepeatedScans(File("prog.jpg"), 1001), 24);
    EXPECT_EQ(9, many.error);
    EXPECT_FALSE(many.returned);
    const Decoded some = ReadJPG(RepeatedScans(File("prog.jpg"), 900), 24);
    EXPECT_EQ(0, some.error);
    EXPECT_TRUE(some.returned);
}

TEST(JpegReader, CutAndDamagedFiles)
{
    const Bytes& file = File("rgb.jpg");
    // Cut inside the entropy-coded data: libjpeg warns and ends the image itself.
    const Decoded half = ReadJPG(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() * 3 / 4)), 24);
    EXPECT_EQ(0, half.error);
    EXPECT_EQ(40, half.width);
    // Cut before the frame header, or no JPEG at all: 9 and nothing returned.
    for (const Bytes& bad : {Bytes(file.begin(), file.begin() + 20), Bytes{0xFF, 0xD8}, Bytes{'B', 'M', 0, 0}}) {
        const Decoded got = ReadJPG(bad, 24);
        EXPECT_EQ(9, got.error);
        EXPECT_FALSE(got.returned);
    }
    // Every prefix and a run of damaged bytes: no crash, a clear code.
    for (size_t size = 1; size < file.size(); size += 7) {
        const Decoded got = ReadJPG(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)), 24);
        EXPECT_TRUE(got.error == 0 || got.error == 9 || got.error == 3) << size << ": " << got.error;
    }
    for (size_t at = 2; at < file.size(); at += 13) {
        Bytes damaged = file;
        damaged[at] ^= 0x5A;
        const Decoded got = ReadJPG(damaged, 24);
        EXPECT_TRUE(got.error == 0 || got.error == 9 || got.error == 3) << at << ": " << got.error;
    }
}

} // namespace
