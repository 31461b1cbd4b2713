// Writing an edited text back to the file it came from, without ever leaving the file
// half written and, for an encrypted file, without plaintext on disk: the bytes go into
// a new file beside the original (encrypted from memory with the current key), the new
// file is checked (decrypted again and compared), and only then moved over the original.
// On any failure the new file is removed and the original stays as it was.
#pragma once

#include "framework/base/String.h"

#include <cstddef>

enum class TextSaveResult {
    Ok,
    NoKey,           // no password is set
    CannotWrite,     // the new file could not be created or written
    VerifyFailed,    // the new file does not read back to the text
    CannotReplace,   // the original could not be replaced
    TooLarge,
};

// Encrypts `data` under the stored name `storedName` and replaces `path` with it.
TextSaveResult SaveEncryptedText(LPCWSTR path, const BYTE* data, size_t size, LPCWSTR storedName);
// Writes `data` as it is and replaces `path` with it.
TextSaveResult SavePlainText(LPCWSTR path, const BYTE* data, size_t size);
// What went wrong, for the user.
CString DescribeTextSaveResult(TextSaveResult result);
