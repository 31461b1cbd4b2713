// File steps shared by the encryption and decryption passes: splitting a path, the
// file times kept across a job, the long form of network paths, free names for
// decrypted files, moving a finished temporary file into place, and the log line of a
// stored CRC.
#pragma once

#include "framework/base/String.h"

#include <windows.h>

// The file name plus extension of a path, and the drive and folder before it (with its
// trailing "\").
CString FileNameOf(const CString& path);
CString FolderOf(const CString& path);

// The creation, last-access and last-write times of a file, carried from the file a
// job reads to the file it writes.
struct CFileTimes {
    // Reads the times; false (nothing saved) when the file cannot be opened or read.
    bool Read(LPCWSTR path);
    // Writes the saved times; false when nothing was saved or the write failed.
    bool Write(LPCWSTR path) const;

    FILETIME m_created{}, m_accessed{}, m_written{};
    bool m_bSaved = false;
};

// "\\server\share\..." as "\\?\UNC\server\share\..." (no length limit); any other
// path, a "\\?\" one included, unchanged.
CString LongUncPath(const CString& path);

// `name` when no file or folder of that name is in `folder` (which ends with "\"),
// otherwise the first free "stem (2).ext", "stem (3).ext", ...; empty when none of the
// first 9,999 is free.
CString FreeFileName(const CString& folder, const CString& name);

// What MoveTempFile made of a finished temporary file.
enum class TempMove {
    Moved,        // under the target's name, and on the target's drive
    NotMoved,     // the move or the copy failed
    NotFlushed,   // it could not be written to the target's drive
};

// Moves a finished temporary file over `target`, once its content is on the drive: the
// job's result takes the name only when the user's file it replaces may go. `replace`
// lets it replace an existing file. On the target's drive the file is flushed where it
// is and then renamed; across volumes it is copied to a new name beside the target,
// that copy flushed there and renamed over the target, and the temporary is wiped,
// never just deleted: it may hold plaintext. On failure the temporary is left in place,
// an older file under the target's name is untouched, no copy is left, and
// GetLastError() tells why. `tempWiped`, when given, is set false when the file was
// moved but the temporary's wipe failed.
TempMove MoveTempFile(LPCWSTR temp, LPCWSTR target, bool replace, bool* tempWiped = nullptr);

// Overwrites and deletes a temporary file that held plaintext (nothing when it is
// gone already). False when a file was there and is not both overwritten on the disk
// and gone.
bool WipeTempFile(LPCWSTR path);

// "CRC: " + the four stored CRC bytes as eight lower-case hexadecimal digits (first
// byte first) + " (" + outcome + ")".
CString CrcLine(const BYTE crc[4], LPCWSTR outcome);
