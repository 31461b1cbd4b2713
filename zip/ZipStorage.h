// CZipStorage: the archive file as the rest of the library sees it. It opens or
// creates the archive (or works on a caller's memory file), buffers writes, reads
// across volume boundaries, names, opens and changes the volumes of segmented archives
// (split, binary split and spanned), keeps the archive-wide position and finds the
// end-of-central-directory record.
//
// Positions inside the archive are 64-bit; an archive that would pass the format's
// 32-bit offsets is refused by the writers (error 212).
#pragma once

#include "core/ZipAutoBuffer.h"
#include "zip/ZipFile.h"
#include "zip/ZipVolumes.h"

#include <vector>

class CZipMemFile;

class CZipStorage {
public:
    enum State {
        stateOpen = 0x01,
        stateReadOnly = 0x02,
        stateOwnFile = 0x04,
        stateExisting = 0x08,
        stateSegmented = 0x10,
        stateSplit = 0x30,
        stateBinarySplit = 0x70,
        stateSpanned = 0x90,
    };
    enum OpenMode {
        modeOpen = 1,
        modeOpenReadOnly = 3,
        modeCreate = 4,
        modeCreateAppend = 12,
        modeSplit = 0x100,
        modeBinarySplit = 0x200,
        modeSpanned = 0x400,
    };
    static const WORD noVolume = 0xFFFF;

    CZipStorage() = default;
    ~CZipStorage();
    CZipStorage(const CZipStorage&) = delete;
    CZipStorage& operator=(const CZipStorage&) = delete;

    void OpenArchiveFile(LPCWSTR path, int mode, ULONGLONG volumeSize);
    void OpenOnMemory(CZipMemFile* file, int mode);
    // Returns the archive's final path ("" when not asked for).
    CString CloseArchiveFile(bool written, bool normal);

    void ReadBytes(void* buffer, DWORD count, bool atOnce);
    void WriteBytes(const void* buffer, DWORD count, bool atOnce);
    void BufferBytes(const void* buffer, DWORD count);
    void DrainWriteBuffer();

    ULONGLONG RoomLeft() const;
    ULONGLONG MakeRoom(ULONGLONG needed);
    void StartNextVolume(ULONGLONG needed);
    void SwitchToVolume(WORD volume);
    void ApplyDiskNumber(WORD disk);
    // Archive-wide position of the end record's signature, or -1.
    LONGLONG FindEndRecord();
    // Binary split: moves through the volumes by `offset` from the current position, or
    // from the start of the current volume.
    void SeekAcrossVolumes(LONGLONG offset, bool fromVolumeStart);
    // Moves to `offset` of volume `disk` (the bytes before the archive added on volume 0;
    // binary split: an archive-wide offset).
    void SeekTo(WORD disk, ULONGLONG offset);
    ULONGLONG ArchivePosition() const;
    void FinishSegmentedWrite();
    CString RenameLastVolume();
    CString VolumeName(WORD volume, bool last) const;

    bool IsOpen() const { return (m_state & stateOpen) != 0; }
    bool IsReadOnly() const { return (m_state & stateReadOnly) != 0; }
    bool IsExisting() const { return (m_state & stateExisting) != 0; }
    bool IsSegmented() const { return (m_state & stateSegmented) != 0; }
    bool IsSplit() const { return (m_state & stateSplit) == stateSplit; }
    bool IsBinarySplit() const { return (m_state & stateBinarySplit) == stateBinarySplit; }
    bool IsSpanned() const { return (m_state & stateSpanned) == stateSpanned; }
    bool IsExistingSegmented() const { return IsExisting() && IsSegmented(); }
    bool IsNewSegmented() const { return !IsExisting() && IsSegmented(); }
    // Neither read-only nor an existing segmented archive.
    bool IsWritable() const { return IsOpen() && !IsReadOnly() && !IsExistingSegmented(); }
    CString CurrentPath() const;
    // The volume being read or written; for an existing segmented archive the index
    // of the last one is LastVolume().
    WORD CurrentVolume() const { return m_currentVolume; }
    WORD LastVolume() const { return static_cast<WORD>(m_volumeSize); }

    void SetCallbacks(CZipVolumeCallback* spanned, CZipVolumeCallback* split)
    {
        m_pSpanCallback = spanned;
        m_pSplitCallback = split;
    }
    [[noreturn]] void RaiseStorageError(int code) const;

    CZipAbstractFile* m_pFile = nullptr;
    ULONGLONG m_volumeSize = 0;  // split volume size; for an existing archive the last volume's index
    DWORD m_bufferedCount = 0;
    ULONGLONG m_room = 0;
    CZipAutoBuffer m_writeBuffer;
    ULONGLONG m_volumeWritten = 0;
    WORD m_currentVolume = noVolume;
    ULONGLONG m_bytesBeforeArchive = 0;
    bool m_bytesBeforeKnown = false;
    DWORD m_writeBufferSize = 65536;
    DWORD m_searchBufferSize = 32768;
    CZipVolumeCallback* m_pSpanCallback = nullptr;
    CZipVolumeCallback* m_pSplitCallback = nullptr;
    int m_state = 0;
    CZipVolumeCallback* m_pActiveCallback = nullptr;
    CString m_archivePath;
    CZipFile m_internalFile;
    CZipSplitNamesHandler* m_pNamesHandler = nullptr;
    std::vector<ULONGLONG> m_volumeSizes;
    bool m_ownsNamesHandler = false;

private:
    void CreateNamesHandler();
    void ReleaseNamesHandler();
    void OpenVolumeForRead(const CString& path);
    void MeasureBinaryVolumes();
    ULONGLONG BinaryVolumeStart(WORD volume) const;
    // Asks the active callback about one-based volume `volume` + 1; false when it aborts.
    bool AskCallback(const CString& path, int code, LONGLONG needed, CString& answer, WORD volume);
    void WriteToFile(const void* data, DWORD count);
};
