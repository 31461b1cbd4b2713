// Fuzz target of format detection, the generic reader and the BMP, JPEG, PNG, GIF, PCX,
// TGA, WBMP, PSD, netpbm, TIFF, TLA and PCD readers behind it. The input is an image
// file held in a memory source; it is read in every generic mode and by each reader at
// several depths and as a DIB, and a TIFF's alpha is asked for. Every block that comes
// back is read to its last byte, so that a block smaller than the size the reader
// reports shows as an overflow; a failure must carry a non-zero code.
//
// Images of more than 1 << 20 pixels are skipped: the readers would take their memory
// rightly, and the fuzzer would report it as a leak of its memory limit.
#include "imaging/ImgApi.h"
#include "imaging/base/Platform.h"
#include "imaging/io/MemorySource.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace VevArevoz;

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

constexpr uint64_t kMaxPixels = 1u << 20;

// Reads every byte of a returned block of `bytes` and frees it.
void Consume(BYTE* block, uint64_t bytes)
{
    if (!block)
        return;
    volatile BYTE sum = 0;
    for (uint64_t i = 0; i < bytes; ++i)
        sum = sum + block[i];
    ISGlobalFreeBlock(block);
}

// Top-down rows of `bits` per pixel, packed or padded to 4 bytes.
uint64_t Rows(int width, int height, uint64_t bits, bool pad = false)
{
    if (width <= 0 || height == 0)
        return 0;
    const uint64_t rows = static_cast<uint64_t>(height < 0 ? -static_cast<int64_t>(height) : height);
    uint64_t stride = (static_cast<uint64_t>(width) * bits + 7) / 8;
    if (pad)
        stride = (stride + 3) / 4 * 4;
    return stride * rows;
}

// The size of a packed DIB from its header.
uint64_t DIBBytes(const BYTE* dib)
{
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib, sizeof header);
    Check(header.biSize == 40);
    uint64_t colours = 0;
    if (header.biBitCount == 1 || header.biBitCount == 4 || header.biBitCount == 8)
        colours = header.biClrUsed ? header.biClrUsed : 1u << header.biBitCount;
    return 40 + 4 * colours + (static_cast<uint64_t>(header.biWidth) * header.biBitCount + 31) / 32 * 4 *
                                  static_cast<uint64_t>(header.biHeight < 0 ? -header.biHeight : header.biHeight);
}

// The largest image the source's format declares, 0 when no reader knows it.
uint64_t DeclaredPixels(CISIO* source)
{
    int w = 0, h = 0, bits = 0, type = 0, interlace = 0, red, green, blue, gray;
    uint64_t most = 0;
    auto take = [&](bool read) {
        if (read && w > 0)
            most = std::max<uint64_t>(most, static_cast<uint64_t>(w) * static_cast<uint64_t>(std::abs(h)));
        source->Seek(0, kISSeekStart);
    };
    take(img_GetBMPDims(source, &w, &h, &bits, nullptr, 0));
    take(img_GetPNGDims(source, &w, &h, &bits, &type, &interlace, nullptr, &red, &green, &blue, &gray, nullptr, 0));
    take(img_GetJPGDims(source, &w, &h, &bits, nullptr, nullptr, nullptr, 0));
    take(img_GetGIFDims(source, &w, &h, &bits, &type, nullptr, nullptr, &interlace, 0));
    take(img_GetPCXDims(source, &w, &h, &bits, nullptr));
    take(img_GetTGADims(source, &w, &h, &bits));
    take(img_GetWBMPDims(source, &w, &h));
    take(img_GetPSDDims(source, &w, &h, &bits, &type, nullptr));
    take(img_GetPNMDims(source, &w, &h, &bits, &type));
    take(img_GetTIFFDims(source, 0, &w, &h, &bits, nullptr, 0));
    take(img_GetTIFFDims(source, 1, &w, &h, &bits, nullptr, 0));
    take(img_GetTLADims_(source, &w, &h, &bits, "p"));
    return most;
}

// The PCX, TGA, WBMP, PSD and netpbm readers at each of their depths, padded, and as
// DIBs. PSD's 32 gives 3 bytes a pixel (4 for raw CMYK); its 48 and 64 give every
// channel's samples, at least 3 of them.
void ReadOthers(CISIO_Memory& source, RGBQUAD* palette)
{
    auto consume = [&](BYTE* pixels, int w, int h, uint64_t bits, bool pad, DWORD flags) {
        if (pixels && (flags & 2))
            Consume(pixels, DIBBytes(pixels));
        else
            Consume(pixels, Rows(w, h, bits, pad));
    };
    for (DWORD flags : {0u, 2u, 8u}) {
        for (UINT depth : {1u, 8u, 24u}) {
            int w = 0, h = 0;
            source.Seek(0, kISSeekStart);
            consume(img_ReadPCX(&source, &w, &h, depth, palette, flags), w, h, depth, flags == 8, flags);
            source.Seek(0, kISSeekStart);
            consume(img_ReadWBMP(&source, &w, &h, palette, depth, flags), w, h, depth == 1 ? 1 : 8, flags == 8, flags);
        }
        for (UINT depth : {8u, 24u, 32u}) {
            int w = 0, h = 0;
            source.Seek(0, kISSeekStart);
            consume(img_ReadTGA(&source, &w, &h, depth, palette, flags), w, h, depth, flags == 8, flags);
            source.Seek(0, kISSeekStart);
            consume(img_ReadPSD(&source, &w, &h, depth, palette, flags & 2), w, h, depth == 32 ? 24 : depth, false,
                    flags & 2);
        }
    }
    for (UINT depth : {48u, 64u}) {
        int w = 0, h = 0;
        source.Seek(0, kISSeekStart);
        consume(img_ReadPSD(&source, &w, &h, depth, palette, 0), w, h, 48, false, 0);
    }
    for (DWORD flags : {0u, 2u, 8u | 16u | 32u, 0x80000000u}) {
        for (UINT depth : {1u, 8u, 16u, 24u, 48u}) {
            int w = 0, h = 0;
            source.Seek(0, kISSeekStart);
            consume(img_ReadPNM(&source, &w, &h, depth, flags), w, h, depth, flags == 0x80000000u, flags);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    CISIO_Memory source;
    Check(source.OpenRead(data, static_cast<DWORD>(size)));
    if (DeclaredPixels(&source) > kMaxPixels)
        return 0;

    img_GuessFileType(&source);
    for (int mode : {0, 1, 2, 3}) {
        source.Seek(0, kISSeekStart);
        int w = -1, h = -1;
        BYTE* pixels = img_ReadImage(&source, &w, &h, mode, mode == 0 ? 1 : 0);
        const int error = img_LastError();
        if (!pixels)
            Check(error != 0);
        else if (mode == 2)
            Consume(pixels, DIBBytes(pixels));
        else
            Consume(pixels, Rows(w, h, mode == 1 ? 32 : mode == 3 ? 1 : 24));
    }

    RGBQUAD palette[256];
    for (UINT depth : {1u, 8u, 24u, 32u}) {
        for (DWORD flags : {0u, 8u}) {
            source.Seek(0, kISSeekStart);
            int w = 0, h = 0;
            BYTE* pixels = img_ReadBMP(&source, &w, &h, depth, palette, flags);
            Consume(pixels, Rows(w, h, depth, flags != 0));
            source.Seek(0, kISSeekStart);
            pixels = img_ReadPNG(&source, &w, &h, depth, palette, flags);
            Consume(pixels, Rows(w, h, depth, flags != 0));
        }
        if (depth >= 8) {
            source.Seek(0, kISSeekStart);
            int w = 0, h = 0;
            BYTE* pixels = img_ReadJPG(&source, &w, &h, depth, 64);
            Consume(pixels, Rows(w, h, depth));
        }
    }
    for (UINT depth : {16u, 48u, 64u}) {
        source.Seek(0, kISSeekStart);
        int w = 0, h = 0;
        Consume(img_ReadPNG(&source, &w, &h, depth, palette, 0), Rows(w, h, depth));
    }
    for (DWORD flags : {0u, 2u, 8u}) {
        source.Seek(0, kISSeekStart);
        int w = 0, h = 0;
        BYTE* pixels = img_ReadGIF(&source, &w, &h, nullptr, palette, flags);
        if (pixels && flags == 2)
            Consume(pixels, DIBBytes(pixels));
        else
            Consume(pixels, Rows(w, h, 8, flags != 0));
    }
    ReadOthers(source, palette);
    // TIFF: every depth of the first two pages, plain, padded, blue first and bottom-up.
    for (int page : {0, 1})
        for (UINT depth : {1u, 8u, 16u, 24u, 32u, 48u, 64u, 96u})
            for (DWORD flags : {0u, 32u, 64u | 16u | 8u | 4u}) {
                source.Seek(0, kISSeekStart);
                int w = 0, h = 0;
                BYTE* pixels = img_ReadTIFF(&source, &w, &h, depth, palette, page, flags);
                if (!pixels)
                    Check(img_LastError() != 0);
                Consume(pixels, Rows(w, h, depth, (flags & 32) != 0));
            }
    for (DWORD flags : {2u, 3u}) {
        source.Seek(0, kISSeekStart);
        int w = 0, h = 0;
        BYTE* dib = img_ReadTIFF(&source, &w, &h, 0, nullptr, 0, flags);
        if (dib)
            Consume(dib, DIBBytes(dib));
    }
    // The question the viewers ask before they read a TIFF at 32 bits.
    for (int page : {0, 1}) {
        source.Seek(0, kISSeekStart);
        BOOL alpha = FALSE;
        if (!img_GetTIFFAlpha(&source, page, &alpha))
            Check(img_LastError() != 0);
    }
    // TLA: plain files, and enciphered ones under the password of the seeds.
    for (UINT bytes = 1; bytes <= 4; ++bytes) {
        for (DWORD flags : {0u, 8u}) {
            source.Seek(0, kISSeekStart);
            int w = 0, h = 0;
            Consume(img_ReadTLA(&source, &w, &h, "p", bytes, palette, flags), Rows(w, h, 8 * bytes, flags != 0));
        }
    }
    source.Seek(0, kISSeekStart);
    int tw = 0, th = 0;
    if (BYTE* tla = img_ReadTLA(&source, &tw, &th, "p", 3, nullptr, 2))
        Consume(tla, DIBBytes(tla));
    // Photo CD at its smallest level, as rows and as a DIB.
    for (DWORD flags : {0u, 2u}) {
        source.Seek(0, kISSeekStart);
        int pw = 0, ph = 0;
        BYTE* pcd = img_ReadPCD(&source, &pw, &ph, 1, flags);
        if (pcd && flags == 2)
            Consume(pcd, DIBBytes(pcd));
        else
            Consume(pcd, Rows(pw, ph, 24));
    }
    source.Seek(0, kISSeekStart);
    int w = 0, h = 0;
    BYTE* dib = img_ReadBMP(&source, &w, &h, 24, nullptr, 2);
    if (dib)
        Consume(dib, DIBBytes(dib));
    return 0;
}
