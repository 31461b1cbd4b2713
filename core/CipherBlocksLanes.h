// XXTEA rounds over lanes: v[p] holds word p of several blocks, one block per lane,
// so one vector step advances every block at once. Shared by the SSE2 and AVX2
// kernels, which instantiate it with their vector type and inline it into functions
// compiled for their instruction set.
#pragma once

#include "core/CipherBlocks.h"

#include <cstdint>

namespace cipher_lanes {

inline bool Stopped(const CipherStopFlag* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

constexpr uint32_t kDelta = 0x9E3779B9u;
constexpr int kCycles = 11;  // fixed; the published count for 32 words would be 7
constexpr uint32_t kDecryptSum = kDelta * kCycles;  // 0xCC623AF3

// Both loops apply MX of the published algorithm, with `s` the round sum and the key
// word of the position broadcast to every lane. (Written out, not as a function
// returning a vector: that would be an AVX value crossing a non-AVX boundary.)

template <typename V>
[[gnu::always_inline]] inline void EncryptLanes(V* v, const V* key, const V* mask)
{
    for (int p = 0; p < 32; ++p)
        v[p] ^= mask[p];
    uint32_t sum = 0;
    V z = v[31];
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        sum += kDelta;
        unsigned e = (sum >> 2) & 3;
        V s = V{} + sum;
        for (int p = 0; p < 32; ++p) {
            V y = v[(p + 1) & 31];
            z = v[p] += (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((s ^ y) + (key[(p & 3) ^ e] ^ z));
        }
    }
}

template <typename V>
[[gnu::always_inline]] inline void DecryptLanes(V* v, const V* key, const V* mask)
{
    uint32_t sum = kDecryptSum;
    V y = v[0];
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        unsigned e = (sum >> 2) & 3;
        V s = V{} + sum;
        for (int p = 31; p >= 0; --p) {
            V z = v[(p - 1) & 31];
            y = v[p] -= (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((s ^ y) + (key[(p & 3) ^ e] ^ z));
        }
        sum -= kDelta;
    }
    for (int p = 0; p < 32; ++p)
        v[p] ^= mask[p];
}

} // namespace cipher_lanes
