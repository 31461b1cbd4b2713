#include "imaging/base/CpuFeatures.h"
#include "imaging/base/LibraryGlobals.h"

#include "tests/imaging/FeatureMask.h"

#include <gtest/gtest.h>

#include <vector>

using namespace VevArevoz;

namespace {

// A processor described by the registers it answers, recording what it was asked.
class FakeCpu : public CISCpuProbe {
public:
    DWORD maxLeaf = 0, leaf1Ecx = 0, leaf1Edx = 0, leaf7Ebx = 0, xcr0 = 0;
    mutable std::vector<DWORD> leavesRead;
    mutable int xgetbvCalls = 0;

    void Cpuid(DWORD leaf, DWORD, DWORD registers[4]) const override
    {
        leavesRead.push_back(leaf);
        registers[0] = registers[1] = registers[2] = registers[3] = 0;
        if (leaf == 0)
            registers[0] = maxLeaf;
        if (leaf == 1) {
            registers[2] = leaf1Ecx;
            registers[3] = leaf1Edx;
        }
        if (leaf == 7)
            registers[1] = leaf7Ebx;
    }

    DWORD Xcr0() const override
    {
        ++xgetbvCalls;
        return xcr0;
    }
};

constexpr DWORD kOsxsave = 1u << 27, kAvx = 1u << 28;

TEST(CpuFeatures, FeatureWordFromTheRegisters)
{
    const struct {
        const char* what;
        DWORD maxLeaf, ecx, edx, ebx7, xcr0;
        DWORD features;
        std::vector<DWORD> leaves;
        int xgetbvCalls;
    } cases[] = {
        {"no leaf 1", 0, ~0u, ~0u, ~0u, 6, 0, {0}, 0},
        {"MMX SSE SSE2", 1, 0, (1u << 23) | (1u << 25) | (1u << 26), 0, 0, ISCpuMMX | ISCpuSSE | ISCpuSSE2, {0, 1}, 0},
        {"SSE3 SSSE3 AES", 1, 1u | (1u << 9) | (1u << 25), 0, 0, 0, ISCpuSSE3 | ISCpuSSSE3 | ISCpuAES, {0, 1}, 0},
        {"SSE4.1 is ECX bit 19", 1, 1u << 19, 0, 0, 0, ISCpuSSE41, {0, 1}, 0},
        {"SSE4.2 is ECX bit 20", 1, 1u << 20, 0, 0, 0, ISCpuSSE42, {0, 1}, 0},
        {"AVX with YMM saved", 1, kOsxsave | kAvx, 0, 0, 6, ISCpuAVX, {0, 1}, 1},
        {"AVX, YMM not saved", 1, kOsxsave | kAvx, 0, 0, 2, 0, {0, 1}, 1},
        {"AVX without OSXSAVE", 1, kAvx, 0, 0, 6, 0, {0, 1}, 0},
        {"AVX2", 7, kOsxsave | kAvx, 0, 1u << 5, 6, ISCpuAVX | ISCpuAVX2, {0, 1, 7}, 1},
        {"AVX2 needs leaf 7 reported", 6, kOsxsave | kAvx, 0, 1u << 5, 6, ISCpuAVX, {0, 1}, 1},
        {"AVX2 needs YMM saved", 7, kOsxsave | kAvx, 0, 1u << 5, 2, 0, {0, 1}, 1},
    };
    for (const auto& c : cases) {
        FakeCpu cpu;
        cpu.maxLeaf = c.maxLeaf;
        cpu.leaf1Ecx = c.ecx;
        cpu.leaf1Edx = c.edx;
        cpu.leaf7Ebx = c.ebx7;
        cpu.xcr0 = c.xcr0;
        EXPECT_EQ(c.features, ISDetectCPUFeatures(cpu)) << c.what;
        EXPECT_EQ(c.leaves, cpu.leavesRead) << c.what;
        EXPECT_EQ(c.xgetbvCalls, cpu.xgetbvCalls) << c.what;
    }
}

TEST(CpuFeatures, MaskNarrowsTheHostWord)
{
    const DWORD host = ISLibraryGlobals().processorFeatures;
    EXPECT_EQ(host, ISDetectCPUFeatures(ISHostCpu()));
    EXPECT_TRUE(host & ISCpuSSE2); // every processor this program runs on
    EXPECT_EQ(host, ISProcessorFeatures());
    {
        FeatureMask mask(Without(ISCpuSSE2 | ISCpuAVX));
        EXPECT_EQ(host & ~(ISCpuSSE2 | ISCpuAVX), ISProcessorFeatures());
        EXPECT_FALSE(ISHasFeatures(ISCpuSSE2));
    }
    EXPECT_EQ(host, ISProcessorFeatures());
}

} // namespace
