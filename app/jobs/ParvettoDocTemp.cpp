// The document's temporary decryption: an encrypted file decrypted into the temporary
// folder so that the shell can open it with its default application, at once for small
// files and as a background job for large ones, whose output others may read while it
// grows (a player starts before the end). A copy this leaves behind after a failure or
// a stop is wiped, not only deleted, by the wipe list's rules.
#include "app/jobs/ParvettoDoc.h"

#include "app/jobs/JobFiles.h"
#include "app/jobs/TempFiles.h"
#include "app/jobs/TempWipeList.h"
#include "app/shell/MainFrame.h"
#include "core/FileCipher.h"
#include "core/FileIdentity.h"
#include "core/FileUtility.h"
#include "framework/CmdTarget.h"
#include "framework/base/MessageBox.h"
#include "framework/WinApp.h"

#include <cwchar>

namespace {

// Files above this size are decrypted by the background job; above the second size
// the caller is told that the file is large.
constexpr uint64_t kBackgroundSize = 10000000;
constexpr uint64_t kLargeSize = 20000000;

const wchar_t kWrongPassword[] =
    L"The current active password cannot unlock this file. Click on 'Enter Password' to enter the correct password";
const wchar_t kCutShort[] = L"The file is damaged: its data is cut short, so it cannot be decrypted.";

// The extension of a stored original name, when it can stand at the end of a file name:
// it becomes part of a path, so a name that would add a folder or a stream gives none.
CString StoredExtension(const CString& stored)
{
    int dot = stored.ReverseFind(L'.');
    if (dot < 0)
        return CString();
    CString extension = stored.Mid(dot);
    for (int i = 0; i < extension.GetLength(); ++i) {
        wchar_t c = extension[i];
        if (c < 32 || wcschr(L"\\/:*?\"<>|", c))
            return CString();
    }
    return extension;
}

// Results of CFileCipher that the temporary decryption tells apart.
constexpr int kCipherNotOpened = -1;
constexpr int kCipherCannotWrite = -3;
constexpr int kCipherCrcMismatch = -6;
constexpr int kCipherStopped = -8;

// Why the decrypted copy could not be written. The copy needs about as much room as the
// encrypted file (`needed`, 0 when unknown): a drive with less free space than that is
// full, which says more than a write error.
CString CopyWriteFailure(const CString& copy, uint64_t needed)
{
    const CString folder = FolderOf(copy);
    ULARGE_INTEGER available{};
    if (needed > 0 && ::GetDiskFreeSpaceExW(folder, &available, nullptr, nullptr) && available.QuadPart < needed)
        return L"The temporary drive is full: the decrypted file does not fit into " + folder +
               L" - free some space on that drive and try again.";
    return L"The decrypted file cannot be written into the temporary folder " + folder;
}

// Why a file did not decrypt, when neither a write nor the CRC failed: a header that
// gives its name under the key is the right password's, so the file ends too early.
const wchar_t* NotOpenedCause(CFileCipher& cipher, LPCWSTR path)
{
    return cipher.ReadStoredName(path).IsEmpty() ? kWrongPassword : kCutShort;
}

bool FileSize(LPCWSTR path, uint64_t& size)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path, GetFileExInfoStandard, &data))
        return false;
    size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

// Whether the last four characters, in lower case, are one of `extensions`.
template <size_t N>
bool EndsWithOneOf(const CString& path, const wchar_t* const (&extensions)[N])
{
    CString tail = path.GetLength() > 4 ? path.Right(4) : path;
    tail.MakeLower();
    for (const wchar_t* extension : extensions)
        if (tail == extension)
            return true;
    return false;
}

// Makes the decrypted copy `path` as an empty file (the empty file of the temporary
// name itself, `reserved`, when the copy has no type), and reads the identity of the
// file it is through the handle that made it: the wipe list knows the copy by it.
bool MakeCopy(const CString& path, bool reserved, CFileIdentity& made)
{
    HANDLE file = ::CreateFileW(path, FILE_READ_ATTRIBUTES | (reserved ? 0 : GENERIC_WRITE),
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                reserved ? OPEN_EXISTING : CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    made.Read(file);
    ::CloseHandle(file);
    if (!made.m_bKnown && !reserved)
        ::DeleteFileW(path);
    return made.m_bKnown;
}

// A new decrypted copy, made empty: the temporary name `reserved` (kept by the empty file
// made for it) followed by `extension`; `made` gets its identity. Empty when none could
// be made.
CString NewCopy(CParvettoDoc& doc, const CString& extension, CString& reserved, CFileIdentity& made)
{
    // A name that is on the wipe list may be written again by the program it was handed
    // to, and is wiped when it is; a name on disk is someone's file. Names passed over
    // keep their empty files until a free one is found, so none comes back.
    CStringArray passed;
    CString copy;
    for (int attempt = 0; attempt < 16 && copy.IsEmpty(); ++attempt) {
        reserved = doc.MakeTempFileName();
        if (reserved.IsEmpty())
            break;
        const CString candidate = reserved + extension;
        if (!doc.m_tempWipes.Contains(candidate) && MakeCopy(candidate, extension.IsEmpty(), made))
            copy = candidate;
        else
            passed.Add(reserved);
    }
    for (INT_PTR i = 0; i < passed.GetSize(); ++i)
        ::DeleteFileW(passed[i]);
    if (copy.IsEmpty())
        reserved.Empty();
    return copy;
}

// The identity of the file `target` names, made empty when there is none; unknown when
// it cannot be opened.
void ReadTargetIdentity(const CString& target, CFileIdentity& identity)
{
    HANDLE file = ::CreateFileW(target, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    identity.Read(file);
    ::CloseHandle(file);
}

// Wipes the streaming job's copy by the wipe list's rules: a file that replaced it is
// overwritten only when that name is its only one. False when the copy went without
// its overwrite: what it held may remain on the drive. One that is still there (held by
// the player) stays listed, and the list wipes it later.
bool WipeCopy(const CString& target, const CFileIdentity& made)
{
    ULONGLONG size = 0;
    return WipeTempCopy(target, made, size) != TempCopyWipe::NotOverwritten;
}

// Asks before a file of a program or script type is decrypted for opening: opening its
// copy runs it. Asked while nothing is decrypted yet, so that "No" leaves nothing behind.
// `extension` is the one the copy would carry.
bool MayOpenAsProgram(const CString& extension)
{
    if (!HasExecutableExtension(extension))
        return true;
    const CString question = L"The decrypted file is of the type \"" + extension +
                             L"\", which runs as a program when it is opened.\n\nOpen it anyway?";
    return AfxMessageBox(question, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

const wchar_t kCopyNotOverwritten[] =
    L"Error, the decrypted copy could not be overwritten before it went (what it held may still be readable on the "
    L"drive): ";

// The Image Preview pane of the main frame, when the main window is the frame.
void ShowInPreview(const CString& path, const CString& storedName)
{
    auto* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (!pFrame)
        return;
    if (storedName.IsEmpty())
        pFrame->ShowPreview(path);
    else
        pFrame->ShowEncryptedPreview(path, storedName);
}

} // namespace

bool HasMediaExtension(const CString& path)
{
    static const wchar_t* const kMedia[] = {L".vlc", L".mp4", L".avi", L".flv", L".mkv", L".mp3",
                                            L".mpv", L".m4v", L".wmv", L".mpg", L".mov", L".mts",
                                            L".wav", L".aac", L".ogg", L"flac", L"webm"};
    return EndsWithOneOf(path, kMedia);
}

bool HasPreviewExtension(const CString& path)
{
    static const wchar_t* const kImages[] = {L"jpeg", L".jpg", L".png", L".bmp", L".tif",
                                             L"tiff", L".gif", L".psd", L".pcx", L".tga"};
    return EndsWithOneOf(path, kImages);
}

bool HasExecutableExtension(const CString& path)
{
    // Types that Windows runs, or hands to an interpreter or installer, when opened; in
    // lower case, as the name's extension is compared. Also those whose program runs
    // code they carry: Python (where it is installed), Java Web Start, the sandbox's
    // configurations, browser applications, remote desktop connections, web archives
    // (scripts), and the databases that run macros as they open; and the disk images
    // that opening mounts as a drive, whose programs then run at a click.
    static const wchar_t* const kExecutable[] = {
        L".exe", L".com", L".bat", L".cmd", L".scr", L".pif", L".lnk", L".url", L".vbs", L".vbe",
        L".js", L".jse", L".wsf", L".wsh", L".ws", L".msi", L".msp", L".mst", L".ps1", L".psm1",
        L".hta", L".cpl", L".msc", L".jar", L".reg", L".inf", L".scf", L".application", L".gadget",
        L".appref-ms", L".chm", L".dll", L".sys", L".library-ms", L".settingcontent-ms", L".appx", L".msix",
        L".appinstaller", L".diagcab", L".website", L".searchconnector-ms", L".wsc", L".sct", L".xll",
        L".py", L".pyw", L".pyz", L".pyzw", L".pyc", L".pyo", L".jnlp", L".wsb", L".xbap", L".rdp",
        L".mht", L".mhtml", L".mdb", L".accdb", L".accde", L".accdr", L".mde", L".ade", L".adp",
        L".iso", L".img", L".vhd", L".vhdx"};
    // The shell ignores trailing dots and blanks of a name.
    CString name = path;
    name.TrimRight(L". ");
    const int dot = name.ReverseFind(L'.');
    if (dot < 0 || name.Find(L'\\', dot) >= 0)
        return false;
    CString extension = name.Mid(dot);
    extension.MakeLower();
    for (const wchar_t* entry : kExecutable)
        if (extension == entry)
            return true;
    return false;
}

bool IsFileFree(LPCWSTR path)
{
    HANDLE file = ::CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(file);
    return true;
}

CString CParvettoDoc::OpenEncryptedFile(LPCWSTR path, int& passwordEntered, int& background, int& large)
{
    passwordEntered = 0;
    background = 0;
    large = 0;
    ClearPreview();
    // A file without the encrypted-name form is opened as it is: no temporary copy, and
    // no password is needed for it.
    if (!IsEncryptedFilePath(path))
        return path;
    if (m_password.IsEmpty()) {
        EnterPassword(path);
        passwordEntered = 1;
        if (m_password.IsEmpty())
            return CString();
    }
    SetPassword(m_password);
    CFileCipher cipher;
    // The copy carries the original extension, which picks the default application. The
    // header gives the stored name without the content being decrypted.
    const CString extension = StoredExtension(cipher.ReadStoredName(path));
    if (!MayOpenAsProgram(extension))
        return CString();
    CWaitCursor wait;
    CString reserved;
    CFileIdentity made;
    const CString temporary = NewCopy(*this, extension, reserved, made);
    if (temporary.IsEmpty()) {
        wchar_t folder[MAX_PATH] = {};
        ::GetTempPathW(MAX_PATH, folder);
        AfxMessageBox(CString(L"No decrypted copy can be made: no new file can be created in the temporary folder ") +
                          folder,
                      MB_OK | MB_ICONEXCLAMATION);
        return CString();
    }
    // The empty file goes when the copy goes, at the latest at the program's end. The
    // copy itself is listed only once it is handed to a program: until then nothing
    // wipes it, and whoever gives up on it discards it.
    m_tempWipes.AddUntilGone(reserved);
    m_tempWipes.Made(temporary, made);

    // A size that cannot be read leaves the file to the decryption, which reports it.
    uint64_t size = 0;
    const bool sized = FileSize(path, size);
    if (sized && size > kBackgroundSize) {
        large = size > kLargeSize ? 1 : 0;
        m_fromPath = path;
        m_toPath = temporary;
        m_toIdentity = made;
        background = 1;
        g_jobCode = OP_TEMP_DECRYPT;
        if (Start())
            return temporary;
        m_fromPath.Empty();
        m_toPath.Empty();
        m_toIdentity = CFileIdentity();
        background = large = 0;
        m_tempWipes.Discard(temporary);
        return CString();
    }

    CString name;
    BYTE crc[4];
    int result = cipher.ProcessFile(path, temporary, 1, name, crc, TRUE);
    if (result == 0 && name.IsEmpty())
        result = -1;
    if (result == 0 && CFileUtility::CanOpenForRead(temporary))
        return temporary;
    if (result == kCipherCrcMismatch)
        AfxMessageBox(L"CRC failed, the file may be damaged. If the file has a recovery record, you may try to "
                      L"repair it... (Menu Tools)",
                      MB_OK);
    else if (result == kCipherCannotWrite)
        AfxMessageBox(CopyWriteFailure(temporary, sized ? size : 0), MB_OK | MB_ICONEXCLAMATION);
    else
        AfxMessageBox(result == kCipherNotOpened ? NotOpenedCause(cipher, path) : kWrongPassword, MB_OK);
    // Whatever was decrypted before the failure (all of it when only the CRC failed) is
    // plaintext nobody will open.
    m_tempWipes.Discard(temporary);
    return CString();
}

bool CParvettoDoc::DoTempDecrypt()
{
    g_stopRequest = 0;
    NotifyBegin(L"DeCrypting Temporary");
    CString source = m_fromPath, target = m_toPath;
    CFileIdentity made = m_toIdentity;
    m_fromPath.Empty();
    m_toPath.Empty();
    m_toIdentity = CFileIdentity();
    // The copy is wiped by its identity, which is taken before any plaintext is in it:
    // the file OpenEncryptedFile made, or else the file the target names (made now when
    // there is none), which the decryption writes into.
    if (!made.m_bKnown)
        ReadTargetIdentity(target, made);

    int slash = target.ReverseFind(L'\\');
    LogText(LOG_STEP, L"File " + source + L" >>>> " + target.Mid(slash + 1));
    LogText(LOG_STEP, L"ASYNC Decrypting Large file - you can cancel any time");
    int asynchronous = 1;
    if (CWinApp* pApp = AfxGetApp())
        asynchronous = static_cast<int>(pApp->GetProfileInt(L"Settings", L"AsyncVideo", 1));
    LogText(LOG_INFO, L"Start Decrypting...");
    if (asynchronous && HasMediaExtension(target))
        LogText(LOG_INFO, L"Requesting FAST Asynchronous Playback");

    CFileCipher cipher;
    CString name;
    int result = cipher.DecryptToSharedFile(source, target, name);
    if (g_stopRequest) {
        // The views' early playback is theirs to stop: NOTIFY_STREAM_READY tells them
        // the file is not complete. A window's timers can only be killed by its own
        // thread.
        if (CFileUtility::GetPathKind(target) == 1) {
            LogText(LOG_ERROR, L"Stop received .... cleaning traces");
            if (!WipeCopy(target, made))
                LogText(LOG_ERROR, kCopyNotOverwritten + target);
        }
        result = kCipherStopped;
    }
    if (result == 0 && name.IsEmpty())
        result = -1;

    int keepLog = 0;
    if (result != 0) {
        uint64_t size = 0;
        if (result == kCipherStopped)
            LogText(LOG_ERROR, L"Aborted during decrypting.");
        else if (result == kCipherCannotWrite)
            LogText(LOG_ERROR, CopyWriteFailure(target, FileSize(source, size) ? size : 0));
        else
            LogText(LOG_ERROR, result == kCipherNotOpened ? NotOpenedCause(cipher, source) : kWrongPassword);
        // A partial plaintext is of no use to anyone.
        if (result != kCipherStopped && !WipeCopy(target, made))
            LogText(LOG_ERROR, kCopyNotOverwritten + target);
        keepLog = 1;
    } else if (CFileUtility::CanOpenForRead(target)) {
        LogText(LOG_SUCCESS, L"Finished decrypting with No Errors");
    }
    NotifyEnd(keepLog, L"Temporary Decrypt: ");
    NotifyStreamReady(result == 0);
    return true;
}

void CParvettoDoc::OnSelectionChanged(LPCWSTR path, LPCWSTR displayName)
{
    if (!AfxGetMainWnd())
        return;
    CString current(path);
    if (current == m_lastPreviewPath)
        return;
    m_lastPreviewPath = current;

    CFileCipher cipher;
    CString name;
    if (IsEncryptedFilePath(current)) {
        // The list marks encrypted items with a trailing "*"; the thumbnail browser
        // gives no name, so the stored one is read.
        name = displayName;
        if (name.IsEmpty())
            name = cipher.ReadStoredName(current);
        if (name.GetLength() < 2)
            return;
        name.TrimRight(L'*');
        if (HasPreviewExtension(name)) {
            ShowInPreview(current, name);
            return;
        }
    } else if (HasPreviewExtension(current)) {
        ShowInPreview(current, CString());
        return;
    }
    // Not an image: the preview is cleared, and selecting the item again clears it again.
    m_lastPreviewPath.Empty();
    ShowInPreview(CString(), CString());
}
