// Packed DIBs checked with the host's image tools: Pillow reads the DIBs the builders
// make, and RLE bitmaps that ImageMagick encodes or decodes agree with the decoder.
#include "imaging/dib/Dib.h"

#include "tests/imaging/TestBytes.h"
#include "tests/imaging/TestDIB.h"
#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace VevArevoz;

namespace {

void Put32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// A BMP file: the 14-byte file header, then the packed DIB whose pixels start at
// `pixelOffset`.
Bytes BmpFile(const BYTE* dib, size_t size, size_t pixelOffset)
{
    Bytes file = {'B', 'M'};
    Put32(file, static_cast<uint32_t>(14 + size));
    Put32(file, 0);
    Put32(file, static_cast<uint32_t>(14 + pixelOffset));
    file.insert(file.end(), dib, dib + size);
    return file;
}

// The file's pixels as Pillow reads them, as R, G, B bytes in hexadecimal.
std::string PillowRGB(const std::wstring& path)
{
    HostToolResult r = RunHostPython("import sys\nfrom PIL import Image\n"
                                     "sys.stdout.write(Image.open(sys.argv[1]).convert('RGB').tobytes().hex())\n",
                                     {HostPath(path)});
    EXPECT_EQ(0, r.exitCode) << r.err;
    return r.out;
}

TEST(DibTools, PillowReadsTheBuiltDIBs)
{
    const UINT w = 13, h = 5;
    const Bytes rgb = RandomRow(3 * w * h, 1);
    const Bytes rgba = RandomRow(4 * w * h, 2);
    const Bytes indices = RandomRow(w * h, 3);
    const Bytes bits = RandomRow(2 * h, 4);
    std::vector<RGBQUAD> palette(256);
    const Bytes colours = RandomRow(4 * 256, 5);
    std::memcpy(palette.data(), colours.data(), 4 * 256);

    auto paletteRGB = [&](auto index, UINT count) {
        Bytes out;
        for (UINT i = 0; i < count; ++i) {
            const RGBQUAD& q = palette[index(i)];
            out.insert(out.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
        }
        return out;
    };
    Bytes rgbOfRgba;
    for (UINT i = 0; i < w * h; ++i)
        rgbOfRgba.insert(rgbOfRgba.end(), {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]});

    const struct {
        const char* name;
        UINT bits, colours;
        Bytes expected;
        BYTE* (*build)(CISDIBOp&, const Bytes&, const std::vector<RGBQUAD>&);
    } cases[] = {
        {"1-bit", 1, 2, paletteRGB([&](UINT i) { return (bits[2 * (i / w) + i % w / 8] >> (7 - i % w % 8)) & 1; }, w * h),
         [](CISDIBOp& op, const Bytes& b, const std::vector<RGBQUAD>& p) { return op.ISOneBitToDIB(b.data(), 13, 5, 2, p.data(), nullptr); }},
        {"4-bit", 4, 16, paletteRGB([&](UINT i) { return indices[i] & 15; }, w * h),
         [](CISDIBOp& op, const Bytes& b, const std::vector<RGBQUAD>& p) { return op.ISIndexedToDIB(b.data(), 13, 5, 13, 4, 16, p.data(), nullptr); }},
        {"8-bit", 8, 256, paletteRGB([&](UINT i) { return indices[i]; }, w * h),
         [](CISDIBOp& op, const Bytes& b, const std::vector<RGBQUAD>& p) { return op.ISIndexedToDIB(b.data(), 13, 5, 13, 8, 256, p.data(), nullptr); }},
        {"24-bit", 24, 0, rgb,
         [](CISDIBOp& op, const Bytes& b, const std::vector<RGBQUAD>&) { return op.ISRGBToDIB(b.data(), 13, 5, 39, 0, nullptr); }},
        {"32-bit", 32, 0, rgbOfRgba,
         [](CISDIBOp& op, const Bytes& b, const std::vector<RGBQUAD>&) { return op.ISRGBAToDIB(b.data(), 13, 5, 52, nullptr); }},
    };
    const std::wstring folder = TestFolder();
    for (const auto& c : cases) {
        const Bytes& source = c.bits == 1 ? bits : c.bits <= 8 ? indices : c.bits == 24 ? rgb : rgba;
        CISDIBOp op;
        DIB dib(c.build(op, source, palette));
        ASSERT_TRUE(dib) << c.name << " " << op.error;
        const uint64_t size = op.ISDIBSize(w, h, c.bits, c.colours);
        const std::wstring path = folder + L"\\" + Wide(c.name) + L".bmp";
        WriteFileBytes(path, BmpFile(dib.get(), static_cast<size_t>(size), op.ISDIBPixelStart(dib.get()) - dib.get()));
        EXPECT_EQ(Hex(c.expected.data(), c.expected.size()), PillowRGB(path)) << c.name;
    }
}

// An RLE bitmap's file: header, colour table and the stream.
Bytes RleFile(LONG width, LONG height, WORD bits, const std::vector<RGBQUAD>& palette, const Bytes& stream)
{
    const BITMAPINFOHEADER header = MakeHeader(width, height, bits, bits == 8 ? BI_RLE8 : BI_RLE4,
                                               static_cast<DWORD>(stream.size()), static_cast<DWORD>(palette.size()));
    Bytes dib(40 + 4 * palette.size());
    std::memcpy(dib.data(), &header, 40);
    std::memcpy(&dib[40], palette.data(), 4 * palette.size());
    dib.insert(dib.end(), stream.begin(), stream.end());
    return BmpFile(dib.data(), dib.size(), 40 + 4 * palette.size());
}

// Decodes the RLE bitmap of a BMP file into R, G, B rows.
Bytes DecodeFile(const Bytes& file, UINT& width, UINT& height)
{
    uint32_t offset;
    std::memcpy(&offset, &file[10], 4);
    BITMAPINFOHEADER header;
    std::memcpy(&header, &file[14], 40);
    EXPECT_EQ(header.biBitCount == 8 ? BI_RLE8 : BI_RLE4, header.biCompression);
    width = static_cast<UINT>(header.biWidth);
    height = static_cast<UINT>(header.biHeight);
    Bytes rgb(3 * width * height);
    CISDIBOp op;
    EXPECT_TRUE(op.ISDecodeRLE(&file[offset], file.size() - offset, 24, &header,
                               reinterpret_cast<const RGBQUAD*>(&file[54]), rgb.data(), FALSE));
    EXPECT_EQ(0, op.error);
    return rgb;
}

// ImageMagick's RLE8 encoder on an image of runs and noise, decoded here: the
// original pixels come back.
TEST(DibTools, DecodesImageMagicksRLE8)
{
    const std::wstring folder = TestFolder();
    const std::wstring png = folder + L"\\source.png", bmp = folder + L"\\rle.bmp";
    HostToolResult made = RunHostPython(
        "import sys\nfrom PIL import Image\n"
        "im = Image.new('P', (45, 17))\n"
        "im.putpalette([(i * 37) % 256 for i in range(3 * 24)])\n"
        "im.putdata([(x // 9 + y) % 24 if (x * y) % 7 else (x * 5 + y) % 24 for y in range(17) for x in range(45)])\n"
        "im.save(sys.argv[1])\n"
        "sys.stdout.write(im.convert('RGB').tobytes().hex())\n",
        {HostPath(png)});
    ASSERT_EQ(0, made.exitCode) << made.err;
    HostToolResult encoded = RunHostTool({"/usr/bin/convert", HostPath(png), "-compress", "RLE", "BMP3:" + HostPath(bmp)});
    ASSERT_EQ(0, encoded.exitCode) << encoded.err;
    UINT width = 0, height = 0;
    const Bytes rgb = DecodeFile(ReadFileBytes(bmp), width, height);
    EXPECT_EQ(45u, width);
    EXPECT_EQ(17u, height);
    EXPECT_EQ(made.out, Hex(rgb.data(), rgb.size()));
}

// Streams written here with every code (runs, absolute runs with and without their pad
// byte, end of line, deltas, rows left to the background) decoded by ImageMagick and
// here alike.
TEST(DibTools, DecodesLikeImageMagick)
{
    std::vector<RGBQUAD> palette(16);
    for (int i = 0; i < 16; ++i)
        palette[i] = {static_cast<BYTE>(i * 16), static_cast<BYTE>(255 - i * 9), static_cast<BYTE>(i * 5 + 3), 0};
    const struct {
        const char* name;
        LONG width, height;
        WORD bits;
        Bytes stream;
    } cases[] = {
        {"rle8", 8, 5, 8,
         {3, 5, 0, 3, 1, 2, 3, 0, 2, 9, 0, 0, 0, 4, 4, 5, 6, 7, 4, 8, 0, 0, 0, 2, 2, 1, 3, 11, 0, 0, 8, 12, 0, 1}},
        {"rle4", 9, 4, 4,
         {4, 0x12, 0, 3, 0x34, 0x50, 2, 0x77, 0, 0, 0, 5, 0xAB, 0xCD, 0xE0, 0, 0, 2, 1, 1, 3, 0x9F, 0, 0, 9, 0x21, 0, 1}},
    };
    const std::wstring folder = TestFolder();
    for (const auto& c : cases) {
        const std::wstring bmp = folder + L"\\" + Wide(c.name) + L".bmp", raw = folder + L"\\" + Wide(c.name) + L".rgb";
        const Bytes file = RleFile(c.width, c.height, c.bits, palette, c.stream);
        WriteFileBytes(bmp, file);
        HostToolResult r = RunHostTool({"/usr/bin/convert", HostPath(bmp), "-depth", "8", "rgb:" + HostPath(raw)});
        ASSERT_EQ(0, r.exitCode) << r.err;
        UINT width = 0, height = 0;
        EXPECT_EQ(ReadFileBytes(raw), DecodeFile(file, width, height)) << c.name;
    }
}

} // namespace
