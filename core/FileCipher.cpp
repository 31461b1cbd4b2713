// The file-level operations of the file cipher: size limits, the stop byte, opening
// the files in the order that decides the result code, the stored name and the CRC
// test after decryption.
#include "core/FileCipher.h"

#include "core/CipherFileHandle.h"
#include "core/Crc32Digest.h"
#include "core/PathName.h"

#include <cstring>

namespace {

// A copy of the file key for one operation, wiped afterwards.
struct CKeyCopy {
    DWORD key[4];
    CKeyCopy() { memcpy(key, g_fileKey, sizeof key); }
    ~CKeyCopy() { SecureZeroMemory(key, sizeof key); }
};

bool SourceTooLarge(LPCWSTR source, uint64_t limit, uint64_t& size)
{
    size = 0;
    return CipherFileSize(source, size) && size > limit;
}

// Opens the source, then creates the destination: 0, or -2 / -3 for the one that
// failed (the source is closed again by its owner).
int OpenFiles(CCipherFileHandle& in, CCipherFileHandle& out, LPCWSTR source, LPCWSTR destination, bool denyWrite)
{
    if (!in.OpenRead(source))
        return -2;
    return out.Create(destination, denyWrite) ? 0 : -3;
}

} // namespace

CFileCipher::CFileCipher()
{
    g_cipherStop = 0;
}

CFileCipher::~CFileCipher()
{
    ReleaseDecrypted();
}

void CFileCipher::ReleaseDecrypted()
{
    if (m_pDecrypted) {
        SecureZeroMemory(m_pDecrypted, m_nDecryptedSize);
        delete[] m_pDecrypted;
    }
    m_pDecrypted = nullptr;
    m_nDecryptedPos = 0;
    m_nDecryptedSize = 0;
}

int CFileCipher::ProcessFile(LPCWSTR source, LPCWSTR destination, int mode, CString& name, BYTE* crc, BOOL crcFlag)
{
    if (!IsFileKeySet())
        return -1;
    const bool encrypt = mode == 0;
    // An encrypted file must stay within the limit the decrypting calls apply.
    uint64_t size;
    if (SourceTooLarge(source, encrypt ? kEncryptLimit : kSourceLimit, size))
        return -5;
    BYTE computed[4] = {}, stored[4] = {};
    if (g_cipherStop)
        return -8;

    CCipherFileHandle in, out;
    int result = OpenFiles(in, out, source, destination, false);
    if (result)
        return result;
    CCrc32Digest written;
    if (encrypt) {
        // The CRC is taken while the data is read and written into the header last; a
        // destination that cannot seek back (a pipe) gets it from a pass of its own
        // first (it stays zero when the source cannot be read).
        const bool crcLast = crcFlag && out.IsSeekable();
        if (crcFlag && !crcLast)
            CCrc32Digest().ComputeFile(source, computed);
        name = source + PathNameStart(source);
        BYTE bytes[kStoredNameMax];
        int count = StoredNameBytes(name, bytes);
        CKeyCopy key;
        result = EncryptStream(in, out, key.key, bytes, count, size, computed, crcLast);
    } else {
        if (crc)
            memset(crc, 0, 4);
        result = DecryptWith(in, &out, name, stored, mode == 1 && crcFlag ? &written : nullptr);
    }
    in.Close();
    // A destination whose close fails may not hold what was written to it.
    if (!out.Close() && result == 0)
        result = -3;

    if (mode == 1 && crcFlag && (stored[0] | stored[1] | stored[2] | stored[3])) {
        // The CRC of the plaintext as it was handed to the destination. Only a complete
        // decryption is tested; a failed write (-3), a stop (-8) or a file cut short (-1)
        // keeps its own result, since calling it a CRC error would send the user to
        // repair a file that is sound.
        if (result == 0) {
            written.GetBigEndianBytes(computed);
            if (memcmp(computed, stored, 4) != 0)
                result = -6;
        }
        if (crc)
            memcpy(crc, stored, 4);
    }
    return result;
}

int CFileCipher::EncryptFromMemory(const BYTE* data, uint64_t size, LPCWSTR name, LPCWSTR destination,
                                   BOOL crcFlag)
{
    if (!IsFileKeySet())
        return -1;
    if (size > kEncryptLimit || (size && !data))
        return -5;
    BYTE computed[4] = {};
    if (crcFlag) {
        CCrc32Digest digest;
        digest.AddData(data, static_cast<size_t>(size));
        digest.GetBigEndianBytes(computed);
    }
    if (g_cipherStop)
        return -8;
    CCipherFileHandle in, out;
    in.OpenMemory(data, static_cast<size_t>(size));
    if (!out.Create(destination, false))
        return -3;
    BYTE bytes[kStoredNameMax];
    int count = StoredNameBytes(name ? name : L"", bytes);
    CKeyCopy key;
    return EncryptStream(in, out, key.key, bytes, count, size, computed, false);
}

int CFileCipher::DecryptToSharedFile(LPCWSTR source, LPCWSTR destination, CString& name)
{
    if (!IsFileKeySet())
        return -1;
    uint64_t size;
    if (SourceTooLarge(source, kSourceLimit, size))
        return -5;
    if (g_cipherStop)
        return -8;
    CCipherFileHandle in, out;
    int result = OpenFiles(in, out, source, destination, true);
    if (result)
        return result;
    BYTE crc[4];
    return DecryptWith(in, &out, name, crc);
}

int CFileCipher::DecryptToMemory(LPCWSTR source, CString& name, BOOL crcFlag)
{
    // The last plaintext goes first, whatever happens to this call.
    ReleaseDecrypted();
    if (!IsFileKeySet())
        return -1;
    uint64_t size;
    if (SourceTooLarge(source, kSourceLimit, size))
        return -5;
    CCipherFileHandle in;
    if (!in.OpenRead(source))
        return -2;
    BYTE stored[4] = {};
    int result = DecryptWith(in, nullptr, name, stored);
    // As for a decryption to a file, only a complete plaintext is tested; all zero means
    // that the file stores no CRC.
    if (result == 0 && crcFlag && (stored[0] | stored[1] | stored[2] | stored[3])) {
        CCrc32Digest digest;
        digest.AddData(m_pDecrypted, m_nDecryptedSize);
        BYTE computed[4];
        digest.GetBigEndianBytes(computed);
        if (memcmp(computed, stored, 4) != 0)
            result = kCrcMismatch;
    }
    return result;
}

int CFileCipher::DecryptWith(CCipherFileHandle& source, CCipherFileHandle* destination, CString& name, BYTE crc[4],
                             CCrc32Digest* digest)
{
    BYTE bytes[kStoredNameMax];
    int count = 0;
    CKeyCopy key;
    int result = DecryptStream(source, destination, key.key, bytes, count, crc, digest);
    if (result == 0)
        name = StoredNameText(bytes, count, &m_bNameSubstituted);
    return result;
}
