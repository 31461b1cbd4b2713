// Volumes of segmented archives: starting, naming, switching and finishing them, and
// finding the end record (which may lie in an earlier binary-split volume).
#include "zip/ZipStorage.h"

#include "zip/ZipException.h"
#include "zip/ZipPlatform.h"

#include <algorithm>
#include <cstring>

namespace {

const BYTE kEndSignature[4] = {0x50, 0x4B, 0x05, 0x06};
const ULONGLONG kEndRecordWindow = 22 + 65535;

} // namespace

void CZipStorage::CreateNamesHandler()
{
    if ((m_state & stateSplit) != stateSplit || m_pNamesHandler)
        return;
    if (IsBinarySplit())
        m_pNamesHandler = new CZipBinSplitNamesHandler;
    else
        m_pNamesHandler = new CZipRegularSplitNamesHandler;
    m_ownsNamesHandler = true;
    m_pNamesHandler->BindArchivePath(m_archivePath);
}

void CZipStorage::ReleaseNamesHandler()
{
    if (m_ownsNamesHandler)
        delete m_pNamesHandler;
    m_pNamesHandler = nullptr;
    m_ownsNamesHandler = false;
}

CString CZipStorage::VolumeName(WORD volume, bool last) const
{
    if (!m_pNamesHandler)
        RaiseStorageError(CZipException::generalError);
    int flags = (last ? CZipSplitNamesHandler::lastVolume : 0) |
                (IsExisting() ? CZipSplitNamesHandler::replaceExtension : 0);
    return m_pNamesHandler->MakeVolumePath(m_archivePath, volume + 1u, flags);
}

bool CZipStorage::AskCallback(const CString& path, int code, LONGLONG needed, CString& answer, WORD volume)
{
    m_pActiveCallback->m_path = path;
    m_pActiveCallback->m_volume = static_cast<WORD>(volume + 1);
    m_pActiveCallback->m_code = static_cast<BYTE>(code);
    if (!m_pActiveCallback->OnVolume(needed))
        return false;
    answer = m_pActiveCallback->m_path.IsEmpty() ? path : m_pActiveCallback->m_path;
    return true;
}

ULONGLONG CZipStorage::MakeRoom(ULONGLONG needed)
{
    while (RoomLeft() < needed) {
        if ((m_state & stateSplit) != stateSplit || m_volumeWritten != 0 || m_bufferedCount != 0)
            StartNextVolume(needed);
        else
            m_room = needed;  // an empty split volume takes a record that is larger than the volume size
    }
    return RoomLeft();
}

void CZipStorage::StartNextVolume(ULONGLONG needed)
{
    DrainWriteBuffer();
    if (m_volumeWritten != 0) {
        ++m_currentVolume;
        m_volumeWritten = 0;
        if (m_currentVolume >= (IsSpanned() ? 999 : 0xFFFF))
            RaiseStorageError(CZipException::tooManyVolumes);
    }
    CString name = IsSpanned() ? m_archivePath : VolumeName(m_currentVolume, false);
    if (!m_pFile->IsUnopened()) {
        m_pFile->Flush();
        if (IsBinarySplit())
            m_volumeSizes.push_back(m_pFile->GetLength());
        m_pFile->Close();
    }
    if (!m_pActiveCallback) {
        if (IsSpanned())
            RaiseStorageError(CZipException::internalError);
        m_room = m_volumeSize;
        m_pFile->OpenPath(name, CFile::modeCreate | CFile::shareDenyWrite | CFile::modeReadWrite, true);
        return;
    }
    int code = CZipVolumeCallback::newVolume;
    bool overwriteConfirmed = false;
    bool skipLabel = false;
    for (;;) {
        CString answer;
        if (!AskCallback(name, code, static_cast<LONGLONG>(needed), answer, m_currentVolume))
            RaiseZipError(CZipException::volumeChangeAborted, name);
        if (answer.CompareNoCase(name) != 0)
            overwriteConfirmed = false;
        if (code == CZipVolumeCallback::fileExists)
            overwriteConfirmed = true;
        if (code == CZipVolumeCallback::labelFailed)
            skipLabel = true;
        name = answer;
        if (!overwriteConfirmed && ZipPathKind(name) != 0) {
            code = CZipVolumeCallback::fileExists;
            continue;
        }
        if (IsSpanned() && !skipLabel) {
            CString label;
            label.Format(L"pkback# %.3d", m_currentVolume + 1);
            if (!ZipSetVolumeLabel(name, label)) {
                code = CZipVolumeCallback::labelFailed;
                continue;
            }
        }
        if (!m_pFile->OpenPath(name, CFile::modeCreate | CFile::shareDenyWrite | CFile::modeReadWrite, false)) {
            code = CZipVolumeCallback::createFailed;
            continue;
        }
        break;
    }
    if (IsSpanned())
        m_room = std::min<ULONGLONG>(ZipDiskFreeSpace(name), 0xFFFFFFFFull);
    else
        m_room = m_volumeSize;
}

void CZipStorage::OpenVolumeForRead(const CString& path)
{
    if (!m_pFile->IsUnopened())
        m_pFile->Close();
    m_pFile->OpenPath(path, CFile::modeNoTruncate | CFile::shareDenyWrite | CFile::modeRead, true);
}

void CZipStorage::SwitchToVolume(WORD volume)
{
    if (volume == m_currentVolume || !IsSegmented())
        return;
    // Reading past the last volume of an existing archive means its records are bad.
    if (IsExisting() && volume > LastVolume())
        RaiseStorageError(CZipException::damagedArchive);
    CString name;
    if (IsSpanned()) {
        if (!m_pActiveCallback)
            RaiseStorageError(CZipException::noVolumeCallback);
        CString current = CurrentPath();
        if (current.IsEmpty())
            current = m_archivePath;
        if (!m_pFile->IsUnopened())
            m_pFile->Close();
        m_currentVolume = noVolume;
        if (!AskCallback(current, CZipVolumeCallback::insertVolume, 0, name, volume))
            RaiseZipError(CZipException::volumeChangeAborted, current);
    } else {
        bool last = volume == LastVolume();
        name = VolumeName(volume, last);
        if (m_pActiveCallback) {
            LONGLONG needed = last ? -1 : 0;
            if (!AskCallback(name, CZipVolumeCallback::insertVolume, needed, name, volume))
                RaiseZipError(CZipException::volumeChangeAborted, name);
            while (ZipPathKind(name) != 1) {
                if (!AskCallback(name, CZipVolumeCallback::volumeMissing, needed, name, volume))
                    RaiseZipError(CZipException::volumeChangeAborted, name);
            }
        } else if (ZipPathKind(name) != 1) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            RaiseZipError(CZipException::volumeMissing, name);
        }
        if (!m_pFile->IsUnopened())
            m_pFile->Close();
        m_currentVolume = noVolume;
    }
    OpenVolumeForRead(name);
    m_currentVolume = volume;
}

void CZipStorage::MeasureBinaryVolumes()
{
    WORD last = LastVolume();
    m_volumeSizes.assign(static_cast<size_t>(last) + 1, 0);
    for (int v = last; v >= 0; --v) {
        SwitchToVolume(static_cast<WORD>(v));
        m_volumeSizes[static_cast<size_t>(v)] = m_pFile->GetLength();
    }
    SwitchToVolume(last);
}

void CZipStorage::SeekAcrossVolumes(LONGLONG offset, bool fromVolumeStart)
{
    if (!IsBinarySplit() || m_volumeSizes.empty())
        RaiseStorageError(CZipException::generalError);
    size_t volume = m_currentVolume < m_volumeSizes.size() ? m_currentVolume : 0;
    LONGLONG target = (fromVolumeStart ? 0 : static_cast<LONGLONG>(m_pFile->GetPosition())) + offset;
    while (target < 0) {
        if (volume == 0)
            RaiseStorageError(CZipException::generalError);
        --volume;
        target += static_cast<LONGLONG>(m_volumeSizes[volume]);
    }
    while (volume + 1 < m_volumeSizes.size() && target >= static_cast<LONGLONG>(m_volumeSizes[volume])) {
        target -= static_cast<LONGLONG>(m_volumeSizes[volume]);
        ++volume;
    }
    if (target > static_cast<LONGLONG>(m_volumeSizes[volume]))
        RaiseStorageError(CZipException::generalError);
    SwitchToVolume(static_cast<WORD>(volume));
    m_pFile->MoveTo(target, CZipAbstractFile::begin);
}

void CZipStorage::ApplyDiskNumber(WORD disk)
{
    if (!IsBinarySplit())
        m_currentVolume = disk;
    if (disk != 0 || IsBinarySplit()) {
        if (!IsSegmented())
            m_state |= ZipIsRemovableDrive(m_archivePath) ? stateSpanned : stateSplit;
        if (!IsBinarySplit())
            m_volumeSize = disk;  // the index of the last volume
        if (IsSpanned()) {
            if (!m_pSpanCallback)
                RaiseStorageError(CZipException::noVolumeCallback);
            m_pActiveCallback = m_pSpanCallback;
        } else {
            CreateNamesHandler();
            m_pActiveCallback = m_pSplitCallback;
        }
        m_writeBuffer.FreeData();
    } else {
        m_state &= ~(stateBinarySplit | stateSpanned);
    }
}

LONGLONG CZipStorage::FindEndRecord()
{
    // Binary split: archive-wide positions through the recorded volume lengths.
    ULONGLONG length = IsBinarySplit() ? BinaryVolumeStart(static_cast<WORD>(m_volumeSizes.size()))
                                       : m_pFile->GetLength();
    ULONGLONG window = std::min(kEndRecordWindow, length);
    ULONGLONG low = length - window;
    DWORD chunk = std::max<DWORD>(m_searchBufferSize, 4);
    CZipAutoBuffer buffer(chunk + 3);
    BYTE* data = reinterpret_cast<BYTE*>(buffer.GetBuffer());
    ULONGLONG chunkEnd = length;
    while (chunkEnd > low) {
        ULONGLONG start = chunkEnd - std::min<ULONGLONG>(chunk, chunkEnd - low);
        // Three bytes of overlap find a signature that straddles two chunks.
        DWORD count = static_cast<DWORD>(std::min<ULONGLONG>(length, chunkEnd + 3) - start);
        if (IsBinarySplit()) {
            SwitchToVolume(0);
            SeekAcrossVolumes(static_cast<LONGLONG>(start), true);
            ReadBytes(data, count, false);
        } else {
            m_pFile->MoveTo(static_cast<LONGLONG>(start), CZipAbstractFile::begin);
            DWORD got = m_pFile->Read(data, count);
            if (got != count)
                RaiseStorageError(CZipException::damagedArchive);
        }
        for (DWORD i = count >= 4 ? count - 4 + 1 : 0; i-- > 0;) {
            if (memcmp(data + i, kEndSignature, 4) == 0)
                return static_cast<LONGLONG>(start + i);
        }
        chunkEnd = start;
    }
    return -1;
}

CString CZipStorage::RenameLastVolume()
{
    CString finalPath = VolumeName(m_currentVolume, true);
    CString current = CurrentPath();
    if (m_pActiveCallback) {
        // The caller picks the final name; it is asked again while its answer exists.
        int code = CZipVolumeCallback::newVolume;
        for (;;) {
            if (!AskCallback(finalPath, code, -1, finalPath, m_currentVolume))
                RaiseZipError(CZipException::volumeChangeAborted, finalPath);
            if (ZipPathKind(finalPath) == 0 || finalPath.CompareNoCase(current) == 0)
                break;
            code = CZipVolumeCallback::fileExists;
        }
    }
    m_pFile->Flush();
    m_pFile->Close();
    if (current.CompareNoCase(finalPath) != 0) {
        if (!m_pActiveCallback && ZipPathKind(finalPath) != 0)
            ZipDeleteDiskFile(0, finalPath, true);
        ZipRenameDiskFile(current, finalPath);
    }
    return finalPath;
}

void CZipStorage::FinishSegmentedWrite()
{
    CString finalPath;
    if ((m_state & stateSplit) == stateSplit) {
        if (IsBinarySplit() && m_currentVolume > 0)
            m_volumeSizes.push_back(m_pFile->GetLength());
        finalPath = RenameLastVolume();
    } else {
        finalPath = CurrentPath();
        m_pFile->Flush();
        m_pFile->Close();
    }
    m_state |= stateExisting;
    if (m_currentVolume != 0) {
        m_volumeSize = m_currentVolume;
        if ((m_state & stateSplit) == stateSplit)
            m_archivePath = finalPath;
    } else {
        if ((m_state & stateSplit) == stateSplit) {
            ReleaseNamesHandler();
            m_volumeSizes.clear();
        }
        m_state &= ~(stateBinarySplit | stateSpanned);
    }
    m_pFile->OpenPath(finalPath,
                      CFile::modeNoTruncate | CFile::shareDenyWrite |
                          (IsSegmented() ? CFile::modeReadWrite : CFile::modeRead),
                      true);
}
