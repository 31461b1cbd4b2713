// Fuzz target of the RLE8 and RLE4 bitmap decoder. Every stream is decoded to 8-bit
// indices, to 24- and 32-bit colours and to the padded bottom-up layout; the colour
// results must be the indices seen through the palette (missing entries black), so
// that the fuzzer finds wrong pixels besides reads and writes out of bounds.
//
// Input: byte 0 the width (1 to 64), byte 1 the height (1 to 64), byte 2 options (bit
// 0: RLE4, bit 1: a sizeImage of byte 3, bits 4-7: palette entries - 1), byte 3, then
// the stream, exactly as long as the rest of the input.
#include "imaging/dib/Dib.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace VevArevoz;

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const UINT width = data[0] % 64 + 1, height = data[1] % 64 + 1;
    const bool fourBit = data[2] & 1;
    BITMAPINFOHEADER header = {};
    header.biSize = 40;
    header.biWidth = static_cast<LONG>(width);
    header.biHeight = static_cast<LONG>(height);
    header.biPlanes = 1;
    header.biBitCount = fourBit ? 4 : 8;
    header.biCompression = fourBit ? BI_RLE4 : BI_RLE8;
    header.biSizeImage = data[2] & 2 ? data[3] : 0;
    header.biClrUsed = (data[2] >> 4) + 1;
    // The stream in a block of its own size (never null, even when empty).
    const size_t length = size - 4;
    std::unique_ptr<uint8_t[]> stream(new uint8_t[length]);
    std::memcpy(stream.get(), data + 4, length);

    // Exactly the entries the header names, so that reading past them is caught.
    std::vector<RGBQUAD> palette(header.biClrUsed);
    for (UINT i = 0; i < palette.size(); ++i)
        palette[i] = {static_cast<BYTE>(i * 3 + 1), static_cast<BYTE>(255 - i), static_cast<BYTE>(i ^ 0x55), 0};

    std::vector<uint8_t> indices(width * height), rgb(3 * width * height), rgba(4 * width * height);
    const UINT dibStride = (3 * width + 3) / 4 * 4;
    std::vector<uint8_t> dib(dibStride * height);
    CISDIBOp op;
    Check(op.ISDecodeRLE(stream.get(), length, 8, &header, palette.data(), indices.data(), FALSE));
    Check(op.ISDecodeRLE(stream.get(), length, 24, &header, palette.data(), rgb.data(), FALSE));
    Check(op.ISDecodeRLE(stream.get(), length, 32, &header, palette.data(), rgba.data(), FALSE));
    Check(op.ISDecodeRLE(stream.get(), length, 24, &header, palette.data(), dib.data(), TRUE));
    for (UINT y = 0; y < height; ++y) {
        const uint8_t* stored = &dib[(height - 1 - y) * dibStride];
        Check(std::memcmp(stored, &rgb[3 * width * y], 3 * width) == 0);
        for (UINT pad = 3 * width; pad < dibStride; ++pad)
            Check(stored[pad] == 0);
        for (UINT x = 0; x < width; ++x) {
            const UINT i = y * width + x;
            Check(!fourBit || indices[i] < 16);
            const RGBQUAD entry = indices[i] < palette.size() ? palette[indices[i]] : RGBQUAD{};
            const uint8_t colour[3] = {entry.rgbRed, entry.rgbGreen, entry.rgbBlue};
            Check(std::memcmp(&rgb[3 * i], colour, 3) == 0);
            Check(std::memcmp(&rgba[4 * i], colour, 3) == 0 && rgba[4 * i + 3] == 255);
        }
    }
    return 0;
}
