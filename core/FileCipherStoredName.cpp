// The original name inside header block 1. Writing shortens names of 116 characters
// or more to 115, keeping the extension, then cuts the UTF-8 form at a character
// boundary so that it fits the 117-byte field, again keeping the extension whole (the
// type of the file shows in the name); a NUL follows when there is room.
// Reading is lenient, because other writers cut names anywhere: up to the first NUL,
// an incomplete sequence at the end (a cut) dropped, anything else invalid shown as
// U+FFFD, so a stored name is never lost to a bad byte.
#include "core/FileCipher.h"

#include <cstring>

namespace {

// Names of 116 characters or more become their first (115 - extension length)
// characters followed by the extension; a surrogate pair is never split.
CString ShortenLongName(const CString& name)
{
    if (name.GetLength() < 116)
        return name;
    int dot = name.ReverseFind(L'.');
    CString ext = dot >= 0 ? name.Mid(dot) : CString();
    int keep = 115 - ext.GetLength();
    if (keep > 0 && IS_HIGH_SURROGATE(name[keep - 1]))
        --keep;
    return name.Left(keep) + ext;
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

int CFileCipher::StoredNameBytes(const CString& fullName, BYTE out[kStoredNameMax])
{
    const CString name = ShortenLongName(fullName);
    CZipAutoBuffer utf8;
    int count;
    if (!TextToUtf8(name, utf8, count) || count == 0)
        return 0;
    const BYTE* all = reinterpret_cast<const BYTE*>(utf8.GetBuffer());
    if (count <= kStoredNameMax) {
        memcpy(out, all, count);
        return count;
    }
    const int length = count - 1;  // without the NUL
    int extBytes = 0;
    int dot = name.ReverseFind(L'.');
    if (dot >= 0)
        extBytes = WideCharToMultiByte(CP_UTF8, 0, name.GetString() + dot, -1, nullptr, 0, nullptr, nullptr) - 1;
    int stored;
    if (extBytes > 0 && extBytes < kStoredNameMax && extBytes < length) {
        int titleBytes = length - extBytes;
        int keep = CutAtCharacter(all, titleBytes, kStoredNameMax - extBytes);
        memcpy(out, all, keep);
        memcpy(out + keep, all + titleBytes, extBytes);
        stored = keep + extBytes;
    } else {
        stored = CutAtCharacter(all, length, kStoredNameMax);
        memcpy(out, all, stored);
    }
    if (stored < kStoredNameMax)
        out[stored++] = 0;
    return stored;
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
