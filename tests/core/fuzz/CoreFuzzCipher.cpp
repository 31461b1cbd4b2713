// The encrypted-file part of the core fuzzer: header mutations made in the clear and
// encrypted again, and the check of every decrypting call against a model of the
// format built here from the file's bytes with the library's block transform (the
// transform itself is tested against an independent implementation elsewhere).
#include "tests/core/fuzz/CoreFuzz.h"

#include "core/CipherBlocks.h"
#include "core/Crc32Digest.h"
#include "core/FileCipher.h"
#include "core/FileKeys.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr size_t kBlock = kCipherBlockSize;

const uint32_t* FileKeyWords()
{
    return reinterpret_cast<const uint32_t*>(g_fileKey);
}

// The block at `index` of `file` (which must hold it) deciphered under the file's IV.
void DecryptBlockAt(const Bytes& file, size_t index, uint32_t out[kCipherBlockWords])
{
    uint32_t iv[kCipherBlockWords];
    memcpy(iv, file.data(), kBlock);
    memcpy(out, file.data() + index * kBlock, kBlock);
    CipherBlockKey key(FileKeyWords(), iv);
    DecryptCipherBlocks(key, out, 1);
}

void EncryptBlockAt(Bytes& file, size_t index, uint32_t block[kCipherBlockWords])
{
    uint32_t iv[kCipherBlockWords];
    memcpy(iv, file.data(), kBlock);
    CipherBlockKey key(FileKeyWords(), iv);
    EncryptCipherBlocks(key, block, 1);
    memcpy(file.data() + index * kBlock, block, kBlock);
}

// What a reader of the format gets from a file: the header fields when header block
// 1 is there, and the plaintext of the data blocks that are there (no more than the
// length field asks for).
struct Model {
    bool headerOk = false;  // IV and header block 1 present, length and L within bounds
    bool crcBlock = false;  // and header block 2 present
    uint64_t length = 0;
    int nameCount = 0;
    BYTE name[CFileCipher::kStoredNameMax] = {};
    BYTE crc[4] = {};
    bool complete = false;  // every data block the length asks for is there
    Bytes plain;            // all `length` bytes when complete, else the whole blocks there
};

Model ReadModel(const Bytes& file)
{
    Model model;
    if (file.size() < 2 * kBlock)
        return model;
    uint32_t block[kCipherBlockWords];
    DecryptBlockAt(file, 1, block);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(block);
    memcpy(&model.length, bytes, 8);
    model.nameCount = bytes[10];
    if (model.length > CFileCipher::kSourceLimit + 10 || model.nameCount > CFileCipher::kStoredNameMax)
        return model;
    model.headerOk = true;
    memcpy(model.name, bytes + 11, model.nameCount);
    if (file.size() < 3 * kBlock)
        return model;
    model.crcBlock = true;
    DecryptBlockAt(file, 2, block);
    for (int i = 0; i < 4; ++i)
        model.crc[i] = static_cast<BYTE>(block[1 + i]);

    const uint64_t present = (file.size() - 3 * kBlock) / kBlock;
    const uint64_t needed = (model.length + kBlock - 1) / kBlock;
    model.complete = present >= needed;
    const uint64_t blocks = model.complete ? needed : std::min(present, model.length / kBlock);
    model.plain.resize(static_cast<size_t>(blocks * kBlock));
    for (size_t i = 0; i < blocks; ++i) {
        DecryptBlockAt(file, 3 + i, block);
        memcpy(model.plain.data() + i * kBlock, block, kBlock);
    }
    if (model.complete)
        model.plain.resize(static_cast<size_t>(model.length));
    return model;
}

bool CrcStored(const Model& model)
{
    return model.crcBlock && (model.crc[0] | model.crc[1] | model.crc[2] | model.crc[3]);
}

// The result a decryption to a file must give, before any CRC test.
int ExpectedResult(const Model& model)
{
    return model.crcBlock && model.complete ? 0 : -1;
}

// A name decoded from stored bytes: never a NUL or a lone surrogate, never ending in a
// dot or a space. Only a header that does not read gives an empty name. Before the first
// NUL, bytes that are all dots and spaces (or none) give the substitute name, and the
// cipher says so; a first byte other than those, or any ASCII byte other than those
// (never part of a dropped sequence), gives a name of the file's own. The decrypting
// calls must give the same.
void CheckStoredName(const CString& name, bool substituted, const Model& model)
{
    auto blank = [](BYTE b) { return b == '.' || b == ' '; };
    const int count = model.headerOk ? static_cast<int>(strnlen(reinterpret_cast<const char*>(model.name),
                                                                 static_cast<size_t>(model.nameCount)))
                                     : 0;
    bool blanksOnly = true, kept = count > 0 && !blank(model.name[0]);
    for (int i = 0; i < count; ++i) {
        blanksOnly = blanksOnly && blank(model.name[i]);
        kept = kept || (model.name[i] < 0x80 && !blank(model.name[i]));
    }
    if (!model.headerOk && !name.IsEmpty())
        fuzz::Fail("ReadStoredName: a name although the header does not read");
    if (model.headerOk && substituted != blanksOnly)
        fuzz::Fail("ReadStoredName: %s for a stored name of %d bytes", substituted ? "substituted" : "not substituted",
                   count);
    if (model.headerOk && blanksOnly && name != CFileCipher::kUnnamedFileName)
        fuzz::Fail("ReadStoredName: not the substitute name although the header holds none");
    if (kept && name.IsEmpty())
        fuzz::Fail("ReadStoredName: no name although the header holds one");
    const int n = name.GetLength();
    for (int i = 0; i < n; ++i) {
        wchar_t c = name[i];
        bool pairStart = IS_HIGH_SURROGATE(c) && i + 1 < n && IS_LOW_SURROGATE(name[i + 1]);
        if (c == 0 || IS_LOW_SURROGATE(c) || (IS_HIGH_SURROGATE(c) && !pairStart))
            fuzz::Fail("ReadStoredName: the name holds the code unit %04x at %d", static_cast<unsigned>(c), i);
        if (pairStart)
            ++i;
    }
    if (n > 0 && (name[n - 1] == L'.' || name[n - 1] == L' '))
        fuzz::Fail("ReadStoredName: the name ends in a dot or a space");
}

uint32_t CrcOf(const Bytes& data)
{
    return Crc32Update(0, data.data(), data.size());
}

uint32_t StoredCrc(const Model& model)
{
    return (static_cast<uint32_t>(model.crc[0]) << 24) | (model.crc[1] << 16) | (model.crc[2] << 8) | model.crc[3];
}

// A decryption into a file: the result, and the bytes left behind, which are the
// plaintext as far as it was read (none when the header was refused), also on failure.
void CheckFileDecryption(const char* call, int result, int expected, const fs::path& destination, const Model& model,
                         const CString& name, const CString& storedName)
{
    if (result != expected)
        fuzz::Fail("%s returned %d, expected %d (length field %llu, name length %d, file %s)", call, result, expected,
                   static_cast<unsigned long long>(model.length), model.nameCount,
                   model.complete ? "complete" : "short");
    const Bytes written = fuzz::ReadBytes(destination);
    if (written != model.plain)
        fuzz::Fail("%s (result %d) left %zu bytes, expected the %zu bytes of plaintext read", call, result,
                   written.size(), model.plain.size());
    if (result == 0 && name != storedName)
        fuzz::Fail("%s gave another name than ReadStoredName", call);
}

void CheckMemoryDecryption(CFileCipher& cipher, int result, const Model& model, const CString& name,
                           const CString& storedName)
{
    int expected = model.headerOk && model.length > CFileCipher::kMemoryLimit ? -1 : ExpectedResult(model);
    if (result != expected)
        fuzz::Fail("DecryptToMemory returned %d, expected %d (length field %llu)", result, expected,
                   static_cast<unsigned long long>(model.length));
    if (result != 0) {
        if (cipher.m_pDecrypted || cipher.m_nDecryptedSize || cipher.m_nDecryptedPos)
            fuzz::Fail("DecryptToMemory failed with %d but left a buffer of %lu bytes", result,
                       static_cast<unsigned long>(cipher.m_nDecryptedSize));
        return;
    }
    if (!cipher.m_pDecrypted || cipher.m_nDecryptedSize != model.length || cipher.m_nDecryptedPos != model.length)
        fuzz::Fail("DecryptToMemory: size %lu, position %lu for a length field of %llu",
                   static_cast<unsigned long>(cipher.m_nDecryptedSize),
                   static_cast<unsigned long>(cipher.m_nDecryptedPos), static_cast<unsigned long long>(model.length));
    // The allocation itself: exactly the plaintext (one byte for an empty one).
    const size_t allocated = _msize(cipher.m_pDecrypted);
    if (allocated != std::max<size_t>(cipher.m_nDecryptedSize, 1))
        fuzz::Fail("DecryptToMemory: a buffer of %zu bytes holds %lu", allocated,
                   static_cast<unsigned long>(cipher.m_nDecryptedSize));
    if (memcmp(cipher.m_pDecrypted, model.plain.data(), model.plain.size()) != 0)
        fuzz::Fail("DecryptToMemory gave other bytes than the data blocks hold");
    if (name != storedName)
        fuzz::Fail("DecryptToMemory gave another name than ReadStoredName");
}

uint64_t InterestingLength(uint64_t current, std::mt19937& random)
{
    const uint64_t values[] = {
        0, 1, 127, 128, 129, current - 1, current + 1, current - 128, current + 127, current + 128,
        CFileCipher::kMemoryLimit, CFileCipher::kMemoryLimit + 1, CFileCipher::kSourceLimit + 10,
        CFileCipher::kSourceLimit + 11, 0xFFFFFFFFull, 0x100000000ull, 1ull << 63, ~0ull, random(),
    };
    return values[random() % std::size(values)];
}

BYTE InterestingNameByte(std::mt19937& random)
{
    // NUL, continuation bytes, every kind of lead byte, bytes never valid in UTF-8.
    const BYTE values[] = {0, '.', 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    return random() % 4 ? values[random() % std::size(values)] : static_cast<BYTE>(random());
}

} // namespace

void MutateHeader(Bytes& file, std::mt19937& random)
{
    if (file.size() < 3 * kBlock) {
        fuzz::MutateBytes(file, random);
        return;
    }
    uint32_t h1[kCipherBlockWords], h2[kCipherBlockWords];
    DecryptBlockAt(file, 1, h1);
    DecryptBlockAt(file, 2, h2);
    BYTE* bytes = reinterpret_cast<BYTE*>(h1);
    switch (random() % 6) {
    case 0: {
        uint64_t length;
        memcpy(&length, bytes, 8);
        length = InterestingLength(length, random);
        memcpy(bytes, &length, 8);
        break;
    }
    case 1: {
        const BYTE values[] = {0, 1, 2, 116, 117, 118, 255};
        bytes[10] = random() % 4 ? values[random() % std::size(values)] : static_cast<BYTE>(random());
        break;
    }
    case 2:
        for (int n = 1 + random() % 3; n > 0; --n)
            bytes[11 + random() % CFileCipher::kStoredNameMax] = InterestingNameByte(random);
        break;
    case 3:
        bytes[8 + random() % 2] = static_cast<BYTE>(random());
        break;
    case 4:  // the CRC words: one changed, or all cleared
        if (random() % 4 == 0)
            std::fill(h2 + 1, h2 + 5, 0);
        else
            h2[1 + random() % 4] ^= random() % 2 ? 1u << (random() % 8) : random();
        break;
    default:
        h2[random() % 2 ? 0 : 5 + random() % 27] = random();
        break;
    }
    EncryptBlockAt(file, 1, h1);
    EncryptBlockAt(file, 2, h2);
}

void CheckCipher(const fs::path& input, const Bytes& bytes, const fs::path& scratch)
{
    const Model model = ReadModel(bytes);
    const std::wstring source = input.wstring();
    const fs::path plain = scratch / L"plain.bin", checked = scratch / L"checked.bin", shared = scratch / L"shared.bin";

    CFileCipher cipher;
    const CString storedName = cipher.ReadStoredName(source.c_str());
    CheckStoredName(storedName, cipher.m_bNameSubstituted, model);

    CString name;
    int result = cipher.ProcessFile(source.c_str(), plain.c_str(), 1, name, nullptr, FALSE);
    CheckFileDecryption("ProcessFile", result, ExpectedResult(model), plain, model, name, storedName);

    // With the CRC flag, a stored CRC is tested against what was written after a
    // complete decryption; a failure keeps its own result.
    BYTE crc[4] = {0xA5, 0xA5, 0xA5, 0xA5};
    result = cipher.ProcessFile(source.c_str(), checked.c_str(), 1, name, crc, TRUE);
    int expected = ExpectedResult(model);
    if (expected == 0 && CrcStored(model) && CrcOf(fuzz::ReadBytes(checked)) != StoredCrc(model))
        expected = -6;
    CheckFileDecryption("ProcessFile with the CRC flag", result, expected, checked, model, name, storedName);
    const BYTE none[4] = {};
    if (memcmp(crc, CrcStored(model) ? model.crc : none, 4) != 0)
        fuzz::Fail("ProcessFile with the CRC flag handed out %02x%02x%02x%02x as the stored CRC", crc[0], crc[1],
                   crc[2], crc[3]);

    result = cipher.DecryptToSharedFile(source.c_str(), shared.c_str(), name);
    CheckFileDecryption("DecryptToSharedFile", result, ExpectedResult(model), shared, model, name, storedName);

    // One object for every input: each decryption to memory also releases the last.
    static CFileCipher memory;
    result = memory.DecryptToMemory(source.c_str(), name);
    CheckMemoryDecryption(memory, result, model, name, storedName);

    std::set<fs::path> left;
    for (const auto& item : fs::directory_iterator(scratch))
        left.insert(item.path().filename());
    if (left != std::set<fs::path>{L"plain.bin", L"checked.bin", L"shared.bin"})
        fuzz::Fail("the decryptions left %zu files in the scratch folder instead of their three destinations",
                   left.size());

    if (!model.headerOk || !model.crcBlock)
        ++g_stats.refused;
    else if (!model.complete)
        ++g_stats.partial;
    else if (expected == -6)
        ++g_stats.crcMismatch;
    else
        ++g_stats.decrypted;
}
