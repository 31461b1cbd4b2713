// CFileIdentity: one file as it was seen at one moment, so that a later look can tell
// whether a path still names that same file, unchanged. The file is the same when its
// volume and its index on that volume are; it is unchanged when its size and last
// write time are too. Another file renamed over the path has another index; a file
// written in place has another size or last write time (a write that keeps the size
// and comes within one tick of the file system's clock is not seen).
#pragma once

#include <windows.h>

struct CFileIdentity {
    // Reads the identity of the file that `path` names (a final link not followed,
    // as a deletion opens it). False, with nothing known, when it cannot be opened or
    // asked.
    bool Read(LPCWSTR path);
    // The same through an open handle (with at least FILE_READ_ATTRIBUTES access).
    bool Read(HANDLE file);
    // True when both are known and describe the same file with the same size and
    // last write time.
    bool Matches(const CFileIdentity& other) const;
    // True when both are known and describe the same file (the same volume and index),
    // whatever its size and last write time now: a file written in place stays the
    // same file, and so does every hard link to it.
    bool IsSameFile(const CFileIdentity& other) const;

    DWORD m_volume = 0;       // the volume's serial number
    DWORD m_indexHigh = 0;    // the file's index on the volume
    DWORD m_indexLow = 0;
    ULONGLONG m_size = 0;
    FILETIME m_written{};
    bool m_bKnown = false;
};
