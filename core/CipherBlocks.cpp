// Scalar XXTEA and the dispatch to the SIMD kernels. The scalar loops are the
// published algorithm as written (z and y carried between steps); the lane kernels
// compute the same thing with the wrap-around written as an index mask.
#include "core/CipherBlocks.h"

#include "core/CipherBlocksLanes.h"
#include "core/CpuFeatures.h"

#include <windows.h>

using namespace cipher_lanes;

namespace {

inline uint32_t Mx(uint32_t z, uint32_t y, uint32_t sum, const uint32_t* key, unsigned p, unsigned e)
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

void EncryptOne(const CipherBlockKey& k, uint32_t* v)
{
    for (size_t i = 0; i < kCipherBlockWords; ++i)
        v[i] ^= k.mask[i];
    uint32_t z = v[31], y, sum = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        sum += kDelta;
        unsigned e = (sum >> 2) & 3;
        unsigned p;
        for (p = 0; p < 31; ++p) {
            y = v[p + 1];
            z = v[p] += Mx(z, y, sum, k.key, p, e);
        }
        y = v[0];
        z = v[31] += Mx(z, y, sum, k.key, p, e);
    }
}

void DecryptOne(const CipherBlockKey& k, uint32_t* v)
{
    uint32_t z, y = v[0], sum = kDecryptSum;
    while (sum != 0) {
        unsigned e = (sum >> 2) & 3;
        unsigned p;
        for (p = 31; p > 0; --p) {
            z = v[p - 1];
            y = v[p] -= Mx(z, y, sum, k.key, p, e);
        }
        z = v[31];
        y = v[0] -= Mx(z, y, sum, k.key, p, e);
        sum -= kDelta;
    }
    for (size_t i = 0; i < kCipherBlockWords; ++i)
        v[i] ^= k.mask[i];
}

// The widest kernel first, then narrower ones for what is left; a kernel that did
// fewer than its whole groups was stopped.
template <typename Avx2, typename Sse2, typename One>
size_t Dispatch(uint32_t* words, size_t count, const CipherStopFlag* stop, Avx2 avx2, Sse2 sse2, One one)
{
    uint32_t features = CoreCpuFeatures();
    size_t done = 0;
    if (features & kCpuAvx2) {
        done = avx2(words, count, stop);
        if (done < count / 8 * 8)
            return done;
    }
    if (features & kCpuSse2) {
        size_t whole = (count - done) / 4 * 4;
        size_t n = sse2(words + done * kCipherBlockWords, count - done, stop);
        done += n;
        if (n < whole)
            return done;
    }
    for (; done < count && !Stopped(stop); ++done)
        one(words + done * kCipherBlockWords);
    return done;
}

} // namespace

CipherBlockKey::CipherBlockKey(const uint32_t fileKey[4], const uint32_t iv[kCipherBlockWords])
{
    for (int i = 0; i < 4; ++i)
        key[i] = fileKey[i];
    for (size_t i = 0; i < kCipherBlockWords; ++i)
        mask[i] = fileKey[i % 4] ^ iv[i];
}

CipherBlockKey::~CipherBlockKey()
{
    SecureZeroMemory(key, sizeof key);
    SecureZeroMemory(mask, sizeof mask);
}

size_t EncryptCipherBlocks(const CipherBlockKey& key, uint32_t* words, size_t count, const CipherStopFlag* stop)
{
    return Dispatch(
        words, count, stop,
        [&](uint32_t* w, size_t n, const CipherStopFlag* s) { return EncryptCipherBlocksAvx2(key, w, n, s); },
        [&](uint32_t* w, size_t n, const CipherStopFlag* s) { return EncryptCipherBlocksSse2(key, w, n, s); },
        [&](uint32_t* w) { EncryptOne(key, w); });
}

size_t DecryptCipherBlocks(const CipherBlockKey& key, uint32_t* words, size_t count, const CipherStopFlag* stop)
{
    return Dispatch(
        words, count, stop,
        [&](uint32_t* w, size_t n, const CipherStopFlag* s) { return DecryptCipherBlocksAvx2(key, w, n, s); },
        [&](uint32_t* w, size_t n, const CipherStopFlag* s) { return DecryptCipherBlocksSse2(key, w, n, s); },
        [&](uint32_t* w) { DecryptOne(key, w); });
}
