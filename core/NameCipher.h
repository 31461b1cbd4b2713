// CNameCipher: enciphers folder names (and the components of backup entry paths)
// under the password into "{...}" names built from a 64-character alphabet and "~",
// and deciphers them back. The key is g_nameKey read as a NUL-terminated string; an
// empty key leaves every name unchanged. The tag "~X1" appended before enciphering
// tells a successful decipherment from a wrong key. No state: any thread may call.
#pragma once

#include "framework/base/String.h"

#include <windows.h>

class CNameCipher {
public:
    // "{" + encoded text + "}", 2 + 4 * ceil((UTF-8 bytes + 3) / 3) characters; the
    // name unchanged when there is no key.
    CString EncryptName(LPCWSTR name) const;
    // The original name when `name` has the braces form, deciphers under the
    // current key and gives one plain name (not empty, not "." or "..", without "\",
    // "/", ":" or control characters); otherwise `name` unchanged.
    CString DecryptName(LPCWSTR name) const;
    // Every non-empty component between "\" separators enciphered (deciphered);
    // separators and empty components stay as they are.
    CString EncryptPath(LPCWSTR path) const;
    CString DecryptPath(LPCWSTR path) const;
    // The path with its last component deciphered when that has the braces form.
    CString DecryptPathName(LPCWSTR path) const;

private:
    static void ApplyRc4Pass(BYTE* data, size_t count, const BYTE* key, int keyLength);
    static void ReverseBytes(BYTE* data, size_t count);
    static void ApplyVmpcPass(BYTE* data, size_t count, const BYTE* key, int keyLength);
    static void ApplyVmpcKeyed(BYTE* data, size_t count, const BYTE* key, int keyLength, const BYTE* iv,
                               int ivLength);
    static void SwapBytes(BYTE& a, BYTE& b);
    static int FindAlphabetIndex(wchar_t ch);
    static int KeyLength();
    CString MapPath(LPCWSTR path, bool encrypt) const;
};

// True when the name is not empty and begins with "{" and ends with "}".
bool IsCipheredName(LPCWSTR name);
// IsCipheredName of the path's file name plus extension.
bool IsCipheredPathName(LPCWSTR path);
