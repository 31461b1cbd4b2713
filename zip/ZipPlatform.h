// Platform functions of the ZIP library: folders, attributes, file times, temporary
// names, deletion, renaming, free space, drives and volume labels, long paths.
// Functions that return a result never throw for system failures; those that take a
// throw flag or say so throw CZipException.
#pragma once

#include "framework/base/String.h"

#include <windows.h>

// The path itself when short enough for the plain Windows calls, else its "\\?\" form.
CString ZipLongPathForm(LPCWSTR path, bool folder);
CString ZipAddLongPrefix(LPCWSTR path);

bool ZipCreateFolderChain(LPCWSTR path);
// False when the file cannot be opened or is 4 GB or larger.
bool ZipGetDiskFileSize(LPCWSTR path, ULONGLONG& size);

// Seconds since 1970 (UTC) from a Windows file time and back; 0 or less becomes now.
bool ZipFileTimeToTime(const FILETIME& fileTime, time_t& seconds);
FILETIME ZipTimeToFileTime(time_t seconds);
bool ZipGetFileTimes(LPCWSTR path, time_t* modified, time_t* created);
bool ZipSetFileTimes(LPCWSTR path, const time_t* modified, const time_t* created, const time_t* accessed);
bool ZipSetHandleTimes(HANDLE file, const time_t* modified, const time_t* created, const time_t* accessed);

bool ZipGetAttributes(LPCWSTR path, DWORD& attributes);
bool ZipSetAttributes(LPCWSTR path, DWORD attributes);
// 0 missing, -1 folder, 1 file.
int ZipPathKind(LPCWSTR path);

// What the library asks of removable media for spanned archives. The system answers
// unless a probe is set: tests simulate disks of a given size with one.
class CZipDriveProbe {
public:
    virtual ~CZipDriveProbe() = default;
    virtual bool IsRemovable(LPCWSTR path) = 0;
    virtual ULONGLONG FreeSpace(LPCWSTR path) = 0;
    virtual bool SetLabel(LPCWSTR path, LPCWSTR label) = 0;
};
// Null gives the answers back to the system. Not thread-safe against running archives.
void ZipSetDriveProbe(CZipDriveProbe* probe);

bool ZipIsRemovableDrive(LPCWSTR path);
bool ZipSetVolumeLabel(LPCWSTR path, LPCWSTR label);
ULONGLONG ZipDiskFreeSpace(LPCWSTR path);
bool ZipGetCurrentFolder(CString& path);

// A fresh temporary file name ("ZAR" prefix) in the first folder with at least
// `minFree` bytes free: `folder`, the system's temporary folder, the current folder.
CString ZipMakeTempFileName(LPCWSTR folder, ULONGLONG minFree);
// Creates a new empty file with an unused name beside `nearPath` (in its folder) and
// returns that name; "" when none can be made.
CString ZipCreateSiblingTempFile(LPCWSTR nearPath);

enum ZipDeleteFlags {
    zipDeleteReadOnly = 0x01,  // clear the read-only attribute first
    zipDeleteToRecycleBin = 0x04,
};
bool ZipDeleteDiskFile(int flags, LPCWSTR path, bool throwOnError);
// Throws 219 on failure.
void ZipRenameDiskFile(LPCWSTR from, LPCWSTR to);

// Random bytes from the system's cryptographic generator; throws 215 on failure.
void ZipRandomBytes(void* buffer, DWORD count);
