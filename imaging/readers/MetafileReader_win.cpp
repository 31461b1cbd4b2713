// The metafile reader: loading enhanced, plain and placeable Windows metafiles as an
// enhanced metafile, and playing it into a memory bitmap.
#include "imaging/readers/MetafileReader_win.h"

#include "imaging/Errors.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/Platform.h"
#include "imaging/base/ThreadState.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/FileSource.h"
#include "imaging/io/OutBufAllocator.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/dib/Dib.h"
#include "imaging/dib/GdiScope_win.h"

#include <cstring>
#include <io.h>

namespace VevArevoz {

namespace {

constexpr DWORD kPlaceableKey = 0x9AC6CDD7;

// The fields of a placeable header (22 bytes, little-endian) the reader uses.
struct ISPlaceableBox {
    short left, top, right, bottom;
    WORD unitsPerInch;
};

bool PlaceableBox(const BYTE* header, ISPlaceableBox& box)
{
    DWORD key;
    std::memcpy(&key, header, 4);
    if (key != kPlaceableKey)
        return false;
    std::memcpy(&box.left, header + 6, 2);
    std::memcpy(&box.top, header + 8, 2);
    std::memcpy(&box.right, header + 10, 2);
    std::memcpy(&box.bottom, header + 12, 2);
    std::memcpy(&box.unitsPerInch, header + 14, 2);
    return true;
}

// A box a picture can be drawn from: units per inch and no negative extent.
bool UsableBox(const ISPlaceableBox& box)
{
    return box.unitsPerInch != 0 && box.right >= box.left && box.bottom >= box.top;
}

} // namespace

CISMetafileReader::CISMetafileReader()
{
    ISEnterCall();
}

CISMetafileReader::~CISMetafileReader()
{
    ISLeaveCall();
}

bool CISMetafileReader::Progress(bool enabled, UINT done)
{
    if (ISReportProgress(enabled, done, 4))
        return true;
    error = ISErrCancelled;
    return false;
}

BYTE* CISMetafileReader::ISReadMetafile(const wchar_t* name, int* outWidth, int* outHeight, int width, int height,
                                        COLORREF background, DWORD flags)
{
    error = ISErrNone;
    if (outWidth)
        *outWidth = 0;
    if (outHeight)
        *outHeight = 0;
    if (!name || !outWidth || !outHeight) {
        error = ISErrBadParam;
        return nullptr;
    }
    if (!Progress(ISHasProgressCallback(), 0))
        return nullptr;
    if (_waccess(name, 0) != 0) {
        error = ISErrOpen;
        return nullptr;
    }
    HENHMETAFILE metafile = ISLoadMetafile(name, width, height);
    if (!metafile)
        return nullptr;
    BYTE* pixels = ISRenderMetafile(metafile, outWidth, outHeight, width, height, background, flags);
    DeleteEnhMetaFile(metafile);
    return pixels;
}

HENHMETAFILE CISMetafileReader::ISLoadMetafile(const wchar_t* name, int width, int height)
{
    if (HENHMETAFILE enhanced = GetEnhMetaFileW(name))
        return enhanced;
    HMETAFILE plain = GetMetaFileW(name);
    if (!plain)
        return ISLoadMetafileFromFile(name, width, height);
    // A plain Windows metafile becomes an enhanced one.
    HENHMETAFILE converted = nullptr;
    const UINT size = GetMetaFileBitsEx(plain, 0, nullptr);
    CISScratchBytes bits;
    if (size == 0) {
        error = ISErrMetafile;
    } else if (!bits.Resize(size)) {
        error = ISErrNoMemory;
    } else if (GetMetaFileBitsEx(plain, size, bits.Data()) != size) {
        error = ISErrMetafile;
    } else {
        CISScopedDC screen = CISScopedDC::Screen();
        const METAFILEPICT picture = {MM_ANISOTROPIC, 0, 0, nullptr};
        converted = SetWinMetaFileBits(size, bits.Data(), screen.Get(), &picture);
        if (!converted)
            error = ISErrMetafile;
    }
    DeleteMetaFile(plain);
    return converted;
}

HENHMETAFILE CISMetafileReader::ISLoadMetafileFromFile(const wchar_t* name, int width, int height)
{
    CISIO_File file;
    if (!file.OpenW(name)) {
        error = ISErrOpen;
        return nullptr;
    }
    HENHMETAFILE metafile = ISLoadPlaceableMetafile(&file, width, height);
    file.Close();
    return metafile;
}

HENHMETAFILE CISMetafileReader::ISLoadPlaceableMetafile(CISIO* source, int width, int height)
{
    DWORD size = 0;
    if (!source->GetSize(size) || size == 0) {
        error = ISErrMetafile;
        return nullptr;
    }
    // Zeroed slack behind the data, so that a metafile record that claims more bytes
    // than the file holds reads zeros.
    CISScratchBytes buffer;
    if (size > kISMaxOutputBytes - 1024 || !buffer.Resize(size + 1024)) {
        error = ISErrNoMemory;
        return nullptr;
    }
    std::memset(buffer.Data(), 0, buffer.Count());
    if (!source->ReadExact(buffer.Data(), size)) {
        error = ISErrRead;
        return nullptr;
    }
    METAFILEPICT picture = {MM_ANISOTROPIC, width, height, nullptr};
    const BYTE* data = buffer.Data();
    ISPlaceableBox box;
    if (PlaceableBox(buffer.Data(), box)) {
        if (size <= 22 || !UsableBox(box)) {
            error = ISErrMetafile;
            return nullptr;
        }
        picture.xExt = static_cast<LONG>(static_cast<uint32_t>(box.right - box.left) * 2540u / box.unitsPerInch);
        picture.yExt = static_cast<LONG>(static_cast<uint32_t>(box.bottom - box.top) * 2540u / box.unitsPerInch);
        data += 22;
    }
    std::memcpy(placeableHeader, buffer.Data(), sizeof placeableHeader);
    CISScopedDC screen = CISScopedDC::Screen();
    // GDI gets the metafile's own bytes: after a placeable header that is 22 fewer than
    // the file holds.
    const UINT dataSize = size - static_cast<UINT>(data - buffer.Data());
    HENHMETAFILE metafile = SetWinMetaFileBits(dataSize, data, screen.Get(), &picture);
    if (!metafile)
        error = ISErrConvertMetafile;
    return metafile;
}

bool CISMetafileReader::RenderSize(HENHMETAFILE metafile, HDC screen, int width, int height, DWORD flags,
                                   int& renderWidth, int& renderHeight)
{
    ENHMETAHEADER header = {};
    header.nSize = sizeof header;
    if (!GetEnhMetaFileHeader(metafile, sizeof header, &header)) {
        error = ISErrMetafile;
        return false;
    }
    ISPlaceableBox box;
    if (flags & kISMetafileGivenSize) {
        renderWidth = width;
        renderHeight = height;
    } else if (PlaceableBox(placeableHeader, box)) {
        if (!UsableBox(box)) {
            error = ISErrMetafile;
            return false;
        }
        // 2540.1, not 2540: a box of one inch at 96 dots per inch gives 95 pixels.
        renderWidth = static_cast<int>((box.right - box.left) * 2540.0 / box.unitsPerInch / 2540.1 *
                                       GetDeviceCaps(screen, LOGPIXELSX));
        renderHeight = static_cast<int>((box.bottom - box.top) * 2540.0 / box.unitsPerInch / 2540.1 *
                                        GetDeviceCaps(screen, LOGPIXELSY));
    } else {
        // The frame in hundredths of millimetres, scaled to the reference device.
        const RECTL& frame = header.rclFrame;
        if (header.szlMillimeters.cx <= 0 || header.szlMillimeters.cy <= 0 || frame.right < frame.left ||
            frame.bottom < frame.top) {
            error = ISErrMetafile;
            return false;
        }
        const float millimetresX = header.szlMillimeters.cx * 100.0f, millimetresY = header.szlMillimeters.cy * 100.0f;
        auto deviceX = [&](LONG value) { return static_cast<int>(value * static_cast<float>(header.szlDevice.cx) / millimetresX); };
        auto deviceY = [&](LONG value) { return static_cast<int>(value * static_cast<float>(header.szlDevice.cy) / millimetresY); };
        renderWidth = deviceX(frame.right) - deviceX(frame.left);
        renderHeight = deviceY(frame.bottom) - deviceY(frame.top);
    }
    if (flags & kISMetafileScale) {
        renderWidth *= static_cast<int>(static_cast<UINT>(width) / 100);
        renderHeight *= static_cast<int>(static_cast<UINT>(height) / 100);
    }
    if (renderWidth < 1 || renderHeight < 1) {
        error = ISErrBadParam;
        return false;
    }
    if (3ull * static_cast<uint64_t>(renderWidth) * static_cast<uint64_t>(renderHeight) > kISMaxOutputBytes) {
        error = ISErrNoMemory;
        return false;
    }
    return true;
}

BYTE* CISMetafileReader::ISRenderMetafile(HENHMETAFILE metafile, int* outWidth, int* outHeight, int width,
                                          int height, COLORREF background, DWORD flags)
{
    CISScopedDC screen = CISScopedDC::Screen();
    if (!screen.Get()) {
        error = ISErrCreateDC;
        return nullptr;
    }
    int renderWidth = 0, renderHeight = 0;
    if (!RenderSize(metafile, screen.Get(), width, height, flags, renderWidth, renderHeight))
        return nullptr;
    const bool progress = ISHasProgressCallback();
    if (!Progress(progress, 1))
        return nullptr;
    CISScopedDC memory = CISScopedDC::Memory(screen.Get());
    if (!memory.Get()) {
        error = ISErrCreateDC;
        return nullptr;
    }
    CISScopedObject<HBITMAP> bitmap(CreateCompatibleBitmap(screen.Get(), renderWidth, renderHeight));
    if (!bitmap.Get()) {
        error = ISErrCreateBitmap;
        return nullptr;
    }
    {
        CISSelectedObject selected(memory.Get(), bitmap.Get());
        if (!selected.Selected()) {
            error = ISErrSelectBitmap;
            return nullptr;
        }
        const RECT area = {0, 0, renderWidth, renderHeight};
        CISScopedObject<HBRUSH> brush(CreateSolidBrush(background));
        if (!brush.Get()) {
            error = ISErrCreateBrush;
            return nullptr;
        }
        FillRect(memory.Get(), &area, brush.Get());
        if (!Progress(progress, 2))
            return nullptr;
        PlayEnhMetaFile(memory.Get(), metafile, &area);
        if (!Progress(progress, 3))
            return nullptr;
        // The bitmap is read back once it is out of the memory DC again.
    }
    *outWidth = renderWidth;
    *outHeight = renderHeight;
    CISDIBOp convert;
    CISOutBufAllocator output;
    if (flags & kISMetafileDIB) {
        BYTE* dib = convert.ISHBITMAPToDIB(bitmap.Get(), BI_RGB, nullptr);
        error = convert.error;
        if (dib) {
            const SIZE_T size = GlobalSize(dib);
            if (output.Alloc(size))
                std::memcpy(output.Data(), dib, size);
            else
                error = ISErrNoMemory;
            ISWipeAndFreeBlock(dib, size);
        }
    } else if (!output.Alloc(3ull * renderWidth * renderHeight)) {
        error = ISErrNoMemory;
    } else if (!convert.ISDeviceBitmapToRGB(bitmap.Get(), screen.Get(), nullptr, output.Data())) {
        error = convert.error;
        output.Free();
    }
    return output.Data();
}

} // namespace VevArevoz
