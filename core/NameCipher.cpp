// The folder-name cipher: UTF-8 of name + "~X1", an RC4 pass, the bytes reversed, a
// VMPC pass with a fixed IV, then three bytes to four characters of the alphabet
// (a short last group padded with "~"). Deciphering runs the same passes in the
// opposite order; each pass is its own inverse for names, whose bytes are never 0.
// Names already on disk depend on every detail here, including the RC4 pass leaving
// a byte below 0x80 unchanged when it equals the keystream byte.
#include "core/NameCipher.h"

#include "core/FileKeys.h"
#include "core/PathName.h"
#include "core/TextConversion.h"

#include <cstring>
#include <vector>

namespace {

const wchar_t kAlphabet[] = L"hmDIJFo1aT8t6+jlXNu7OydveLVC5P324wSGcRYkZ9MHEbB0r!AfxKQigWsnqUzp";
const wchar_t kEndTag[] = L"~X1";

// SHA-512 of the ASCII text "Quorvel folder-name IV".
constexpr BYTE kNameIv[64] = {
    0x71, 0x5d, 0x74, 0x14, 0xad, 0xfd, 0x43, 0xe0, 0x79, 0x9e, 0x4e, 0xcd, 0x02, 0x9f, 0x8d, 0xec,
    0x1a, 0x27, 0xbf, 0xa9, 0x60, 0x10, 0x94, 0x30, 0xa7, 0x24, 0xb8, 0xa2, 0x21, 0x62, 0x6a, 0x19,
    0xa5, 0xc4, 0x98, 0xe3, 0xe8, 0x87, 0x58, 0x95, 0xe7, 0x25, 0xb2, 0xbb, 0x58, 0xa6, 0xcd, 0xc3,
    0x01, 0x76, 0x3f, 0xf0, 0xa4, 0x77, 0xe0, 0x88, 0x76, 0x91, 0x80, 0x68, 0x13, 0xe4, 0xb6, 0x71,
};

// A byte vector wiped when released: it holds name bytes and key-dependent state.
struct CWipedBytes : std::vector<BYTE> {
    using std::vector<BYTE>::vector;
    ~CWipedBytes()
    {
        if (!empty())
            SecureZeroMemory(data(), size());
    }
};

// Not empty, not "." or "..", and without a separator, a drive colon or a control
// character.
bool IsOnePlainName(const CString& name)
{
    if (name.IsEmpty() || name == L"." || name == L"..")
        return false;
    for (int i = 0; i < name.GetLength(); ++i)
        if (name[i] < 0x20 || name[i] == L'\\' || name[i] == L'/' || name[i] == L':')
            return false;
    return true;
}

} // namespace

int CNameCipher::KeyLength()
{
    return static_cast<int>(strnlen(reinterpret_cast<const char*>(g_nameKey), sizeof g_nameKey) % 256);
}

void CNameCipher::SwapBytes(BYTE& a, BYTE& b)
{
    BYTE t = a;
    a = b;
    b = t;
}

void CNameCipher::ReverseBytes(BYTE* data, size_t count)
{
    for (size_t i = 0, j = count; i + 1 < j; ++i, --j)
        SwapBytes(data[i], data[j - 1]);
}

void CNameCipher::ApplyRc4Pass(BYTE* data, size_t count, const BYTE* key, int keyLength)
{
    BYTE s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<BYTE>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keyLength]) & 255;
        SwapBytes(s[i], s[j]);
    }
    for (size_t n = 0, i = 0, j = 0; n < count; ++n) {
        i = (i + 1) & 255;
        j = (j + s[i]) & 255;
        SwapBytes(s[i], s[j]);
        BYTE z = s[(s[i] + s[j]) & 255];
        if (!(z == data[n] && data[n] < 0x80))
            data[n] ^= z;
    }
    SecureZeroMemory(s, sizeof s);
}

void CNameCipher::ApplyVmpcPass(BYTE* data, size_t count, const BYTE* key, int keyLength)
{
    ApplyVmpcKeyed(data, count, key, keyLength, kNameIv, sizeof kNameIv);
}

void CNameCipher::ApplyVmpcKeyed(BYTE* data, size_t count, const BYTE* key, int keyLength, const BYTE* iv,
                                 int ivLength)
{
    BYTE p[256];
    for (int i = 0; i < 256; ++i)
        p[i] = static_cast<BYTE>(i);
    BYTE s = 0;
    for (int m = 0; m < 768; ++m) {
        int x = m & 255;
        s = p[(s + p[x] + key[m % keyLength]) & 255];
        SwapBytes(p[x], p[s]);
    }
    if (ivLength >= 16 && ivLength <= 64) {
        for (int m = 0; m < 769; ++m) {
            int x = m & 255;
            s = p[(s + p[x] + iv[m % ivLength]) & 255];
            SwapBytes(p[x], p[s]);
        }
    }
    BYTE x = 0;
    for (size_t n = 0; n < count; ++n) {
        s = p[(s + p[x]) & 255];
        BYTE out = p[(p[p[s]] + 1) & 255];
        SwapBytes(p[x], p[s]);
        ++x;
        data[n] ^= out;
    }
    SecureZeroMemory(p, sizeof p);
}

int CNameCipher::FindAlphabetIndex(wchar_t ch)
{
    const wchar_t* at = ch ? wcschr(kAlphabet, ch) : nullptr;
    return at ? static_cast<int>(at - kAlphabet) : -1;
}

CString CNameCipher::EncryptName(LPCWSTR name) const
{
    const int k = KeyLength();
    if (k == 0)
        return name;
    CZipAutoBuffer utf8;
    int n = NameToUtf8(CString(name) + kEndTag, utf8);
    if (n <= 0)
        return name;
    CWipedBytes t(utf8.GetBuffer(), utf8.GetBuffer() + n);
    SecureZeroMemory(utf8.GetBuffer(), utf8.GetSize());
    CWipedBytes key(g_nameKey, g_nameKey + k);
    ApplyRc4Pass(t.data(), t.size(), key.data(), k);
    ReverseBytes(t.data(), t.size());
    ApplyVmpcPass(t.data(), t.size(), key.data(), k);

    CString out(L'{');
    for (size_t i = 0; i < t.size(); i += 3) {
        size_t r = t.size() - i < 3 ? t.size() - i : 3;
        BYTE b0 = t[i], b1 = r > 1 ? t[i + 1] : 0, b2 = r > 2 ? t[i + 2] : 0;
        const int index[4] = {b0 >> 2, ((b0 & 3) << 4) | (b1 >> 4), ((b1 & 15) << 2) | (b2 >> 6), b2 & 63};
        for (size_t c = 0; c < 4; ++c)
            out.AppendChar(c <= r ? kAlphabet[index[c]] : L'~');
    }
    out.AppendChar(L'}');
    return out;
}

CString CNameCipher::DecryptName(LPCWSTR name) const
{
    const int length = name ? static_cast<int>(wcslen(name)) : 0;
    const int k = KeyLength();
    if (length == 0 || name[0] != L'{' || name[length - 1] != L'}' || k == 0)
        return name;

    // Groups of four characters up to the first "~"; a short last group of c
    // characters gives c - 1 bytes. A character outside the alphabet counts as -1,
    // which garbles the bytes and fails the tag test below.
    CWipedBytes t;
    int idx[4];
    int have = 0;
    for (int i = 1; i < length - 1 && name[i] != L'~'; ++i) {
        idx[have++] = FindAlphabetIndex(name[i]);
        if (have == 4) {
            t.push_back(static_cast<BYTE>((idx[0] << 2) | (idx[1] >> 4)));
            t.push_back(static_cast<BYTE>(((idx[1] & 15) << 4) | (idx[2] >> 2)));
            t.push_back(static_cast<BYTE>(((idx[2] & 3) << 6) | idx[3]));
            have = 0;
        }
    }
    if (have >= 2)
        t.push_back(static_cast<BYTE>((idx[0] << 2) | (idx[1] >> 4)));
    if (have == 3)
        t.push_back(static_cast<BYTE>(((idx[1] & 15) << 4) | (idx[2] >> 2)));

    CWipedBytes key(g_nameKey, g_nameKey + k);
    ApplyVmpcPass(t.data(), t.size(), key.data(), k);
    ReverseBytes(t.data(), t.size());
    ApplyRc4Pass(t.data(), t.size(), key.data(), k);

    CString text;
    if (!t.empty())
        ZipBytesToWide(reinterpret_cast<const char*>(t.data()), static_cast<int>(t.size()), text, CP_UTF8);
    const int tag = static_cast<int>(wcslen(kEndTag));
    if (text.GetLength() < tag || text.Right(tag) != kEndTag)
        return name;
    // The tag is all that tells a good decipherment, and both passes are keystreams:
    // whoever sees one enciphered name can change its characters after the first
    // four (which hold the tag) into other name bytes that still decipher. Callers
    // rename folders to the result and build paths from it, so only what can be one
    // folder name is handed out; enciphering a real folder name never gives more.
    CString plain = text.Left(text.GetLength() - tag);
    return IsOnePlainName(plain) ? plain : CString(name);
}

CString CNameCipher::MapPath(LPCWSTR path, bool encrypt) const
{
    CString out;
    const wchar_t* p = path ? path : L"";
    for (;;) {
        const wchar_t* end = wcschr(p, L'\\');
        CString part = end ? CString(p, static_cast<int>(end - p)) : CString(p);
        if (!part.IsEmpty())
            part = encrypt ? EncryptName(part) : DecryptName(part);
        out += part;
        if (!end)
            return out;
        out.AppendChar(L'\\');
        p = end + 1;
    }
}

CString CNameCipher::EncryptPath(LPCWSTR path) const
{
    return MapPath(path, true);
}

CString CNameCipher::DecryptPath(LPCWSTR path) const
{
    return MapPath(path, false);
}

CString CNameCipher::DecryptPathName(LPCWSTR path) const
{
    if (!path)
        return CString();
    int start = PathNameStart(path);
    if (!IsCipheredName(path + start))
        return path;
    return CString(path, start) + DecryptName(path + start);
}

bool IsCipheredName(LPCWSTR name)
{
    size_t length = name ? wcslen(name) : 0;
    return length > 0 && name[0] == L'{' && name[length - 1] == L'}';
}

bool IsCipheredPathName(LPCWSTR path)
{
    return path && IsCipheredName(path + PathNameStart(path));
}
