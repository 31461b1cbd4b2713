// Throughput of the image library's pixel conversions: the gray conversion on the
// worker pool next to the calling thread alone, the red-blue exchange on the SIMD rows
// next to one pixel at a time, the thresholding rules, and the colour matcher on flat
// colours (answered from its cache) next to colours that never repeat.
#include "imaging/ImgApi.h"
#include "imaging/base/CpuFeatures.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/ThreadPool.h"
#include "imaging/palette/ColorMatch.h"
#include "imaging/convert/ImgUtil.h"
#include "imaging/convert/RowUtils.h"
#include "imaging/convert/ThresholdRules.h"

#include "bench/BestRate.h"

#include <cstdio>
#include <vector>

using namespace VevArevoz;

int wmain()
{
    img_Initialize();
    const UINT width = 4096, height = 4096, pixels = width * height;
    std::vector<BYTE> rgb(3 * static_cast<size_t>(pixels)), gray(pixels), bits((width / 8) * height);
    uint32_t x = 12345;
    for (BYTE& b : rgb) {
        x = x * 1103515245u + 12345u;
        b = static_cast<BYTE>(x >> 24);
    }
    // A gray image of two noisy levels, like a scanned page.
    for (UINT i = 0; i < pixels; ++i)
        gray[i] = static_cast<BYTE>((i / width / 64 + i % width / 64) % 3 ? 200 + rgb[i] % 40 : 30 + rgb[i] % 50);

    CISImgUtilT<unsigned char> util;
    auto toGray = [&](DWORD flags) {
        return BestMBps([&] { util.RGBToGray(rgb.data(), width, height, 3, 3 * width, width, flags, gray.data()); },
                        rgb.size());
    };
    const double pooled = toGray(0), alone = toGray(kISNoThreadsFlag);
    printf("%-34s pool %7.0f MB/s, calling thread %7.0f MB/s (x%.1f)\n", "RGB to gray", pooled, alone, pooled / alone);

    auto swap = [&](DWORD mask) {
        ISSetProcessorFeatureMask(mask);
        const double rate = BestMBps([&] { ISSwapRedBlue24(rgb.data(), width, height); }, rgb.size());
        ISSetProcessorFeatureMask(0xFFFFFFFFu);
        return rate;
    };
    const double simd = swap(0xFFFFFFFFu), plain = swap(~ISCpuSSSE3);
    printf("%-34s SIMD %7.0f MB/s, one by one %7.0f MB/s (x%.1f)\n", "Red-blue exchange, 24-bit", simd, plain,
           simd / plain);

    const struct {
        const char* name;
        int mode;
    } modes[] = {{"Otsu", kISThresholdOtsu},
                 {"adaptive", kISThresholdAdaptive},
                 {"co-occurrence", kISThresholdCooccurrence},
                 {"Renyi entropy", kISThresholdRenyi}};
    for (const auto& m : modes) {
        CISImgOp op;
        BYTE result;
        const double rate = BestMBps([&] {
            op.ISThresholdTo1Bit(gray.data(), bits.data(), width, height, width, width / 8, m.mode, 1500, 0, 0, &result);
        }, gray.size());
        printf("Threshold to 1 bit, %-15s %7.0f MB/s of gray\n", m.name, rate);
    }

    std::vector<RGBQUAD> palette(256);
    for (UINT i = 0; i < 256; ++i)
        palette[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 0};
    CISImgColorMatch matcher;
    matcher.SetPalette(palette.data(), 256);
    const UINT lookups = 1u << 20;
    volatile unsigned sink = 0; // keeps the lookups from being dropped
    auto match = [&](UINT colours) {
        return BestMBps([&] {
            for (UINT i = 0; i < lookups; ++i) {
                const BYTE* c = &rgb[3 * ((i / 64) % colours)];
                sink = sink + matcher.FindClosestColor(c[0], c[1], c[2]);
            }
        }, lookups);
    };
    const double flat = match(1), varied = match(pixels);
    printf("%-34s runs of one colour %5.1f M/s, all different %5.1f M/s (x%.1f)\n", "Closest palette colour", flat,
           varied, flat / varied);
    img_ShutdownLibrary();
    return 0;
}
