#include "viewers/EditorOpenFailure.h"

#include "core/FileCipher.h"

namespace {

constexpr int kNotOpened = -1;   // wrong key, over the memory limit, or data cut short
constexpr int kTooLarge = -5;    // an encrypted file larger than the cipher reads

enum class Cause { WrongPassword, TooLarge, CannotRead };

Cause CauseOfEncrypted(LPCWSTR path, int result)
{
    if (result == kTooLarge)
        return Cause::TooLarge;
    if (result != kNotOpened)
        return Cause::CannotRead;
    CString name;
    uint64_t length;
    if (!CFileCipher().ReadHeader(path, name, length))
        return Cause::WrongPassword;
    // The key opens the header: the text is too large, or it ends before its length.
    return length > CFileCipher::kMemoryLimit ? Cause::TooLarge : Cause::CannotRead;
}

} // namespace

CString DescribeEditorOpenFailure(LPCWSTR path, bool encrypted, int result)
{
    const Cause cause = encrypted ? CauseOfEncrypted(path, result)
                                  : result == kNotOpened ? Cause::TooLarge : Cause::CannotRead;
    switch (cause) {
    case Cause::WrongPassword:
        return L"The current active password cannot unlock this file. Click on 'Enter Password' to enter the "
               L"correct password";
    case Cause::TooLarge:
        return CString(path) + L"\n\nThe file is too large for the secure text editor, which opens texts of up to "
                               L"100 MB.";
    case Cause::CannotRead:
        break;
    }
    return CString(path) + L"\n\nThe file could not be read: it may be damaged, or another program may be using it.";
}

CString DescribeDamagedEditorText(LPCWSTR path, LPCWSTR name)
{
    return CString(path) + L"\n\nThe text of " + name +
           L" is damaged: it does not match the CRC stored with it when it was encrypted, so part of it is "
           L"wrong.\n\nIf the file was encrypted with a recovery record, \"Verify Recovery "
           L"Records\" and \"Repair Damaged Files\" in the Tools menu may restore it. Until then the text opens "
           L"read-only, so that saving cannot make the damage permanent.";
}
