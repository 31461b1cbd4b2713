#include "viewers/SecureTextSave.h"

#include "core/FileCipher.h"
#include "core/FileKeys.h"
#include "core/FileUtility.h"
#include "core/RecoveryRecord.h"
#include "core/SecureRandom.h"
#include "core/Sha256Digest.h"
#include "framework/base/FileBeside.h"

#include <shlwapi.h>

#include <cstring>

namespace {

// Results of CRecoveryRecord::Verify that Save tells apart; the others (0, 3, 4) find a
// record, good, damaged itself or finding more damage than it can rebuild.
constexpr int kNoRecord = 2;
constexpr int kOneBadBlock = 5;
constexpr int kRecordUnreadable = -1;
constexpr int kRecordNoMemory = -4;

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

// Writes the new file and flushes it to the drive.
TextSaveOutcome WriteWholeFile(LPCWSTR path, const BYTE* data, size_t size)
{
    HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return TextSaveResult::CannotWrite;
    bool ok = true;
    while (ok && size) {
        DWORD chunk = size > (1u << 24) ? (1u << 24) : static_cast<DWORD>(size), written = 0;
        ok = ::WriteFile(file, data, chunk, &written, nullptr) && written == chunk;
        data += chunk;
        size -= chunk;
    }
    if (!ok) {
        ::CloseHandle(file);
        return TextSaveResult::CannotWrite;
    }
    if (!CloseFlushed(file))
        return {TextSaveResult::NotOnDrive, ::GetLastError()};
    return TextSaveResult::Ok;
}

// The new file must be on the drive before it takes the original's place: the check
// and the rename see it whole in the system's memory even where the drive holds none
// of it, and a rename that reached the drive would then leave the name on a file of
// nothing, with the original gone.
TextSaveOutcome FlushNewFile(const CString& path)
{
    if (FlushToDrive(path))
        return TextSaveResult::Ok;
    return {TextSaveResult::NotOnDrive, ::GetLastError()};
}

// A read-only file is the user's word that it stays as it is.
bool IsReadOnly(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
}

// An encrypted original must open under the current key, so that the text goes back under
// the key it came under; its recovery record, if it has one, is renewed, and one that
// cannot be checked stops the save rather than go missing. A record that finds one damaged
// block stops it too: "Repair Damaged Files" can still rebuild that block, which a record
// renewed over the file would make impossible (the text in the window may hold the
// damage, when the file stores no CRC to have told it at opening).
TextSaveResult CheckEncryptedOriginal(LPCWSTR path, const FileKeyPrint& openedUnder, bool& hasRecord)
{
    hasRecord = false;
    CString name;
    uint64_t length;
    if (!CFileCipher().ReadHeader(path, name, length)) {
        HANDLE file = ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return TextSaveResult::CannotRead;
        ::CloseHandle(file);
        return CurrentFileKeyPrint() == openedUnder ? TextSaveResult::Damaged : TextSaveResult::OtherKey;
    }
    int badIndex, badCount;
    const int record = CRecoveryRecord().Verify(path, badIndex, badCount);
    if (record == kRecordUnreadable || record == kRecordNoMemory)
        return TextSaveResult::RecordUnchecked;
    if (record == kOneBadBlock)
        return TextSaveResult::DataDamaged;
    hasRecord = record != kNoRecord;
    return TextSaveResult::Ok;
}

// Moves the new file, on the drive, over the original, with the original's attributes.
TextSaveOutcome ReplaceWith(LPCWSTR path, const CString& replacement, DWORD attributes)
{
    if (PutFileInPlace(replacement, path, true, attributes))
        return TextSaveResult::Ok;
    ::DeleteFileW(replacement);
    return TextSaveResult::CannotReplace;
}

} // namespace

FileKeyPrint CurrentFileKeyPrint()
{
    CSha256Digest digest;
    digest.AddData(g_fileKey, 4 * sizeof(DWORD));
    FileKeyPrint print;
    digest.Finish(print.data());
    return print;
}

TextSaveOutcome SaveEncryptedText(LPCWSTR path, const BYTE* data, size_t size, LPCWSTR storedName,
                                  const FileKeyPrint& openedUnder)
{
    if (!IsFileKeySet())
        return TextSaveResult::NoKey;
    if (size > CFileCipher::kMemoryLimit)
        return TextSaveResult::TooLarge;
    const DWORD attributes = ::GetFileAttributesW(path);
    if (IsReadOnly(attributes))
        return TextSaveResult::ReadOnly;
    bool hasRecord = false;
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        const TextSaveResult check = CheckEncryptedOriginal(path, openedUnder, hasRecord);
        if (check != TextSaveResult::Ok)
            return check;
    }
    const CString sibling = MakeSiblingName(path);
    {
        CFileCipher cipher;
        int result = cipher.EncryptFromMemory(data, size, storedName, sibling, TRUE);
        if (result == 0 && hasRecord && CRecoveryRecord().Append(sibling) != 0)
            result = -3;
        if (result != 0) {
            ::DeleteFileW(sibling);
            return result == -1 ? TextSaveResult::NoKey : TextSaveResult::CannotWrite;
        }
    }
    const TextSaveOutcome flushed = FlushNewFile(sibling);
    if (flushed.result != TextSaveResult::Ok) {
        ::DeleteFileW(sibling);
        return flushed;
    }
    // The new file must decrypt to exactly these bytes, under a CRC that matches them, before
    // it takes the original's place.
    {
        CFileCipher check;
        CString name;
        bool same = check.DecryptToMemory(sibling, name, TRUE) == 0 && check.m_nDecryptedSize == size &&
                    (size == 0 || std::memcmp(check.m_pDecrypted, data, size) == 0) && name == storedName;
        if (!same) {
            ::DeleteFileW(sibling);
            return TextSaveResult::VerifyFailed;
        }
    }
    return ReplaceWith(path, sibling, attributes);
}

TextSaveOutcome SavePlainText(LPCWSTR path, const BYTE* data, size_t size)
{
    const DWORD attributes = ::GetFileAttributesW(path);
    if (IsReadOnly(attributes))
        return TextSaveResult::ReadOnly;
    const CString sibling = MakeSiblingName(path);
    const TextSaveOutcome written = WriteWholeFile(sibling, data, size);
    if (written.result != TextSaveResult::Ok) {
        ::DeleteFileW(sibling);
        return written;
    }
    return ReplaceWith(path, sibling, attributes);
}

CString DescribeTextSaveResult(const TextSaveOutcome& outcome, LPCWSTR path)
{
    switch (outcome.result) {
    case TextSaveResult::Ok: return L"The file has been saved.";
    case TextSaveResult::NoKey: return L"No password is set: the file cannot be encrypted again. Enter the password first.";
    case TextSaveResult::OtherKey:
        return L"The current password does not open this file: the password has changed since the file was opened. "
               L"Enter the file's password to save it; the file is unchanged.";
    case TextSaveResult::Damaged:
        return L"The file no longer opens under the password it was opened with: it is damaged, or it is not an "
               L"encrypted file (another program may have replaced it). The file is unchanged.";
    case TextSaveResult::DataDamaged:
        return L"The file is damaged: its data does not match the CRC or the recovery record stored with it. Saving "
               L"over it would make the damage permanent, so the file is unchanged. If it was encrypted with a recovery record, \"Verify "
               L"Recovery Records\" and \"Repair Damaged Files\" in the Tools menu may restore it; Save Decrypted As "
               L"writes the text to a new file.";
    case TextSaveResult::ReadOnly: return L"The file is read-only; it is unchanged.";
    case TextSaveResult::CannotRead: return L"The file could not be read (is it open in another program?); it is unchanged.";
    case TextSaveResult::RecordUnchecked:
        return L"The file's recovery record could not be checked (is the file open in another program, or is memory "
               L"short?), so it could not be renewed. The file is unchanged.";
    case TextSaveResult::CannotWrite: return L"The new file could not be written beside the original (is the folder read-only or the disk full?).";
    case TextSaveResult::NotOnDrive:
        return L"The new version of " + CString(path) + L" could not be written to the drive: " +
               CFileUtility::SystemErrorText(outcome.error) + L". The file is unchanged.";
    case TextSaveResult::NewNotOnDrive:
        return CString(path) + L" could not be written to the drive: " + CFileUtility::SystemErrorText(outcome.error) +
               L". The file was not created.";
    case TextSaveResult::VerifyFailed: return L"The encrypted file did not decrypt back to the text; the original file is unchanged.";
    case TextSaveResult::CannotReplace: return L"The original file could not be replaced (is it open in another program?).";
    case TextSaveResult::TooLarge: return L"The text is too large to be saved here.";
    }
    return CString();
}
