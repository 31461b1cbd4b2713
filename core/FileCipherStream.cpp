// Writing and reading the encrypted file format. Data moves in runs of up to 8192
// blocks (1 MiB) so that the block kernels see many blocks at once; they test
// g_cipherStop before every group of blocks they process together (eight, four or
// one), so a stopped file still ends at a block boundary. Every buffer that held
// plaintext or a decrypted header is wiped before it is released.
#include "core/FileCipher.h"

#include "core/CipherBlocks.h"
#include "core/CipherFileHandle.h"
#include "core/SecureRandom.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr size_t kRunBlocks = 8192;

// The run buffer: allocated once per call; a small built-in one when memory is short.
class CBlockRun {
public:
    CBlockRun()
    {
        m_words = new (std::nothrow) uint32_t[kRunBlocks * kCipherBlockWords];
        m_blocks = m_words ? kRunBlocks : kSmallBlocks;
        if (!m_words)
            m_words = m_small;
    }
    ~CBlockRun()
    {
        SecureZeroMemory(m_words, m_blocks * kCipherBlockSize);
        if (m_words != m_small)
            delete[] m_words;
    }
    CBlockRun(const CBlockRun&) = delete;
    CBlockRun& operator=(const CBlockRun&) = delete;

    uint32_t* Words() const { return m_words; }
    BYTE* Bytes() const { return reinterpret_cast<BYTE*>(m_words); }
    size_t Blocks() const { return m_blocks; }

private:
    static constexpr size_t kSmallBlocks = 32;
    uint32_t* m_words;
    size_t m_blocks;
    uint32_t m_small[kSmallBlocks * kCipherBlockWords];
};

// Reads the IV block and header block 1 and deciphers the header; false when either
// is short.
bool ReadFirstBlocks(CCipherFileHandle& source, uint32_t iv[kCipherBlockWords], uint32_t header[kCipherBlockWords],
                     const DWORD key[4])
{
    if (source.Read(iv, kCipherBlockSize) != kCipherBlockSize)
        return false;
    if (source.Read(header, kCipherBlockSize) != kCipherBlockSize)
        return false;
    CipherBlockKey blockKey(reinterpret_cast<const uint32_t*>(key), iv);
    DecryptCipherBlocks(blockKey, header, 1);
    return true;
}

} // namespace

int CFileCipher::EncryptStream(CCipherFileHandle& source, CCipherFileHandle& destination, const DWORD key[4],
                               const BYTE* name, int nameCount, uint64_t length, const BYTE crc[4])
{
    uint32_t block[kCipherBlockWords];
    SecureRandomBytes(block, sizeof block);
    if (!destination.Write(block, sizeof block))
        return -3;
    CipherBlockKey blockKey(reinterpret_cast<const uint32_t*>(key), block);

    // Header block 1: length, 1, 0, L, the name; random filler.
    SecureRandomBytes(block, sizeof block);
    BYTE* bytes = reinterpret_cast<BYTE*>(block);
    int stored = std::clamp(nameCount, 0, kStoredNameMax);
    memcpy(bytes, &length, 8);
    bytes[8] = 1;
    bytes[9] = 0;
    bytes[10] = static_cast<BYTE>(stored);
    memcpy(bytes + 11, name, stored);
    EncryptCipherBlocks(blockKey, block, 1);
    if (!destination.Write(block, sizeof block))
        return -3;

    // Header block 2: 1, the CRC bytes one to a word, 0; random filler.
    SecureRandomBytes(block, sizeof block);
    block[0] = 1;
    for (int i = 0; i < 4; ++i)
        block[1 + i] = crc[i];
    block[5] = 0;
    EncryptCipherBlocks(blockKey, block, 1);
    if (!destination.Write(block, sizeof block))
        return -3;

    // Data: whole blocks as they come; a last partial block is padded with random
    // bytes. The block count follows the bytes read, not the length field.
    CBlockRun run;
    for (;;) {
        const size_t want = run.Blocks() * kCipherBlockSize;
        size_t got = source.Read(run.Bytes(), want);
        // A failed read is not the end of the file: stopping there would write a
        // file shorter than its length field and report success.
        if (source.ReadFailed())
            return -2;
        size_t whole = got / kCipherBlockSize;
        size_t done = EncryptCipherBlocks(blockKey, run.Words(), whole, &g_cipherStop);
        const bool stopped = done < whole;
        size_t tail = got % kCipherBlockSize;
        if (!stopped && tail) {
            SecureRandomBytes(run.Bytes() + got, kCipherBlockSize - tail);
            EncryptCipherBlocks(blockKey, run.Words() + whole * kCipherBlockWords, 1);
            ++done;
        }
        if (done && !destination.Write(run.Bytes(), done * kCipherBlockSize))
            return -3;
        if (stopped)
            return -8;
        if (got < want)
            return 0;
    }
}

int CFileCipher::DecryptStream(CCipherFileHandle& source, CCipherFileHandle* destination, const DWORD key[4],
                               BYTE* name, int& nameCount, BYTE crc[4])
{
    uint32_t iv[kCipherBlockWords], block[kCipherBlockWords];
    const BYTE* bytes = reinterpret_cast<const BYTE*>(block);
    struct Wipe {
        uint32_t* p;
        ~Wipe() { SecureZeroMemory(p, kCipherBlockSize); }
    } wipe{block};

    if (!ReadFirstBlocks(source, iv, block, key))
        return -1;
    uint64_t length;
    memcpy(&length, bytes, 8);
    if (length > kSourceLimit + 10)
        return -1;
    if (!destination) {
        ReleaseDecrypted();
        if (length > kMemoryLimit)  // also every length of 2^32 or more
            return -1;
        m_pDecrypted = new (std::nothrow) BYTE[length ? length : 1];
        if (!m_pDecrypted)
            return -1;
        m_nDecryptedSize = static_cast<DWORD>(length);
        m_nDecryptedPos = 0;
    }
    nameCount = bytes[10];
    int result = -1;
    if (nameCount <= kStoredNameMax) {
        memcpy(name, bytes + 11, nameCount);
        CipherBlockKey blockKey(reinterpret_cast<const uint32_t*>(key), iv);
        if (source.Read(block, kCipherBlockSize) == kCipherBlockSize) {
            DecryptCipherBlocks(blockKey, block, 1);
            for (int i = 0; i < 4; ++i)
                crc[i] = static_cast<BYTE>(block[1 + i]);
            result = DecryptData(source, destination, blockKey, length);
        }
    }
    // Partial plaintext of a failed decryption to memory is never handed out.
    if (result != 0 && !destination)
        ReleaseDecrypted();
    return result;
}

int CFileCipher::DecryptData(CCipherFileHandle& source, CCipherFileHandle* destination, const CipherBlockKey& key,
                             uint64_t length)
{
    CBlockRun run;
    uint64_t remaining = length;
    while (remaining >= kCipherBlockSize) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(remaining / kCipherBlockSize, run.Blocks()));
        BYTE* target = destination ? run.Bytes() : m_pDecrypted + m_nDecryptedPos;
        size_t got = source.Read(target, want * kCipherBlockSize) / kCipherBlockSize;
        size_t done = DecryptCipherBlocks(key, reinterpret_cast<uint32_t*>(target), got, &g_cipherStop);
        const bool stopped = done < got;
        if (destination) {
            if (done && !destination->Write(target, done * kCipherBlockSize))
                return -3;
        } else {
            m_nDecryptedPos += static_cast<DWORD>(done * kCipherBlockSize);
        }
        if (stopped)
            return -8;
        if (got < want)
            return -1;
        remaining -= got * kCipherBlockSize;
    }
    if (remaining) {
        if (source.Read(run.Bytes(), kCipherBlockSize) != kCipherBlockSize)
            return -1;
        DecryptCipherBlocks(key, run.Words(), 1);
        if (destination) {
            if (!destination->Write(run.Bytes(), static_cast<size_t>(remaining)))
                return -3;
        } else {
            memcpy(m_pDecrypted + m_nDecryptedPos, run.Bytes(), static_cast<size_t>(remaining));
            m_nDecryptedPos += static_cast<DWORD>(remaining);
        }
    }
    return 0;
}

CString CFileCipher::ReadStoredName(LPCWSTR path)
{
    CString name;
    CCipherFileHandle source;
    if (!IsFileKeySet() || !source.OpenRead(path))
        return name;
    uint32_t iv[kCipherBlockWords], block[kCipherBlockWords];
    DWORD key[4];
    memcpy(key, g_fileKey, sizeof key);
    if (ReadFirstBlocks(source, iv, block, key)) {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(block);
        uint64_t length;
        memcpy(&length, bytes, 8);
        if (length <= kSourceLimit + 10 && bytes[10] <= kStoredNameMax)
            Utf8ToText(bytes + 11, bytes[10], name);
    }
    SecureZeroMemory(block, sizeof block);
    SecureZeroMemory(key, sizeof key);
    return name;
}
