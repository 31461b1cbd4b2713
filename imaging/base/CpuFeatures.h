// The processor feature word of the image library: one bit per instruction-set
// extension, probed once with CPUID (and XGETBV for the AVX register state). The SIMD
// code tests the word on every call; tests narrow it with a mask so that the scalar
// path and each SIMD path run on one machine.
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {

enum ISProcessorFeature : DWORD {
    ISCpuMMX = 0x1,
    ISCpuSSE = 0x2,
    ISCpuSSE2 = 0x4,
    ISCpuSSE3 = 0x8,
    ISCpuSSSE3 = 0x10,
    ISCpuSSE41 = 0x20,
    ISCpuSSE42 = 0x40,
    ISCpuAES = 0x80,
    ISCpuAVX = 0x100,
    ISCpuAVX2 = 0x200,
};

// Where the probe reads the processor's registers from; tests give their own.
class CISCpuProbe {
public:
    virtual ~CISCpuProbe() = default;
    // EAX, EBX, ECX, EDX of CPUID for the leaf and sub-leaf.
    virtual void Cpuid(DWORD leaf, DWORD subLeaf, DWORD registers[4]) const = 0;
    // The low word of XGETBV(0): the register states the operating system saves.
    virtual DWORD Xcr0() const = 0;
};

// The processor this code runs on.
const CISCpuProbe& ISHostCpu();

// The feature word of a processor. Leaf 1 is read only when leaf 0 reports it, leaf 7
// likewise, and XGETBV only when the operating system has set OSXSAVE.
DWORD ISDetectCPUFeatures(const CISCpuProbe& cpu);

// The features the SIMD code may use: the probed word limited by the test mask.
DWORD ISProcessorFeatures();
// True when every bit of `features` is present.
inline bool ISHasFeatures(DWORD features)
{
    return (ISProcessorFeatures() & features) == features;
}
// For tests and benchmarks: limits the features the library uses (all bits set: all
// that were probed). Not meant to change while operations run.
void ISSetProcessorFeatureMask(DWORD mask);

} // namespace VevArevoz
