// Adding files and folders: the entry write cycle and the direct path of AppendFile.
#include "zip/ZipArchive.h"

#include "zip/ZipDeflateAhead.h"
#include "zip/ZipException.h"
#include "zip/ZipFile.h"
#include "zip/ZipPlatform.h"

#include <ctime>

// Sets the archive's password aside (for folders and empty files) and restores it.
class CZipPasswordSuspender {
public:
    CZipPasswordSuspender(CZipArchive& archive) : m_archive(archive) {}
    ~CZipPasswordSuspender() { Restore(); }
    CZipPasswordSuspender(const CZipPasswordSuspender&) = delete;
    CZipPasswordSuspender& operator=(const CZipPasswordSuspender&) = delete;

    void Suspend()
    {
        if (m_suspended || m_archive.m_password.GetSize() == 0 || !m_archive.IsIdle())
            return;
        // The bytes are kept as they are, so that any code page survives the round trip.
        m_saved = m_archive.m_password;
        SecureZeroMemory(m_archive.m_password.GetBuffer(), m_archive.m_password.GetSize());
        m_archive.m_password.FreeData();
        m_suspended = true;
    }
    void Restore()
    {
        if (!m_suspended)
            return;
        m_archive.m_password = m_saved;
        SecureZeroMemory(m_saved.GetBuffer(), m_saved.GetSize());
        m_saved.FreeData();
        m_suspended = false;
    }

private:
    CZipArchive& m_archive;
    CZipAutoBuffer m_saved;
    bool m_suspended = false;
};

bool CZipArchive::BeginEntryWrite(CZipFileHeader& templ, int level, WORD replaceIndex)
{
    if (!IsOpen() || !m_storage.IsWritable() || m_state != stateIdle || GetEntryCount() == 0xFFFF)
        return false;
    if (templ.m_hostSystem != m_hostSystem) {
        DWORD attributes = templ.GetSystemAttributes();
        templ.m_hostSystem = static_cast<BYTE>(m_hostSystem);
        templ.SetSystemAttributes(attributes);
    }
    if (templ.m_dosTime == 0 && templ.m_dosDate == 0)
        templ.SetModificationTime(time(nullptr), false);
    bool folder = templ.IsFolderEntry();
    CString name = templ.GetEntryName(false);
    if (folder && (name.IsEmpty() || (name[name.GetLength() - 1] != L'\\' && name[name.GetLength() - 1] != L'/')))
        templ.SetEntryName(name + L'\\');
    if (name.IsEmpty()) {
        CString made;
        made.Format(L"file%u", static_cast<unsigned>(GetEntryCount()));
        templ.SetEntryName(made);
    }
    if (m_password.GetSize() && m_encryptionMethod != CZipFileHeader::encryptionNone) {
        templ.m_encryptionMethod = CZipFileHeader::encryptionTraditional;
        MakeCryptograph(templ.m_encryptionMethod);
    } else {
        templ.m_encryptionMethod = CZipFileHeader::encryptionNone;
        delete m_pCryptograph;
        m_pCryptograph = nullptr;
    }
    if (level < -1 || level > 9)
        level = -1;
    templ.m_method = m_compressionMethod;
    if (level != 0 && m_compressionMethod == 0)
        level = 0;
    if (level == 0 || folder) {
        templ.m_method = 0;
        level = 0;
    }
    MakeCompressor(templ.m_method);
    CZipFileHeader* header = m_centralDir.AddNewEntry(templ, replaceIndex, level, false);
    if (replaceIndex != 0xFFFF && m_centralDir.IsValidIndex(replaceIndex))
        MakeSpaceFor(replaceIndex,
                     static_cast<ULONGLONG>(header->LocalHeaderLength()) + header->m_localCompressedSize +
                         header->DescriptorSize(&m_storage),
                     header->GetEntryName(false));
    header->WriteLocal(&m_storage);
    if (m_pCryptograph)
        m_pCryptograph->PrepareEncryption(m_password, *header, m_storage);
    m_pCompressor->BeginCompression(level, header, m_pCryptograph);
    m_state = stateWriting;
    return true;
}

bool CZipArchive::WriteEntryData(const void* data, DWORD count)
{
    if (m_state != stateWriting)
        return false;
    m_pCompressor->Compress(data, count);
    return true;
}

bool CZipArchive::EndEntryWrite(bool afterException)
{
    if (m_state != stateWriting)
        return false;
    m_pCompressor->EndCompression(afterException);
    if (afterException) {
        m_centralDir.m_pOpenedFile = nullptr;
    } else {
        if (m_pCryptograph)
            m_pCryptograph->EndEncryption(*m_centralDir.m_pOpenedFile, m_storage);
        m_centralDir.CloseNewEntry();
    }
    m_state = stateIdle;
    delete m_pCryptograph;
    m_pCryptograph = nullptr;
    return true;
}

void CZipArchive::AbandonEntryWrite()
{
    m_pCompressor->EndCompression(true);
    m_centralDir.m_pOpenedFile = nullptr;
    m_state = stateIdle;
    delete m_pCryptograph;
    m_pCryptograph = nullptr;
}

bool CZipArchive::RemoveLastIfNoGain(bool force)
{
    if (GetEntryCount() == 0)
        return false;
    CZipFileHeader* last = m_centralDir.GetHeader(static_cast<WORD>(GetEntryCount() - 1));
    if (!force && last->CompressedNotLarger())
        return false;
    m_centralDir.RemoveLastEntry(last);
    return true;
}

bool CZipArchive::AppendFile(CZipAddRequest& request)
{
    if (request.m_bufferSize == 0)
        return false;
    CString path;
    if (request.m_pSource) {
        path = request.m_pSource->GetFilePath();
    } else {
        path = request.m_path;
        path.TrimRight(L"\\/");
        if (path.IsEmpty())
            return false;
    }
    WORD replace = request.m_replaceIndex;
    if (!CheckReplaceIndex(replace))
        return false;

    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    time_t modified = 0;
    if (request.m_pSource) {
        modified = time(nullptr);
    } else {
        if (!ZipGetAttributes(path, attributes))
            RaiseArchiveError(CZipException::fileError, path);
        ZipGetFileTimes(path, &modified, nullptr);
    }
    bool folder = !request.m_pSource && (attributes & FILE_ATTRIBUTE_DIRECTORY);

    CZipFileHeader header;
    header.m_hostSystem = static_cast<BYTE>(m_hostSystem);
    header.SetSystemAttributes(attributes);
    if (request.m_nameInArchive.IsEmpty())
        request.m_nameInArchive = NameInArchive(path, request.m_fullPath, folder ? 0 : 1);
    header.SetEntryName(request.m_nameInArchive);
    header.SetModificationTime(modified, false);
    CString name = request.m_nameInArchive;

    CZipPasswordSuspender password(*this);
    if (folder) {
        CZipActionCallback* callback = GetCallback(CZipActionCallback::kindAdd);
        if (callback) {
            callback->BeginReport(name, path);
            callback->SetReportTotal(0);
        }
        if (request.m_smartness & CZipAddRequest::smartFolderPlain)
            password.Suspend();
        bool ok = BeginEntryWrite(header, 0, replace);
        if (ok)
            EndEntryWrite(false);
        if (callback)
            callback->EndReport();
        return ok;
    }

    int level = m_compressionMethod == 0 ? 0 : request.m_level;
    bool encrypted = m_password.GetSize() && m_encryptionMethod != CZipFileHeader::encryptionNone;
    bool trial = level != 0 && (((request.m_smartness & CZipAddRequest::smartStoreIfNoGain) && m_storage.IsSegmented()) ||
                                replace != 0xFFFF);
    bool sizeKnown = false;
    ULONGLONG size = 0;
    if (((request.m_smartness & CZipAddRequest::smartStoreTiny) && level != 0) ||
        ((request.m_smartness & CZipAddRequest::smartEmptyPlain) && encrypted) || trial) {
        if (request.m_pSource) {
            size = request.m_pSource->GetLength();
            sizeKnown = true;
        } else {
            sizeKnown = ZipGetDiskFileSize(path, size);
        }
    }
    if (sizeKnown && size == 0 && (request.m_smartness & CZipAddRequest::smartEmptyPlain))
        password.Suspend();
    if (sizeKnown && size < 5 && (request.m_smartness & CZipAddRequest::smartStoreTiny))
        level = 0;
    if (!sizeKnown) {
        trial = false;
        if (replace != 0xFFFF)
            level = 0;
    }
    if (trial && level != 0) {
        int result = AddThroughTrial(request, size);
        if (result >= 0)
            return result != 0;
    }

    CZipFile diskFile;
    CZipAbstractFile* source = request.m_pSource;
    if (source) {
        source->RewindToStart();
    } else {
        if (!diskFile.OpenPath(path, CFile::modeRead | CFile::shareDenyNone, false))
            return false;
        source = &diskFile;
    }
    if (!sizeKnown)
        size = source->GetLength();
    if (size > 0xFFFFFFFFull)
        RaiseArchiveError(CZipException::fileTooLarge, path);
    if (level == 0)
        header.m_localCompressedSize = header.m_localUncompressedSize = static_cast<DWORD>(size);
    if (!BeginEntryWrite(header, replace != 0xFFFF ? 0 : level, replace))
        return false;

    CZipActionCallback* callback = GetCallback((request.m_smartness & CZipAddRequest::smartStoredRetry)
                                                   ? CZipActionCallback::kindAddStored
                                                   : CZipActionCallback::kindAdd);
    if (callback) {
        callback->BeginReport(name, path);
        callback->SetReportTotal(size);
    }
    // A file deflated ahead goes in as it is; otherwise it is read and deflated here.
    CZipDeflatedFile ahead;
    const bool deflatedAhead = m_pAhead && !request.m_pSource && !callback && !m_pCryptograph &&
                               m_state == stateWriting && level == m_pAhead->Level() &&
                               request.m_bufferSize == m_pAhead->PieceSize() && m_pAhead->Take(path, ahead) &&
                               m_pCompressor->CompressDeflated(ahead.data.data(), ahead.data.size(), ahead.crc, ahead.size);
    CZipAutoBuffer buffer(deflatedAhead ? 0 : request.m_bufferSize);
    while (!deflatedAhead) {
        UINT n = source->Read(buffer.GetBuffer(), request.m_bufferSize);
        if (n > 0 && m_state == stateWriting)
            m_pCompressor->Compress(buffer.GetBuffer(), n);
        bool more = n == request.m_bufferSize;
        if (n > 0 && callback && !callback->Step(n)) {
            // Aborted: a half-read file is abandoned (and removed when that is safe);
            // a completely read one is finished.
            char probe;
            int code;
            if (more && source->Read(&probe, 1) == 1) {
                AbandonEntryWrite();
                if (!m_storage.IsSegmented() && replace == 0xFFFF && RemoveLastIfNoGain(true))
                    code = CZipException::actionAbortedSafely;
                else
                    code = CZipException::actionAborted;
            } else {
                code = EndEntryWrite(false) ? CZipException::actionAbortedSafely : CZipException::actionAborted;
            }
            callback->EndReport();
            RaiseZipError(code);
        }
        if (!more)
            break;
    }
    if (callback && !callback->LastStep()) {
        int code = EndEntryWrite(false) ? CZipException::actionAbortedSafely : CZipException::actionAborted;
        callback->EndReport();
        RaiseZipError(code);
    }
    EndEntryWrite(false);
    if (callback)
        callback->EndReport();

    if ((request.m_smartness & CZipAddRequest::smartStoreIfNoGain) && level != 0 && !m_storage.IsSegmented()) {
        diskFile.Close();
        if (RemoveLastIfNoGain(false)) {
            CZipAddRequest stored = request;
            stored.m_level = 0;
            stored.m_smartness = CZipAddRequest::smartStoredRetry;
            stored.m_replaceIndex = replace;
            password.Restore();
            return AppendFile(stored);
        }
    }
    return true;
}

void CZipArchive::DeflateAhead(std::vector<CString> paths, int level, DWORD pieceSize)
{
    m_pAhead.reset();
    if (IsOpen() && !paths.empty())
        m_pAhead = std::make_unique<CZipDeflateAhead>(std::move(paths), level, pieceSize);
}
