#include "imaging/base/CpuFeatures.h"

#include "imaging/base/LibraryGlobals.h"

#include <cpuid.h>

#include <atomic>

namespace VevArevoz {

namespace {

class CHostCpu : public CISCpuProbe {
public:
    void Cpuid(DWORD leaf, DWORD subLeaf, DWORD registers[4]) const override
    {
        unsigned a = 0, b = 0, c = 0, d = 0;
        __cpuid_count(leaf, subLeaf, a, b, c, d);
        registers[0] = a;
        registers[1] = b;
        registers[2] = c;
        registers[3] = d;
    }

    DWORD Xcr0() const override
    {
        unsigned low = 0, high = 0;
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        return low;
    }
};

std::atomic<DWORD> g_featureMask{0xFFFFFFFFu};

} // namespace

const CISCpuProbe& ISHostCpu()
{
    static const CHostCpu host;
    return host;
}

DWORD ISDetectCPUFeatures(const CISCpuProbe& cpu)
{
    DWORD features = 0;
    DWORD leaf0[4], leaf1[4];
    cpu.Cpuid(0, 0, leaf0);
    const DWORD maxLeaf = leaf0[0];
    if (maxLeaf < 1)
        return features;
    cpu.Cpuid(1, 0, leaf1);
    const DWORD ecx = leaf1[2], edx = leaf1[3];
    const struct {
        DWORD reg;
        int bit;
        DWORD feature;
    } simple[] = {
        {edx, 23, ISCpuMMX}, {edx, 25, ISCpuSSE}, {edx, 26, ISCpuSSE2}, {ecx, 0, ISCpuSSE3},
        {ecx, 9, ISCpuSSSE3}, {ecx, 19, ISCpuSSE41}, {ecx, 20, ISCpuSSE42}, {ecx, 25, ISCpuAES},
    };
    for (const auto& entry : simple)
        if (entry.reg & (1u << entry.bit))
            features |= entry.feature;

    // AVX registers are usable only when the operating system saves the XMM and YMM
    // state (XCR0 bits 1 and 2), which XGETBV may be asked about once OSXSAVE is set.
    const bool osxsave = (ecx & (1u << 27)) != 0;
    const bool ymmSaved = osxsave && (cpu.Xcr0() & 6) == 6;
    if (ymmSaved && (ecx & (1u << 28)))
        features |= ISCpuAVX;
    if (ymmSaved && maxLeaf >= 7) {
        DWORD leaf7[4];
        cpu.Cpuid(7, 0, leaf7);
        if (leaf7[1] & (1u << 5))
            features |= ISCpuAVX2;
    }
    return features;
}

DWORD ISProcessorFeatures()
{
    return ISLibraryGlobals().processorFeatures & g_featureMask.load(std::memory_order_relaxed);
}

void ISSetProcessorFeatureMask(DWORD mask)
{
    g_featureMask.store(mask, std::memory_order_relaxed);
}

} // namespace VevArevoz
