// Four blocks at a time in SSE2 registers: the blocks are transposed so that lane j
// of v[p] is word p of block j, run through the shared lane rounds, and transposed
// back. A 4x4 transpose is its own inverse.
#include "core/CipherBlocks.h"

#include "core/CipherBlocksLanes.h"

#include <windows.h>

#include <emmintrin.h>

namespace {

typedef uint32_t V4 __attribute__((vector_size(16)));

inline void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d)
{
    __m128i t0 = _mm_unpacklo_epi32(a, b), t1 = _mm_unpacklo_epi32(c, d);
    __m128i t2 = _mm_unpackhi_epi32(a, b), t3 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(t0, t1);
    b = _mm_unpackhi_epi64(t0, t1);
    c = _mm_unpacklo_epi64(t2, t3);
    d = _mm_unpackhi_epi64(t2, t3);
}

template <bool Encrypt>
size_t Run(const CipherBlockKey& k, uint32_t* words, size_t count, const CipherStopFlag* stop)
{
    const size_t whole = count / 4;
    if (!whole)
        return 0;
    V4 key[4], mask[32], v[32];
    for (int i = 0; i < 4; ++i)
        key[i] = V4{} + k.key[i];
    for (int i = 0; i < 32; ++i)
        mask[i] = V4{} + k.mask[i];
    size_t g = 0;
    for (; g < whole && !cipher_lanes::Stopped(stop); ++g) {
        auto* b = reinterpret_cast<__m128i*>(words + g * 4 * kCipherBlockWords);
        // b[8 * j + t] is words 4t..4t+3 of block j.
        for (int t = 0; t < 8; ++t) {
            __m128i r0 = _mm_loadu_si128(b + t), r1 = _mm_loadu_si128(b + 8 + t);
            __m128i r2 = _mm_loadu_si128(b + 16 + t), r3 = _mm_loadu_si128(b + 24 + t);
            Transpose4(r0, r1, r2, r3);
            v[4 * t] = (V4)r0;
            v[4 * t + 1] = (V4)r1;
            v[4 * t + 2] = (V4)r2;
            v[4 * t + 3] = (V4)r3;
        }
        if (Encrypt)
            cipher_lanes::EncryptLanes(v, key, mask);
        else
            cipher_lanes::DecryptLanes(v, key, mask);
        for (int t = 0; t < 8; ++t) {
            __m128i r0 = (__m128i)v[4 * t], r1 = (__m128i)v[4 * t + 1];
            __m128i r2 = (__m128i)v[4 * t + 2], r3 = (__m128i)v[4 * t + 3];
            Transpose4(r0, r1, r2, r3);
            _mm_storeu_si128(b + t, r0);
            _mm_storeu_si128(b + 8 + t, r1);
            _mm_storeu_si128(b + 16 + t, r2);
            _mm_storeu_si128(b + 24 + t, r3);
        }
    }
    SecureZeroMemory(v, sizeof v);
    SecureZeroMemory(key, sizeof key);
    SecureZeroMemory(mask, sizeof mask);
    return g * 4;
}

} // namespace

size_t EncryptCipherBlocksSse2(const CipherBlockKey& key, uint32_t* words, size_t count, const CipherStopFlag* stop)
{
    return Run<true>(key, words, count, stop);
}

size_t DecryptCipherBlocksSse2(const CipherBlockKey& key, uint32_t* words, size_t count, const CipherStopFlag* stop)
{
    return Run<false>(key, words, count, stop);
}
