// CFileCipher: encrypts a file into the encrypted file format and decrypts it back to
// a file, to a file that others may read while it grows, or to memory; reads the
// original name stored in an encrypted file; makes encrypted file names.
//
// Format (little-endian, 128-byte blocks, no magic number): block 0 is the IV block
// in clear; block 1 holds the plaintext length (8 bytes), 1, 0, the name length L
// (0-117) and L bytes of the UTF-8 original name; block 2 holds 1, the CRC-32 as four
// words of one byte each (most significant first; all zero: no CRC), 0; then the
// data, the last block padded. Unused bytes are random. Blocks 1.. are transformed
// as CipherBlocks.h says. Bytes after the last data block are ignored.
//
// Results: 0 done; -1 no key, not an encrypted file for this key (or over the memory
// limit); -2 source cannot be opened (or, encrypting, a read of it fails); -3
// destination cannot be created or written; -5 source too large; -6 CRC mismatch;
// -8 stopped through g_cipherStop.
// One object is used by one thread at a time.
#pragma once

#include "core/FileKeys.h"
#include "core/ZipAutoBuffer.h"
#include "framework/base/String.h"

#include <cstdint>

class CCipherFileHandle;
class CCrc32Digest;
struct CipherBlockKey;

class CFileCipher {
public:
    // Plaintext sizes: the largest source a decrypting call accepts, the largest one
    // that encrypts to a file those calls accept, and the most DecryptToMemory holds.
    static constexpr uint64_t kSourceLimit = 4294967296ull;
    static constexpr uint64_t kEncryptLimit = 4294966912ull;
    static constexpr uint64_t kMemoryLimit = 104857600ull;
    // The most name bytes header block 1 holds.
    static constexpr int kStoredNameMax = 117;
    // The result of a decryption whose plaintext does not match its stored CRC.
    static constexpr int kCrcMismatch = -6;

    // Clears g_cipherStop: an object built while a job runs withdraws a pending
    // block-level stop.
    CFileCipher();
    ~CFileCipher();
    CFileCipher(const CFileCipher&) = delete;
    CFileCipher& operator=(const CFileCipher&) = delete;

    // Mode 0 encrypts, any other mode decrypts. `name` receives the source's name
    // (encrypting) or the stored name as StoredNameText gives it (decrypting). `crc` (4
    // bytes or null) receives the stored CRC when decrypting with the CRC flag. With the
    // flag, encryption stores the source's CRC and a complete decryption tests it (-6);
    // any other failure is reported as itself; a destination whose close fails gives -3.
    // On failure the destination stays as far as it was written; removing it is the
    // caller's task. The destination is closed, not flushed: a caller that lets it
    // replace a file flushes it to the drive first.
    int ProcessFile(LPCWSTR source, LPCWSTR destination, int mode, CString& name, BYTE* crc, BOOL crcFlag);
    // Encrypts a block of memory into `destination` with the stored name `name` (name
    // and extension) and, with the CRC flag, its CRC: the plaintext never reaches the
    // disk. -5 for more than kEncryptLimit bytes.
    int EncryptFromMemory(const BYTE* data, uint64_t size, LPCWSTR name, LPCWSTR destination, BOOL crcFlag);
    // Decrypts into a file that other processes may read (not write) while it is
    // written; no CRC test.
    int DecryptToSharedFile(LPCWSTR source, LPCWSTR destination, CString& name);
    // Decrypts into m_pDecrypted / m_nDecryptedSize. With the CRC flag a complete
    // plaintext is tested against the CRC stored with it, when one is stored: a mismatch
    // gives kCrcMismatch and leaves the plaintext, as decrypted, with `name` set, for a
    // caller that shows it as damaged. Without the flag (a viewer may show a damaged
    // picture) there is no test.
    int DecryptToMemory(LPCWSTR source, CString& name, BOOL crcFlag = FALSE);
    // The stored original name as StoredNameText gives it, or empty when there is no
    // key or the header does not read under it (a header that reads never gives an
    // empty name). Reads 256 bytes at most.
    CString ReadStoredName(LPCWSTR path);
    // Header block 1 under the current key: the stored original name (as
    // StoredNameText gives it) and the plaintext length it declares. False (name empty)
    // when there is no key, the file cannot be read, or its header does not read under
    // the key. Reads 256 bytes at most.
    bool ReadHeader(LPCWSTR path, CString& name, uint64_t& length);
    // Whether the name the last successful decryption, ReadStoredName or ReadHeader of
    // this object gave is kUnnamedFileName standing in for a stored name that left
    // nothing (rather than a file stored under that very name).
    bool m_bNameSubstituted = false;

    // Encrypted file names: 23 characters, "xx{XXXXXXXXXX-XXXX}.dat". The static name
    // is a keyed hash of the plain name (the same under every password); the random
    // name never begins with "ff".
    static CString MakeStaticName(LPCWSTR name);
    static CString MakeRandomName();
    // The 16-character key of the static names is a setting (the document reads it at
    // start-up); kDefaultStaticNameKey is its default and gives the names existing
    // encrypted files carry. False, key unchanged, unless `key` is 16 ASCII characters.
    static constexpr const wchar_t* kDefaultStaticNameKey = L"Tq4wLxe8NbZr2mVd";
    static bool SetStaticNameKey(LPCWSTR key);

    // UTF-8 of `text` with its terminating NUL; `count` includes the NUL (0 for an
    // empty text). False, count 0, when the text cannot be converted.
    static bool TextToUtf8(LPCWSTR text, CZipAutoBuffer& bytes, int& count);
    // Stored name bytes to text: up to the first NUL, an incomplete sequence at the
    // end dropped, other invalid sequences as U+FFFD. Non-empty bytes before the NUL
    // never give an empty text.
    static bool Utf8ToText(const BYTE* bytes, int count, CString& text);
    // The bytes header block 1 stores for a file named `name` (name and extension):
    // its UTF-8 form, followed by a NUL when there is room. A name of more than 115
    // characters or 117 bytes is cut to fit them at a character boundary, keeping its
    // extension whole when it has one (a last part after a dot of 1 to 16 characters
    // without a space; otherwise the whole name is cut as one), and the cut part loses
    // trailing dots and spaces. Returns L.
    static int StoredNameBytes(const CString& name, BYTE out[kStoredNameMax]);
    // The name a file decrypts to from its stored name bytes: Utf8ToText, then trailing
    // dots and spaces dropped (Windows drops them from a file name, so a name that
    // ended in them could not be created). When nothing else is left (". .", " . ", no
    // name at all) the file still has its content under the key, so it gets
    // kUnnamedFileName instead, and `substituted` (when given) is set.
    static CString StoredNameText(const BYTE* bytes, int count, bool* substituted = nullptr);
    // The plain name a file takes whose stored name leaves nothing a file name can keep.
    // Every reader gives it, so the list shows the name the file decrypts to; the
    // decryption makes it unique in its folder as it does every name.
    static constexpr const wchar_t* kUnnamedFileName = L"Unnamed";

    // Plaintext of the last DecryptToMemory; owned by this object until its next
    // decryption to memory or its destruction (wiped then).
    BYTE* m_pDecrypted = nullptr;
    DWORD m_nDecryptedPos = 0;
    DWORD m_nDecryptedSize = 0;

private:
    // With `crcLast` the CRC of the data read is written into header block 2 at the
    // end (the destination must be seekable); otherwise `crc` is stored as given.
    int EncryptStream(CCipherFileHandle& source, CCipherFileHandle& destination, const DWORD key[4],
                      const BYTE* name, int nameCount, uint64_t length, const BYTE crc[4], bool crcLast);
    int EncryptData(CCipherFileHandle& source, CCipherFileHandle& destination, const CipherBlockKey& key,
                    uint64_t length, CCrc32Digest* digest);
    // Without a destination the plaintext goes to m_pDecrypted. `digest` (may be null)
    // receives the plaintext written to the destination.
    int DecryptStream(CCipherFileHandle& source, CCipherFileHandle* destination, const DWORD key[4],
                      BYTE* name, int& nameCount, BYTE crc[4], CCrc32Digest* digest);
    int DecryptToFile(CCipherFileHandle& source, CCipherFileHandle& destination, const CipherBlockKey& key,
                      uint64_t length, CCrc32Digest* digest);
    int DecryptToBuffer(CCipherFileHandle& source, const CipherBlockKey& key, uint64_t length);
    // DecryptStream under g_fileKey; on success `name` receives the stored name.
    int DecryptWith(CCipherFileHandle& source, CCipherFileHandle* destination, CString& name, BYTE crc[4],
                    CCrc32Digest* digest = nullptr);
    void ReleaseDecrypted();
};

// True when the name is not empty, its first "{" stands at index 1 or later and its
// first "}" at index 6 or later, after that "{".
bool IsEncryptedFileName(LPCWSTR name);
// IsEncryptedFileName of the path's file name plus extension.
bool IsEncryptedFilePath(LPCWSTR path);
// True only for the exact form the program gives encrypted files: 23 characters, two
// lower-case hexadecimal digits, "{", ten upper-case ones, "-", four, "}.dat".
bool HasEncryptedNameForm(LPCWSTR name);
