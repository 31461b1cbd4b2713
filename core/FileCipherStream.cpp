// Writing and reading the encrypted file format in one pass. Data moves in runs of up
// to 8192 blocks (1 MiB): while the thread pool transforms one run, this thread writes
// the run before it and reads the run after it, so that the block transform costs
// little on top of the file I/O. The CRC of the plaintext is taken on the way, by the
// pool's threads next to the transform (of what was read when encrypting, of what is
// written when decrypting), the parts' CRCs joined in order. The block kernels test
// g_cipherStop before every group of blocks they process together (eight, four or one),
// so a stopped file still ends at a block boundary; a last partial block is done
// without that test. Every buffer that held plaintext or a decrypted header is wiped
// before it is released.
#include "core/FileCipher.h"

#include "core/CipherBlockTask.h"
#include "core/CipherBlocks.h"
#include "core/CipherFileHandle.h"
#include "core/Crc32Digest.h"
#include "core/SecureRandom.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <tuple>
#include <utility>

namespace {

constexpr size_t kRunBlocks = 8192;
// The IV block and the two header blocks before the data.
constexpr uint64_t kHeaderBytes = 3 * kCipherBlockSize;

// The data blocks that hold `length` plaintext bytes, in bytes.
uint64_t DataBytes(uint64_t length)
{
    return (length + kCipherBlockSize - 1) / kCipherBlockSize * kCipherBlockSize;
}

// The data bytes the source can still give after its header blocks: at most what
// `length` needs, less when the file is shorter (a source of unknown size, a pipe, is
// taken at its word).
uint64_t DataBytesPresent(const CCipherFileHandle& source, uint64_t length)
{
    uint64_t size;
    if (!source.Size(size))
        return DataBytes(length);
    return std::min(DataBytes(length), size > kHeaderBytes ? size - kHeaderBytes : 0);
}

// Three run buffers (one being read, one transformed, one written), allocated once per
// call and no larger than the data needs (a small file takes little to clear); small
// built-in ones when memory is short.
class CBlockRuns {
public:
    static constexpr int kCount = 3;

    explicit CBlockRuns(uint64_t dataBytes)
    {
        const size_t want = static_cast<size_t>(
            std::clamp<uint64_t>(dataBytes / kCipherBlockSize + 1, kSmallBlocks, kRunBlocks));
        m_words = want > kSmallBlocks ? new (std::nothrow) uint32_t[kCount * want * kCipherBlockWords] : nullptr;
        m_blocks = m_words ? want : kSmallBlocks;
        if (!m_words)
            m_words = m_small;
    }
    ~CBlockRuns()
    {
        SecureZeroMemory(m_words, kCount * m_blocks * kCipherBlockSize);
        if (m_words != m_small)
            delete[] m_words;
    }
    CBlockRuns(const CBlockRuns&) = delete;
    CBlockRuns& operator=(const CBlockRuns&) = delete;

    uint32_t* Words(int run) const { return m_words + run * m_blocks * kCipherBlockWords; }
    BYTE* Bytes(int run) const { return reinterpret_cast<BYTE*>(Words(run)); }
    size_t Blocks() const { return m_blocks; }

private:
    static constexpr size_t kSmallBlocks = 32;
    uint32_t* m_words;
    size_t m_blocks;
    uint32_t m_small[kCount * kSmallBlocks * kCipherBlockWords];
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

// Header block 2 enciphered: 1, the CRC bytes one to a word, 0, then `filler`'s words.
void SealCrcBlock(const CipherBlockKey& key, const uint32_t filler[kCipherBlockWords], const BYTE crc[4],
                  uint32_t out[kCipherBlockWords])
{
    memcpy(out, filler, kCipherBlockSize);
    out[0] = 1;
    for (int i = 0; i < 4; ++i)
        out[1 + i] = crc[i];
    out[5] = 0;
    EncryptCipherBlocks(key, out, 1);
}

} // namespace

int CFileCipher::EncryptStream(CCipherFileHandle& source, CCipherFileHandle& destination, const DWORD key[4],
                               const BYTE* name, int nameCount, uint64_t length, const BYTE crc[4], bool crcLast)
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

    // Header block 2: 1, the CRC bytes one to a word, 0; random filler. A CRC taken on
    // the way is written over it at the end.
    uint32_t filler[kCipherBlockWords];
    SecureRandomBytes(filler, sizeof filler);
    SealCrcBlock(blockKey, filler, crc, block);
    if (!destination.Write(block, sizeof block))
        return -3;

    CCrc32Digest digest;
    int result = EncryptData(source, destination, blockKey, length, crcLast ? &digest : nullptr);
    if (result == 0 && crcLast) {
        BYTE computed[4];
        digest.GetBigEndianBytes(computed);
        SealCrcBlock(blockKey, filler, computed, block);
        if (!destination.WriteAt(2 * kCipherBlockSize, block, sizeof block))
            result = -3;
    }
    return result;
}

int CFileCipher::EncryptData(CCipherFileHandle& source, CCipherFileHandle& destination, const CipherBlockKey& key,
                             uint64_t length, CCrc32Digest* digest)
{
    // Whole blocks as they come; a last partial block is padded with random bytes. The
    // block count follows the bytes read, not the length field (which only sizes the
    // runs of a file on disk; a pipe's size says nothing).
    CBlockRuns runs(source.IsSeekable() ? length : UINT64_MAX);
    CCipherBlockTask task(key, true, &g_cipherStop);
    const size_t want = runs.Blocks() * kCipherBlockSize;
    int current = 0, written = -1;
    size_t got = source.Read(runs.Bytes(current), want), writeBytes = 0;
    for (;;) {
        // A failed read is not the end of the file: stopping there would write a file
        // shorter than its length field and report success.
        if (source.ReadFailed())
            return -2;
        const bool last = got < want;
        const size_t whole = got / kCipherBlockSize, tail = got % kCipherBlockSize;
        task.Start(runs.Words(current), whole, digest != nullptr);
        // While the pool works: the run before goes out, the run after comes in.
        const bool writeOk = written < 0 || destination.Write(runs.Bytes(written), writeBytes);
        const int next = (current + 1) % CBlockRuns::kCount;
        size_t nextGot = 0;
        if (writeOk && !last)
            nextGot = source.Read(runs.Bytes(next), want);
        size_t done = task.Wait();
        if (!writeOk)
            return -3;
        const bool stopped = done < whole;
        if (digest && !stopped) {
            digest->AddCrc(task.RunCrc(), whole * kCipherBlockSize);
            digest->AddData(runs.Bytes(current) + whole * kCipherBlockSize, tail);
        }
        if (!stopped && tail) {
            SecureRandomBytes(runs.Bytes(current) + got, kCipherBlockSize - tail);
            EncryptCipherBlocks(key, runs.Words(current) + whole * kCipherBlockWords, 1);
            ++done;
        }
        if (stopped || last) {
            if (done && !destination.Write(runs.Bytes(current), done * kCipherBlockSize))
                return -3;
            return stopped ? -8 : 0;
        }
        written = current;
        writeBytes = done * kCipherBlockSize;
        current = next;
        got = nextGot;
    }
}

int CFileCipher::DecryptStream(CCipherFileHandle& source, CCipherFileHandle* destination, const DWORD key[4],
                               BYTE* name, int& nameCount, BYTE crc[4], CCrc32Digest* digest)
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
        // A file shorter than the header and data blocks of the length it declares
        // (a recovery record may follow them, never stand in for them) cannot give
        // that plaintext: refused before a buffer of the declared size is made.
        if (DataBytesPresent(source, length) < DataBytes(length))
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
            result = destination ? DecryptToFile(source, *destination, blockKey, length, digest)
                                 : DecryptToBuffer(source, blockKey, length);
        }
    }
    // Partial plaintext of a failed decryption to memory is never handed out.
    if (result != 0 && !destination)
        ReleaseDecrypted();
    return result;
}

int CFileCipher::DecryptToFile(CCipherFileHandle& source, CCipherFileHandle& destination, const CipherBlockKey& key,
                               uint64_t length, CCrc32Digest* digest)
{
    // The runs are sized by the data the file holds, not by the length it declares: a
    // file cut short still gives its complete blocks, from buffers no larger than them.
    CBlockRuns runs(DataBytesPresent(source, length));
    CCipherBlockTask task(key, false, &g_cipherStop);
    // Writes the first `count` plaintext bytes of a run.
    auto put = [&](int run, size_t count) { return count == 0 || destination.Write(runs.Bytes(run), count); };
    uint64_t wholeLeft = length / kCipherBlockSize;
    auto read = [&](int run) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(wholeLeft, runs.Blocks()));
        size_t got = source.Read(runs.Bytes(run), want * kCipherBlockSize) / kCipherBlockSize;
        wholeLeft -= got;
        return std::make_pair(got, got < want);
    };
    // A pipe is not read ahead: each run is written before the next is waited for, so
    // that the plaintext grows as the data arrives (a player may be reading it).
    const bool readAhead = source.IsSeekable();
    int current = 0, written = -1;
    size_t writeBytes = 0;
    auto [got, shortRead] = read(current);
    for (;;) {
        const bool last = shortRead || wholeLeft == 0;
        task.Start(runs.Words(current), got, digest != nullptr);
        const bool writeOk = written < 0 || put(written, writeBytes);
        const int next = (current + 1) % CBlockRuns::kCount;
        std::pair<size_t, bool> ahead{0, false};
        if (readAhead && writeOk && !last)
            ahead = read(next);
        const size_t done = task.Wait();
        if (!writeOk)
            return -3;
        if (digest && done == got)
            digest->AddCrc(task.RunCrc(), got * kCipherBlockSize);
        if (done < got || last) {
            if (!put(current, done * kCipherBlockSize))
                return -3;
            if (done < got)
                return -8;
            if (shortRead)
                return -1;
            break;
        }
        if (readAhead) {
            written = current;
            writeBytes = done * kCipherBlockSize;
        } else {
            if (!put(current, done * kCipherBlockSize))
                return -3;
            ahead = read(next);
        }
        current = next;
        std::tie(got, shortRead) = ahead;
    }
    // The last block, of which only the bytes up to the length are written.
    const size_t rest = static_cast<size_t>(length % kCipherBlockSize);
    if (rest) {
        if (source.Read(runs.Bytes(0), kCipherBlockSize) != kCipherBlockSize)
            return -1;
        DecryptCipherBlocks(key, runs.Words(0), 1);
        if (digest)
            digest->AddData(runs.Bytes(0), rest);
        if (!put(0, rest))
            return -3;
    }
    return 0;
}

int CFileCipher::DecryptToBuffer(CCipherFileHandle& source, const CipherBlockKey& key, uint64_t length)
{
    // The plaintext buffer itself is read into, one run ahead of the transform.
    CCipherBlockTask task(key, false, &g_cipherStop);
    const size_t runBlocks = kRunBlocks;
    uint64_t wholeLeft = length / kCipherBlockSize;
    size_t readPos = 0;
    auto read = [&]() {
        size_t want = static_cast<size_t>(std::min<uint64_t>(wholeLeft, runBlocks));
        size_t got = source.Read(m_pDecrypted + readPos, want * kCipherBlockSize) / kCipherBlockSize;
        wholeLeft -= got;
        readPos += got * kCipherBlockSize;
        return std::make_pair(got, got < want);
    };
    auto [got, shortRead] = read();
    for (;;) {
        const bool last = shortRead || wholeLeft == 0;
        task.Start(reinterpret_cast<uint32_t*>(m_pDecrypted + m_nDecryptedPos), got);
        std::pair<size_t, bool> ahead{0, false};
        if (!last)
            ahead = read();
        const size_t done = task.Wait();
        m_nDecryptedPos += static_cast<DWORD>(done * kCipherBlockSize);
        if (done < got)
            return -8;
        if (last) {
            if (shortRead)
                return -1;
            break;
        }
        std::tie(got, shortRead) = ahead;
    }
    const size_t rest = static_cast<size_t>(length % kCipherBlockSize);
    if (rest) {
        uint32_t block[kCipherBlockWords];
        bool ok = source.Read(block, kCipherBlockSize) == kCipherBlockSize;
        if (ok) {
            DecryptCipherBlocks(key, block, 1);
            memcpy(m_pDecrypted + m_nDecryptedPos, block, rest);
            m_nDecryptedPos += static_cast<DWORD>(rest);
        }
        SecureZeroMemory(block, sizeof block);
        if (!ok)
            return -1;
    }
    return 0;
}

CString CFileCipher::ReadStoredName(LPCWSTR path)
{
    CString name;
    uint64_t length;
    ReadHeader(path, name, length);
    return name;
}

bool CFileCipher::ReadHeader(LPCWSTR path, CString& name, uint64_t& length)
{
    name.Empty();
    length = 0;
    CCipherFileHandle source;
    if (!IsFileKeySet() || !source.OpenRead(path))
        return false;
    uint32_t iv[kCipherBlockWords], block[kCipherBlockWords];
    DWORD key[4];
    memcpy(key, g_fileKey, sizeof key);
    bool read = false;
    if (ReadFirstBlocks(source, iv, block, key)) {
        const BYTE* bytes = reinterpret_cast<const BYTE*>(block);
        memcpy(&length, bytes, 8);
        read = length <= kSourceLimit + 10 && bytes[10] <= kStoredNameMax;
        if (read)
            name = StoredNameText(bytes + 11, bytes[10], &m_bNameSubstituted);
        else
            length = 0;
    }
    SecureZeroMemory(block, sizeof block);
    SecureZeroMemory(key, sizeof key);
    return read;
}
