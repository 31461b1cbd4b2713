// Key derivation: file key = MD5 of the bytes of SHA-256(UTF-8 password) that come
// before the digest's first zero byte. Files already written depend on exactly this,
// including the odd cut at a zero byte. Every intermediate copy of the password or a
// digest is wiped before its memory is released.
#include "core/FileKeys.h"

#include "core/Md5Digest.h"
#include "core/Sha256Digest.h"
#include "core/TextConversion.h"

#include <cstring>

BYTE g_nameKey[1024];
DWORD g_fileKey[5];
std::atomic<BYTE> g_cipherStop{0};

void SetNameKeyFromPassword(LPCWSTR password)
{
    SecureZeroMemory(g_nameKey, sizeof g_nameKey);
    if (!password || !*password)
        return;
    CZipAutoBuffer utf8;
    int count = NameToUtf8(password, utf8);
    if (count > 0) {
        CSha256Digest sha;
        sha.AddData(utf8.GetBuffer(), static_cast<size_t>(count));
        sha.Finish(g_nameKey);
        SecureZeroMemory(&sha, sizeof sha);
    }
    if (utf8.GetSize())
        SecureZeroMemory(utf8.GetBuffer(), utf8.GetSize());
}

void SetFileKeyFromHash(const BYTE* hash)
{
    ClearFileKey();
    CMd5Digest md5;
    md5.AddData(hash, static_cast<int>(strnlen(reinterpret_cast<const char*>(hash), sizeof g_nameKey)));
    // Adding zero bytes still starts the digest: a password whose SHA-256 begins with
    // a zero byte gets the MD5 of the empty input, and a key is set.
    memcpy(g_fileKey, md5.Finish(), 16);
    SecureZeroMemory(&md5, sizeof md5);
}

void ClearFileKey()
{
    SecureZeroMemory(g_fileKey, sizeof g_fileKey);
}

bool IsFileKeySet()
{
    for (DWORD word : g_fileKey)
        if (word)
            return true;
    return false;
}
