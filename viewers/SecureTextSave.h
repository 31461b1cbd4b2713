// Writing an edited text back to the file it came from, without ever leaving the file
// half written and, for an encrypted file, without plaintext on disk: the bytes go into
// a new file beside the original (encrypted from memory with the current key, with a
// recovery record when the original carried one), the new file is flushed to the drive
// and checked (decrypted again, its CRC tested and its text compared), and only then
// moved over the original. A read-only file is not written, and an encrypted file is
// never given another key: when the current key does not open the original, nothing is
// written, nor when its recovery record cannot be checked (it would be lost) or finds
// the one damaged block it could rebuild (a new record would make the damage
// permanent). On any failure the new file is removed and the original stays as it was.
#pragma once

#include "framework/base/String.h"

#include <windows.h>

#include <array>
#include <cstddef>

enum class TextSaveResult {
    Ok,
    NoKey,           // no password is set
    OtherKey,        // the current key does not open the file (the password has changed)
    Damaged,         // the key the text came under does not open the file: damaged, or not encrypted
    DataDamaged,     // the file's data failed its check (its CRC, or its recovery record finds a bad block)
    ReadOnly,        // the file is read-only
    CannotRead,      // the file cannot be read to check its key
    RecordUnchecked, // the file's recovery record cannot be checked, so it could not be renewed
    CannotWrite,     // the new file could not be created or written
    NotOnDrive,      // the new file did not reach the drive (its flush or close failed)
    NewNotOnDrive,   // a file new under its name did not reach the drive, or could not take the name
    VerifyFailed,    // the new file does not read back to the text
    CannotReplace,   // the original could not be replaced
    TooLarge,
};

// What a save did, with the system's reason when the new file did not reach the drive.
struct TextSaveOutcome {
    TextSaveOutcome(TextSaveResult r, DWORD e = ERROR_SUCCESS) : result(r), error(e) {}
    TextSaveResult result;
    DWORD error;
};

// A digest of the current file key, never the key itself. Taken when the text is read,
// it tells Save whether the key is still the one the text came under: the file format has
// no mark of its own, so a header that does not read under that key means the file
// changed, while under another key it means the password changed.
using FileKeyPrint = std::array<BYTE, 32>;
FileKeyPrint CurrentFileKeyPrint();

// Encrypts `data` under the stored name `storedName` and replaces `path` with it; the
// text was read from it under the key of `openedUnder`.
TextSaveOutcome SaveEncryptedText(LPCWSTR path, const BYTE* data, size_t size, LPCWSTR storedName,
                                  const FileKeyPrint& openedUnder);
// Writes `data` as it is and replaces `path` with it.
TextSaveOutcome SavePlainText(LPCWSTR path, const BYTE* data, size_t size);
// What went wrong with saving to `path`, for the user.
CString DescribeTextSaveResult(const TextSaveOutcome& outcome, LPCWSTR path);
