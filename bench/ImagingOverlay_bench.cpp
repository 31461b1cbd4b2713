// Throughput of the image library's compositing and turning: the float overlay on the
// AVX and SSE buffer operations next to the scalar kernel, the RGBA overlay on the
// SIMD rows next to one pixel at a time, the 16-bit overlay at partial opacity (table
// lookups) next to the plain copy, the pool next to the calling thread alone, and
// quarter turns of 8-bit and 1-bit images.
#include "imaging/ImgApi.h"
#include "imaging/base/CpuFeatures.h"
#include "imaging/base/ThreadPool.h"
#include "imaging/convert/ImgRotate.h"
#include "imaging/composite/ImgOverlay.h"

#include "bench/BestRate.h"

#include <cstdio>
#include <vector>

using namespace VevArevoz;

namespace {

// The rate of `run` with the processor features limited to `mask`.
template <typename F>
double WithFeatures(DWORD mask, size_t bytes, F run)
{
    ISSetProcessorFeatureMask(mask);
    const double rate = BestMBps(run, bytes);
    ISSetProcessorFeatureMask(0xFFFFFFFFu);
    return rate;
}

} // namespace

int wmain()
{
    img_Initialize();
    const UINT width = 2048, height = 2048, pixels = width * height;
    std::vector<BYTE> noise(4 * static_cast<size_t>(pixels));
    uint32_t x = 12345;
    for (BYTE& b : noise) {
        x = x * 1103515245u + 12345u;
        b = static_cast<BYTE>(x >> 24);
    }

    std::vector<float> floatTarget(3 * static_cast<size_t>(pixels)), floatSource(floatTarget.size());
    for (size_t i = 0; i < floatTarget.size(); ++i) {
        floatTarget[i] = noise[i] / 255.0f;
        floatSource[i] = noise[i + 1] / 255.0f;
    }
    CISImgBufExtern<float> ft(width, height, 3, 3 * width, floatTarget.data());
    CISImgBufExternConst<float> fs(width, height, 3, 3 * width, floatSource.data());
    CISImgOverlay overlay;
    const size_t floatBytes = floatTarget.size() * sizeof(float);
    for (int mode : {kISBlendAlpha, kISBlendAdd}) {
        auto run = [&] { overlay.OverlayFloat(ft, fs, 0, 0, 0.5f, 0.0f, mode, kISNoThreadsFlag); };
        const double avx = WithFeatures(0xFFFFFFFFu, floatBytes, run);
        const double sse = WithFeatures(~(ISCpuAVX | ISCpuAVX2), floatBytes, run);
        const double scalar = WithFeatures(~(ISCpuSSE2 | ISCpuAVX | ISCpuAVX2), floatBytes, run);
        printf("%-30s AVX %6.0f, SSE %6.0f, scalar %6.0f MB/s (x%.1f, x%.1f)\n",
               mode ? "Float overlay, add, 0.5" : "Float overlay, alpha, 0.5", avx, sse, scalar, avx / scalar,
               sse / scalar);
    }

    std::vector<BYTE> rgb(3 * static_cast<size_t>(pixels));
    CISImgBufExtern<BYTE> rgbView(width, height, 3, 3 * width, rgb.data());
    CISImgBufExternConst<BYTE> rgbaView(width, height, 4, 4 * width, noise.data());
    auto rgba = [&](DWORD flags) { overlay.Overlay(rgbView, rgbaView, 0, 0, 1.0, 0, flags); };
    const double simdRows = WithFeatures(0xFFFFFFFFu, noise.size(), [&] { rgba(kISNoThreadsFlag); });
    const double onePixel = WithFeatures(~ISCpuSSSE3, noise.size(), [&] { rgba(kISNoThreadsFlag); });
    const double pooled = BestMBps([&] { rgba(0); }, noise.size());
    printf("%-30s SIMD rows %6.0f, one by one %6.0f, pool %6.0f MB/s (x%.1f, x%.1f)\n", "RGBA onto RGB", simdRows,
           onePixel, pooled, simdRows / onePixel, pooled / simdRows);

    std::vector<WORD> words(3 * static_cast<size_t>(pixels)), wordSource(words.size());
    for (size_t i = 0; i < words.size(); ++i)
        wordSource[i] = static_cast<WORD>(noise[i] * 257);
    CISImgBufExtern<WORD> wt(width, height, 3, 3 * width, words.data());
    CISImgBufExternConst<WORD> ws(width, height, 3, 3 * width, wordSource.data());
    const size_t wordBytes = words.size() * sizeof(WORD);
    const double copy = BestMBps([&] { overlay.Overlay16(wt, ws, 0, 0, 1.0, 0.0, kISBlendAlpha, kISNoThreadsFlag); },
                                 wordBytes);
    const double half = BestMBps([&] { overlay.Overlay16(wt, ws, 0, 0, 0.5, 0.0, kISBlendAlpha, kISNoThreadsFlag); },
                                 wordBytes);
    const double halfPooled = BestMBps([&] { overlay.Overlay16(wt, ws, 0, 0, 0.5, 0.0, kISBlendAlpha, 0); }, wordBytes);
    printf("%-30s copy %6.0f, opacity 0.5 %6.0f, pool %6.0f MB/s\n", "16-bit overlay", copy, half, halfPooled);

    std::vector<BYTE> turned(rgb.size());
    const double quarter = BestMBps(
        [&] {
            CISImgRotate rotate;
            rotate.Rotate8(rgb.data(), width, height, 3 * width, turned.data(), 3 * height, kISRotateClockwise, 3);
        },
        rgb.size());
    std::vector<BYTE> bits(noise.begin(), noise.begin() + width / 8 * height), bitsTurned(bits.size());
    const double quarter1 = BestMBps(
        [&] {
            CISImgRotate rotate;
            rotate.Rotate1Bit(bits.data(), bitsTurned.data(), width, height, kISRotateClockwise, width / 8,
                              height / 8);
        },
        bits.size());
    printf("%-30s RGB %6.0f MB/s, 1-bit %6.0f MB/s\n", "Quarter turn", quarter, quarter1);
    img_ShutdownLibrary();
    return 0;
}
