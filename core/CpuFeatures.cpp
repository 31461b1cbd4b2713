#include "core/CpuFeatures.h"

#include <cpuid.h>

#include <atomic>

namespace {

uint32_t Detect()
{
    unsigned a, b, c, d;
    if (!__get_cpuid(0, &a, &b, &c, &d))
        return 0;
    unsigned maxLeaf = a;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return 0;
    uint32_t features = 0;
    if (d & bit_SSE2)
        features |= kCpuSse2;
    if (c & bit_SSE4_1)
        features |= kCpuSse41;
    if (c & bit_PCLMUL)
        features |= kCpuPclmul;
    // AVX2 needs the OS to save the YMM registers: OSXSAVE, then XCR0 bits 1 and 2.
    bool ymmSaved = false;
    if ((c & bit_OSXSAVE) && (c & bit_AVX)) {
        unsigned lo, hi;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        ymmSaved = (lo & 6) == 6;
    }
    if (ymmSaved && maxLeaf >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        if (b & bit_AVX2)
            features |= kCpuAvx2;
    }
    return features;
}

std::atomic<uint32_t> g_mask{~0u};

} // namespace

uint32_t CoreCpuFeatures()
{
    static const uint32_t detected = Detect();
    return detected & g_mask.load(std::memory_order_relaxed);
}

void SetCoreCpuFeatureMask(uint32_t mask)
{
    g_mask.store(mask, std::memory_order_relaxed);
}
