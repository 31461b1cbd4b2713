#include "viewers/SecureTextSave.h"

#include "core/FileCipher.h"
#include "core/SecureRandom.h"

#include <shlwapi.h>

#include <cstring>

namespace {

// A new name in the original's folder: the original's name, a dot and 16 random hex
// digits, so that no existing file is touched.
CString MakeSiblingName(LPCWSTR path)
{
    BYTE random[8];
    SecureRandomBytes(random, sizeof random);
    CString name(path);
    name += L".";
    for (BYTE b : random)
        name.AppendFormat(L"%02x", b);
    return name + L".tmp";
}

bool WriteWholeFile(LPCWSTR path, const BYTE* data, size_t size)
{
    HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    while (ok && size) {
        DWORD chunk = size > (1u << 24) ? (1u << 24) : static_cast<DWORD>(size), written = 0;
        ok = ::WriteFile(file, data, chunk, &written, nullptr) && written == chunk;
        data += chunk;
        size -= chunk;
    }
    ok = ::FlushFileBuffers(file) && ok;
    ::CloseHandle(file);
    return ok;
}

// Keeps the original's attributes (a read-only file stays read-only after the move).
TextSaveResult ReplaceWith(LPCWSTR path, const CString& replacement)
{
    DWORD attributes = ::GetFileAttributesW(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        ::SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    if (!::MoveFileExW(replacement, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        if (attributes != INVALID_FILE_ATTRIBUTES)
            ::SetFileAttributesW(path, attributes);
        ::DeleteFileW(replacement);
        return TextSaveResult::CannotReplace;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES)
        ::SetFileAttributesW(path, attributes);
    return TextSaveResult::Ok;
}

} // namespace

TextSaveResult SaveEncryptedText(LPCWSTR path, const BYTE* data, size_t size, LPCWSTR storedName)
{
    if (!IsFileKeySet())
        return TextSaveResult::NoKey;
    if (size > CFileCipher::kMemoryLimit)
        return TextSaveResult::TooLarge;
    const CString sibling = MakeSiblingName(path);
    {
        CFileCipher cipher;
        int result = cipher.EncryptFromMemory(data, size, storedName, sibling, TRUE);
        if (result != 0) {
            ::DeleteFileW(sibling);
            return result == -1 ? TextSaveResult::NoKey : TextSaveResult::CannotWrite;
        }
    }
    // The new file must decrypt to exactly these bytes before it takes the original's place.
    {
        CFileCipher check;
        CString name;
        bool same = check.DecryptToMemory(sibling, name) == 0 && check.m_nDecryptedSize == size &&
                    (size == 0 || std::memcmp(check.m_pDecrypted, data, size) == 0) && name == storedName;
        if (!same) {
            ::DeleteFileW(sibling);
            return TextSaveResult::VerifyFailed;
        }
    }
    return ReplaceWith(path, sibling);
}

TextSaveResult SavePlainText(LPCWSTR path, const BYTE* data, size_t size)
{
    const CString sibling = MakeSiblingName(path);
    if (!WriteWholeFile(sibling, data, size)) {
        ::DeleteFileW(sibling);
        return TextSaveResult::CannotWrite;
    }
    return ReplaceWith(path, sibling);
}

CString DescribeTextSaveResult(TextSaveResult result)
{
    switch (result) {
    case TextSaveResult::Ok: return L"The file has been saved.";
    case TextSaveResult::NoKey: return L"No password is set: the file cannot be encrypted again. Enter the password first.";
    case TextSaveResult::CannotWrite: return L"The new file could not be written beside the original (is the folder read-only or the disk full?).";
    case TextSaveResult::VerifyFailed: return L"The encrypted file did not decrypt back to the text; the original file is unchanged.";
    case TextSaveResult::CannotReplace: return L"The original file could not be replaced (is it open in another program?).";
    case TextSaveResult::TooLarge: return L"The text is too large to be saved here.";
    }
    return CString();
}
