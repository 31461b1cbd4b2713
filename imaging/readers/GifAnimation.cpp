// The GIF animation: the parse of every image of the file and the composing of one
// frame after another onto the canvas.
#include "imaging/readers/GifAnimation.h"

#include "imaging/Errors.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/Platform.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/composite/ImgOverlay.h"
#include "imaging/draw/SolidFill.h"
#include "imaging/readers/GifDecoder.h"

#include <cstring>
#include <memory>
#include <new>

namespace VevArevoz {

namespace {

// A frame's pixel count must stay below this.
constexpr uint64_t kMaxFramePixels = 2147348479;

struct RendererRelease {
    void operator()(ISAnimatedGIFRenderer* renderer) const { ISGIFReleaseRenderer(renderer); }
};

uint64_t CanvasBytes(const ISAnimatedGIFRenderer& renderer)
{
    return 4ull * renderer.screenWidth * renderer.screenHeight;
}

void TablePalette(const ISGIFColourTable& table, RGBQUAD* palette)
{
    for (int i = 0; i < 256; ++i)
        palette[i] = {table.blue[i], table.green[i], table.red[i], 0};
}

} // namespace

void ISGIFResetFrames(std::vector<ISGIFFrame>& frames)
{
    for (ISGIFFrame& frame : frames)
        ISWipeAndFreeBlock(frame.pixels, static_cast<uint64_t>(frame.width) * frame.height);
    frames.clear();
}

void ISGIFReleaseRenderer(ISAnimatedGIFRenderer* renderer)
{
    if (!renderer)
        return;
    ISGIFResetFrames(renderer->frames);
    ISWipeAndFreeBlock(renderer->canvas, CanvasBytes(*renderer));
    ISWipeAndFreeBlock(renderer->savedCanvas, CanvasBytes(*renderer));
    delete renderer;
}

ISAnimatedGIFRenderer* ISGIFParseAnimation(ISGIFDecoder& gif, CISIO* source, int* width, int* height)
{
    gif.error = ISErrNone;
    if (!gif.ReadHeader(source, ISErrGIFVersion, ISErrBadGIF, true))
        return nullptr;
    std::unique_ptr<ISAnimatedGIFRenderer, RendererRelease> renderer(new (std::nothrow) ISAnimatedGIFRenderer);
    if (!renderer) {
        gif.error = ISErrNoMemory;
        return nullptr;
    }
    for (;;) {
        const int block = gif.NextBlock(source, true);
        if (block < 0)
            return nullptr;
        if (block == kISGIFTrailer)
            break;
        ISGIFImageDesc desc;
        ISGIFColourTable local;
        if (!gif.ReadImageDesc(source, desc, local))
            return nullptr;
        if (desc.width == 0 || desc.height == 0) {
            gif.error = ISErrBadGIF;
            return nullptr;
        }
        const uint64_t count = static_cast<uint64_t>(desc.width) * desc.height;
        BYTE* pixels = count < kMaxFramePixels ? static_cast<BYTE*>(ISGlobalAllocZeroed(count)) : nullptr;
        if (!pixels) {
            gif.error = ISErrNoMemory;
            return nullptr;
        }
        try {
            renderer->frames.push_back({});
        } catch (const std::bad_alloc&) {
            ISGlobalFreeBlock(pixels);
            gif.error = ISErrNoMemory;
            return nullptr;
        }
        ISGIFFrame& frame = renderer->frames.back();
        frame.pixels = pixels;
        frame.width = desc.width;
        frame.height = desc.height;
        const ISGIFColourTable& table = desc.localTable ? local : gif.global;
        // Any error of the decode, an index outside the table included, fails the file.
        if (!gif.Decode(source, pixels, desc.width, desc.height, desc.width, desc.interlaced, false, table.count) ||
            gif.error)
            return nullptr;
        frame.index = static_cast<int>(renderer->frames.size() - 1);
        frame.left = desc.left;
        frame.top = desc.top;
        frame.delay = gif.delay;
        frame.disposal = gif.disposal;
        frame.userInput = gif.userInput;
        frame.ownPalette = desc.localTable ? 1 : 0;
        frame.interlaced = desc.interlaced ? 1 : 0;
        frame.transparent = gif.transparency ? gif.transparentIndex : -1;
        TablePalette(table, frame.palette);
        gif.ClearPending();
    }
    // Nothing to show: not an image.
    if (renderer->frames.empty()) {
        gif.error = ISErrBadGIF;
        return nullptr;
    }
    renderer->screenWidth = gif.screenWidth;
    renderer->screenHeight = gif.screenHeight;
    renderer->frameCount = static_cast<UINT>(renderer->frames.size());
    renderer->loopCount = gif.loopCount;
    renderer->background = gif.background;
    TablePalette(gif.global, renderer->palette);

    const uint64_t bytes = CanvasBytes(*renderer);
    if (bytes <= kISMaxOutputBytes) {
        renderer->canvas = static_cast<BYTE*>(ISGlobalAllocZeroed(static_cast<size_t>(bytes)));
        renderer->savedCanvas = static_cast<BYTE*>(ISGlobalAllocZeroed(static_cast<size_t>(bytes)));
    }
    if (!renderer->canvas || !renderer->savedCanvas) {
        gif.error = ISErrNoMemory;
        return nullptr;
    }
    if (width)
        *width = static_cast<int>(renderer->screenWidth);
    if (height)
        *height = static_cast<int>(renderer->screenHeight);
    return renderer.release();
}

BOOL ISGIFNextFrame(ISGIFDecoder& gif, ISAnimatedGIFRenderer* renderer, BYTE* target, int* delay, DWORD flags)
{
    gif.error = ISErrNone;
    if (!renderer || !target || !delay || renderer->frames.empty() ||
        renderer->currentFrame >= renderer->frames.size()) {
        gif.error = ISErrBadParam;
        return FALSE;
    }
    ISAnimatedGIFRenderer& r = *renderer;
    const RGBQUAD& background = r.palette[r.background];
    const ISGIFFrame& frame = r.frames[r.currentFrame];
    const size_t bytes = static_cast<size_t>(CanvasBytes(r));
    const UINT stride = 4 * r.screenWidth;
    if (frame.disposal == 3)
        std::memcpy(r.savedCanvas, r.canvas, bytes);
    // Transparent pixels leave the canvas as it is; every other pixel becomes opaque.
    CISImgOverlay overlay;
    if (!overlay.OverlayPalettedOnRGBA(r.canvas, r.screenWidth, r.screenHeight, stride, frame.pixels, frame.width,
                                       frame.height, frame.width, frame.palette, static_cast<int>(frame.left),
                                       static_cast<int>(frame.top), frame.transparent,
                                       8 | (frame.transparent >= 0 ? 4 : 0))) {
        gif.error = overlay.error;
        return FALSE;
    }
    *delay = static_cast<int>(frame.delay);
    std::memcpy(target, r.canvas, bytes);

    if (frame.disposal == 2) {
        // The rectangle becomes transparent, whatever the background index: frames
        // usually carry their own transparent index while the background index names
        // another entry (index 0, say), and an opaque fill in its colour would show
        // under every transparent pixel of the frames that follow. Red, green and blue
        // keep the background colour.
        const DWORD colour = background.rgbRed | static_cast<DWORD>(background.rgbGreen) << 8 |
                             static_cast<DWORD>(background.rgbBlue) << 16;
        CISImgFill fill;
        if (!fill.ISFillSolidRectRGB(r.canvas, r.screenWidth, r.screenHeight, stride, frame.left, frame.top,
                                     frame.width, frame.height, colour, 4, 0)) {
            gif.error = fill.error;
            return FALSE;
        }
    } else if (frame.disposal == 3) {
        std::memcpy(r.canvas, r.savedCanvas, bytes);
    }

    if (r.currentFrame + 1 < r.frames.size()) {
        ++r.currentFrame;
        return TRUE;
    }
    if (flags & 1) {
        gif.error = ISErrAnimationEnd;
        return FALSE;
    }
    r.currentFrame = 0;
    if (r.loopCount == 0)
        return TRUE;
    if (r.loopsCompleted + 1 < r.loopCount) {
        ++r.loopsCompleted;
        return TRUE;
    }
    gif.error = ISErrAnimationEnd;
    return FALSE;
}

} // namespace VevArevoz
