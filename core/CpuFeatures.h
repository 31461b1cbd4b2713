// Processor features of the encryption core's fast paths, read once with CPUID (and
// XGETBV for the AVX register state). Tests narrow them with a mask so that every
// path, down to the plain scalar one, runs on one machine.
#pragma once

#include <cstdint>

enum CoreCpuFeature : uint32_t {
    kCpuSse2 = 1u << 0,
    kCpuSse41 = 1u << 1,
    kCpuPclmul = 1u << 2,
    kCpuAvx2 = 1u << 3,
};

// The detected features, limited by the test mask.
uint32_t CoreCpuFeatures();
// Limits the features the core uses (all bits set: everything detected). For tests
// and benchmarks; not thread-safe against running operations.
void SetCoreCpuFeatureMask(uint32_t mask);
