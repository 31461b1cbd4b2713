// The block transform of encrypted files: each 128-byte block is masked with the
// file key and the file's IV block, then enciphered with XXTEA over 32 words in 11
// cycles. Blocks are independent (not chained), so runs of blocks are processed
// several at a time: eight across AVX2 registers, four across SSE2 registers, the
// rest one by one. Every path gives the same bytes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr size_t kCipherBlockSize = 128;
constexpr size_t kCipherBlockWords = 32;

// The per-file constants of the transform. Masking a block byte-wise with the key
// repeated eight times and then word-wise with the IV is one XOR with
// mask[i] = key[i % 4] ^ iv[i].
struct CipherBlockKey {
    uint32_t key[4];
    uint32_t mask[kCipherBlockWords];

    CipherBlockKey(const uint32_t fileKey[4], const uint32_t iv[kCipherBlockWords]);
    ~CipherBlockKey();
    CipherBlockKey(const CipherBlockKey&) = delete;
    CipherBlockKey& operator=(const CipherBlockKey&) = delete;
};

// A stop byte the transform tests before every group of blocks it processes together
// (eight, four or one), so that a stopped run ends at a block boundary.
using CipherStopFlag = std::atomic<unsigned char>;

// In place over `count` consecutive blocks (little-endian words). Returns the blocks
// done: all of them, or fewer when `stop` (may be null) was found set.
size_t EncryptCipherBlocks(const CipherBlockKey& key, uint32_t* words, size_t count,
                           const CipherStopFlag* stop = nullptr);
size_t DecryptCipherBlocks(const CipherBlockKey& key, uint32_t* words, size_t count,
                           const CipherStopFlag* stop = nullptr);

// The kernels behind them. Each SIMD kernel works through whole groups of its width
// from the start and returns the blocks it did: the largest multiple of its width,
// or fewer when stopped.
size_t EncryptCipherBlocksSse2(const CipherBlockKey& key, uint32_t* words, size_t count, const CipherStopFlag* stop);
size_t DecryptCipherBlocksSse2(const CipherBlockKey& key, uint32_t* words, size_t count, const CipherStopFlag* stop);
size_t EncryptCipherBlocksAvx2(const CipherBlockKey& key, uint32_t* words, size_t count, const CipherStopFlag* stop);
size_t DecryptCipherBlocksAvx2(const CipherBlockKey& key, uint32_t* words, size_t count, const CipherStopFlag* stop);
