#include "core/CipherBlocks.h"

#include "core/CipherBlockTask.h"

#include "core/CpuFeatures.h"
#include "core/Crc32Digest.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct PathCase {
    const char* label;
    uint32_t mask;
};

std::ostream& operator<<(std::ostream& out, const PathCase& c)
{
    return out << c.label;
}

class CipherBlocksPaths : public ::testing::TestWithParam<PathCase> {
protected:
    void TearDown() override { SetCoreCpuFeatureMask(~0u); }
};

std::vector<uint32_t> Words(size_t blocks, uint32_t seed)
{
    Bytes bytes = RandomBytes(blocks * kCipherBlockSize, seed);
    std::vector<uint32_t> words(blocks * kCipherBlockWords);
    memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}

// Every path gives the scalar loop's bytes for every count (whole SIMD groups, their
// remainders, and mixes of both), and decrypting gives the input back.
TEST_P(CipherBlocksPaths, MatchScalarAndInvert)
{
    if ((GetParam().mask & kCpuAvx2) && !(CoreCpuFeatures() & kCpuAvx2))
        GTEST_SKIP() << "no AVX2 on this processor";
    const std::vector<uint32_t> fileKey = Words(1, 1), iv = Words(1, 2);
    CipherBlockKey key(fileKey.data(), iv.data());
    for (size_t count : {1, 3, 4, 5, 7, 8, 9, 12, 13, 16, 31, 64}) {
        SCOPED_TRACE(count);
        const std::vector<uint32_t> plain = Words(count, static_cast<uint32_t>(count));
        std::vector<uint32_t> expected = plain, actual = plain;
        SetCoreCpuFeatureMask(0);
        EncryptCipherBlocks(key, expected.data(), count);
        SetCoreCpuFeatureMask(GetParam().mask);
        EncryptCipherBlocks(key, actual.data(), count);
        EXPECT_TRUE(expected == actual);
        EXPECT_FALSE(actual == plain);
        EXPECT_EQ(count, DecryptCipherBlocks(key, actual.data(), count));
        EXPECT_TRUE(actual == plain);
    }
}

// A set stop byte is seen before the first group: nothing is transformed.
TEST_P(CipherBlocksPaths, StopBeforeAnyBlock)
{
    if ((GetParam().mask & kCpuAvx2) && !(CoreCpuFeatures() & kCpuAvx2))
        GTEST_SKIP() << "no AVX2 on this processor";
    const std::vector<uint32_t> fileKey = Words(1, 1), iv = Words(1, 2);
    CipherBlockKey key(fileKey.data(), iv.data());
    SetCoreCpuFeatureMask(GetParam().mask);
    const std::vector<uint32_t> plain = Words(13, 5);
    std::vector<uint32_t> words = plain;
    CipherStopFlag stop{1};
    EXPECT_EQ(0u, EncryptCipherBlocks(key, words.data(), 13, &stop));
    EXPECT_EQ(0u, DecryptCipherBlocks(key, words.data(), 13, &stop));
    EXPECT_TRUE(words == plain);
    stop = 0;
    EXPECT_EQ(13u, EncryptCipherBlocks(key, words.data(), 13, &stop));
}

INSTANTIATE_TEST_SUITE_P(Kernels, CipherBlocksPaths,
                         ::testing::Values(PathCase{"scalar", 0}, PathCase{"sse2", kCpuSse2}, PathCase{"avx2", kCpuAvx2},
                                           PathCase{"all", ~0u}),
                         [](const auto& info) { return std::string(info.param.label); });

// The task on the thread pool gives the bytes of the direct transform and the CRC of
// the plaintext, for runs short enough to be done at once and long ones cut into parts;
// a stop set before it starts leaves every block as it was.
TEST(CipherBlockTask, MatchesTheDirectTransformAndHonoursTheStop)
{
    const std::vector<uint32_t> fileKey = Words(1, 1), iv = Words(1, 2);
    CipherBlockKey key(fileKey.data(), iv.data());
    for (size_t count : {0, 5, 511, 512, 5003, 8192}) {
        SCOPED_TRACE(count);
        const std::vector<uint32_t> plain = Words(count, static_cast<uint32_t>(count + 1));
        std::vector<uint32_t> expected = plain, actual = plain;
        EncryptCipherBlocks(key, expected.data(), count);
        CipherStopFlag stop{0};
        const uint32_t plainCrc = Crc32Update(0, plain.data(), plain.size() * 4);
        CCipherBlockTask encrypt(key, true, &stop);
        encrypt.Start(actual.data(), count, true);
        EXPECT_EQ(count, encrypt.Wait());
        EXPECT_TRUE(expected == actual);
        EXPECT_EQ(plainCrc, encrypt.RunCrc());
        CCipherBlockTask decrypt(key, false, &stop);
        decrypt.Start(actual.data(), count, true);
        EXPECT_EQ(count, decrypt.Wait());
        EXPECT_TRUE(actual == plain);
        EXPECT_EQ(plainCrc, decrypt.RunCrc());

        stop = 1;
        encrypt.Start(actual.data(), count);
        EXPECT_EQ(0u, encrypt.Wait());
        EXPECT_TRUE(actual == plain);
    }
}

// One block against a value computed independently (encrypted_file.py, key bytes
// 00..0f, IV bytes 0x80..0xff, block bytes 00..7f).
TEST(CipherBlocks, KnownAnswer)
{
    uint32_t fileKey[4], iv[32], block[32];
    auto* k = reinterpret_cast<unsigned char*>(fileKey);
    auto* v = reinterpret_cast<unsigned char*>(iv);
    auto* b = reinterpret_cast<unsigned char*>(block);
    for (int i = 0; i < 16; ++i)
        k[i] = static_cast<unsigned char>(i);
    for (int i = 0; i < 128; ++i) {
        v[i] = static_cast<unsigned char>(0x80 + i);
        b[i] = static_cast<unsigned char>(i);
    }
    CipherBlockKey key(fileKey, iv);
    EncryptCipherBlocks(key, block, 1);
    EXPECT_EQ("4f61700e3d89eb880174387b7330fc183755a52d60a3c98e1d0cd988f75c814e"
              "1926aea8cbae8eb4b618db342f6fc521e1d71e1e7dbb3a1430a2c59fbb795dde"
              "dc66fdf3b3e8f52ff3216e4513b4a0972d04401ca0a1850972ffc7a34c9a9f11"
              "0f7e8bac0272540118844bbc2eec5325e0306274b0db6bf5d4da9dcf0ae52d48",
              Hex(b, 128));
}

} // namespace
