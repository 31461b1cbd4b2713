// Packed DIBs back into R, G, B rows: uncompressed and bit-field rows, and the RLE8
// and RLE4 compressions. Every read stays within the bytes the caller says are there.
#include "imaging/dib/Dib.h"

#include "imaging/Errors.h"
#include "imaging/base/Array.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/ThreadState.h"
#include "imaging/convert/RowUtils.h"

#include <algorithm>
#include <cstring>

namespace VevArevoz {

namespace {

// The colour table of a DIB of 1 to 8 bits as 256 entries, the missing ones black, so
// that every index a row holds reads an entry.
void FullPalette(const BITMAPINFOHEADER& header, const RGBQUAD* colours, RGBQUAD (&palette)[256])
{
    std::memset(palette, 0, sizeof palette);
    if (colours && header.biBitCount <= 8)
        std::memcpy(palette, colours, ISDIBTableEntries(header) * sizeof(RGBQUAD));
}

// Reads the RLE stream into runs of palette indices and writes each run, clipped to
// the row, where the output position is.
class CRleDecoder {
public:
    CRleDecoder(const BYTE* data, uint64_t size, bool fourBit) : m_data(data), m_size(size), m_fourBit(fourBit) {}

    // Calls put(row, column, indices, count) for every run that lands inside the rows
    // [0, height) and columns [0, width); rows count from the bottom of the bitmap.
    template <typename Put>
    void Run(uint64_t sizeImage, UINT width, UINT height, BYTE* run, Put put)
    {
        int64_t row = static_cast<int64_t>(height) - 1;
        uint64_t column = 0;
        auto emit = [&](UINT count) {
            if (row >= 0 && column < width) {
                const UINT visible = static_cast<UINT>(std::min<uint64_t>(count, width - column));
                put(static_cast<UINT>(row), static_cast<UINT>(column), run, visible);
            }
            column += count;
        };
        BYTE first, second;
        while ((sizeImage == 0 || m_used < sizeImage) && row >= 0 && Next(first) && Next(second)) {
            if (first != 0) {
                for (UINT i = 0; i < first; ++i)
                    run[i] = m_fourBit ? (i % 2 ? second & 0x0F : second >> 4) : second;
                emit(first);
                continue;
            }
            if (second == 0) { // end of line
                --row;
                column = 0;
            } else if (second == 1) { // end of bitmap
                return;
            } else if (second == 2) { // delta: right, then up
                BYTE right, up;
                if (!Next(right) || !Next(up))
                    return;
                column += right;
                row -= up;
            } else { // absolute: `second` pixels as they are, padded to a word
                const UINT count = second;
                const UINT bytes = m_fourBit ? (count + 1) / 2 : count;
                for (UINT i = 0; i < bytes; ++i) {
                    BYTE value;
                    if (!Next(value))
                        return;
                    if (m_fourBit) {
                        run[2 * i] = value >> 4;
                        if (2 * i + 1 < count)
                            run[2 * i + 1] = value & 0x0F;
                    } else {
                        run[i] = value;
                    }
                }
                emit(count);
                BYTE pad;
                if (bytes % 2 && !Next(pad))
                    return;
            }
        }
    }

private:
    bool Next(BYTE& value)
    {
        if (m_used >= m_size)
            return false;
        value = m_data[m_used++];
        return true;
    }

    const BYTE* m_data;
    uint64_t m_size;
    uint64_t m_used = 0;
    bool m_fourBit;
};

} // namespace

BOOL CISDIBOp::ISDecodeRLE(const BYTE* data, uint64_t size, UINT targetBits, const BITMAPINFOHEADER* header,
                           const RGBQUAD* palette, BYTE* target, BOOL dibLayout)
{
    error = ISErrNone;
    CISCallScope scope;
    if (!data || !header || !target || header->biSize != kISDIBHeaderSize || header->biWidth < 1 ||
        header->biHeight < 1 || (targetBits != 8 && !palette)) {
        error = ISErrBadParam;
        return FALSE;
    }
    if (targetBits != 8 && targetBits != 24 && targetBits != 32) {
        error = ISErrBadDepthRequest;
        return FALSE;
    }
    const bool fourBit = header->biCompression == BI_RLE4;
    if (!(header->biCompression == BI_RLE8 && header->biBitCount == 8) && !(fourBit && header->biBitCount == 4)) {
        error = ISErrBadCompression;
        return FALSE;
    }
    CISArray<BYTE> run(256);
    if (run.IsEmpty()) {
        error = ISErrNoMemory;
        return FALSE;
    }
    const UINT width = static_cast<UINT>(header->biWidth);
    const UINT height = static_cast<UINT>(header->biHeight);
    const UINT pixelBytes = targetBits / 8;
    uint64_t rowBytes = static_cast<uint64_t>(width) * pixelBytes;
    if (dibLayout)
        rowBytes = (rowBytes + 3) / 4 * 4;
    // No buffer the library hands out is larger: such a target cannot be there.
    if (rowBytes * height > kISMaxOutputBytes) {
        error = ISErrNoMemory;
        return FALSE;
    }
    RGBQUAD entries[256];
    FullPalette(*header, palette, entries);

    // The background: index 0, or entry 0's colour.
    const BYTE background[4] = {entries[0].rgbRed, entries[0].rgbGreen, entries[0].rgbBlue, 255};
    for (UINT y = 0; y < height; ++y) {
        BYTE* line = target + static_cast<size_t>(y * rowBytes);
        std::memset(line, 0, static_cast<size_t>(rowBytes));
        if (targetBits != 8)
            for (UINT x = 0; x < width; ++x)
                std::memcpy(line + static_cast<size_t>(x) * pixelBytes, background, pixelBytes);
    }
    // The stream starts with the bitmap's bottom row, which is the last output row.
    CISImgOp expand;
    CRleDecoder decoder(data, size, fourBit);
    decoder.Run(header->biSizeImage, width, height, run.Data(),
                [&](UINT row, UINT column, const BYTE* indices, UINT count) {
        BYTE* out = target + static_cast<size_t>(row * rowBytes) + static_cast<size_t>(column) * pixelBytes;
        if (targetBits == 8)
            ISExpandIndexRow(indices, out, count, 8);
        else
            expand.ISExpandRowToRGB(indices, out, count, 8, entries, nullptr, targetBits == 32, 255, FALSE);
    });
    if (dibLayout) {
        CISImgOp flip;
        if (!flip.ISFlipVertical(target, static_cast<UINT>(rowBytes), height)) {
            error = flip.error;
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CISDIBOp::ISDIBRowsToRGB(const BYTE* pixels, uint64_t pixelBytes, const BITMAPINFOHEADER* header,
                              const RGBQUAD* colours, BYTE* rgb)
{
    error = ISErrNone;
    CISCallScope scope;
    if (!pixels || !rgb || !header || header->biSize != kISDIBHeaderSize || header->biWidth < 1 ||
        header->biHeight < 1) {
        error = ISErrBadParam;
        return FALSE;
    }
    if (header->biCompression != BI_RGB && header->biCompression != BI_BITFIELDS)
        return ISDecodeRLE(pixels, pixelBytes, 24, header, colours, rgb, FALSE);

    const UINT bits = header->biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        error = ISErrUnsupported;
        return FALSE;
    }
    const UINT width = static_cast<UINT>(header->biWidth);
    const UINT height = static_cast<UINT>(header->biHeight);
    const uint64_t stride = ISDIBStride(width, bits);
    if (3ull * width * height > kISMaxOutputBytes) {
        error = ISErrNoMemory;
        return FALSE;
    }
    if (stride * height > pixelBytes) {
        error = ISErrRead;
        return FALSE;
    }
    // Bit-field masks take the colour table's place.
    const DWORD* masks =
        header->biCompression == BI_BITFIELDS ? reinterpret_cast<const DWORD*>(colours) : nullptr;
    RGBQUAD palette[256];
    FullPalette(*header, colours, palette);
    CISImgOp expand;
    const size_t outStride = static_cast<size_t>(width) * 3;
    for (UINT y = 0; y < height; ++y)
        expand.ISExpandRowToRGB(pixels + static_cast<size_t>((height - 1 - y) * stride), rgb + y * outStride, width,
                                bits, palette, masks, FALSE, 255, FALSE);
    return TRUE;
}

BOOL CISDIBOp::ISDIBToRGB(const void* dib, uint64_t dibBytes, BYTE* rgb)
{
    error = ISErrNone;
    BYTE* pixels = ISDIBPixelStart(dib);
    if (!pixels)
        return FALSE;
    const uint64_t offset = static_cast<uint64_t>(pixels - static_cast<const BYTE*>(dib));
    if (offset > dibBytes) {
        error = ISErrRead;
        return FALSE;
    }
    const auto* header = static_cast<const BITMAPINFOHEADER*>(dib);
    return ISDIBRowsToRGB(pixels, dibBytes - offset, header,
                          reinterpret_cast<const RGBQUAD*>(static_cast<const BYTE*>(dib) + kISDIBHeaderSize), rgb);
}

} // namespace VevArevoz
