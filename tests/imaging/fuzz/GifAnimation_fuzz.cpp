// Fuzz target of the GIF animation and the GIF decoder's LZW stage: the input is a GIF
// file held in a memory source; the renderer is built from it and asked for frames
// through two passes and past the end, with and without looping. Every canvas is read
// to its last byte, so that a canvas smaller than the screen shows as an overflow; a
// failure must carry a non-zero code.
//
// Inputs that declare a screen or an image of more than 1 << 18 pixels anywhere (every
// 0x2C byte is taken for an image descriptor) are skipped: the renderer would take
// their memory rightly.
#include "imaging/ImgApi.h"
#include "imaging/io/MemorySource.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace VevArevoz;

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

constexpr uint64_t kMaxPixels = 1u << 18;

uint64_t Area(const uint8_t* at)
{
    return static_cast<uint64_t>(at[0] | at[1] << 8) * static_cast<uint64_t>(at[2] | at[3] << 8);
}

bool TooLarge(const uint8_t* data, size_t size)
{
    if (size >= 10 && Area(data + 6) > kMaxPixels)
        return true;
    for (size_t i = 0; i + 9 <= size; ++i)
        if (data[i] == 0x2C && Area(data + i + 5) > kMaxPixels)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || TooLarge(data, size))
        return 0;
    for (DWORD flags : {0u, 1u}) {
        CISIO_Memory source;
        Check(source.OpenRead(data, static_cast<DWORD>(size)));
        int width = 0, height = 0;
        ISAnimatedGIFRenderer* renderer = img_InitRenderAnimatedGIF(&source, &width, &height, 0);
        if (!renderer) {
            Check(img_LastError() != 0);
            continue;
        }
        Check(width > 0 && height > 0);
        std::vector<BYTE> canvas(static_cast<size_t>(width) * height * 4);
        // A file of many frames is played through its first few dozen.
        for (int call = 0; call < 40; ++call) {
            int delay = -1;
            const BOOL shown = img_AnimatedGIFGetNextFrame(renderer, canvas.data(), &delay, flags);
            Check(shown || img_LastError() != 0);
            volatile BYTE sum = 0;
            for (BYTE value : canvas)
                sum = sum + value;
        }
        Check(img_ReleaseAnimatedGIFRenderer(renderer));
    }
    return 0;
}
