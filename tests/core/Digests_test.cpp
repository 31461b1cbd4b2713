#include "core/CpuFeatures.h"
#include "core/Crc32Digest.h"
#include "core/Crc32Kernels.h"
#include "core/Md5Digest.h"
#include "core/Sha256Digest.h"
#include "core/SipHash24.h"

#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

namespace {

std::string Md5Hex(const void* data, int count)
{
    CMd5Digest md5;
    md5.AddData(data, count);
    const BYTE* digest = md5.Finish();
    return digest ? Hex(digest, 16) : "none";
}

std::string Sha256Hex(const void* data, size_t count)
{
    CSha256Digest sha;
    sha.Reset();
    sha.AddData(data, count);
    BYTE out[32];
    sha.Finish(out);
    return Hex(out, 32);
}

TEST(Digests, PublishedVectors)
{
    CCrc32Digest crc;
    crc.AddData("123456789", 9);
    EXPECT_EQ(0xCBF43926u, crc.GetValue());

    // RFC 1321, appendix A.5.
    const std::pair<const char*, const char*> md5[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : md5)
        EXPECT_EQ(digest, Md5Hex(text, static_cast<int>(strlen(text)))) << text;

    // FIPS 180-4 examples.
    const std::pair<const char*, const char*> sha[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    };
    for (const auto& [text, digest] : sha)
        EXPECT_EQ(digest, Sha256Hex(text, strlen(text))) << text;
    std::string million(1000000, 'a');
    EXPECT_EQ("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
              Sha256Hex(million.data(), million.size()));

    // SipHash-2-4 paper, appendix A: key 00..0f, message 00..0e.
    BYTE key[16], msg[15];
    for (int i = 0; i < 16; ++i)
        key[i] = static_cast<BYTE>(i);
    memcpy(msg, key, 15);
    CSipHash24 sip(key);
    sip.AddData(msg, 15);
    EXPECT_EQ(0xa129ca6149be45e5ULL, sip.Finish());
    CSipHash24 empty(key);
    EXPECT_EQ(0x726fdb47dd0e0e31ULL, empty.Finish());
}

TEST(Digests, Md5EdgesOfTheStartedFlag)
{
    CMd5Digest md5;
    EXPECT_EQ(nullptr, md5.Finish());
    md5.AddData("abc", -1);
    EXPECT_EQ(nullptr, md5.Finish());
    md5.AddData("", 0);
    ASSERT_NE(nullptr, md5.Finish());
    // A digest after Finish starts afresh.
    md5.AddData("abc", 3);
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", Hex(md5.Finish(), 16));
}

TEST(Digests, Crc32OfFiles)
{
    std::wstring dir = TestFolder();
    WriteFileBytes(dir + L"\\nine.txt", Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'});
    WriteFileBytes(dir + L"\\empty.txt", {});
    CCrc32Digest crc;
    BYTE out[4] = {1, 1, 1, 1};
    ASSERT_TRUE(crc.ComputeFile((dir + L"\\nine.txt").c_str(), out));
    EXPECT_EQ("cbf43926", Hex(out, 4));
    ASSERT_TRUE(crc.ComputeFile((dir + L"\\empty.txt").c_str(), out));
    EXPECT_EQ("00000000", Hex(out, 4));
    BYTE untouched[4] = {7, 7, 7, 7};
    EXPECT_FALSE(crc.ComputeFile((dir + L"\\missing.txt").c_str(), untouched));
    EXPECT_EQ("07070707", Hex(untouched, 4));

    uint32_t word = 0;
    ASSERT_TRUE(crc.ComputeBuffer("123456789", 9, &word));
    EXPECT_EQ("cbf43926", Hex(reinterpret_cast<BYTE*>(&word), 4));
}

// Our digests agree with Python's zlib, hashlib and siphashc on random data of many
// lengths, fed whole and in pieces of random sizes, on the scalar and the fast path.
TEST(Digests, AgreeWithPythonOnRandomData)
{
    std::wstring dir = TestFolder();
    const size_t lengths[] = {0, 1, 7, 8, 9, 55, 56, 63, 64, 65, 119, 120, 127, 128, 1000, 4096 + 3, 3 * 1024 * 1024 + 17};
    BYTE key[16];
    for (int i = 0; i < 16; ++i)
        key[i] = static_cast<BYTE>(0xA0 + i);
    for (size_t i = 0; i < std::size(lengths); ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"\\d%02zu.bin", i);
        WriteFileBytes(dir + name, RandomBytes(lengths[i], static_cast<uint32_t>(i + 1)));
    }
    const char* program = R"(
import hashlib, sys, zlib, siphashc, glob, os
key = bytes(range(0xA0, 0xB0))
for path in sorted(glob.glob(os.path.join(sys.argv[1], 'd*.bin'))):
    data = open(path, 'rb').read()
    print('%08x %s %s %016x' % (zlib.crc32(data), hashlib.md5(data).hexdigest(),
          hashlib.sha256(data).hexdigest(), siphashc.siphash(key, data)))
)";
    HostToolResult python = RunHostPython(program, {HostPath(dir)});
    ASSERT_EQ(0, python.exitCode) << python.err;

    for (uint32_t mask : {~0u, 0u}) {
        SetCoreCpuFeatureMask(mask);
        std::ostringstream ours;
        std::mt19937 pieces(99);
        for (size_t i = 0; i < std::size(lengths); ++i) {
            Bytes data = RandomBytes(lengths[i], static_cast<uint32_t>(i + 1));
            CCrc32Digest crc;
            CMd5Digest md5;
            CSha256Digest sha;
            sha.Reset();
            CSipHash24 sip(key);
            for (size_t at = 0; at < data.size();) {
                size_t n = std::min<size_t>(data.size() - at, pieces() % 300);
                crc.AddData(data.data() + at, n);
                md5.AddData(data.data() + at, static_cast<int>(n));
                sha.AddData(data.data() + at, n);
                sip.AddData(data.data() + at, n);
                at += n;
            }
            md5.AddData("", 0);
            BYTE shaOut[32];
            sha.Finish(shaOut);
            char line[200];
            snprintf(line, sizeof line, "%08x %s %s %016llx\n", crc.GetValue(), Hex(md5.Finish(), 16).c_str(),
                     Hex(shaOut, 32).c_str(), static_cast<unsigned long long>(sip.Finish()));
            ours << line;
        }
        EXPECT_EQ(python.out, ours.str()) << "feature mask " << mask;
    }
    SetCoreCpuFeatureMask(~0u);
}

TEST(Digests, Crc32KernelsAgreeAtEveryLengthAndAlignment)
{
    if ((CoreCpuFeatures() & (kCpuPclmul | kCpuSse41)) != (kCpuPclmul | kCpuSse41))
        GTEST_SKIP() << "no carry-less multiplication on this processor";
    Bytes data = RandomBytes(600, 5);
    for (size_t offset = 0; offset < 16; ++offset)
        for (size_t len = 64; offset + len <= data.size(); len += 16) {
            uint32_t fold = ~Crc32FoldClmul(data.data() + offset, len, ~0x12345678u);
            ASSERT_EQ(Crc32SliceBy8(0x12345678u, data.data() + offset, len), fold) << offset << " " << len;
        }
}

// Pieces whose CRCs were taken apart join into the CRC of the whole, at every split.
TEST(Digests, Crc32PiecesCombineIntoTheWhole)
{
    const Bytes data = RandomBytes(70000, 41);
    const uint32_t whole = Crc32Update(0, data.data(), data.size());
    for (size_t split : {size_t(0), size_t(1), size_t(127), size_t(128), size_t(4096), size_t(65537), data.size()}) {
        const uint32_t first = Crc32Update(0, data.data(), split);
        const uint32_t second = Crc32Update(0, data.data() + split, data.size() - split);
        EXPECT_EQ(whole, Crc32Combine(first, second, data.size() - split)) << split;
        CCrc32Digest digest;
        digest.AddData(data.data(), split);
        digest.AddCrc(second, data.size() - split);
        EXPECT_EQ(whole, digest.GetValue()) << split;
    }
}

TEST(Digests, SipHashReferenceVectorsInPieces)
{
    // Key 00..0f and messages 00..n-1 for n = 0..63, as in the authors' test values.
    BYTE key[16], msg[64];
    for (int i = 0; i < 64; ++i)
        msg[i] = static_cast<BYTE>(i);
    memcpy(key, msg, 16);
    std::ostringstream ours;
    for (int n = 0; n < 64; ++n) {
        CSipHash24 sip(key);
        int first = n / 3, second = n / 2 - first > 0 ? n / 2 - first : 0;
        sip.AddData(msg, first);
        sip.AddData(msg + first, second);
        sip.AddData(msg + first + second, n - first - second);
        char line[32];
        snprintf(line, sizeof line, "%016llx\n", static_cast<unsigned long long>(sip.Finish()));
        ours << line;
    }
    HostToolResult python = RunHostPython(
        "import siphashc\nfor n in range(64): print('%016x' % siphashc.siphash(bytes(range(16)), bytes(range(n))))");
    ASSERT_EQ(0, python.exitCode) << python.err;
    EXPECT_EQ(python.out, ours.str());
}

} // namespace
