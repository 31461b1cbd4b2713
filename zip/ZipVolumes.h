// Segmented archives: the volume callback a caller gives to be asked for volumes, and
// the handlers that name the volume files of split (a.z01 ... a.zip) and binary-split
// (a.zip.001 ...) archives.
#pragma once

#include "framework/base/String.h"

#include <windows.h>

// Asked when the storage needs a volume. Before the call the storage sets the path it
// proposes, the one-based volume number and the reason; the callback may change the
// path (the storage then uses the callback's path) and returns false to abort.
class CZipVolumeCallback {
public:
    enum Code {
        insertVolume = 0,   // insert (or find) the volume to read
        newVolume = 1,      // first request for a new volume to write
        fileExists = 2,     // the chosen file exists; true overwrites it
        labelFailed = 3,    // the volume label could not be set; true goes on without it
        createFailed = 4,   // the file could not be created; true tries again
        volumeMissing = 5,  // the volume file to read does not exist
    };

    virtual ~CZipVolumeCallback() = default;
    // `needed`: bytes the new volume should hold, or -1 when the last volume is asked for.
    virtual bool OnVolume(LONGLONG needed) = 0;

    CString m_path;
    WORD m_volume = 0;
    BYTE m_code = 0;
};

class CZipSplitNamesHandler {
public:
    enum Flags {
        lastVolume = 1,
        replaceExtension = 2,
    };

    CZipSplitNamesHandler() = default;
    virtual ~CZipSplitNamesHandler() = default;
    CZipSplitNamesHandler(const CZipSplitNamesHandler&) = delete;
    CZipSplitNamesHandler& operator=(const CZipSplitNamesHandler&) = delete;

    virtual void BindArchivePath(LPCWSTR archivePath) {}
    // `volume` is one-based.
    virtual CString MakeVolumePath(LPCWSTR archivePath, DWORD volume, int flags) const = 0;
    // The number of volumes told by the path of the last one; 0 when unknown.
    virtual WORD ReadVolumeCount(LPCWSTR path) const { return 0; }
};

// a.z01, a.z02, ..., a.z99, a.z100, ...; the last volume keeps the archive's extension.
class CZipRegularSplitNamesHandler : public CZipSplitNamesHandler {
public:
    void BindArchivePath(LPCWSTR archivePath) override;
    CString MakeVolumePath(LPCWSTR archivePath, DWORD volume, int flags) const override;

private:
    CString m_extension = L"zip";
};

// a.zip.001, a.zip.002, ... (or, for an existing archive, the number replaces the
// extension of the path given, so that opening a.zip.003 finds a.zip.001).
class CZipBinSplitNamesHandler : public CZipSplitNamesHandler {
public:
    CString MakeVolumePath(LPCWSTR archivePath, DWORD volume, int flags) const override;
    WORD ReadVolumeCount(LPCWSTR path) const override;
};
