// The img_ entries of the TIFF reader.
#include "imaging/ImgApi.h"

#include "imaging/Errors.h"
#include "imaging/base/Resolution.h"
#include "imaging/base/ThreadState.h"
#include "imaging/io/DataSource.h"
#include "imaging/readers/TiffGeneric.h"
#include "imaging/readers/TiffReader.h"

using namespace VevArevoz;

namespace {

// False after recording 5 for a null source or 38 for an invalid one; false without
// recording on a thread that has no library state.
bool MayReadTIFF(CISIO* source, const char* name)
{
    if (!ISThreadStates().GetThreadState())
        return false;
    const int refusal = !source ? ISErrBadParam : !source->IsValid() ? ISErrSourceInvalid : ISErrNone;
    if (refusal != ISErrNone)
        ISReportError(refusal, name);
    return refusal == ISErrNone;
}

} // namespace

BOOL img_GetTIFFDims(CISIO* source, int page, int* width, int* height, int* bitsPerPixel, ISResolution* resolution,
                     DWORD)
{
    static const char name[] = "img_GetTIFFDims";
    if (!MayReadTIFF(source, name))
        return FALSE;
    CISCallScope scope;
    ISTIFFReader reader;
    UINT x = 0, y = 0, unit = 0;
    const BOOL read = reader.GetDims(source, page, width, height, bitsPerPixel, &x, &y, &unit);
    if (resolution)
        *resolution = {static_cast<double>(x), static_cast<double>(y), unit};
    ISReportError(reader.error, name);
    return read;
}

BOOL img_GetTIFFAlpha(CISIO* source, int page, BOOL* alpha)
{
    static const char name[] = "img_GetTIFFAlpha";
    if (!MayReadTIFF(source, name))
        return FALSE;
    if (!alpha) {
        ISReportError(ISErrBadParam, name);
        return FALSE;
    }
    CISCallScope scope;
    ISTIFFReader reader;
    const BOOL read = reader.HasAlpha(source, page, alpha);
    ISReportError(reader.error, name);
    return read;
}

BYTE* img_ReadTIFF(CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, int page, DWORD flags)
{
    static const char name[] = "img_ReadTIFF";
    if (!MayReadTIFF(source, name))
        return nullptr;
    ISTIFFReader reader;
    BYTE* pixels = nullptr;
    int dummyWidth = 0, dummyHeight = 0;
    if (!width)
        width = &dummyWidth;
    if (!height)
        height = &dummyHeight;
    CISCallScope scope;
    if (flags & kISTIFFDIB) {
        pixels = reader.Read(source, width, height, 0, nullptr, page, flags);
    } else {
        switch (depth) {
        case 1:
        case 8:
            pixels = reader.Read(source, width, height, static_cast<int>(depth), palette, page, flags);
            break;
        case 16:
        case 24:
        case 32:
        case 48:
        case 64:
        case 96:
            pixels = reader.Read(source, width, height, static_cast<int>(depth), nullptr, page, flags);
            break;
        default:
            reader.error = ISErrBadParam;
            break;
        }
    }
    ISReportError(reader.error, name);
    return pixels;
}

// ---- The generic reader's calls ----

namespace VevArevoz {

namespace {

int PageZeroBits(CISIO* source)
{
    int width = 0, height = 0, bits = 0;
    return img_GetTIFFDims(source, 0, &width, &height, &bits, nullptr, 0) ? bits : 0;
}

BYTE* ReadPageZero(const ISGenericReadArgs& args, UINT depth, DWORD flags, int& error)
{
    BYTE* pixels = img_ReadTIFF(args.source, args.width, args.height, depth, args.palette, 0, flags);
    error = img_LastError();
    return pixels;
}

} // namespace

int ISTIFFGenericNaturalDepth(CISIO* source, int& depth)
{
    const int bits = PageZeroBits(source);
    if (bits == 1 || bits == 32)
        depth = bits;
    else if (bits >= 2 && bits <= 8)
        depth = 8;
    return ISErrNone;
}

bool ISTIFFGenericIsOneBit(CISIO* source)
{
    const int bits = PageZeroBits(source);
    return source->Seek(0, kISSeekStart) && bits == 1;
}

BYTE* ISTIFFGenericRead1(const ISGenericReadArgs& args, int& error)
{
    return ReadPageZero(args, 1, 0, error);
}

BYTE* ISTIFFGenericRead8(const ISGenericReadArgs& args, int& error)
{
    return ReadPageZero(args, 8, 0, error);
}

BYTE* ISTIFFGenericRead24(const ISGenericReadArgs& args, int& error)
{
    return ReadPageZero(args, 24, 0, error);
}

BYTE* ISTIFFGenericRead32(const ISGenericReadArgs& args, int& error)
{
    return ReadPageZero(args, 32, 0, error);
}

BYTE* ISTIFFGenericReadDIB(const ISGenericReadArgs& args, int& error)
{
    return ReadPageZero(args, static_cast<UINT>(args.naturalDepth), kISTIFFDIB, error);
}

} // namespace VevArevoz
