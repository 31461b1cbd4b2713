// Throughput of the GIF reader: the LZW decode of a 2048 x 2048 image (noise over 256
// colours, which gives short strings, and smooth bands, which give long ones) and the
// animation's next-frame step (one frame composed, the canvas copied), in megabytes of
// 8-bit pixels per second, next to a plain copy of the same bytes.
#include "imaging/ImgApi.h"
#include "imaging/base/Platform.h"

#include "bench/BestRate.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

void Put16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<BYTE>(value));
    out.push_back(static_cast<BYTE>(value >> 8));
}

// The pixels as GIF LZW codes with minimum code size 8 (a clear code when the table
// is full), packed into sub-blocks.
void Encode(const Bytes& pixels, Bytes& out)
{
    Bytes codes;
    uint32_t acc = 0;
    int held = 0, size = 9, next = 258;
    auto put = [&](int code) {
        acc |= static_cast<uint32_t>(code) << held;
        for (held += size; held >= 8; held -= 8, acc >>= 8)
            codes.push_back(static_cast<BYTE>(acc));
    };
    std::map<uint32_t, int> table;
    put(256);
    int prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        const uint32_t key = static_cast<uint32_t>(prefix) << 8 | pixels[i];
        const auto found = table.find(key);
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        put(prefix);
        if (next < 4096) {
            table[key] = next++;
            if (next > (1 << size) && size < 12)
                ++size;
        } else {
            put(256);
            table.clear();
            size = 9;
            next = 258;
        }
        prefix = pixels[i];
    }
    put(prefix);
    put(257);
    if (held > 0)
        codes.push_back(static_cast<BYTE>(acc));
    out.push_back(8);
    for (size_t at = 0; at < codes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, codes.size() - at);
        out.push_back(static_cast<BYTE>(n));
        out.insert(out.end(), codes.begin() + at, codes.begin() + at + n);
    }
    out.push_back(0);
}

Bytes Gif(UINT width, UINT height, const Bytes& pixels, int frames)
{
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(gif, width);
    Put16(gif, height);
    gif.insert(gif.end(), {0xF7, 0, 0});
    for (int i = 0; i < 256; ++i)
        gif.insert(gif.end(), {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7)});
    for (int f = 0; f < frames; ++f) {
        gif.insert(gif.end(), {0x21, 0xF9, 4, 1 << 2 | 1, 4, 0, 0, 0}); // keep, key 0
        gif.push_back(0x2C);
        Put16(gif, 0);
        Put16(gif, 0);
        Put16(gif, width);
        Put16(gif, height);
        gif.push_back(0);
        Encode(pixels, gif);
    }
    gif.push_back(0x3B);
    return gif;
}

} // namespace

int wmain()
{
    img_Initialize();
    const UINT width = 2048, height = 2048;
    const size_t count = static_cast<size_t>(width) * height;
    Bytes noise(count), bands(count);
    uint32_t x = 12345;
    for (size_t i = 0; i < count; ++i) {
        x = x * 1103515245u + 12345u;
        noise[i] = static_cast<BYTE>(x >> 24);
        bands[i] = static_cast<BYTE>((i % width) / 64 + (i / width) / 128);
    }
    Bytes copy(count);
    const double reference = BestMBps([&] { std::memcpy(copy.data(), noise.data(), count); }, count);
    for (const auto& [name, pixels] : {std::pair<const char*, const Bytes&>{"noise", noise}, {"bands", bands}}) {
        const Bytes file = Gif(width, height, pixels, 1);
        RGBQUAD palette[256];
        {
            VevArevoz::CISIO* source = img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
            int w = 0, h = 0;
            BYTE* read = img_ReadGIF(source, &w, &h, nullptr, palette, 0);
            img_CloseSource(source);
            if (!read || std::memcmp(read, pixels.data(), count) != 0)
                printf("GIF decode, %s: the pixels differ from those encoded\n", name);
            VevArevoz::ISGlobalFreeBlock(read);
        }
        const double rate = BestMBps(
            [&] {
                VevArevoz::CISIO* source = img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
                int w = 0, h = 0;
                VevArevoz::ISGlobalFreeBlock(img_ReadGIF(source, &w, &h, nullptr, palette, 0));
                img_CloseSource(source);
            },
            count);
        printf("GIF decode, %-6s %7.0f MB/s of pixels (%u bytes of codes; copy %.0f MB/s)\n", name, rate,
               static_cast<unsigned>(file.size()), reference);
    }
    const Bytes animation = Gif(width, height, bands, 2);
    VevArevoz::CISIO* source = img_OpenMemorySource(animation.data(), static_cast<DWORD>(animation.size()));
    int w = 0, h = 0, delay = 0;
    VevArevoz::ISAnimatedGIFRenderer* renderer = img_InitRenderAnimatedGIF(source, &w, &h, 0);
    img_CloseSource(source);
    Bytes canvas(4 * count);
    const double frame = BestMBps([&] { img_AnimatedGIFGetNextFrame(renderer, canvas.data(), &delay, 0); }, count);
    const double canvasCopy = BestMBps([&] { std::memcpy(canvas.data(), copy.data(), count); }, count);
    printf("GIF next frame (keyed)  %7.0f MB/s of pixels (copy of the same bytes %.0f MB/s)\n", frame, canvasCopy);
    img_ReleaseAnimatedGIFRenderer(renderer);
    img_ShutdownLibrary();
    return 0;
}
