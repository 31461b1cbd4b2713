// Eight blocks at a time in AVX2 registers, the same scheme as the SSE2 kernel with
// an 8x8 transpose (its own inverse), two such groups interleaved. Only these
// functions are compiled for AVX2; the dispatcher calls them when the processor and
// the system support it.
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

// Loads group g (eight blocks from `b`) into lanes: v[8t + i] lane j is word 8t + i of
// block j.
[[gnu::target("avx2")]] inline void LoadGroup(const __m256i* b, V8* v)
{
    __m256i r[8];
    // b[4 * j + t] is words 8t..8t+7 of block j.
    for (int t = 0; t < 4; ++t) {
        for (int j = 0; j < 8; ++j)
            r[j] = _mm256_loadu_si256(b + 4 * j + t);
        Transpose8(r);
        for (int i = 0; i < 8; ++i)
            v[8 * t + i] = (V8)r[i];
    }
}

[[gnu::target("avx2")]] inline void StoreGroup(__m256i* b, const V8* v)
{
    __m256i r[8];
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 8; ++i)
            r[i] = (__m256i)v[8 * t + i];
        Transpose8(r);
        for (int j = 0; j < 8; ++j)
            _mm256_storeu_si256(b + 4 * j + t, r[j]);
    }
    SecureZeroMemory(r, sizeof r);
}

// Two groups (sixteen blocks) at a time, interleaved; a last single group alone.
template <bool Encrypt>
[[gnu::target("avx2")]] size_t Run(const CipherBlockKey& k, uint32_t* words, size_t count, const CipherStopFlag* stop)
{
    const size_t whole = count / 8;
    if (!whole)
        return 0;
    V8 key[4], mask[32], a[32], b[32];
    for (int i = 0; i < 4; ++i)
        key[i] = V8{} + k.key[i];
    for (int i = 0; i < 32; ++i)
        mask[i] = V8{} + k.mask[i];
    size_t g = 0;
    while (g < whole && !cipher_lanes::Stopped(stop)) {
        auto* first = reinterpret_cast<__m256i*>(words + g * 8 * kCipherBlockWords);
        if (g + 1 < whole) {
            auto* second = first + 8 * kCipherBlockSize / sizeof(__m256i);
            LoadGroup(first, a);
            LoadGroup(second, b);
            if (Encrypt)
                cipher_lanes::EncryptLanes2(a, b, key, mask);
            else
                cipher_lanes::DecryptLanes2(a, b, key, mask);
            StoreGroup(first, a);
            StoreGroup(second, b);
            g += 2;
        } else {
            LoadGroup(first, a);
            if (Encrypt)
                cipher_lanes::EncryptLanes(a, key, mask);
            else
                cipher_lanes::DecryptLanes(a, key, mask);
            StoreGroup(first, a);
            g += 1;
        }
    }
    SecureZeroMemory(a, sizeof a);
    SecureZeroMemory(b, sizeof b);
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
