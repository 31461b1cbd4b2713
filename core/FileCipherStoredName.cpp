// The original name inside header block 1. Writing keeps names of up to 115 characters
// and 117 bytes of UTF-8 as they are; a longer name is cut to fit, keeping its
// extension whole when it has one (the type of the file shows in the name), and the
// title left by the cut loses trailing dots and spaces, which Windows drops from a name.
// A NUL follows when there is room.
// Reading is lenient, because other writers cut names anywhere: up to the first NUL,
// an incomplete sequence at the end (a cut) dropped, anything else invalid shown as
// U+FFFD, so a stored name is never lost to a bad byte. The name a file decrypts to
// also loses trailing dots and spaces, which no file name can keep; a name that leaves
// nothing gives way to a plain one, since the content is there all the same.
#include "core/FileCipher.h"

#include <cstring>

namespace {

// The most characters a stored name keeps.
constexpr int kStoredNameChars = 115;
// The longest extension kept whole, in characters after its dot: long enough for every
// common type (".properties", ".appinstaller"), short enough that a shortened name keeps
// most of its title. A longer last part is ordinary text after a dot ("v1.2 notes ...").
constexpr int kMaxExtensionChars = 16;

// Where the extension of a name starts (its dot), or -1 when it has none: the part after
// the last dot is an extension when it is 1 to kMaxExtensionChars characters without a
// space.
int ExtensionStart(const CString& name)
{
    const int dot = name.ReverseFind(L'.');
    if (dot < 0)
        return -1;
    const int length = name.GetLength() - dot - 1;
    if (length < 1 || length > kMaxExtensionChars || name.Find(L' ', dot) >= 0)
        return -1;
    return dot;
}

// The UTF-8 form of `text` without its NUL, in `bytes`; its byte count.
int Utf8Of(const CString& text, CZipAutoBuffer& bytes)
{
    int count;
    if (!CFileCipher::TextToUtf8(text, bytes, count) || count == 0)
        return 0;
    return count - 1;
}

bool IsTrailingBlank(BYTE b)
{
    return b == '.' || b == ' ';
}

// The longest prefix of `bytes` (well-formed UTF-8, `length` bytes) of at most
// `budget` bytes that does not end inside a character.
int CutAtCharacter(const BYTE* bytes, int length, int budget)
{
    if (length <= budget)
        return length;
    int n = budget;
    while (n > 0 && (bytes[n] & 0xC0) == 0x80)
        --n;
    return n;
}

void AppendCodePoint(CString& text, uint32_t cp)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        text.AppendChar(static_cast<wchar_t>(0xD800 + (cp >> 10)));
        text.AppendChar(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        text.AppendChar(static_cast<wchar_t>(cp));
    }
}

} // namespace

bool CFileCipher::TextToUtf8(LPCWSTR text, CZipAutoBuffer& bytes, int& count)
{
    count = 0;
    bytes.FreeData();
    if (!text || !*text)
        return true;
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return false;
    bytes.Prepare(static_cast<DWORD>(size));
    if (WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.GetBuffer(), size, nullptr, nullptr) != size) {
        bytes.FreeData();
        return false;
    }
    count = size;
    return true;
}

int CFileCipher::StoredNameBytes(const CString& name, BYTE out[kStoredNameMax])
{
    const int dot = ExtensionStart(name);
    const CString extension = dot >= 0 ? name.Mid(dot) : CString();
    CString title = dot >= 0 ? name.Left(dot) : name;
    bool cut = false;
    if (title.GetLength() + extension.GetLength() > kStoredNameChars) {
        // The extension has at most 17 characters, so the title keeps 98 or more.
        int keep = kStoredNameChars - extension.GetLength();
        if (IS_HIGH_SURROGATE(title[keep - 1]))
            --keep;   // a surrogate pair is never split
        title = title.Left(keep);
        cut = true;
    }
    CZipAutoBuffer titleUtf8, extensionUtf8;
    int titleBytes = Utf8Of(title, titleUtf8);
    const int extensionBytes = Utf8Of(extension, extensionUtf8);
    const BYTE* titleData = reinterpret_cast<const BYTE*>(titleUtf8.GetBuffer());
    // The extension takes 49 bytes at most: the title always keeps room.
    const int room = kStoredNameMax - extensionBytes;
    if (titleBytes > room) {
        titleBytes = CutAtCharacter(titleData, titleBytes, room);
        cut = true;
    }
    // A cut that ends in a dot or a space would give a name that no file can carry.
    // Both are single bytes that never occur inside a multi-byte character.
    while (cut && titleBytes > 0 && IsTrailingBlank(titleData[titleBytes - 1]))
        --titleBytes;
    if (titleBytes > 0)
        memcpy(out, titleData, titleBytes);
    if (extensionBytes > 0)
        memcpy(out + titleBytes, extensionUtf8.GetBuffer(), extensionBytes);
    int stored = titleBytes + extensionBytes;
    if (stored > 0 && stored < kStoredNameMax)
        out[stored++] = 0;
    return stored;
}

CString CFileCipher::StoredNameText(const BYTE* bytes, int count, bool* substituted)
{
    CString name;
    Utf8ToText(bytes, count, name);
    name.TrimRight(L". ");
    if (substituted)
        *substituted = name.IsEmpty();
    if (name.IsEmpty())
        name = kUnnamedFileName;
    return name;
}

bool CFileCipher::Utf8ToText(const BYTE* bytes, int count, CString& text)
{
    text.Empty();
    if (count <= 0)
        return true;
    const int n = static_cast<int>(strnlen(reinterpret_cast<const char*>(bytes), count));
    int i = 0;
    while (i < n) {
        BYTE b = bytes[i];
        if (b < 0x80) {
            text.AppendChar(b);
            ++i;
            continue;
        }
        // Sequence length and the range of the second byte (which rules out overlong
        // forms, surrogates and values above U+10FFFF).
        int need;
        BYTE lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            if (b == 0xE0)
                lo = 0xA0;
            else if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            if (b == 0xF0)
                lo = 0x90;
            else if (b == 0xF4)
                hi = 0x8F;
        } else {
            text.AppendChar(0xFFFD);
            ++i;
            continue;
        }
        uint32_t cp = b & (0x3F >> need);
        int j = i + 1;
        bool bad = false;
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= n) {
                // A sequence that was cut at the end: dropped, unless nothing else
                // is left to show.
                if (text.IsEmpty())
                    text.AppendChar(0xFFFD);
                return true;
            }
            BYTE c = bytes[j];
            if (c < (k == 0 ? lo : 0x80) || c > (k == 0 ? hi : 0xBF)) {
                bad = true;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (bad)
            text.AppendChar(0xFFFD);  // one for the bytes consumed so far
        else
            AppendCodePoint(text, cp);
        i = j;
    }
    return true;
}
