// Building packed DIBs from the library's buffers, their sizes and where their pixel
// rows start.
#include "imaging/dib/Dib.h"

#include "imaging/Errors.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/Platform.h"
#include "imaging/base/ThreadState.h"
#include "imaging/convert/RowUtils.h"

#include <algorithm>
#include <cstring>

namespace VevArevoz {

namespace {

// The block of a DIB of `bits` per pixel with `entries` table entries: the caller's
// (cleared) or a new one; its header is written. Null with the code in `error`.
BYTE* StartDIB(int& error, void* block, UINT width, UINT height, UINT bits, UINT entries)
{
    const uint64_t rows = ISDIBStride(width, bits) * height;
    const uint64_t total = kISDIBHeaderSize + 4ull * entries + rows;
    if (total > kISMaxOutputBytes) {
        error = ISErrNoMemory;
        return nullptr;
    }
    auto* dib = static_cast<BYTE*>(block ? block : ISGlobalAllocZeroed(static_cast<size_t>(total)));
    if (!dib) {
        error = ISErrNoMemory;
        return nullptr;
    }
    if (block)
        std::memset(dib, 0, static_cast<size_t>(total));
    BITMAPINFOHEADER header = {};
    header.biSize = kISDIBHeaderSize;
    header.biWidth = static_cast<LONG>(width);
    header.biHeight = static_cast<LONG>(height);
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bits);
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(rows);
    header.biClrUsed = bits <= 8 ? entries : 0;
    std::memcpy(dib, &header, sizeof header);
    return dib;
}

// Sizes the library's DIBs accept: a width of 1 or more that a LONG holds, and a
// height likewise.
bool DIBSizeOk(UINT width, UINT height)
{
    return width >= 1 && height >= 1 && width <= 0x7FFFFFFF && height <= 0x7FFFFFFF;
}

} // namespace

UINT ISDIBTableEntries(const BITMAPINFOHEADER& header)
{
    const UINT full = 1u << std::min<UINT>(header.biBitCount, 8);
    return header.biClrUsed ? std::min<UINT>(header.biClrUsed, full) : full;
}

uint64_t CISDIBOp::ISDIBSize(UINT width, UINT height, UINT bits, UINT colours)
{
    error = ISErrNone;
    const uint64_t rows = ISDIBStride(width, bits) * height;
    switch (bits) {
    case 1:
        return rows + 48;
    case 4:
    case 8:
        return 4ull * colours + rows + 40;
    case 24:
    case 32:
        return rows + 40;
    default:
        error = ISErrBadParam;
        return 0;
    }
}

BYTE* CISDIBOp::ISOneBitToDIB(const BYTE* pixels, UINT width, UINT height, UINT stride, const RGBQUAD* palette,
                              void* block)
{
    error = ISErrNone;
    CISCallScope scope;
    const UINT rowBytes = static_cast<UINT>((static_cast<uint64_t>(width) + 7) / 8);
    if (!pixels || !palette || !DIBSizeOk(width, height) || stride < rowBytes) {
        error = ISErrBadParam;
        return nullptr;
    }
    BYTE* dib = StartDIB(error, block, width, height, 1, 2);
    if (!dib)
        return nullptr;
    std::memcpy(dib + kISDIBHeaderSize, palette, 2 * sizeof(RGBQUAD));
    BYTE* rows = dib + kISDIBHeaderSize + 2 * sizeof(RGBQUAD);
    const size_t dibStride = static_cast<size_t>(ISDIBStride(width, 1));
    for (UINT i = 0; i < height; ++i)
        std::memcpy(rows + i * dibStride, pixels + static_cast<size_t>(height - 1 - i) * stride, rowBytes);
    return dib;
}

BYTE* CISDIBOp::ISIndexedToDIB(const BYTE* pixels, UINT width, UINT height, UINT stride, UINT bits, UINT colours,
                               const RGBQUAD* palette, void* block)
{
    error = ISErrNone;
    CISCallScope scope;
    if (!pixels || !palette || !DIBSizeOk(width, height) || stride < width || (bits != 1 && bits != 4 && bits != 8) ||
        colours == 0) {
        error = ISErrBadParam;
        return nullptr;
    }
    colours = std::min(colours, 1u << bits);
    BYTE* dib = StartDIB(error, block, width, height, bits, colours);
    if (!dib)
        return nullptr;
    reinterpret_cast<BITMAPINFOHEADER*>(dib)->biClrImportant = colours;
    std::memcpy(dib + kISDIBHeaderSize, palette, colours * sizeof(RGBQUAD));
    BYTE* rows = dib + kISDIBHeaderSize + colours * sizeof(RGBQUAD);
    const size_t dibStride = static_cast<size_t>(ISDIBStride(width, bits));
    CISImgOp pack;
    for (UINT i = 0; i < height; ++i)
        pack.ISPackBits(pixels + static_cast<size_t>(height - 1 - i) * stride, width, 1, stride, rows + i * dibStride,
                        bits);
    return dib;
}

BYTE* CISDIBOp::ISRGBToDIB(const BYTE* pixels, UINT width, UINT height, UINT stride, DWORD flags, void* block)
{
    error = ISErrNone;
    CISCallScope scope;
    if (!pixels || !DIBSizeOk(width, height)) {
        error = ISErrBadParam;
        return nullptr;
    }
    BYTE* dib = StartDIB(error, block, width, height, 24, 0);
    if (!dib)
        return nullptr;
    error = ISCopyRowsToDIB(pixels, dib + kISDIBHeaderSize, width, height,
                            static_cast<UINT>(ISDIBStride(width, 24)), flags & 1, (flags & 2) != 0, stride);
    if (error != ISErrNone) {
        if (!block)
            ISGlobalFreeBlock(dib);
        return nullptr;
    }
    return dib;
}

BYTE* CISDIBOp::ISRGBAToDIB(const BYTE* pixels, UINT width, UINT height, UINT stride, void* block)
{
    error = ISErrNone;
    CISCallScope scope;
    if (!pixels || !DIBSizeOk(width, height) || stride < 4ull * width) {
        error = ISErrBadParam;
        return nullptr;
    }
    BYTE* dib = StartDIB(error, block, width, height, 32, 0);
    if (!dib)
        return nullptr;
    BYTE* out = dib + kISDIBHeaderSize;
    for (UINT i = 0; i < height; ++i) {
        const BYTE* in = pixels + static_cast<size_t>(height - 1 - i) * stride;
        for (UINT x = 0; x < width; ++x, in += 4, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    }
    return dib;
}

BYTE* CISDIBOp::ISDIBPixelStart(const void* dib)
{
    error = ISErrNone;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(dib);
    if (!header || header->biSize != kISDIBHeaderSize) {
        error = ISErrBadParam;
        return nullptr;
    }
    size_t offset = kISDIBHeaderSize;
    if (header->biBitCount >= 1 && header->biBitCount <= 8)
        offset += ISDIBTableEntries(*header) * sizeof(RGBQUAD);
    else if (header->biCompression == BI_BITFIELDS)
        offset += 3 * sizeof(DWORD);
    return const_cast<BYTE*>(static_cast<const BYTE*>(dib)) + offset;
}

} // namespace VevArevoz
