// The img_ entries of the TLA reader and the generic reader's TLA calls.
#include "imaging/ImgApi.h"

#include "imaging/Errors.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/ThreadState.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/OutBufAllocator.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/convert/RowUtils.h"
#include "imaging/dib/Dib.h"
#include "imaging/readers/ReaderEntry.h"
#include "imaging/readers/TlaReader.h"

#include <cstring>

using namespace VevArevoz;

namespace {

void SetSize(const ISTLADecoder& decoder, int* width, int* height)
{
    if (width)
        *width = static_cast<int>(decoder.width);
    if (height)
        *height = static_cast<int>(decoder.height);
}

// Rows top-down at the output depth; `error` is the decoder's code.
BYTE* ReadRows(CISIO* source, int* width, int* height, const char* password, UINT bytesPerPixel, RGBQUAD* palette,
               DWORD flags, int& error)
{
    ISTLAReadState read(source);
    const bool opened = read.Open(password, bytesPerPixel, reinterpret_cast<BYTE*>(palette), false);
    error = read.decoder.error;
    if (!opened)
        return nullptr;
    SetSize(read.decoder, width, height);
    ISRowLayout layout;
    if (!ISImageLayout(read.decoder.width, read.decoder.height, bytesPerPixel * 8, flags & kISReadPadRows, layout,
                       error))
        return nullptr;
    CISOutBufAllocator out;
    if (!out.Alloc(layout.stride * layout.height)) {
        error = ISErrNoMemory;
        return nullptr;
    }
    const bool progress = ISHasProgressCallback();
    for (UINT y = 0; y < layout.height; ++y) {
        if (!read.ReadRow(out.Data() + y * layout.stride)) {
            error = read.decoder.error;
            break;
        }
        if (!ISReportProgress(progress, y, layout.height)) {
            error = ISErrCancelled;
            break;
        }
    }
    return out.Data();
}

// A bottom-up DIB at the file's depth (16-bit files at 32 bits), blue first.
BYTE* ReadDIB(CISIO* source, int* width, int* height, const char* password, int& error)
{
    ISTLAReadState read(source);
    CISScratchBytes palette(256 * 4);
    if (palette.IsEmpty()) {
        error = ISErrNoMemory;
        return nullptr;
    }
    const bool opened = read.Open(password, 0, palette.Data(), true);
    error = read.decoder.error;
    if (!opened)
        return nullptr;
    SetSize(read.decoder, width, height);
    const UINT fileBytes = read.decoder.bytesPerPixel;
    const UINT bytes = fileBytes == 2 ? 4 : fileBytes;
    if (!read.decoder.SetOutput(bytes) || !read.decoder.StartPixels(source)) {
        error = ISErrBadTLA;
        return nullptr;
    }
    ISRowLayout layout;
    if (!ISImageLayout(read.decoder.width, read.decoder.height, bytes * 8, true, layout, error))
        return nullptr;
    const UINT colours = fileBytes == 1 ? 256 : 0;
    const uint64_t pixelBytes = layout.stride * layout.height;
    CISOutBufAllocator out;
    if (!out.Alloc(kISDIBHeaderSize + 4ull * colours + pixelBytes)) {
        error = ISErrNoMemory;
        return nullptr;
    }
    const BITMAPINFOHEADER header = ISInfoHeader(layout.width, layout.height, bytes * 8, pixelBytes, colours);
    std::memcpy(out.Data(), &header, sizeof header);
    std::memcpy(out.Data() + kISDIBHeaderSize, palette.Data(), 4ull * colours);
    BYTE* pixels = out.Data() + kISDIBHeaderSize + 4ull * colours;
    const bool progress = ISHasProgressCallback();
    for (UINT y = 0; y < layout.height; ++y) {
        BYTE* row = pixels + (layout.height - 1 - y) * layout.stride;
        if (!read.ReadRow(row)) {
            error = read.decoder.error;
            break;
        }
        if (bytes == 3)
            ISSwapRedBlue24(row, layout.width, 1);
        else if (bytes == 4)
            ISSwapRedBlue32(row, layout.width, 1);
        if (!ISReportProgress(progress, y, layout.height)) {
            error = ISErrCancelled;
            break;
        }
    }
    return out.Data();
}

} // namespace

BOOL img_GetTLADims_(CISIO* source, int* width, int* height, int* bitsPerPixel, const char* password)
{
    static const char name[] = "img_GetTLADims_";
    if (!ISReaderMayRead(source, name))
        return FALSE;
    CISCallScope scope;
    ISTLAReadState read(source);
    const bool opened = read.Open(password, 0, nullptr, true);
    if (opened) {
        SetSize(read.decoder, width, height);
        if (bitsPerPixel)
            *bitsPerPixel = static_cast<int>(read.decoder.bytesPerPixel * 8);
    }
    ISReportError(read.decoder.error, name);
    return opened;
}

BYTE* img_ReadTLA(CISIO* source, int* width, int* height, const char* password, UINT bytesPerPixel,
                  RGBQUAD* palette, DWORD flags)
{
    static const char name[] = "img_ReadTLA";
    if (!ISReaderMayRead(source, name))
        return nullptr;
    CISCallScope scope;
    int error = ISErrNone;
    BYTE* pixels = nullptr;
    if ((flags & kISReadDIB) && (flags & kISReadPadRows))
        error = ISErrBadParam;
    else if (flags & kISReadDIB)
        pixels = ReadDIB(source, width, height, password, error);
    else
        pixels = ReadRows(source, width, height, password, bytesPerPixel, palette, flags, error);
    ISReportError(error, name);
    return pixels;
}

namespace VevArevoz {

int ISTLANaturalDepth(CISIO* source, int& depth)
{
    int width = 0, height = 0, bits = 0;
    if (img_GetTLADims_(source, &width, &height, &bits, nullptr))
        depth = bits <= 8 ? 8 : bits == 16 || bits == 32 ? 32 : 24;
    return ISErrNone;
}

BYTE* ISTLAGenericRead8(const ISGenericReadArgs& args, int& error)
{
    BYTE* pixels = img_ReadTLA(args.source, args.width, args.height, nullptr, 1, args.palette, 0);
    error = img_LastError();
    return pixels;
}

BYTE* ISTLAGenericRead24(const ISGenericReadArgs& args, int& error)
{
    BYTE* pixels = img_ReadTLA(args.source, args.width, args.height, nullptr, 3, nullptr, 0);
    error = img_LastError();
    return pixels;
}

BYTE* ISTLAGenericRead32(const ISGenericReadArgs& args, int& error)
{
    BYTE* pixels = img_ReadTLA(args.source, args.width, args.height, nullptr, 4, nullptr, 0);
    error = img_LastError();
    return pixels;
}

BYTE* ISTLAGenericReadDIB(const ISGenericReadArgs& args, int& error)
{
    BYTE* dib = img_ReadTLA(args.source, args.width, args.height, "", 3, nullptr, kISReadDIB);
    error = img_LastError();
    return dib;
}

} // namespace VevArevoz
