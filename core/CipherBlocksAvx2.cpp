// Eight blocks at a time in AVX2 registers, the same scheme as the SSE2 kernel with
// an 8x8 transpose (its own inverse). Only these functions are compiled for AVX2;
// the dispatcher calls them when the processor and the system support it.
#include "core/CipherBlocks.h"

#include "core/CipherBlocksLanes.h"

#include <windows.h>

#include <immintrin.h>

namespace {

typedef uint32_t V8 __attribute__((vector_size(32)));

// r[j] = words 8t..8t+7 of block j  <->  r[i] lane j = word 8t+i of block j.
[[gnu::target("avx2")]] inline void Transpose8(__m256i* r)
{
    __m256i t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
        u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
        u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
        u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        r[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
        r[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
    }
}

template <bool Encrypt>
[[gnu::target("avx2")]] size_t Run(const CipherBlockKey& k, uint32_t* words, size_t count, const CipherStopFlag* stop)
{
    const size_t whole = count / 8;
    if (!whole)
        return 0;
    V8 key[4], mask[32], v[32];
    for (int i = 0; i < 4; ++i)
        key[i] = V8{} + k.key[i];
    for (int i = 0; i < 32; ++i)
        mask[i] = V8{} + k.mask[i];
    __m256i r[8];
    size_t g = 0;
    for (; g < whole && !cipher_lanes::Stopped(stop); ++g) {
        auto* b = reinterpret_cast<__m256i*>(words + g * 8 * kCipherBlockWords);
        // b[4 * j + t] is words 8t..8t+7 of block j.
        for (int t = 0; t < 4; ++t) {
            for (int j = 0; j < 8; ++j)
                r[j] = _mm256_loadu_si256(b + 4 * j + t);
            Transpose8(r);
            for (int i = 0; i < 8; ++i)
                v[8 * t + i] = (V8)r[i];
        }
        if (Encrypt)
            cipher_lanes::EncryptLanes(v, key, mask);
        else
            cipher_lanes::DecryptLanes(v, key, mask);
        for (int t = 0; t < 4; ++t) {
            for (int i = 0; i < 8; ++i)
                r[i] = (__m256i)v[8 * t + i];
            Transpose8(r);
            for (int j = 0; j < 8; ++j)
                _mm256_storeu_si256(b + 4 * j + t, r[j]);
        }
    }
    SecureZeroMemory(v, sizeof v);
    SecureZeroMemory(r, sizeof r);
    SecureZeroMemory(key, sizeof key);
    SecureZeroMemory(mask, sizeof mask);
    return g * 8;
}

} // namespace

size_t EncryptCipherBlocksAvx2(const CipherBlockKey& key, uint32_t* words, size_t count, const CipherStopFlag* stop)
{
    return Run<true>(key, words, count, stop);
}

size_t DecryptCipherBlocksAvx2(const CipherBlockKey& key, uint32_t* words, size_t count, const CipherStopFlag* stop)
{
    return Run<false>(key, words, count, stop);
}
