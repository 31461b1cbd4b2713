// The img_ queries of packed DIBs.
#include "imaging/ImgApi.h"

#include "imaging/Errors.h"
#include "imaging/base/ThreadState.h"
#include "imaging/dib/Dib.h"

using namespace VevArevoz;

namespace {

const BITMAPINFOHEADER* Header(const void* dib)
{
    const auto* header = static_cast<const BITMAPINFOHEADER*>(dib);
    return header && header->biSize == kISDIBHeaderSize ? header : nullptr;
}

// One header field into *out, 0 when the DIB is refused.
BOOL QueryField(const char* name, const void* dib, int* out, int (*field)(const BITMAPINFOHEADER&))
{
    if (!ISThreadStates().GetThreadState())
        return FALSE;
    const BITMAPINFOHEADER* header = Header(dib);
    if (out)
        *out = header ? field(*header) : 0;
    ISReportError(header && out ? ISErrNone : ISErrBadParam, name);
    return header && out;
}

} // namespace

BOOL img_DIBWidth(const void* dib, int* width)
{
    return QueryField("img_DIBWidth", dib, width, [](const BITMAPINFOHEADER& h) { return static_cast<int>(h.biWidth); });
}

BOOL img_DIBHeight(const void* dib, int* height)
{
    return QueryField("img_DIBHeight", dib, height,
                      [](const BITMAPINFOHEADER& h) { return static_cast<int>(h.biHeight); });
}

BOOL img_DIBBitCount(const void* dib, int* bitCount)
{
    return QueryField("img_DIBBitCount", dib, bitCount,
                      [](const BITMAPINFOHEADER& h) { return static_cast<int>(h.biBitCount); });
}

BYTE* img_DIBPixelStart(void* dib)
{
    if (!ISThreadStates().GetThreadState())
        return nullptr;
    CISDIBOp op;
    BYTE* pixels = op.ISDIBPixelStart(dib);
    ISReportError(op.error, "img_DIBPixelStart");
    return pixels;
}

RGBQUAD* img_GetDIBPalette(void* dib, UINT* colourCount)
{
    static const char name[] = "img_GetDIBPalette";
    if (!ISThreadStates().GetThreadState())
        return nullptr;
    const BITMAPINFOHEADER* header = Header(dib);
    if (colourCount)
        *colourCount = 0;
    if (!header || !colourCount) {
        ISReportError(ISErrBadParam, name);
        return nullptr;
    }
    if (header->biBitCount > 8) {
        ISReportError(ISErrBadDepthRequest, name);
        return nullptr;
    }
    *colourCount = ISDIBTableEntries(*header);
    return reinterpret_cast<RGBQUAD*>(static_cast<BYTE*>(dib) + kISDIBHeaderSize);
}
