// Encrypted file names. Eight bytes b0..b7 give "b0{b1b2b3b4b5-b6b7}.dat", the first
// byte in lower-case hexadecimal, the rest in upper case. The static name takes them
// from SipHash-2-4 of SHA-256(UTF-8 name + NUL) under the static-name key: the same
// name always gives the same encrypted name, whatever the password. The key is a
// setting whose default every existing static name was made with. The random name
// takes its bytes from the system generator, with b0 never 0xFF.
#include "core/FileCipher.h"

#include "core/PathName.h"
#include "core/SecureRandom.h"
#include "core/Sha256Digest.h"
#include "core/SipHash24.h"

#include <atomic>
#include <cstring>

namespace {

// The key as two words, so that a change made on the UI thread is never seen half
// written by a worker that is naming a file.
std::atomic<uint64_t> g_staticKeyLow{0}, g_staticKeyHigh{0};
std::atomic<bool> g_staticKeySet{false};

void LoadStaticNameKey(BYTE key[16])
{
    if (!g_staticKeySet.load())
        CFileCipher::SetStaticNameKey(CFileCipher::kDefaultStaticNameKey);
    uint64_t low = g_staticKeyLow.load(), high = g_staticKeyHigh.load();
    memcpy(key, &low, 8);
    memcpy(key + 8, &high, 8);
}

CString FormatEncryptedName(const BYTE b[8])
{
    CString head, body;
    head.Format(L"%02x{", b[0]);
    body.Format(L"%02x%02x%02x%02x%02x-%02x%02x", b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
    body.MakeUpper();
    return head + body + L"}.dat";
}

} // namespace

bool CFileCipher::SetStaticNameKey(LPCWSTR key)
{
    if (!key || wcslen(key) != 16)
        return false;
    BYTE bytes[16];
    for (int i = 0; i < 16; ++i) {
        if (key[i] < 0x20 || key[i] > 0x7E)
            return false;
        bytes[i] = static_cast<BYTE>(key[i]);
    }
    uint64_t low, high;
    memcpy(&low, bytes, 8);
    memcpy(&high, bytes + 8, 8);
    g_staticKeyLow.store(low);
    g_staticKeyHigh.store(high);
    g_staticKeySet.store(true);
    return true;
}

CString CFileCipher::MakeStaticName(LPCWSTR name)
{
    CZipAutoBuffer utf8;
    int count;
    TextToUtf8(name, utf8, count);
    CSha256Digest sha;
    sha.AddData(utf8.GetBuffer(), static_cast<size_t>(count));
    BYTE digest[32];
    sha.Finish(digest);
    BYTE key[16];
    LoadStaticNameKey(key);
    CSipHash24 sip(key);
    sip.AddData(digest, sizeof digest);
    uint64_t h = sip.Finish();
    BYTE b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<BYTE>(h >> (8 * i));
    return FormatEncryptedName(b);
}

CString CFileCipher::MakeRandomName()
{
    BYTE b[8];
    do
        SecureRandomBytes(b, 1);
    while (b[0] == 0xFF);  // redrawn, so that 0-254 stay equally likely
    SecureRandomBytes(b + 1, 7);
    return FormatEncryptedName(b);
}

bool IsEncryptedFileName(LPCWSTR name)
{
    if (!name || !*name)
        return false;
    const wchar_t* open = wcschr(name, L'{');
    const wchar_t* close = wcschr(name, L'}');
    return open && close && open - name >= 1 && close - name >= 6 && close > open;
}

bool IsEncryptedFilePath(LPCWSTR path)
{
    return path && IsEncryptedFileName(path + PathNameStart(path));
}

bool HasEncryptedNameForm(LPCWSTR name)
{
    const wchar_t form[] = L"ll{UUUUUUUUUU-UUUU}.dat";
    if (!name || wcslen(name) != wcslen(form))
        return false;
    for (int i = 0; form[i]; ++i) {
        wchar_t c = name[i];
        bool digit = c >= L'0' && c <= L'9';
        bool ok = form[i] == L'l'   ? digit || (c >= L'a' && c <= L'f')
                  : form[i] == L'U' ? digit || (c >= L'A' && c <= L'F')
                                    : c == form[i];
        if (!ok)
            return false;
    }
    return true;
}
