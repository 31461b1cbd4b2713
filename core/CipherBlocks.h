// The block transform of encrypted files: each 128-byte block is masked with the
// file key and the file's IV block, then enciphered with XXTEA over 32 words in 11
// cycles. Blocks are independent (not chained), so runs of blocks are processed
// several at a time: eight across AVX2 registers, four across SSE2 registers, the
// rest one by one. Every path gives the same bytes.
#pragma once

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

// In place over `count` consecutive blocks (little-endian words).
void EncryptCipherBlocks(const CipherBlockKey& key, uint32_t* words, size_t count);
void DecryptCipherBlocks(const CipherBlockKey& key, uint32_t* words, size_t count);

// The kernels behind them. Each SIMD kernel handles the largest multiple of its
// width and returns how many blocks it did.
size_t EncryptCipherBlocksSse2(const CipherBlockKey& key, uint32_t* words, size_t count);
size_t DecryptCipherBlocksSse2(const CipherBlockKey& key, uint32_t* words, size_t count);
size_t EncryptCipherBlocksAvx2(const CipherBlockKey& key, uint32_t* words, size_t count);
size_t DecryptCipherBlocksAvx2(const CipherBlockKey& key, uint32_t* words, size_t count);
