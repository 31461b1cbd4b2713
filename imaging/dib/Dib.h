// Packed DIBs: one block holding a 40-byte BITMAPINFOHEADER, its colour table and the
// pixel rows, each row padded to 4 bytes. Every DIB built here is bottom-up,
// uncompressed and without resolution. CISDIBOp builds them from the library's
// buffers (top-down rows with a caller's stride, RGB in R, G, B order), reads them and
// RLE-compressed ones back into RGB, and, in the Windows build, turns them into device
// bitmaps and back. CISDIBOp is an error-first operation object (see ImgOp.h).
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {

constexpr UINT kISDIBHeaderSize = 40;

// Bytes of one DIB row of `width` pixels of `bits` bits, a multiple of 4.
inline uint64_t ISDIBStride(uint64_t width, uint64_t bits)
{
    return (width * bits + 31) / 32 * 4;
}

// Entries of a DIB's colour table for 1 to 8 bits per pixel: clrUsed, or 2^bits when
// it is 0, and never more than 2^bits.
UINT ISDIBTableEntries(const BITMAPINFOHEADER& header);

class CISDIBOp {
public:
    int error = 0;

    // Bytes of a packed DIB: 1 bit with its 2-entry table, 4 or 8 bits with `colours`
    // entries, 24 or 32 bits without a table; 0 and 5 for any other depth.
    uint64_t ISDIBSize(UINT width, UINT height, UINT bits, UINT colours);

    // The builders write into `block` when one is given (the caller sized it for the
    // DIB), else into a new zero-filled global-memory block that the caller frees; null
    // on failure (5 bad argument, 1 no memory or a DIB above the output cap).
    // 1-bit rows with a 2-entry table; the stride must hold (width + 7) / 8 bytes.
    BYTE* ISOneBitToDIB(const BYTE* pixels, UINT width, UINT height, UINT stride, const RGBQUAD* palette,
                        void* block);
    // One index byte per pixel packed to `bits` (1, 4 or 8), with `colours` entries
    // (1 to 2^bits) of the palette.
    BYTE* ISIndexedToDIB(const BYTE* pixels, UINT width, UINT height, UINT stride, UINT bits, UINT colours,
                         const RGBQUAD* palette, void* block);
    // 24-bit. Flags bit 0: the rows are B, G, R already (copied as they are); bit 1:
    // the rows are bottom-up already.
    BYTE* ISRGBToDIB(const BYTE* pixels, UINT width, UINT height, UINT stride, DWORD flags, void* block);
    // 32-bit from R, G, B, A rows (stored B, G, R, A).
    BYTE* ISRGBAToDIB(const BYTE* pixels, UINT width, UINT height, UINT stride, void* block);

    // Where a DIB's pixel rows start: after the header and the colour table (1 to 8
    // bits) or the three bit-field masks; null and 5 when the header is not 40 bytes.
    BYTE* ISDIBPixelStart(const void* dib);
    // A bottom-up DIB of `dibBytes` bytes as top-down R, G, B rows without padding.
    BOOL ISDIBToRGB(const void* dib, uint64_t dibBytes, BYTE* rgb);
    // The same from the parts: `pixelBytes` bytes of pixel rows, the header and what
    // follows it (the colour table, or a bit-field DIB's three masks). Uncompressed and
    // bit-field DIBs of 1, 4, 8, 16, 24 and 32 bits (else 17; 3 when the rows are not
    // all there), RLE ones through ISDecodeRLE.
    BOOL ISDIBRowsToRGB(const BYTE* pixels, uint64_t pixelBytes, const BITMAPINFOHEADER* header,
                        const RGBQUAD* colours, BYTE* rgb);
    // Decodes an RLE8 or RLE4 DIB's `size` bytes into top-down rows of 8-bit indices or
    // 24- or 32-bit colours (alpha 255); pixels the stream does not reach keep index 0
    // or entry 0's colour. With `dibLayout` the rows are padded to 4 bytes and
    // bottom-up. Reads stop at end of bitmap, after sizeImage bytes (when not 0) or at
    // the end of the data. 5 bad argument, 28 other depth, 7 compression and bit count
    // do not match, 1 a target above the output cap.
    BOOL ISDecodeRLE(const BYTE* data, uint64_t size, UINT targetBits, const BITMAPINFOHEADER* header,
                     const RGBQUAD* palette, BYTE* target, BOOL dibLayout);

#ifdef _WIN32
    // GDI (DibGdi_win.cpp). Every DC, bitmap and palette taken here is given back
    // before returning; returned bitmaps and DIBs belong to the caller.
    // Copies the bitmap's rectangle at (sourceX, sourceY) to (x, y) of the DC.
    BOOL ISBlitBitmap(HDC dc, HBITMAP bitmap, int x, int y, int sourceX, int sourceY, int width, int height,
                      HPALETTE palette);
    // A device bitmap of the DIB for the DC (without one: a monochrome bitmap for
    // 1-bit DIBs, one for the screen otherwise); a DIB section with the thread's
    // DIB-section setting.
    HBITMAP ISDIBToHBITMAP(const void* dib, HPALETTE palette, HDC dc);
    // A device bitmap of R, G, B rows (flags as ISRGBToDIB's).
    HBITMAP ISRGBToHBITMAP(const BYTE* rgb, UINT width, UINT height, UINT stride, HPALETTE palette, DWORD flags,
                           HDC dc);
    HBITMAP ISRGBToDIBSection(const BYTE* rgb, UINT width, UINT height, UINT stride, HPALETTE palette, HDC dc);
    // The DC's rectangle as width x height R, G, B pixels.
    BOOL ISCaptureDCToRGB(HDC dc, int x, int y, UINT width, UINT height, BYTE* rgb);
    BOOL ISDeviceBitmapToRGB(HBITMAP bitmap, HDC dc, HPALETTE palette, BYTE* rgb);
    // A packed DIB of the bitmap at its own bit count (BI_RGB or an RLE compression).
    BYTE* ISHBITMAPToDIB(HBITMAP bitmap, DWORD compression, HPALETTE palette);
#endif
};

} // namespace VevArevoz
