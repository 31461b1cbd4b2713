#include "zip/ZipStorage.h"

#include "zip/ZipException.h"
#include "zip/ZipMemFile.h"
#include "zip/ZipPlatform.h"

#include <algorithm>
#include <cstring>

namespace {

const BYTE kSpanningSignature[4] = {0x50, 0x4B, 0x07, 0x08};

} // namespace

CZipStorage::~CZipStorage()
{
    ReleaseNamesHandler();
}

CString CZipStorage::CurrentPath() const
{
    if (!m_pFile || m_pFile->IsUnopened())
        return CString();
    return m_pFile->GetFilePath();
}

void CZipStorage::RaiseStorageError(int code) const
{
    RaiseZipError(code, CurrentPath());
}

void CZipStorage::OpenArchiveFile(LPCWSTR path, int mode, ULONGLONG volumeSize)
{
    m_currentVolume = noVolume;
    if (m_writeBuffer.GetSize() != m_writeBufferSize)
        m_writeBuffer.Prepare(m_writeBufferSize);
    m_bufferedCount = 0;
    m_volumeWritten = 0;
    m_room = 0;
    m_bytesBeforeArchive = 0;
    m_bytesBeforeKnown = false;
    m_volumeSizes.clear();
    m_state = stateOpen | stateOwnFile;
    m_pFile = &m_internalFile;
    m_archivePath = path;
    m_pActiveCallback = nullptr;

    if (mode & modeCreate) {
        m_currentVolume = 0;
        if ((mode & (modeSplit | modeBinarySplit | modeSpanned)) == 0) {
            UINT flags = (mode & modeCreateAppend) == modeCreateAppend
                             ? CFile::modeNoTruncate | CFile::shareDenyWrite | CFile::modeReadWrite
                             : CFile::modeCreate | CFile::shareDenyWrite | CFile::modeReadWrite;
            m_internalFile.OpenPath(path, flags, true);
            // Appending to a file (a program stub, say) starts after its last byte.
            if ((mode & modeCreateAppend) == modeCreateAppend)
                m_internalFile.MoveToEnd();
            return;
        }
        if (mode & modeSpanned) {
            if (!m_pSpanCallback)
                RaiseZipError(CZipException::noVolumeCallback, path);
            if (!ZipIsRemovableDrive(path))
                RaiseZipError(CZipException::notRemovableDevice, path);
            m_state |= stateSpanned;
            m_pActiveCallback = m_pSpanCallback;
        } else {
            if (volumeSize == 0)
                RaiseZipError(CZipException::noVolumeSize, path);
            m_volumeSize = volumeSize;
            m_state |= (mode & modeBinarySplit) ? stateBinarySplit : stateSplit;
            CreateNamesHandler();
            m_pActiveCallback = m_pSplitCallback;
        }
        StartNextVolume(4);
        WriteBytes(kSpanningSignature, 4, true);
        return;
    }

    m_state |= stateExisting;
    bool readOnly = (mode & modeOpenReadOnly) == modeOpenReadOnly;
    if (readOnly)
        m_state |= stateReadOnly;
    m_internalFile.OpenPath(path,
                            CFile::modeNoTruncate | CFile::shareDenyWrite |
                                (readOnly ? CFile::modeRead : CFile::modeReadWrite),
                            true);
    if (mode & modeSpanned) {
        m_state |= stateSpanned;
    } else if (mode & modeBinarySplit) {
        m_state |= stateBinarySplit;
        CreateNamesHandler();
        WORD count = m_pNamesHandler->ReadVolumeCount(path);
        if (count == 0)
            RaiseStorageError(CZipException::damagedArchive);
        m_currentVolume = static_cast<WORD>(count - 1);
        if (count == 1) {
            // A one-volume binary split is a plain archive.
            ReleaseNamesHandler();
            m_state &= ~stateBinarySplit;
        } else {
            m_volumeSize = count - 1u;
            MeasureBinaryVolumes();
        }
    } else if (mode & modeSplit) {
        m_state |= stateSplit;
    }
}

void CZipStorage::OpenOnMemory(CZipMemFile* file, int mode)
{
    if (m_writeBuffer.GetSize() != m_writeBufferSize)
        m_writeBuffer.Prepare(m_writeBufferSize);
    m_bufferedCount = 0;
    m_volumeWritten = 0;
    m_bytesBeforeArchive = 0;
    m_bytesBeforeKnown = false;
    m_volumeSizes.clear();
    m_state = stateOpen;
    m_pFile = file;
    m_archivePath.Empty();
    m_pActiveCallback = nullptr;
    m_currentVolume = noVolume;
    if (mode & modeCreate) {
        m_currentVolume = 0;
        if ((mode & modeCreateAppend) == modeCreateAppend)
            file->MoveToEnd();
        else
            file->SetLength(0);
    } else {
        m_state |= stateExisting;
        if ((mode & modeOpenReadOnly) == modeOpenReadOnly)
            m_state |= stateReadOnly;
        file->RewindToStart();
    }
}

CString CZipStorage::CloseArchiveFile(bool written, bool normal)
{
    CString result;
    bool closed = false;
    if (written) {
        DrainWriteBuffer();
        if ((m_state & stateSplit) == stateSplit && !IsExisting()) {
            result = RenameLastVolume();
            closed = true;
        }
    }
    if (normal && result.IsEmpty()) {
        if ((m_state & stateSplit) == stateSplit && IsExisting() && m_pNamesHandler)
            result = m_pNamesHandler->MakeVolumePath(m_archivePath, static_cast<DWORD>(m_volumeSize) + 1,
                                                      CZipSplitNamesHandler::lastVolume |
                                                          CZipSplitNamesHandler::replaceExtension);
        else
            result = CurrentPath();
    }
    if (!closed && m_pFile && !m_pFile->IsUnopened()) {
        if (written && IsWritable())
            m_pFile->Flush();
        if (m_state & stateOwnFile)
            m_pFile->Close();
    }
    m_writeBuffer.FreeData();
    m_bufferedCount = 0;
    m_currentVolume = noVolume;
    m_state = 0;
    m_pFile = nullptr;
    m_bytesBeforeArchive = 0;
    m_bytesBeforeKnown = false;
    ReleaseNamesHandler();
    m_volumeSizes.clear();
    return result;
}

void CZipStorage::ReadBytes(void* buffer, DWORD count, bool atOnce)
{
    if (count == 0)
        return;
    char* out = static_cast<char*>(buffer);
    DWORD read = m_pFile->Read(out, count);
    while (read == 0) {
        if (!IsSegmented())
            RaiseStorageError(CZipException::damagedArchive);
        SwitchToVolume(static_cast<WORD>(m_currentVolume + 1));
        read = m_pFile->Read(out, count);
    }
    if (read == count)
        return;
    if (!IsSegmented() || (atOnce && !IsBinarySplit()))
        RaiseStorageError(CZipException::damagedArchive);
    while (read < count) {
        SwitchToVolume(static_cast<WORD>(m_currentVolume + 1));
        DWORD n = m_pFile->Read(out + read, count - read);
        if (n == 0)
            RaiseStorageError(CZipException::damagedArchive);
        read += n;
    }
}

void CZipStorage::WriteBytes(const void* buffer, DWORD count, bool atOnce)
{
    if (!IsSegmented()) {
        BufferBytes(buffer, count);
        return;
    }
    const char* in = static_cast<const char*>(buffer);
    bool whole = atOnce && !IsBinarySplit();
    while (count > 0) {
        ULONGLONG room = MakeRoom(whole ? count : 1);
        DWORD piece = static_cast<DWORD>(std::min<ULONGLONG>(room, count));
        BufferBytes(in, piece);
        in += piece;
        count -= piece;
    }
}

void CZipStorage::BufferBytes(const void* buffer, DWORD count)
{
    const char* in = static_cast<const char*>(buffer);
    DWORD size = m_writeBuffer.GetSize();
    if (size == 0) {
        WriteToFile(in, count);
        return;
    }
    while (count > 0) {
        if (m_bufferedCount == size)
            DrainWriteBuffer();
        DWORD n = std::min(size - m_bufferedCount, count);
        memcpy(m_writeBuffer.GetBuffer() + m_bufferedCount, in, n);
        m_bufferedCount += n;
        in += n;
        count -= n;
    }
}

void CZipStorage::DrainWriteBuffer()
{
    if (m_bufferedCount == 0)
        return;
    DWORD n = m_bufferedCount;
    m_bufferedCount = 0;
    WriteToFile(m_writeBuffer.GetBuffer(), n);
}

void CZipStorage::WriteToFile(const void* data, DWORD count)
{
    if (count == 0)
        return;
    m_pFile->Write(data, count);
    if (IsSegmented())
        m_volumeWritten += count;
    if (IsSpanned())
        m_room = std::min<ULONGLONG>(ZipDiskFreeSpace(CurrentPath()), 0xFFFFFFFFull);
}

ULONGLONG CZipStorage::RoomLeft() const
{
    ULONGLONG used = m_bufferedCount + (IsSpanned() ? 0 : m_volumeWritten);
    return m_room > used ? m_room - used : 0;
}

ULONGLONG CZipStorage::ArchivePosition() const
{
    ULONGLONG position = m_pFile->GetPosition() + m_bufferedCount;
    if (IsBinarySplit())
        position += BinaryVolumeStart(m_currentVolume);
    if (m_currentVolume == 0 || IsBinarySplit())
        position -= std::min(position, m_bytesBeforeArchive);
    return position;
}

ULONGLONG CZipStorage::BinaryVolumeStart(WORD volume) const
{
    ULONGLONG start = 0;
    for (WORD v = 0; v < volume && v < m_volumeSizes.size(); ++v)
        start += m_volumeSizes[v];
    return start;
}

void CZipStorage::SeekTo(WORD disk, ULONGLONG offset)
{
    if (IsBinarySplit()) {
        SwitchToVolume(0);
        SeekAcrossVolumes(static_cast<LONGLONG>(offset + m_bytesBeforeArchive), true);
        return;
    }
    SwitchToVolume(disk);
    m_pFile->MoveTo(static_cast<LONGLONG>(offset + (disk == 0 ? m_bytesBeforeArchive : 0)), CZipAbstractFile::begin);
}
