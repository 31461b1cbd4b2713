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

// The same rounds over two independent sets of lanes at once. Each set is one long
// chain of dependent steps (every step needs the word the step before produced), so a
// single set leaves the processor waiting on latencies; interleaving two keeps its
// vector units busy.

template <typename V>
[[gnu::always_inline]] inline void EncryptLanes2(V* a, V* b, const V* key, const V* mask)
{
    for (int p = 0; p < 32; ++p) {
        a[p] ^= mask[p];
        b[p] ^= mask[p];
    }
    uint32_t sum = 0;
    V za = a[31], zb = b[31];
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        sum += kDelta;
        unsigned e = (sum >> 2) & 3;
        V s = V{} + sum;
        for (int p = 0; p < 32; ++p) {
            V k = key[(p & 3) ^ e];
            V ya = a[(p + 1) & 31], yb = b[(p + 1) & 31];
            za = a[p] += (((za >> 5) ^ (ya << 2)) + ((ya >> 3) ^ (za << 4))) ^ ((s ^ ya) + (k ^ za));
            zb = b[p] += (((zb >> 5) ^ (yb << 2)) + ((yb >> 3) ^ (zb << 4))) ^ ((s ^ yb) + (k ^ zb));
        }
    }
}

template <typename V>
[[gnu::always_inline]] inline void DecryptLanes2(V* a, V* b, const V* key, const V* mask)
{
    uint32_t sum = kDecryptSum;
    V ya = a[0], yb = b[0];
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        unsigned e = (sum >> 2) & 3;
        V s = V{} + sum;
        for (int p = 31; p >= 0; --p) {
            V k = key[(p & 3) ^ e];
            V za = a[(p - 1) & 31], zb = b[(p - 1) & 31];
            ya = a[p] -= (((za >> 5) ^ (ya << 2)) + ((ya >> 3) ^ (za << 4))) ^ ((s ^ ya) + (k ^ za));
            yb = b[p] -= (((zb >> 5) ^ (yb << 2)) + ((yb >> 3) ^ (zb << 4))) ^ ((s ^ yb) + (k ^ zb));
        }
        sum -= kDelta;
    }
    for (int p = 0; p < 32; ++p) {
        a[p] ^= mask[p];
        b[p] ^= mask[p];
    }
}

} // namespace cipher_lanes
