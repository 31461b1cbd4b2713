#include "imaging/base/ImgOp.h"
#include "imaging/base/Resolution.h"
#include "imaging/convert/RowUtils.h"

#include "tests/imaging/FeatureMask.h"
#include "tests/imaging/TestBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace VevArevoz;

namespace {


// Pixel i of an MSB-first row, read the slow way.
UINT Pixel(const Bytes& row, size_t i, UINT bits)
{
    UINT value = 0;
    for (UINT k = 0; k < bits; ++k) {
        size_t bit = i * bits + k;
        value = (value << 1) | ((row[bit / 8] >> (7 - bit % 8)) & 1);
    }
    return value;
}

TEST(RowUtils, ConvertResolution)
{
    const struct {
        int convention, kind;
        ISResolution in, out;
        int result;
    } cases[] = {
        {2, 4, {2835, 2835, 1}, {2835, 2835, 1}, 1},
        {2, 4, {2835, 2835, 0}, {0, 0, 0}, 0},
        {0, 4, {72, 72, 1}, {2800, 2800, 1}, 1},
        {4, 0, {2800, 2800, 1}, {2800 / 100 / 0.39370079, 2800 / 100 / 0.39370079, 1}, 1},
        {1, 4, {300, 150, 2}, {30000, 15000, 1}, 1},
        {1, 3, {72, 72, 7}, {0, 0, 0}, 0},
        {0, 0, {72, 96, 0}, {72, 96, 0}, 1},
        {3, 3, {118, 118, 1}, {118, 118, 1}, 1},
        {3, 2, {118, 118, 2}, {0, 0, 0}, 1},
        {5, 2, {300, 300, 9}, {11800, 11800, 1}, 1},
        {2, 5, {2835, 2835, 0}, {28.35 / 0.39370079, 28.35 / 0.39370079, 1}, 1},
        {2, 6, {1, 2, 3}, {1, 2, 3}, 1},
    };
    for (const auto& c : cases) {
        ISResolution r = c.in;
        EXPECT_EQ(c.result, ISConvertResolution(&r, c.convention, c.kind)) << c.convention << "/" << c.kind;
        EXPECT_NEAR(c.out.x, r.x, 1e-9) << c.convention << "/" << c.kind;
        EXPECT_NEAR(c.out.y, r.y, 1e-9) << c.convention << "/" << c.kind;
        EXPECT_EQ(c.out.unit, r.unit) << c.convention << "/" << c.kind;
    }
    EXPECT_NEAR(71.12, 2800 / 100 / 0.39370079, 0.001);
    ISResolution kept = {1, 2, 1};
    EXPECT_EQ(0, ISConvertResolution(&kept, 6, 4));
    EXPECT_EQ(0, ISConvertResolution(nullptr, 0, 4));
    EXPECT_EQ(1.0, kept.x);
}

TEST(RowUtils, CopyRowsAndRectangles)
{
    const Bytes source = RandomRow(6 * 10, 1); // 2-byte pixels, 5 wide, 6 rows, stride 10
    Bytes rows(6 * 8, 0);
    CISImgOp op;
    EXPECT_TRUE(op.ISCopyRows(source.data(), 10, 6, 8, rows.data()));
    for (int y = 0; y < 6; ++y)
        EXPECT_TRUE(std::equal(rows.begin() + 8 * y, rows.begin() + 8 * y + 8, source.begin() + 10 * y));

    Bytes rect(3 * 6, 0xEE);
    EXPECT_TRUE(op.ISCopyRect(source.data(), rect.data(), 5, 6, 2, 1, 2, 3, 3, 10, 6));
    for (int y = 0; y < 3; ++y)
        EXPECT_TRUE(std::equal(rect.begin() + 6 * y, rect.begin() + 6 * y + 6, source.begin() + 10 * (y + 2) + 2));

    const struct {
        const char* what;
        UINT x, y, w, h, sourceStride, targetStride;
    } bad[] = {
        {"x outside", 5, 0, 1, 1, 10, 6}, {"y outside", 0, 6, 1, 1, 10, 6}, {"too wide", 3, 0, 3, 1, 10, 6},
        {"too tall", 0, 4, 1, 3, 10, 6},  {"short source rows", 0, 0, 1, 1, 9, 6}, {"short target rows", 0, 0, 3, 1, 10, 5},
        {"wraps", 1, 0, 0xFFFFFFFFu, 1, 10, 6},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(op.ISCopyRect(source.data(), rect.data(), 5, 6, 2, c.x, c.y, c.w, c.h, c.sourceStride,
                                   c.targetStride))
            << c.what;
        EXPECT_EQ(5, op.error) << c.what;
    }
    EXPECT_FALSE(op.ISCopyRect(rect.data(), rect.data(), 3, 3, 2, 0, 0, 1, 1, 6, 6));
    EXPECT_FALSE(op.ISCopyRows(nullptr, 1, 1, 1, rows.data()));
}

TEST(RowUtils, CopyBitRectangles)
{
    const UINT width = 37, height = 5, stride = 6;
    const Bytes source = RandomRow(stride * height, 2);
    for (UINT x : {0u, 3u, 8u, 13u}) {
        for (UINT w : {1u, 7u, 8u, 21u}) {
            if (x + w > width)
                continue;
            Bytes target(4 * 3, 0x5A);
            CISImgOp op;
            ASSERT_TRUE(op.ISCopyBitRect(source.data(), target.data(), width, height, x, 1, w, 3, stride, 4));
            for (UINT y = 0; y < 3; ++y) {
                Bytes sourceRow(source.begin() + stride * (y + 1), source.begin() + stride * (y + 2));
                Bytes targetRow(target.begin() + 4 * y, target.begin() + 4 * y + 4);
                for (UINT i = 0; i < w; ++i)
                    ASSERT_EQ(Pixel(sourceRow, x + i, 1), Pixel(targetRow, i, 1)) << x << " " << w << " " << i;
                // Unaligned copies keep the target's bits after the width, aligned ones
                // after the whole bytes they copy.
                const UINT keptFrom = x % 8 ? w : (w + 7) / 8 * 8;
                for (UINT i = keptFrom; i < 32; ++i)
                    ASSERT_EQ(Pixel(Bytes(4, 0x5A), i, 1), Pixel(targetRow, i, 1)) << x << " " << w << " " << i;
            }
        }
    }
    Bytes target(4);
    CISImgOp op;
    EXPECT_FALSE(op.ISCopyBitRect(source.data(), target.data(), width, height, 0, 0, 8, 1, 4, 4));
    EXPECT_EQ(5, op.error);
}

TEST(RowUtils, RowsIntoDIBOrder)
{
    const UINT width = 21, height = 3, sourceStride = 65, targetStride = 64;
    const Bytes source = RandomRow(sourceStride * height, 3);
    for (DWORD mask : {Without(0), Without(ISCpuSSSE3)}) {
        FeatureMask narrowed(mask);
        Bytes target(targetStride * height, 0xEE);
        EXPECT_EQ(0, ISCopyRowsToDIB(source.data(), target.data(), width, height, targetStride, FALSE, FALSE,
                                     sourceStride));
        for (UINT i = 0; i < height; ++i) {
            const BYTE* in = &source[(height - 1 - i) * sourceStride];
            const BYTE* out = &target[i * targetStride];
            for (UINT p = 0; p < width; ++p) {
                EXPECT_EQ(in[3 * p + 2], out[3 * p]);
                EXPECT_EQ(in[3 * p + 1], out[3 * p + 1]);
                EXPECT_EQ(in[3 * p], out[3 * p + 2]);
            }
            EXPECT_EQ(0xEE, out[63]);
        }
    }
    Bytes same(targetStride * height, 0);
    EXPECT_EQ(0, ISCopyRowsToDIB(source.data(), same.data(), width, height, targetStride, TRUE, TRUE, sourceStride));
    EXPECT_TRUE(std::equal(same.begin(), same.begin() + 64, source.begin()));
    EXPECT_TRUE(std::equal(same.begin() + 64, same.begin() + 128, source.begin() + 65));
    EXPECT_EQ(5, ISCopyRowsToDIB(source.data(), same.data(), 0, height, 64, TRUE, TRUE, 65));
    EXPECT_EQ(5, ISCopyRowsToDIB(nullptr, same.data(), 1, 1, 64, TRUE, TRUE, 65));
    EXPECT_EQ(5, ISCopyRowsToDIB(source.data(), same.data(), 22, 1, 64, FALSE, TRUE, 66)); // 66 bytes per row
}

TEST(RowUtils, Mirror1Bit)
{
    Bytes row = {0xC0, 0x40};
    CISImgOp op;
    EXPECT_TRUE(op.ISMirror1Bit(row.data(), 10, 1, 2));
    EXPECT_EQ((Bytes{0x80, 0xC0}), row);
    for (UINT width = 1; width <= 40; ++width) {
        const UINT bytes = (width + 7) / 8;
        Bytes image = RandomRow(2 * (bytes + 1), width);
        const Bytes before = image;
        ASSERT_TRUE(op.ISMirror1Bit(image.data(), width, 2, bytes + 1));
        for (UINT y = 0; y < 2; ++y) {
            Bytes in(before.begin() + y * (bytes + 1), before.begin() + (y + 1) * (bytes + 1));
            Bytes out(image.begin() + y * (bytes + 1), image.begin() + (y + 1) * (bytes + 1));
            for (UINT i = 0; i < width; ++i)
                ASSERT_EQ(Pixel(in, width - 1 - i, 1), Pixel(out, i, 1)) << width;
            EXPECT_EQ(in[bytes], out[bytes]); // the stride's spare byte
        }
    }
    EXPECT_TRUE(op.ISMirror1Bit(nullptr, 0, 1, 1));
    EXPECT_FALSE(op.ISMirror1Bit(nullptr, 8, 1, 1));
    EXPECT_EQ(5, op.error);
}

TEST(RowUtils, ShiftRowLeft)
{
    Bytes row = {0x12, 0x34, 0x56};
    EXPECT_EQ(1, ISShiftRowLeft(row.data(), 3, 4));
    EXPECT_EQ((Bytes{0x23, 0x45, 0x60}), row);
    EXPECT_EQ(1, ISShiftRowLeft(row.data(), 3, 0));
    EXPECT_EQ((Bytes{0x23, 0x45, 0x60}), row);
}

TEST(RowUtils, UnpackAndPack)
{
    Bytes three(5);
    CISImgOp op;
    EXPECT_TRUE(op.ISUnpackNBitTo8Bit(Bytes{0xE5, 0x60}.data(), 5, 1, 2, 3, three.data(), 5));
    EXPECT_EQ((Bytes{7, 1, 2, 6, 0}), three);

    Bytes packed(1, 0xFF);
    EXPECT_TRUE(op.ISPackBits(Bytes{1, 0, 1, 0, 1, 1}.data(), 3, 2, 3, packed.data(), 1));
    EXPECT_EQ(0xAC, packed[0]);

    // Every depth, widths around byte boundaries: unpacking gives the pixel values,
    // packing per row gives the rows back.
    for (UINT bits = 1; bits <= 8; ++bits) {
        for (UINT width : {1u, 5u, 8u, 13u, 16u, 33u}) {
            const UINT stride = (width * bits + 7) / 8 + 1;
            const Bytes source = RandomRow(stride * 3, bits * 100 + width);
            Bytes unpacked(width * 3);
            ASSERT_TRUE(op.ISUnpackNBitTo8Bit(source.data(), width, 3, stride, bits, unpacked.data(), width));
            for (UINT y = 0; y < 3; ++y) {
                Bytes row(source.begin() + y * stride, source.begin() + (y + 1) * stride);
                for (UINT i = 0; i < width; ++i)
                    ASSERT_EQ(Pixel(row, i, bits), unpacked[y * width + i]) << bits << " " << width << " " << i;
            }
            Bytes repacked(stride * 3, 0);
            ASSERT_TRUE(op.ISPackBitsRows(unpacked.data(), width, 3, width, repacked.data(), bits, TRUE, stride));
            for (UINT y = 0; y < 3; ++y) {
                Bytes row(repacked.begin() + y * stride, repacked.begin() + (y + 1) * stride);
                Bytes original(source.begin() + y * stride, source.begin() + (y + 1) * stride);
                for (UINT i = 0; i < width; ++i)
                    ASSERT_EQ(Pixel(original, i, bits), Pixel(row, i, bits));
                for (UINT i = width * bits; i < (stride - 1) * 8; ++i)
                    ASSERT_EQ(0u, Pixel(row, i, 1)); // the last byte is left-aligned
            }
            // One stream across rows: row 1 continues where row 0 ended.
            Bytes stream((width * bits * 3 + 7) / 8, 0);
            ASSERT_TRUE(op.ISPackBitsRows(unpacked.data(), width, 3, width, stream.data(), bits, FALSE, 0));
            for (UINT i = 0; i < width * 3; ++i)
                ASSERT_EQ(unpacked[i], Pixel(stream, i, bits));
        }
    }
    EXPECT_FALSE(op.ISUnpackNBitTo8Bit(three.data(), 1, 1, 1, 9, three.data(), 1));
    EXPECT_EQ(5, op.error);
    EXPECT_FALSE(op.ISPackBits(three.data(), 1, 1, 1, nullptr, 1));
    EXPECT_EQ(5, op.error);
    EXPECT_FALSE(op.ISPackBitsRows(three.data(), 1, 1, 1, three.data(), 0, TRUE, 1));
    EXPECT_EQ(5, op.error);
}

TEST(RowUtils, ExpandRowToRGB)
{
    RGBQUAD palette[16] = {};
    for (int i = 0; i < 16; ++i)
        palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(16 * i), static_cast<BYTE>(i + 100), 0};
    const DWORD masks565[3] = {0xF800, 0x07E0, 0x001F};
    const DWORD masksXBGR[3] = {0xFF000000, 0xFF0000, 0xFF00};
    const struct {
        const char* what;
        UINT bits;
        Bytes source;
        const DWORD* masks;
        BOOL rgba, keepOrder;
        Bytes expected;
    } cases[] = {
        {"1 bit", 1, {0x80}, nullptr, FALSE, FALSE, {101, 16, 1, 100, 0, 0}},
        {"4 bits", 4, {0x2F}, nullptr, TRUE, FALSE, {102, 32, 2, 9, 115, 240, 15, 9}},
        {"8 bits", 8, {3}, nullptr, FALSE, FALSE, {103, 48, 3}},
        {"5-5-5 white", 16, {0xFF, 0x7F}, nullptr, FALSE, FALSE, {255, 255, 255}},
        {"5-5-5 one each", 16, {0x21, 0x04}, nullptr, FALSE, FALSE, {8, 8, 8}},
        // Every field scaled to 0-255, whatever its width: full fields are 255.
        {"5-6-5", 16, {0xFF, 0xFF, 0x1F, 0x00}, masks565, FALSE, FALSE, {255, 255, 255, 0, 0, 255}},
        {"5-6-5 half", 16, {0x10, 0x84}, masks565, FALSE, FALSE, {131, 129, 131}},
        {"32 bits through masks", 32, {0x12, 0x34, 0x56, 0x78}, masksXBGR, TRUE, FALSE, {0x78, 0x56, 0x34, 9}},
        {"32 bits through masks kept", 32, {0x12, 0x34, 0x56, 0x78}, masksXBGR, FALSE, TRUE, {0x34, 0x56, 0x78}},
        {"24 bits", 24, {1, 2, 3}, nullptr, TRUE, FALSE, {3, 2, 1, 9}},
        {"24 bits kept", 24, {1, 2, 3}, nullptr, FALSE, TRUE, {1, 2, 3}},
        {"32 bits", 32, {1, 2, 3, 4}, nullptr, TRUE, FALSE, {3, 2, 1, 4}},
        {"2 bits: nothing", 2, {0xFF}, nullptr, FALSE, FALSE, {0xEE, 0xEE, 0xEE}},
    };
    for (const auto& c : cases) {
        Bytes out(c.expected.size(), 0xEE);
        const UINT count = static_cast<UINT>(c.expected.size() / (c.rgba ? 4 : 3));
        CISImgOp op;
        op.ISExpandRowToRGB(c.source.data(), out.data(), count, c.bits, palette, c.masks, c.rgba, 9, c.keepOrder);
        EXPECT_EQ(c.expected, out) << c.what;
    }
}

TEST(RowUtils, BitFieldRowsScaleEveryWidth)
{
    // 2-10-10-10 pixels with an alpha mask; 8-bit fields as they are.
    const ISBitFieldMasks wide = {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000};
    Bytes pixels;
    for (uint32_t value : {3u << 30 | 1023u << 20 | 512u << 10, 1u << 30 | 1023u})
        for (int i = 0; i < 4; ++i)
            pixels.push_back(static_cast<BYTE>(value >> (8 * i)));
    Bytes out(8, 0xEE);
    ISExpandBitFieldRow(pixels.data(), out.data(), 2, 32, wide, TRUE, 9, FALSE);
    EXPECT_EQ((Bytes{255, 127, 0, 255, 0, 0, 255, 85}), out);
    ISExpandBitFieldRow(pixels.data(), out.data(), 2, 32, wide, TRUE, 9, TRUE);
    EXPECT_EQ((Bytes{0, 127, 255, 255, 255, 0, 0, 85}), out);
    // Without an alpha mask the alpha is the value given; empty masks give 0.
    const ISBitFieldMasks noAlpha = {0xFF, 0, 0xFF00, 0};
    ISExpandBitFieldRow(Bytes{7, 8, 9, 10}.data(), out.data(), 1, 32, noAlpha, TRUE, 9, FALSE);
    EXPECT_EQ((Bytes{7, 0, 8, 9}), Bytes(out.begin(), out.begin() + 4));
    // Only 16 and 32 bits.
    Bytes untouched(3, 0xEE);
    ISExpandBitFieldRow(Bytes{1, 2, 3}.data(), untouched.data(), 1, 24, noAlpha, FALSE, 9, FALSE);
    EXPECT_EQ(Bytes(3, 0xEE), untouched);
}

TEST(RowUtils, BitFieldShifts)
{
    const DWORD masks[3] = {0x7C00, 0x001F, 0};
    ISBitField fields[3];
    EXPECT_EQ(1, ISBitFieldShifts(masks, fields));
    EXPECT_EQ(10, fields[0].lowBit);
    EXPECT_EQ(14, fields[0].highBit);
    EXPECT_EQ(5, fields[0].bitCount);
    EXPECT_EQ(7, fields[0].rightShift);
    EXPECT_EQ(3, fields[1].leftShift);
    EXPECT_EQ(0, fields[1].rightShift);
    EXPECT_EQ(15, fields[2].highBit);
    EXPECT_EQ(0, fields[2].bitCount);
    EXPECT_EQ(0, ISBitFieldShifts(nullptr, fields));
}

TEST(RowUtils, IndexRows)
{
    Bytes out(6, 0xEE);
    ISExpandIndexRow(Bytes{0xA4}.data(), out.data(), 6, 1);
    EXPECT_EQ((Bytes{1, 0, 1, 0, 0, 1}), out);
    ISExpandIndexRow(Bytes{0x3C, 0x70}.data(), out.data(), 3, 4);
    EXPECT_EQ((Bytes{3, 12, 7, 0, 0, 1}), out);
    Bytes four(2, 0xEE);
    ISConvert2BitRowTo4Bit(Bytes{0x1B, 0x80}.data(), four.data(), 2, 3);
    EXPECT_EQ((Bytes{0x01, 0x20}), four);
    ISConvert2BitRowTo4Bit(Bytes{0x12, 0x34}.data(), four.data(), 4, 3);
    EXPECT_EQ((Bytes{0x12, 0x34}), four);
}

TEST(RowUtils, FlipVertical)
{
    Bytes rows = {1, 1, 2, 2, 3, 3};
    CISImgOp op;
    EXPECT_TRUE(op.ISFlipVertical(rows.data(), 2, 3));
    EXPECT_EQ((Bytes{3, 3, 2, 2, 1, 1}), rows);
    EXPECT_TRUE(op.ISFlipVertical(rows.data(), 2, 0));
    EXPECT_FALSE(op.ISFlipVertical(nullptr, 2, 3));
    EXPECT_EQ(5, op.error);
}

} // namespace
