// Reading entries: the entry read cycle, testing and extraction.
#include "zip/ZipArchive.h"

#include "core/FileUtility.h"
#include "zip/ZipException.h"
#include "zip/ZipFile.h"
#include "zip/ZipPathComponent.h"
#include "zip/ZipPlatform.h"

#include <memory>

namespace {

// Clears a buffer that held decrypted data when it goes out of scope.
struct WipeOnExit {
    CZipAutoBuffer& buffer;
    bool wipe;
    ~WipeOnExit()
    {
        if (wipe)
            SecureZeroMemory(buffer.GetBuffer(), buffer.GetSize());
    }
};

} // namespace

bool CZipArchive::BeginEntryRead(WORD index)
{
    if (!IsOpen() || m_storage.IsNewSegmented() || m_state != stateIdle || !m_centralDir.IsValidIndex(index))
        return false;
    m_centralDir.OpenLocal(index);
    CZipFileHeader* header = m_centralDir.m_pOpenedFile;
    if (header->m_method != 0 && header->m_method != 8) {
        m_centralDir.m_pOpenedFile = nullptr;
        return false;
    }
    if (header->IsEncrypted()) {
        if (m_password.GetSize() == 0)
            RaiseArchiveError(CZipException::wrongPassword);
        MakeCryptograph(header->m_encryptionMethod);
        if (!m_pCryptograph->PrepareDecryption(m_password, *header, m_storage,
                                               (m_centralDir.m_checkMask & CZipCentralDir::checkPasswordByte) != 0))
            RaiseArchiveError(CZipException::wrongPassword);
    } else {
        delete m_pCryptograph;
        m_pCryptograph = nullptr;
    }
    MakeCompressor(header->m_method);
    m_pCompressor->BeginDecompression(header, m_pCryptograph);
    m_state = stateReading;
    return true;
}

DWORD CZipArchive::ReadEntryData(void* buffer, DWORD count)
{
    if (m_state != stateReading)
        return 0;
    return m_pCompressor->Decompress(buffer, count);
}

int CZipArchive::EndEntryRead(LPCWSTR extractedPath, bool afterException)
{
    if (m_state != stateReading)
        return 0;
    CZipFileHeader* header = m_centralDir.m_pOpenedFile;
    int result = 1;
    if (afterException) {
        m_pCompressor->EndDecompression(true);
    } else {
        if (m_pCompressor->UncompressedLeft() > 0)
            result = -1;
        else if (!(m_centralDir.m_checkMask & CZipCentralDir::checkCrc) && m_pCompressor->RunningCrc() != header->m_crc32)
            RaiseArchiveError(CZipException::crcMismatch);
        m_pCompressor->EndDecompression(false);
        if (extractedPath) {
            time_t modified = header->GetModificationTime();
            if (!ZipSetFileTimes(extractedPath, &modified, &header->m_ntfsCreated, &header->m_ntfsAccessed) ||
                !ZipSetAttributes(extractedPath, header->GetSystemAttributes()))
                result = -2;
        }
        if (m_pCryptograph)
            m_pCryptograph->EndDecryption(*header, m_storage);
        if (!(m_centralDir.m_checkMask & CZipCentralDir::checkDescriptor) && !header->CheckDataDescriptor(&m_storage))
            RaiseArchiveError(CZipException::damagedArchive);
    }
    m_centralDir.m_pOpenedFile = nullptr;
    m_state = stateIdle;
    delete m_pCryptograph;
    m_pCryptograph = nullptr;
    return result;
}

bool CZipArchive::VerifyEntry(WORD index, DWORD bufferSize)
{
    if (!IsOpen() || m_storage.IsNewSegmented() || bufferSize == 0)
        return false;
    if (index >= GetEntryCount())
        AfxThrowInvalidArgException();
    CZipFileHeader* header = m_centralDir.GetHeader(index);
    CZipActionCallback* callback = GetCallback(CZipActionCallback::kindTest);
    if (callback)
        callback->BeginReport(header->GetEntryName(false), nullptr);
    if (header->IsFolderEntry()) {
        bool empty = header->m_compressedSize == 0 && header->m_uncompressedSize == 0;
        bool emptyEncrypted = header->IsEncrypted() && header->m_compressedSize == 12 && header->m_uncompressedSize == 0;
        if (!empty && !emptyEncrypted)
            RaiseZipError(CZipException::folderWithData);
        if (callback)
            callback->EndReport();
        return true;
    }
    if (callback)
        callback->SetReportTotal(header->m_uncompressedSize);
    try {
        if (!BeginEntryRead(index)) {
            if (callback)
                callback->EndReport();
            return false;
        }
        CZipAutoBuffer buffer(bufferSize);
        WipeOnExit wipe{buffer, header->IsEncrypted()};
        for (;;) {
            DWORD n = m_pCompressor->Decompress(buffer.GetBuffer(), bufferSize);
            if (n == 0)
                break;
            if (callback && !callback->Step(n)) {
                int code = CZipException::actionAborted;
                if (m_pCompressor->UncompressedLeft() == 0 && EndEntryRead(nullptr, false) == 1)
                    code = CZipException::actionAbortedSafely;
                callback->EndReport();
                RaiseZipError(code);
            }
        }
        if (callback && !callback->LastStep()) {
            int code = EndEntryRead(nullptr, false) == 1 ? CZipException::actionAbortedSafely
                                                         : CZipException::actionAborted;
            callback->EndReport();
            RaiseZipError(code);
        }
        if (EndEntryRead(nullptr, false) != 1)
            RaiseZipError(CZipException::damagedArchive);
    } catch (...) {
        EndEntryRead(nullptr, true);
        throw;
    }
    if (callback)
        callback->EndReport();
    return true;
}

int CZipArchive::FinishExtractedFile(CZipFile& file, bool flush)
{
    CZipFileHeader* header = m_centralDir.m_pOpenedFile;
    time_t modified = header->GetModificationTime();
    int result = ZipSetHandleTimes(file.m_hFile, &modified, &header->m_ntfsCreated, &header->m_ntfsAccessed) ? 1 : -2;
    if (flush)
        file.Flush();
    file.Close();
    int read = EndEntryRead(nullptr, false);
    return read != 1 ? read : result;
}

namespace {

// The temporary file of an extraction: removed unless it was moved into place. The
// plaintext of an encrypted entry (one that failed its check, or whose extraction
// stopped) is overwritten before it goes.
struct TempExtraction {
    CString path;
    CZipFile file;
    bool wipe = false;
    ~TempExtraction()
    {
        file.Abort();
        if (path.IsEmpty())
            return;
        if (wipe)
            CFileUtility::SecureDelete(ZipLongPathForm(path, false));
        ZipDeleteDiskFile(0, path, false);
    }
};

// True when a safe relative name (ZipIsSafeRelativeName) has no component but "."
// and empty ones: "/" and "./" name the destination folder itself.
bool NamesOnlyTheFolder(const CString& relative)
{
    CString rest = relative;
    rest.Remove(L'.');
    rest.Remove(L'\\');
    rest.Remove(L'/');
    return rest.IsEmpty();
}

} // namespace

bool CZipArchive::UnpackEntry(WORD index, LPCWSTR folder, bool fullPath, LPCWSTR newName, int overwrite,
                              DWORD bufferSize)
{
    if ((bufferSize == 0 && !folder) || !IsOpen() || !m_centralDir.IsValidIndex(index))
        return false;
    if (bufferSize == 0)
        bufferSize = 65536;
    CZipFileHeader* header = m_centralDir.GetHeader(index);
    CString entryName = header->GetEntryName(false);
    // Nothing is written outside the destination folder.
    const CString relative = DestinationPath(entryName, nullptr, fullPath, newName);
    if (!ZipIsSafeRelativeName(relative))
        RaiseArchiveError(CZipException::damagedArchive);
    CString target = DestinationPath(entryName, folder, fullPath, newName);
    CZipActionCallback* callback = GetCallback(CZipActionCallback::kindExtract);
    if (callback)
        callback->BeginReport(entryName, target);

    if (header->IsFolderEntry()) {
        if (callback)
            callback->SetReportTotal(0);
        // The entry's attributes (hidden, system, read-only) go only on a folder made
        // here: never on the destination itself, nor on a folder or file that was
        // already there. A file in the way, or a folder that cannot be made, fails
        // the entry.
        if (!NamesOnlyTheFolder(relative)) {
            int kind = ZipPathKind(target);
            if (kind == 1) {
                SetLastError(ERROR_ALREADY_EXISTS);
                RaiseZipError(CZipException::fileError, target);
            }
            if (kind == 0) {
                if (!ZipCreateFolderChain(target))
                    RaiseZipError(CZipException::fileError, target);
                SetFileAttributesW(ZipLongPathForm(target, true), header->GetSystemAttributes());
            }
        }
        if (callback)
            callback->EndReport();
        return true;
    }

    CString targetFolder = CZipPathComponent(target).FolderPart();
    if (!targetFolder.IsEmpty())
        ZipCreateFolderChain(targetFolder);
    int kind = ZipPathKind(target);
    if (kind == 1 && (overwrite & overwriteOnlyNewer)) {
        time_t entryTime = header->GetModificationTime();
        time_t diskTime = 0;
        if (entryTime > 0 && ZipGetFileTimes(target, &diskTime, nullptr) && diskTime > 0 && diskTime >= entryTime) {
            if (callback) {
                callback->SetReportTotal(header->m_uncompressedSize);
                bool go = callback->Step(header->m_uncompressedSize) && callback->LastStep();
                if (!go) {
                    callback->EndReport();
                    RaiseZipError(CZipException::actionAbortedSafely, target);
                }
                callback->EndReport();
            }
            return true;
        }
    }
    if (kind == -1)
        ZipDeleteDiskFile(overwrite, target, true);  // a folder in the way: refused as removal fails

    if (!BeginEntryRead(index))
        return false;
    if (callback)
        callback->SetReportTotal(header->m_uncompressedSize);

    // The entry goes to a temporary file beside the target, which replaces the target
    // only after the CRC check passed: a failed entry leaves the old file untouched.
    TempExtraction temp;
    temp.wipe = header->IsEncrypted();
    temp.path = ZipCreateSiblingTempFile(target);
    if (temp.path.IsEmpty())
        AfxThrowFileException(CFileException::accessDenied, static_cast<LONG>(GetLastError()), target);
    temp.file.OpenPath(temp.path, CFile::modeCreate | CFile::shareDenyWrite | CFile::modeWrite, true);

    CZipAutoBuffer buffer(bufferSize);
    WipeOnExit wipe{buffer, header->IsEncrypted()};
    bool aborted = false;
    for (;;) {
        DWORD n = m_pCompressor->Decompress(buffer.GetBuffer(), bufferSize);
        if (n == 0)
            break;
        temp.file.Write(buffer.GetBuffer(), n);
        if (callback && !callback->Step(n)) {
            aborted = true;
            break;
        }
    }
    if (!aborted && callback && !callback->LastStep())
        aborted = true;
    if (aborted && m_pCompressor->UncompressedLeft() > 0) {
        EndEntryRead(nullptr, true);
        callback->EndReport();
        RaiseZipError(CZipException::actionAborted, target);
    }
    // A file already under the target's name is replaced only by one that is on the
    // drive: renamed over it while the drive holds nothing of it yet, the new file
    // could be lost with the old one.
    int result = FinishExtractedFile(temp.file, ZipPathKind(target) == 1);
    if (aborted && result != 1) {
        callback->EndReport();
        RaiseZipError(CZipException::actionAborted, target);
    }
    if (result == -1)
        RaiseArchiveError(CZipException::damagedArchive, target);

    if (ZipPathKind(target) == 1) {
        if (overwrite & overwriteToRecycleBin) {
            ZipDeleteDiskFile(overwrite, target, true);
        } else {
            DWORD attributes = 0;
            if (ZipGetAttributes(target, attributes) && (attributes & FILE_ATTRIBUTE_READONLY)) {
                if (!(overwrite & overwriteReadOnly)) {
                    SetLastError(ERROR_ACCESS_DENIED);
                    RaiseZipError(CZipException::removeFailed, target);
                }
                ZipSetAttributes(target, FILE_ATTRIBUTE_ARCHIVE);
            }
        }
    }
    if (!MoveFileExW(ZipLongPathForm(temp.path, false), ZipLongPathForm(target, false), MOVEFILE_REPLACE_EXISTING))
        RaiseZipError(CZipException::renameFailed, target);
    temp.path.Empty();
    if (!ZipSetAttributes(target, header->GetSystemAttributes()) && result == 1)
        result = -2;
    if (callback)
        callback->EndReport();
    if (aborted)
        RaiseZipError(CZipException::actionAbortedSafely, target);
    return result == 1;
}
