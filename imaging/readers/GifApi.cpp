// The img_ entries of the GIF reader and animation, and the generic reader's GIF calls.
#include "imaging/ImgApi.h"

#include "imaging/Errors.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ThreadState.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/OutBufAllocator.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/readers/GifAnimation.h"
#include "imaging/readers/GifDecoder.h"
#include "imaging/readers/ReaderEntry.h"

using namespace VevArevoz;


BOOL img_GetGIFDims(CISIO* source, int* width, int* height, int* bitsPerPixel, int* background, int* transparent,
                    RGBQUAD* palette, int* interlaced, DWORD flags)
{
    static const char name[] = "img_GetGIFDims";
    if (!ISReaderMayRead(source, name))
        return FALSE;
    ISGIFDecoder gif;
    const BOOL read =
        gif.GetDims(source, flags & 1, width, height, bitsPerPixel, background, transparent, palette, interlaced);
    ISReportError(gif.error, name);
    return read;
}

BYTE* img_ReadGIF(CISIO* source, int* width, int* height, int* transparent, RGBQUAD* palette, DWORD flags)
{
    static const char name[] = "img_ReadGIF";
    if (!ISReaderMayRead(source, name))
        return nullptr;
    ISGIFDecoder gif;
    BYTE* pixels = gif.ReadImage(source, width, height, transparent, palette, flags);
    ISReportError(gif.error, name);
    return pixels;
}

ISAnimatedGIFRenderer* img_InitRenderAnimatedGIF(CISIO* source, int* width, int* height, DWORD)
{
    static const char name[] = "img_InitRenderAnimatedGIF";
    if (!ISThreadStates().GetThreadState())
        return nullptr;
    ISReportError(ISErrNone, name);
    if (!ISReaderMayRead(source, name))
        return nullptr;
    ISGIFDecoder gif;
    ISAnimatedGIFRenderer* renderer = ISGIFParseAnimation(gif, source, width, height);
    ISReportError(gif.error, name);
    return renderer;
}

BOOL img_AnimatedGIFGetNextFrame(ISAnimatedGIFRenderer* renderer, BYTE* canvas, int* delay, DWORD flags)
{
    static const char name[] = "img_AnimatedGIFGetNextFrame";
    if (!ISThreadStates().GetThreadState())
        return FALSE;
    ISReportError(ISErrNone, name);
    ISGIFDecoder gif;
    const BOOL shown = ISGIFNextFrame(gif, renderer, canvas, delay, flags);
    ISReportError(gif.error, name);
    return shown;
}

BOOL img_ReleaseAnimatedGIFRenderer(ISAnimatedGIFRenderer* renderer)
{
    // Reported under the next-frame entry's name.
    static const char name[] = "img_AnimatedGIFGetNextFrame";
    if (!ISThreadStates().GetThreadState())
        return FALSE;
    ISReportError(ISErrNone, name);
    if (!renderer) {
        ISReportError(ISErrBadParam, name);
        return FALSE;
    }
    ISGIFReleaseRenderer(renderer);
    return TRUE;
}

namespace VevArevoz {

int ISGIFNaturalDepth(CISIO*, int& depth)
{
    depth = 8;
    return ISErrNone;
}

BYTE* ISGIFGenericRead8(const ISGenericReadArgs& args, int& error)
{
    BYTE* pixels = img_ReadGIF(args.source, args.width, args.height, nullptr, args.palette, 0);
    error = img_LastError();
    return pixels;
}

BYTE* ISGIFGenericRead32(const ISGenericReadArgs& args, int& error)
{
    int transparent = -1;
    BYTE* indices = img_ReadGIF(args.source, args.width, args.height, &transparent, args.palette, 0);
    error = img_LastError();
    if (!indices)
        return nullptr;
    // A read that stopped early still hands on its rows.
    const uint64_t count = static_cast<uint64_t>(*args.width) * static_cast<uint64_t>(*args.height);
    CISOutBufAllocator rgba;
    if (4 * count > kISMaxOutputBytes || !rgba.Alloc(4 * count)) {
        ISWipeAndFreeBlock(indices, count);
        error = ISErrNoMemory;
        return nullptr;
    }
    BYTE* out = rgba.Data();
    for (uint64_t i = 0; i < count; ++i, out += 4) {
        const RGBQUAD& entry = args.palette[indices[i]];
        out[0] = entry.rgbRed;
        out[1] = entry.rgbGreen;
        out[2] = entry.rgbBlue;
        out[3] = indices[i] == transparent ? 0 : 255;
    }
    ISWipeAndFreeBlock(indices, count);
    return rgba.Data();
}

BYTE* ISGIFGenericReadDIB(const ISGenericReadArgs& args, int& error)
{
    BYTE* dib = img_ReadGIF(args.source, args.width, args.height, nullptr, nullptr, kISGIFDIB);
    error = img_LastError();
    return dib;
}

} // namespace VevArevoz
