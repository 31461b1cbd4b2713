// Packed DIBs and RGB buffers to GDI device bitmaps and back, and the blit of a device
// bitmap into a DC. Palettes are selected in the foreground and realised around every
// conversion, so that palette devices map the colours; on true-colour devices that
// changes nothing.
#include "imaging/dib/Dib.h"

#include "imaging/Errors.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/Platform.h"
#include "imaging/base/ThreadState.h"
#include "imaging/convert/RowUtils.h"
#include "imaging/dib/GdiScope_win.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace VevArevoz {

namespace {

int RasterCaps(HDC dc)
{
    return GetDeviceCaps(dc, RASTERCAPS);
}

// The thread's choice of DIB sections for device bitmaps.
bool DIBSections()
{
    CISThreadState* state = ISThreadStates().GetThreadState();
    return state && state->dibSectionDrawing != 0;
}

// A logical palette (version 0x300) of the entries, or null.
HPALETTE MakePalette(const PALETTEENTRY* entries, UINT count)
{
    std::vector<BYTE> block(sizeof(LOGPALETTE) + count * sizeof(PALETTEENTRY));
    auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
    logical->palVersion = 0x300;
    logical->palNumEntries = static_cast<WORD>(count);
    std::memcpy(logical->palPalEntry, entries, count * sizeof(PALETTEENTRY));
    return CreatePalette(logical);
}

} // namespace

BOOL CISDIBOp::ISBlitBitmap(HDC dc, HBITMAP bitmap, int x, int y, int sourceX, int sourceY, int width, int height,
                            HPALETTE palette)
{
    error = ISErrNone;
    if (!dc || !bitmap) {
        error = ISErrBadParam;
        return FALSE;
    }
    const int caps = RasterCaps(dc);
    if (!(caps & RC_BITBLT)) {
        error = ISErrDeviceCaps;
        return FALSE;
    }
    if (!palette)
        palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    CISSelectedPalette dcPalette(dc, palette);
    CISScopedDC memory = CISScopedDC::Memory(dc);
    if (!memory.Get()) {
        error = ISErrCreateDC;
        return FALSE;
    }
    CISSelectedPalette memoryPalette(memory.Get(), palette);
    CISSelectedObject selected(memory.Get(), bitmap);
    if (!selected.Selected()) {
        error = caps & RC_BITMAP64 ? ISErrSelectBitmap : ISErrDeviceCaps;
        return FALSE;
    }
    if (!BitBlt(dc, x, y, width, height, memory.Get(), sourceX, sourceY, SRCCOPY)) {
        error = ISErrBlit;
        return FALSE;
    }
    return TRUE;
}

HBITMAP CISDIBOp::ISDIBToHBITMAP(const void* dib, HPALETTE palette, HDC dc)
{
    error = ISErrNone;
    const auto* header = static_cast<const BITMAPINFOHEADER*>(dib);
    if (!header || header->biSize != kISDIBHeaderSize) {
        error = ISErrBadParam;
        return nullptr;
    }
    // Without a DC: a monochrome memory DC for 1-bit DIBs, the screen otherwise.
    std::optional<CISScopedDC> own;
    if (!dc) {
        own.emplace(header->biBitCount == 1 ? CISScopedDC::Memory(nullptr) : CISScopedDC::Screen());
        dc = own->Get();
    }
    if (!dc) {
        error = ISErrCreateDC;
        return nullptr;
    }
    const bool sections = DIBSections();
    const int caps = RasterCaps(dc);
    if (!sections && !(caps & RC_DI_BITMAP)) {
        error = ISErrDeviceCaps;
        return nullptr;
    }

    // The colour table follows the header (and the masks of a bit-field DIB).
    const BYTE* table = static_cast<const BYTE*>(dib) + kISDIBHeaderSize;
    UINT colours;
    if (header->biBitCount <= 8) {
        colours = ISDIBTableEntries(*header);
    } else {
        if (header->biCompression == BI_BITFIELDS)
            table += 3 * sizeof(DWORD);
        colours = std::min<UINT>(header->biClrUsed, 256);
    }
    const BYTE* pixels = table + colours * sizeof(RGBQUAD);

    CISScopedObject<HPALETTE> built;
    if (!palette && colours > 0 && (caps & RC_PALETTE)) {
        std::vector<PALETTEENTRY> entries(colours);
        const auto* quads = reinterpret_cast<const RGBQUAD*>(table);
        for (UINT i = 0; i < colours; ++i)
            entries[i] = {quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue, 0};
        built.Reset(MakePalette(entries.data(), colours));
        if (!built.Get()) {
            error = ISErrNoMemory;
            return nullptr;
        }
        palette = built.Get();
    }
    CISSelectedPalette selected(dc, palette);

    const auto* info = static_cast<const BITMAPINFO*>(dib);
    if (sections) {
        GdiFlush();
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!section) {
            error = ISErrDIBToBitmap;
            return nullptr;
        }
        if (!bits) {
            DeleteObject(section);
            error = ISErrDIBSection;
            return nullptr;
        }
        // The section holds exactly its rows; a smaller sizeImage limits the copy.
        const uint64_t rows = ISDIBStride(static_cast<UINT>(header->biWidth), header->biBitCount) *
                              static_cast<uint64_t>(std::abs(header->biHeight));
        const uint64_t bytes = header->biSizeImage ? std::min<uint64_t>(header->biSizeImage, rows) : rows;
        std::memcpy(bits, pixels, static_cast<size_t>(bytes));
        return section;
    }
    HBITMAP bitmap = CreateDIBitmap(dc, header, CBM_INIT, pixels, info, DIB_RGB_COLORS);
    if (!bitmap)
        error = ISErrDIBToBitmap;
    return bitmap;
}

HBITMAP CISDIBOp::ISRGBToHBITMAP(const BYTE* rgb, UINT width, UINT height, UINT stride, HPALETTE palette,
                                 DWORD flags, HDC dc)
{
    error = ISErrNone;
    if (DIBSections())
        return ISRGBToDIBSection(rgb, width, height, stride, palette, dc);
    BYTE* dib = ISRGBToDIB(rgb, width, height, stride, flags, nullptr);
    if (!dib)
        return nullptr;
    HBITMAP bitmap = ISDIBToHBITMAP(dib, palette, dc);
    ISGlobalFreeBlock(dib);
    return bitmap;
}

HBITMAP CISDIBOp::ISRGBToDIBSection(const BYTE* rgb, UINT width, UINT height, UINT stride, HPALETTE palette,
                                    HDC dc)
{
    error = ISErrNone;
    if (!rgb || width < 1 || height < 1 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        error = ISErrBadParam;
        return nullptr;
    }
    const uint64_t dibStride = ISDIBStride(width, 24);
    if (dibStride * height > kISMaxOutputBytes) {
        error = ISErrNoMemory;
        return nullptr;
    }
    std::optional<CISScopedDC> screen;
    if (!dc) {
        screen.emplace(CISScopedDC::Screen());
        dc = screen->Get();
    }
    CISSelectedPalette selected(dc, palette);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = kISDIBHeaderSize;
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section || !bits) {
        if (section)
            DeleteObject(section);
        error = ISErrDIBSection;
        return nullptr;
    }
    error = ISCopyRowsToDIB(rgb, static_cast<BYTE*>(bits), width, height, static_cast<UINT>(dibStride), FALSE, FALSE,
                            stride);
    if (error != ISErrNone) {
        DeleteObject(section);
        return nullptr;
    }
    return section;
}

BOOL CISDIBOp::ISCaptureDCToRGB(HDC dc, int x, int y, UINT width, UINT height, BYTE* rgb)
{
    error = ISErrNone;
    if (!dc || !rgb || width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        error = ISErrBadParam;
        return FALSE;
    }
    const int caps = RasterCaps(dc);
    if (!(caps & RC_BITBLT) || !(caps & RC_BITMAP64)) {
        error = ISErrDeviceCaps;
        return FALSE;
    }
    CISScopedDC memory = CISScopedDC::Memory(dc);
    if (!memory.Get()) {
        error = ISErrCreateDC;
        return FALSE;
    }
    CISScopedObject<HBITMAP> bitmap(CreateCompatibleBitmap(dc, static_cast<int>(width), static_cast<int>(height)));
    if (!bitmap.Get()) {
        error = ISErrCreateBitmap;
        return FALSE;
    }
    CISSelectedObject selected(memory.Get(), bitmap.Get());
    if (!selected.Selected()) {
        error = ISErrSelectBitmap;
        return FALSE;
    }
    if (!BitBlt(memory.Get(), 0, 0, static_cast<int>(width), static_cast<int>(height), dc, x, y, SRCCOPY)) {
        error = ISErrBlit;
        return FALSE;
    }
    // A bitmap's bits are read while it is selected into no DC.
    selected.Restore();
    return ISDeviceBitmapToRGB(bitmap.Get(), dc, nullptr, rgb);
}

BOOL CISDIBOp::ISDeviceBitmapToRGB(HBITMAP bitmap, HDC dc, HPALETTE palette, BYTE* rgb)
{
    error = ISErrNone;
    if (!bitmap || !dc || !rgb) {
        error = ISErrBadParam;
        return FALSE;
    }
    const int caps = RasterCaps(dc);
    if (!(caps & RC_DI_BITMAP)) {
        error = ISErrDeviceCaps;
        return FALSE;
    }
    // On a palette device the bits are read through the system palette's colours: its
    // first 255 entries.
    CISScopedObject<HPALETTE> system;
    if (!palette && (caps & RC_PALETTE)) {
        PALETTEENTRY entries[255] = {};
        GetSystemPaletteEntries(dc, 0, 255, entries);
        system.Reset(MakePalette(entries, 255));
        palette = system.Get();
    }
    BYTE* dib = ISHBITMAPToDIB(bitmap, BI_RGB, palette);
    if (!dib)
        return FALSE;
    const BOOL done = ISDIBToRGB(dib, GlobalSize(dib), rgb);
    ISGlobalFreeBlock(dib);
    return done;
}

BYTE* CISDIBOp::ISHBITMAPToDIB(HBITMAP bitmap, DWORD compression, HPALETTE palette)
{
    error = ISErrNone;
    if (compression == BI_BITFIELDS) {
        error = ISErrUnsupported;
        return nullptr;
    }
    BITMAP object = {};
    if (!bitmap || !GetObject(bitmap, sizeof object, &object) || object.bmWidth < 1 || object.bmHeight < 1) {
        error = ISErrBadParam;
        return nullptr;
    }
    if (!palette)
        palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    const UINT bits = static_cast<UINT>(object.bmPlanes) * object.bmBitsPixel;
    const UINT tableBytes = bits <= 8 ? (1u << bits) * sizeof(RGBQUAD) : 0;

    CISScopedDC screen = CISScopedDC::Screen();
    CISSelectedPalette selected(screen.Get(), palette);
    auto* dib = static_cast<BYTE*>(ISGlobalAllocZeroed(kISDIBHeaderSize + tableBytes));
    if (!dib) {
        error = ISErrNoMemory;
        return nullptr;
    }
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib);
    header->biSize = kISDIBHeaderSize;
    header->biWidth = object.bmWidth;
    header->biHeight = object.bmHeight;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bits);
    header->biCompression = compression;
    // The first call fills in the image size (and the colour table).
    if (!GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(object.bmHeight), nullptr,
                   reinterpret_cast<BITMAPINFO*>(dib), DIB_RGB_COLORS)) {
        ISGlobalFreeBlock(dib);
        error = ISErrGetDIBits;
        return nullptr;
    }
    uint64_t imageBytes = header->biSizeImage;
    if (imageBytes == 0) {
        imageBytes = ISDIBStride(object.bmWidth, bits) * object.bmHeight;
        if (compression != BI_RGB)
            imageBytes = imageBytes * 3 / 2;
    }
    auto* grown = static_cast<BYTE*>(ISGlobalReAlloc(dib, kISDIBHeaderSize + tableBytes + imageBytes));
    if (!grown) {
        ISGlobalFreeBlock(dib);
        error = ISErrNoMemory;
        return nullptr;
    }
    dib = grown;
    if (!GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(object.bmHeight), dib + kISDIBHeaderSize + tableBytes,
                   reinterpret_cast<BITMAPINFO*>(dib), DIB_RGB_COLORS)) {
        ISGlobalFreeBlock(dib);
        error = ISErrGetDIBits;
        return nullptr;
    }
    // The table holds 2^bits entries, whatever count GDI wrote.
    if (bits <= 8)
        reinterpret_cast<BITMAPINFOHEADER*>(dib)->biClrUsed = 0;
    return dib;
}

} // namespace VevArevoz
