// Throughput of the image library's resizes, in megapixels of target per second: every
// kind on a photo-sized image, each on the worker pool next to the calling thread
// alone, the bicubic resize of 8-bit RGB and RGBA images next to Pillow's on the same
// shapes (timed by scripts/bench, which passes the rates in QUORVEL_PILLOW_BICUBIC), the
// bicubic resize of 8-bit samples on its SSE3 and AVX2 kernels next to the scalar loop,
// and the bilinear resizes of 1-bit and palette images.
#include "imaging/ImgApi.h"
#include "imaging/base/CpuFeatures.h"
#include "imaging/base/ThreadPool.h"
#include "imaging/resample/Resize.h"

#include "bench/BestRate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace VevArevoz;

namespace {

// A smooth gradient with noise, like a photograph.
std::vector<BYTE> Photo(UINT width, UINT height, UINT channels)
{
    std::vector<BYTE> pixels(static_cast<size_t>(width) * height * channels);
    uint32_t x = 12345;
    for (size_t i = 0; i < pixels.size(); ++i) {
        x = x * 1103515245u + 12345u;
        const size_t pixel = i / channels;
        pixels[i] = static_cast<BYTE>((pixel % width) * 200 / width + (pixel / width) * 40 / height + (x >> 28));
    }
    return pixels;
}

struct Shape {
    UINT sw, sh, tw, th, channels;
};

// Megapixels of target per second of one img_ResizeImage call of 8-bit or 16-bit
// samples (the 16-bit image is the 8-bit one widened).
double Rate(const Shape& s, int mode, UINT flags, const void* source, UINT sampleBytes)
{
    std::vector<BYTE> target(static_cast<size_t>(s.tw) * s.th * s.channels * sampleBytes);
    BOOL done = TRUE;
    const double rate = BestMBps([&] {
        done = img_ResizeImage(source, s.sw, s.sh, s.sw * s.channels, target.data(), s.tw, s.th, s.tw * s.channels,
                               s.channels, mode, flags) && done;
    }, static_cast<size_t>(s.tw) * s.th);
    if (!done)
        printf("  (mode %d failed with error %d)\n", mode, img_LastError());
    return rate;
}

// Pillow's rate for a shape named like "up3" or "down4" in QUORVEL_PILLOW_BICUBIC
// ("up3=103.6 down3=24.4 ..."); 0 when it was not measured.
double PillowRate(const char* name)
{
    const char* rates = std::getenv("QUORVEL_PILLOW_BICUBIC");
    if (!rates)
        return 0;
    const std::string key = std::string(name) + "=";
    for (const char* p = std::strstr(rates, key.c_str()); p; p = std::strstr(p + 1, key.c_str()))
        if (p == rates || p[-1] == ' ')
            return std::atof(p + key.size());
    return 0;
}

} // namespace

int wmain()
{
    img_Initialize();
    const Shape down = {3000, 2000, 1280, 853, 3}, up = {1280, 853, 3000, 2000, 3};
    const std::vector<BYTE> large = Photo(down.sw, down.sh, 3), small = Photo(up.sw, up.sh, 3);
    std::vector<WORD> large16(large.begin(), large.end());
    for (WORD& w : large16)
        w = static_cast<WORD>(w * 257);

    const struct {
        const char* name;
        int mode;
        const Shape& shape;
        UINT type;
    } kinds[] = {
        {"Nearest, RGB reduced", kISResizeNearest, down, 0},
        {"Bilinear, RGB reduced", kISResizeBilinear, down, 0},
        {"Bilinear, RGB enlarged", kISResizeBilinear, up, 0},
        {"Box decimation, RGB 3000 to 1280", kISResizeDecimate, down, 0},
        {"Fractional decimation, RGB", kISResizeDecimateEx, down, 0},
        {"Fractional decimation, RGB 16-bit", kISResizeDecimateEx, down, kISSamples16},
        {"Bicubic, RGB 16-bit reduced", kISResizeBicubic, down, kISSamples16},
    };
    printf("Megapixels of target per second\n");
    for (const auto& k : kinds) {
        const void* source = k.type == kISSamples16 ? static_cast<const void*>(large16.data())
                             : &k.shape == &down    ? static_cast<const void*>(large.data())
                                                    : static_cast<const void*>(small.data());
        const UINT bytes = k.type == kISSamples16 ? 2 : 1;
        const double pooled = Rate(k.shape, k.mode, k.type, source, bytes);
        const double alone = Rate(k.shape, k.mode, k.type | kISNoThreadsFlag, source, bytes);
        printf("%-36s pool %7.1f, calling thread %7.1f (x%.1f)\n", k.name, pooled, alone, pooled / alone);
    }

    // Bicubic RGB and RGBA on the calling thread next to Pillow's (one thread too), and
    // on the pool next to the calling thread.
    for (UINT channels : {3u, 4u})
        for (bool enlarge : {true, false}) {
            const Shape s = enlarge ? Shape{1280, 853, 3000, 2000, channels} : Shape{3000, 2000, 1280, 853, channels};
            const std::vector<BYTE> image = Photo(s.sw, s.sh, channels);
            const double alone = Rate(s, kISResizeBicubic, kISNoThreadsFlag, image.data(), 1);
            const double pooled = Rate(s, kISResizeBicubic, 0, image.data(), 1);
            const std::string key = (enlarge ? "up" : "down") + std::to_string(channels);
            const double pillow = PillowRate(key.c_str());
            char name[40];
            snprintf(name, sizeof name, "Bicubic, %s %s", channels == 3 ? "RGB" : "RGBA", enlarge ? "enlarged" : "reduced");
            printf("%-36s calling thread %7.1f, Pillow ", name, alone);
            if (pillow > 0)
                printf("%7.1f (x%.1f)", pillow, alone / pillow);
            else
                printf("not measured");
            printf("; pool %7.1f (x%.1f)\n", pooled, pooled / alone);
        }

    // The SIMD kernels next to the double-precision loop, all on the calling thread.
    auto bicubicWithout = [](const Shape& s, const std::vector<BYTE>& image, DWORD features) {
        ISSetProcessorFeatureMask(~features);
        const double rate = Rate(s, kISResizeBicubic, kISNoThreadsFlag, image.data(), 1);
        ISSetProcessorFeatureMask(0xFFFFFFFFu);
        return rate;
    };
    for (UINT channels : {1u, 3u, 4u}) {
        const Shape s = {1280, 853, 3000, 2000, channels};
        const std::vector<BYTE> image = Photo(s.sw, s.sh, channels);
        const double sse3 = bicubicWithout(s, image, ISCpuAVX2);
        const double scalar = bicubicWithout(s, image, ISCpuSSE3 | ISCpuAVX2);
        char name[40];
        snprintf(name, sizeof name, "Bicubic enlarged, 8-bit, %u channel%s", channels, channels == 1 ? "" : "s");
        printf("%-36s SSE3 %7.1f, scalar         %7.1f (x%.1f)", name, sse3, scalar, sse3 / scalar);
        if (channels != 1 && ISHasFeatures(ISCpuAVX2)) {
            const double avx2 = bicubicWithout(s, image, 0);
            printf(", AVX2 %7.1f (x%.1f)", avx2, avx2 / scalar);
        }
        printf("\n");
    }

    // 1-bit pages: the 1-bit resize and the resize into gray, on the calling thread.
    const UINT pw = 2480, ph = 3508, pstride = (pw + 7) / 8, tw = 1240, th = 1754;
    std::vector<BYTE> page(static_cast<size_t>(pstride) * ph);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<BYTE>((i / pstride) % 40 < 30 ? 0 : large[i % large.size()]);
    std::vector<BYTE> bits(static_cast<size_t>((tw + 7) / 8) * th), gray(static_cast<size_t>(tw) * th);
    const double oneBit = BestMBps([&] {
        img_ResizeImage1(page.data(), pw, ph, pstride, bits.data(), tw, th, (tw + 7) / 8, 128, kISResizeBilinear,
                         kISNoThreadsFlag);
    }, static_cast<size_t>(tw) * th);
    const double toGray = BestMBps([&] {
        img_ResizeImage1To8Gray(page.data(), pw, ph, pstride, gray.data(), tw, th, tw, kISResizeBilinear, 0);
    }, static_cast<size_t>(tw) * th);
    printf("%-36s 1-bit %7.1f, into gray      %7.1f\n", "Bilinear, A4 page at 300 dpi halved", oneBit, toGray);

    // Palette images: every target pixel's mixed colour matched back to 256 entries.
    const UINT iw = 1024, ih = 768;
    std::vector<BYTE> indices(static_cast<size_t>(iw) * ih), mixed(static_cast<size_t>(iw / 2) * (ih / 2));
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = large[i];
    std::vector<RGBQUAD> palette(256);
    for (UINT i = 0; i < 256; ++i)
        palette[i] = {large[3 * i], large[3 * i + 1], large[3 * i + 2], 0};
    const double bilinear = BestMBps([&] {
        img_ResizeImage8(indices.data(), iw, ih, iw, mixed.data(), iw / 2, ih / 2, iw / 2, palette.data(), 256,
                         kISResizeBilinear, 0);
    }, mixed.size());
    const double nearest = BestMBps([&] {
        img_ResizeImage8(indices.data(), iw, ih, iw, mixed.data(), iw / 2, ih / 2, iw / 2, palette.data(), 256,
                         kISResizeNearest, 0);
    }, mixed.size());
    printf("%-36s bilinear %5.1f, nearest        %7.1f\n", "Palette image halved, 256 colours", bilinear, nearest);
    img_ShutdownLibrary();
    return 0;
}
