// Files that take their name only once they are on the drive. Writing straight under a
// name cuts an older file to nothing first, and a drive that then fills up or goes away
// leaves a partial file, or one of zeros, under the name. Here the bytes go to a new file
// beside the name, which is flushed (the flush and the close both checked) and only then
// renamed over it: whatever fails, the name keeps what it held.
//
// CFileBeside is such a file written through its own handle. The free functions are the
// same steps for a file that something else wrote (a copy): CreateFileBeside,
// FlushToDrive, PutFileInPlace. Each failure leaves the system's reason in
// GetLastError().
#pragma once

#include "framework/base/File.h"

// The attributes a file put in place takes from the file it stands for (the file it is
// a copy of, or the one it replaces). The archive bit is left as the system sets it on a
// new file: the file is new to a backup.
constexpr DWORD kKeptFileAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Gives `path` the kept ones of `attributes` (an attribute word, or
// INVALID_FILE_ATTRIBUTES for none) in place of its own, its other attributes as they are.
bool SetKeptAttributes(LPCWSTR path, DWORD attributes);

// Writes what the system still holds of a file in memory to the drive, through a handle
// of its own (the file must open for writing), and closes that handle; true only when the
// flush and the close both succeeded.
bool FlushToDrive(LPCWSTR path);
// Flushes a handle open for writing and closes it, whatever the flush gave; true only when
// both succeeded, else GetLastError() holds the reason (the flush's first).
bool CloseFlushed(HANDLE file);
// A new empty file with an unused name in the folder of `target`; empty when none can be
// made.
CString CreateFileBeside(LPCWSTR target);
// Gives `beside`, a file already on the drive, the kept ones of `attributes` (as
// SetKeptAttributes does) and then the name `target`. An existing file
// is replaced only with `replace`, and never a read-only one (Windows refuses that rename;
// the check makes every system refuse it). On failure `beside` is still there.
bool PutFileInPlace(LPCWSTR beside, LPCWSTR target, bool replace, DWORD attributes);

// A new file written beside `target` and put in place once it is on the drive; one that
// is not put in place is overwritten and removed when the object goes. Writes throw CFileException
// pointers as any CFile's do.
class CFileBeside : public CFile {
public:
    CFileBeside() = default;
    ~CFileBeside() override;
    CFileBeside(const CFileBeside&) = delete;
    CFileBeside& operator=(const CFileBeside&) = delete;

    // Opens a new empty file beside `target` for writing.
    BOOL OpenBeside(LPCWSTR target);
    // Flushes and closes the file, then renames it over the target (an existing file only
    // with `replace`), with the kept attributes of the file it replaces. On failure the
    // file beside is removed and the target is as it was.
    BOOL PutInPlace(bool replace);
    // Closes the file beside, overwrites what was written with zeros and removes it;
    // GetLastError() is left as it was.
    void Discard();

private:
    CString m_target;
    CString m_beside;   // empty once put in place or removed
};
