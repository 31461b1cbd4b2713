#include "imaging/ImgApi.h"
#include "imaging/dib/Dib.h"

#include "tests/imaging/TestBytes.h"
#include "tests/imaging/TestDIB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace VevArevoz;

namespace {

const BITMAPINFOHEADER& Header(const DIB& dib)
{
    return *reinterpret_cast<const BITMAPINFOHEADER*>(dib.get());
}

// A packed DIB assembled from its parts.
Bytes Pack(const BITMAPINFOHEADER& header, const std::vector<RGBQUAD>& table, const Bytes& pixels)
{
    Bytes dib(40 + 4 * table.size() + pixels.size());
    std::memcpy(dib.data(), &header, 40);
    if (!table.empty())
        std::memcpy(&dib[40], table.data(), 4 * table.size());
    std::copy(pixels.begin(), pixels.end(), dib.begin() + 40 + 4 * table.size());
    return dib;
}

// The RGB pixels a DIB converts back to.
Bytes ToRGB(const BYTE* dib, uint64_t size, UINT width, UINT height)
{
    Bytes rgb(3 * width * height);
    CISDIBOp op;
    EXPECT_TRUE(op.ISDIBToRGB(dib, size, rgb.data()));
    EXPECT_EQ(0, op.error);
    return rgb;
}

TEST(Dib, Sizes)
{
    const struct {
        UINT width, height, bits, colours;
        uint64_t bytes;
    } cases[] = {
        {9, 3, 1, 0, 3 * 4 + 48},       {33, 2, 1, 7, 2 * 8 + 48},     {10, 2, 4, 16, 16 * 4 + 2 * 8 + 40},
        {3, 2, 8, 256, 1024 + 8 + 40},  {5, 2, 24, 0, 2 * 16 + 40},    {5, 2, 32, 9, 2 * 20 + 40},
        {0xFFFFFFFFu, 2, 32, 0, 0x3FFFFFFFCull * 2 + 40},
    };
    CISDIBOp op;
    for (const auto& c : cases) {
        EXPECT_EQ(c.bytes, op.ISDIBSize(c.width, c.height, c.bits, c.colours)) << c.width << "x" << c.height << "x" << c.bits;
        EXPECT_EQ(0, op.error);
    }
    for (UINT bits : {0u, 2u, 16u, 48u}) {
        EXPECT_EQ(0u, op.ISDIBSize(4, 4, bits, 0));
        EXPECT_EQ(5, op.error);
    }
}

TEST(Dib, OneBitAndIndexedImages)
{
    // 9 pixels a row: 2 bytes in the image, 4 in the DIB; the DIB starts with the last row.
    const Bytes bits = {0x81, 0x80, 0xEE, 0x00, 0x00, 0xEE, 0xFF, 0x80, 0xEE};
    const RGBQUAD twoColours[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    CISDIBOp op;
    DIB dib(op.ISOneBitToDIB(bits.data(), 9, 3, 3, twoColours, nullptr));
    ASSERT_TRUE(dib);
    const BITMAPINFOHEADER& h = Header(dib);
    EXPECT_EQ(40u, h.biSize);
    EXPECT_EQ(9, h.biWidth);
    EXPECT_EQ(3, h.biHeight);
    EXPECT_EQ(1, h.biPlanes);
    EXPECT_EQ(1, h.biBitCount);
    EXPECT_EQ(0u, h.biCompression);
    EXPECT_EQ(12u, h.biSizeImage);
    EXPECT_EQ(2u, h.biClrUsed);
    EXPECT_EQ(0u, h.biClrImportant);
    EXPECT_EQ(0, std::memcmp(dib.get() + 40, twoColours, 8));
    EXPECT_EQ(dib.get() + 48, op.ISDIBPixelStart(dib.get()));
    EXPECT_EQ(Bytes({0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0x81, 0x80, 0, 0}), Bytes(dib.get() + 48, dib.get() + 60));
    const Bytes back = ToRGB(dib.get(), 60, 9, 3);
    EXPECT_EQ(Bytes({7, 6, 5, 3, 2, 1}), Bytes(back.begin(), back.begin() + 6));

    // One index byte a pixel, packed to 4 bits; 300 colours are more than 4 bits hold.
    std::vector<RGBQUAD> palette(300);
    for (UINT i = 0; i < 300; ++i)
        palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(2 * i), static_cast<BYTE>(3 * i), 0};
    const Bytes indices = {1, 2, 3, 4, 15, 0xEE, 6, 7, 8, 9, 10, 0xEE};
    DIB four(op.ISIndexedToDIB(indices.data(), 5, 2, 6, 4, 300, palette.data(), nullptr));
    ASSERT_TRUE(four);
    EXPECT_EQ(16u, Header(four).biClrUsed);
    EXPECT_EQ(16u, Header(four).biClrImportant);
    EXPECT_EQ(8u, Header(four).biSizeImage);
    EXPECT_EQ(Bytes({0x67, 0x89, 0xA0, 0, 0x12, 0x34, 0xF0, 0}), Bytes(four.get() + 104, four.get() + 112));
    const Bytes rgb = ToRGB(four.get(), 112, 5, 2);
    for (UINT i = 0; i < 10; ++i) {
        const RGBQUAD& entry = palette[indices[i + i / 5]];
        EXPECT_EQ(Bytes({entry.rgbRed, entry.rgbGreen, entry.rgbBlue}), Bytes(&rgb[3 * i], &rgb[3 * i + 3])) << i;
    }
    DIB eight(op.ISIndexedToDIB(indices.data(), 5, 2, 6, 8, 256, palette.data(), nullptr));
    ASSERT_TRUE(eight);
    EXPECT_EQ(Bytes({6, 7, 8, 9, 10, 0, 0, 0, 1, 2, 3, 4, 15, 0, 0, 0}), Bytes(eight.get() + 1064, eight.get() + 1080));
    EXPECT_EQ(rgb, ToRGB(eight.get(), 1080, 5, 2));
}

TEST(Dib, RGBAndRGBAImages)
{
    // 2 x 2 pixels in rows of 7 bytes.
    const Bytes rgb = {1, 2, 3, 4, 5, 6, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE};
    const struct {
        DWORD flags;
        Bytes rows; // the DIB's two rows of 8 bytes
    } cases[] = {
        {0, {9, 8, 7, 12, 11, 10, 0, 0, 3, 2, 1, 6, 5, 4, 0, 0}},
        {1, {7, 8, 9, 10, 11, 12, 0xEE, 0, 1, 2, 3, 4, 5, 6, 0xEE, 0}},
        {2, {3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0}},
        {3, {1, 2, 3, 4, 5, 6, 0xEE, 0, 7, 8, 9, 10, 11, 12, 0xEE, 0}},
    };
    CISDIBOp op;
    for (const auto& c : cases) {
        DIB dib(op.ISRGBToDIB(rgb.data(), 2, 2, 7, c.flags, nullptr));
        ASSERT_TRUE(dib) << c.flags;
        EXPECT_EQ(24, Header(dib).biBitCount);
        EXPECT_EQ(16u, Header(dib).biSizeImage);
        EXPECT_EQ(c.rows, Bytes(dib.get() + 40, dib.get() + 56)) << c.flags;
    }
    DIB dib(op.ISRGBToDIB(rgb.data(), 2, 2, 7, 0, nullptr));
    EXPECT_EQ(Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), ToRGB(dib.get(), 56, 2, 2));

    // Into the caller's block, which is cleared first.
    Bytes block(56, 0x77);
    EXPECT_EQ(block.data(), op.ISRGBToDIB(rgb.data(), 2, 2, 7, 0, block.data()));
    EXPECT_EQ(cases[0].rows, Bytes(block.begin() + 40, block.end()));

    const Bytes rgba = {1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 9, 10, 11, 12, 13, 14, 15, 16, 0xEE};
    DIB quads(op.ISRGBAToDIB(rgba.data(), 2, 2, 9, nullptr));
    ASSERT_TRUE(quads);
    EXPECT_EQ(32, Header(quads).biBitCount);
    EXPECT_EQ(Bytes({11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 7, 6, 5, 8}), Bytes(quads.get() + 40, quads.get() + 56));
}

TEST(Dib, BuildersRefuseBadImages)
{
    const Bytes pixels(64, 1);
    const RGBQUAD palette[256] = {};
    const struct {
        const char* what;
        int error;
        BYTE* (*build)(CISDIBOp&, const BYTE*, const RGBQUAD*);
    } cases[] = {
        {"no 1-bit pixels", 5, [](CISDIBOp& op, const BYTE*, const RGBQUAD* p) { return op.ISOneBitToDIB(nullptr, 8, 1, 1, p, nullptr); }},
        {"no palette", 5, [](CISDIBOp& op, const BYTE* s, const RGBQUAD*) { return op.ISOneBitToDIB(s, 8, 1, 1, nullptr, nullptr); }},
        {"short 1-bit rows", 5, [](CISDIBOp& op, const BYTE* s, const RGBQUAD* p) { return op.ISOneBitToDIB(s, 9, 1, 1, p, nullptr); }},
        {"no width", 5, [](CISDIBOp& op, const BYTE* s, const RGBQUAD*) { return op.ISRGBToDIB(s, 0, 1, 3, 0, nullptr); }},
        {"no height", 5, [](CISDIBOp& op, const BYTE* s, const RGBQUAD*) { return op.ISRGBAToDIB(s, 1, 0, 4, nullptr); }},
        {"short RGB rows", 5, [](CISDIBOp& op, const BYTE* s, const RGBQUAD*) { return op.ISRGBToDIB(s, 3, 1, 8, 0, nullptr); }},
        {"short RGBA rows", 5, [](CISDIBOp& op, const BYTE* s, const RGBQUAD*) { return op.ISRGBAToDIB(s, 3, 1, 11, nullptr); }},
        {"2-bit indices", 5, [](CISDIBOp& op, const BYTE* s, const RGBQUAD* p) { return op.ISIndexedToDIB(s, 4, 1, 4, 2, 4, p, nullptr); }},
        {"no colours", 5, [](CISDIBOp& op, const BYTE* s, const RGBQUAD* p) { return op.ISIndexedToDIB(s, 4, 1, 4, 8, 0, p, nullptr); }},
        {"above the output cap", 1, [](CISDIBOp& op, const BYTE* s, const RGBQUAD*) { return op.ISRGBToDIB(s, 0x7FFFFFFF, 2, 3, 0, nullptr); }},
        {"cap in 64 bits", 1, [](CISDIBOp& op, const BYTE* s, const RGBQUAD* p) { return op.ISIndexedToDIB(s, 0x10000, 0x10000, 0x10000, 8, 256, p, nullptr); }},
    };
    for (const auto& c : cases) {
        CISDIBOp op;
        EXPECT_EQ(nullptr, c.build(op, pixels.data(), palette)) << c.what;
        EXPECT_EQ(c.error, op.error) << c.what;
    }
}

TEST(Dib, PixelStartAndQueries)
{
    const struct {
        BITMAPINFOHEADER header;
        size_t offset;
        UINT colours; // what img_GetDIBPalette counts
    } cases[] = {
        {MakeHeader(4, 4, 8, BI_RGB, 0, 0), 40 + 1024, 256},
        {MakeHeader(4, 4, 8, BI_RGB, 0, 16), 40 + 64, 16},
        {MakeHeader(4, 4, 8, BI_RGB, 0, 1000), 40 + 1024, 256},
        {MakeHeader(4, 4, 4, BI_RLE4, 0, 0), 40 + 64, 16},
        {MakeHeader(4, 4, 1, BI_RGB, 0, 0), 48, 2},
        {MakeHeader(4, 4, 16, BI_BITFIELDS, 0, 0), 52, 0},
        {MakeHeader(4, 4, 24, BI_RGB, 0, 5), 40, 0},
    };
    for (const auto& c : cases) {
        Bytes dib = Pack(c.header, {}, Bytes(1100));
        EXPECT_EQ(dib.data() + c.offset, img_DIBPixelStart(dib.data())) << c.header.biBitCount << " " << c.header.biClrUsed;
        EXPECT_EQ(0, img_LastError());
        UINT count = 77;
        RGBQUAD* table = img_GetDIBPalette(dib.data(), &count);
        if (c.header.biBitCount <= 8) {
            EXPECT_EQ(reinterpret_cast<RGBQUAD*>(dib.data() + 40), table);
            EXPECT_EQ(c.colours, count);
        } else {
            EXPECT_EQ(nullptr, table);
            EXPECT_EQ(0u, count);
            EXPECT_EQ(28, img_LastError());
        }
    }

    Bytes dib = Pack(MakeHeader(-7, 9, 24, BI_RGB), {}, {});
    int value = 0;
    EXPECT_TRUE(img_DIBWidth(dib.data(), &value));
    EXPECT_EQ(-7, value);
    EXPECT_TRUE(img_DIBHeight(dib.data(), &value));
    EXPECT_EQ(9, value);
    EXPECT_TRUE(img_DIBBitCount(dib.data(), &value));
    EXPECT_EQ(24, value);
    EXPECT_EQ(0, img_LastError());

    // A 12-byte header is refused by every query, with its output set to 0.
    reinterpret_cast<BITMAPINFOHEADER*>(dib.data())->biSize = 12;
    for (auto query : {img_DIBWidth, img_DIBHeight, img_DIBBitCount}) {
        value = 77;
        EXPECT_FALSE(query(dib.data(), &value));
        EXPECT_EQ(0, value);
        EXPECT_EQ(5, img_LastError());
    }
    EXPECT_FALSE(img_DIBWidth(nullptr, &value));
    EXPECT_FALSE(img_DIBWidth(dib.data(), nullptr));
    EXPECT_EQ(nullptr, img_DIBPixelStart(dib.data()));
    EXPECT_EQ(5, img_LastError());
    UINT count = 77;
    EXPECT_EQ(nullptr, img_GetDIBPalette(dib.data(), &count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(5, img_LastError());
    // A palette found records nothing: the last error stays that of the failed call.
    Bytes eight = Pack(MakeHeader(4, 4, 8, BI_RGB, 0, 16), {}, Bytes(64));
    EXPECT_NE(nullptr, img_GetDIBPalette(eight.data(), &count));
    EXPECT_EQ(5, img_LastError());
    CISDIBOp op;
    EXPECT_EQ(nullptr, op.ISDIBPixelStart(nullptr));
    EXPECT_EQ(5, op.error);
}

TEST(Dib, RowsBackToRGB)
{
    // 16-bit 5-6-5 bit fields: the masks take the colour table's place, and full fields
    // of any width are 255.
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    BITMAPINFOHEADER header = MakeHeader(2, 1, 16, BI_BITFIELDS);
    Bytes fields(40 + 12 + 4);
    std::memcpy(fields.data(), &header, 40);
    std::memcpy(&fields[40], masks, 12);
    const WORD pixels[2] = {0xF800, 0x07FF}; // red; green and blue
    std::memcpy(&fields[52], pixels, 4);
    EXPECT_EQ(Bytes({0xFF, 0, 0, 0, 0xFF, 0xFF}), ToRGB(fields.data(), fields.size(), 2, 1));

    CISDIBOp op;
    Bytes rgb(12);
    const Bytes short24 = Pack(MakeHeader(2, 2, 24, BI_RGB), {}, Bytes(15));
    EXPECT_FALSE(op.ISDIBToRGB(short24.data(), short24.size(), rgb.data()));
    EXPECT_EQ(3, op.error);
    const Bytes twoBit = Pack(MakeHeader(2, 2, 2, BI_RGB), std::vector<RGBQUAD>(4), Bytes(8));
    EXPECT_FALSE(op.ISDIBToRGB(twoBit.data(), twoBit.size(), rgb.data()));
    EXPECT_EQ(17, op.error);
    const Bytes topDown = Pack(MakeHeader(2, -2, 24, BI_RGB), {}, Bytes(16));
    EXPECT_FALSE(op.ISDIBToRGB(topDown.data(), topDown.size(), rgb.data()));
    EXPECT_EQ(5, op.error);
    const Bytes huge = Pack(MakeHeader(0x40000000, 2, 24, BI_RGB), {}, Bytes(16));
    EXPECT_FALSE(op.ISDIBToRGB(huge.data(), huge.size(), rgb.data()));
    EXPECT_EQ(1, op.error);
    // Compressed rows go through the RLE decoder.
    const Bytes rle = Pack(MakeHeader(2, 2, 8, BI_RLE8, 0, 2), {{1, 2, 3, 0}, {4, 5, 6, 0}}, {2, 1, 0, 1});
    EXPECT_EQ(Bytes({3, 2, 1, 3, 2, 1, 6, 5, 4, 6, 5, 4}), ToRGB(rle.data(), rle.size(), 2, 2));
}

struct RleCase {
    const char* name;
    LONG width, height;
    WORD bits;
    DWORD compression, sizeImage;
    Bytes stream;
    UINT targetBits;
    BOOL dibLayout;
    Bytes expected; // the target, row after row
};

TEST(Dib, DecodeRLE)
{
    const RleCase cases[] = {
        {"run, end of line, end of bitmap", 4, 2, 8, BI_RLE8, 0, {3, 5, 0, 0, 0, 1}, 8, FALSE, {0, 0, 0, 0, 5, 5, 5, 0}},
        {"absolute run of 3 and its pad byte", 4, 2, 8, BI_RLE8, 0,
         {0, 3, 0xA, 0xB, 0xC, 0, 1, 7, 0, 0, 2, 8, 0, 1}, 8, FALSE, {8, 8, 0, 0, 0xA, 0xB, 0xC, 7}},
        {"RLE4 runs alternate nibbles, absolute run of 3 unpadded", 4, 2, 4, BI_RLE4, 0,
         {4, 0x12, 0, 0, 0, 3, 0x34, 0x50, 1, 0x60, 0, 1}, 8, FALSE, {3, 4, 5, 6, 1, 2, 1, 2}},
        {"RLE4 absolute run of 5 and its pad byte", 6, 1, 4, BI_RLE4, 0, {0, 5, 0x12, 0x34, 0x56, 0, 1, 0x90, 0, 1}, 8,
         FALSE, {1, 2, 3, 4, 5, 9}},
        {"delta right and up", 4, 3, 8, BI_RLE8, 0, {0, 2, 1, 1, 2, 9, 0, 1}, 8, FALSE,
         {0, 0, 0, 0, 0, 9, 9, 0, 0, 0, 0, 0}},
        {"runs clipped at the row's end", 3, 2, 8, BI_RLE8, 0, {5, 7, 0, 0, 200, 1, 0, 1}, 8, FALSE,
         {1, 1, 1, 7, 7, 7}},
        {"nothing after the top row", 2, 1, 8, BI_RLE8, 0, {0, 0, 2, 5, 0, 1}, 8, FALSE, {0, 0}},
        {"data ends inside a pair", 4, 1, 8, BI_RLE8, 0, {2, 6, 3}, 8, FALSE, {6, 6, 0, 0}},
        {"data ends inside an absolute run", 4, 1, 8, BI_RLE8, 0, {0, 4, 1, 2}, 8, FALSE, {0, 0, 0, 0}},
        {"stops after sizeImage bytes", 4, 1, 8, BI_RLE8, 2, {2, 6, 2, 7, 0, 1}, 8, FALSE, {6, 6, 0, 0}},
        {"colours, background of entry 0, missing entries black", 3, 2, 8, BI_RLE8, 0, {1, 1, 1, 9, 0, 1}, 24,
         FALSE, {10, 20, 30, 10, 20, 30, 10, 20, 30, 40, 50, 60, 0, 0, 0, 10, 20, 30}},
        {"RGBA with alpha 255", 1, 2, 8, BI_RLE8, 0, {1, 1, 0, 1}, 32, FALSE, {10, 20, 30, 255, 40, 50, 60, 255}},
        {"DIB layout: padded rows, bottom-up", 3, 2, 8, BI_RLE8, 0, {1, 1, 0, 1}, 24, TRUE,
         {40, 50, 60, 10, 20, 30, 10, 20, 30, 0, 0, 0, 10, 20, 30, 10, 20, 30, 10, 20, 30, 0, 0, 0}},
    };
    const std::vector<RGBQUAD> palette = {{30, 20, 10, 0}, {60, 50, 40, 0}};
    for (const auto& c : cases) {
        const BITMAPINFOHEADER header = MakeHeader(c.width, c.height, c.bits, c.compression, c.sizeImage, 2);
        Bytes target(c.expected.size(), 0xEE);
        CISDIBOp op;
        EXPECT_TRUE(op.ISDecodeRLE(c.stream.data(), c.stream.size(), c.targetBits, &header, palette.data(),
                                   target.data(), c.dibLayout))
            << c.name;
        EXPECT_EQ(0, op.error) << c.name;
        EXPECT_EQ(c.expected, target) << c.name;
    }

    const Bytes stream = {1, 1, 0, 1};
    Bytes target(64);
    const struct {
        const char* what;
        BITMAPINFOHEADER header;
        UINT targetBits;
        const RGBQUAD* palette;
        int error;
    } bad[] = {
        {"12-byte header", [] { auto h = MakeHeader(2, 2, 8, BI_RLE8); h.biSize = 12; return h; }(), 8, nullptr, 5},
        {"no palette for colours", MakeHeader(2, 2, 8, BI_RLE8), 24, nullptr, 5},
        {"top-down", MakeHeader(2, -2, 8, BI_RLE8), 8, nullptr, 5},
        {"16-bit target", MakeHeader(2, 2, 8, BI_RLE8), 16, palette.data(), 28},
        {"RLE8 of 4 bits", MakeHeader(2, 2, 4, BI_RLE8), 8, nullptr, 7},
        {"RLE4 of 8 bits", MakeHeader(2, 2, 8, BI_RLE4), 8, nullptr, 7},
        {"uncompressed", MakeHeader(2, 2, 8, BI_RGB), 8, nullptr, 7},
        {"target above the output cap", MakeHeader(0x40000000, 2, 8, BI_RLE8), 24, palette.data(), 1},
    };
    for (const auto& c : bad) {
        CISDIBOp op;
        EXPECT_FALSE(op.ISDecodeRLE(stream.data(), stream.size(), c.targetBits, &c.header, c.palette, target.data(),
                                    FALSE))
            << c.what;
        EXPECT_EQ(c.error, op.error) << c.what;
    }
}

} // namespace
