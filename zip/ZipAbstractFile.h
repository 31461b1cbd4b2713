// The file interface of the ZIP library: a disk file (CZipFile) or a growable block of
// memory (CZipMemFile). Positions and lengths are 64-bit.
#pragma once

#include "framework/base/String.h"

#include <windows.h>

class CZipAbstractFile {
public:
    enum { begin = 0, current = 1, end = 2 };

    CZipAbstractFile() = default;
    virtual ~CZipAbstractFile() = default;
    CZipAbstractFile(const CZipAbstractFile&) = delete;
    CZipAbstractFile& operator=(const CZipAbstractFile&) = delete;

    // Opens a disk file with the framework's CFile open flags; false (or a thrown
    // CFileException with `throwOnError`) on failure. Memory files cannot be opened.
    virtual bool OpenPath(LPCWSTR path, UINT openFlags, bool throwOnError) { return false; }
    virtual void Close() = 0;
    virtual void Flush() = 0;
    virtual ULONGLONG GetPosition() const = 0;
    virtual ULONGLONG MoveTo(LONGLONG offset, int origin) = 0;
    virtual ULONGLONG GetLength() const = 0;
    virtual void SetLength(ULONGLONG length) = 0;
    virtual void RewindToStart() { MoveTo(0, begin); }
    virtual ULONGLONG MoveToEnd() { return MoveTo(0, end); }
    virtual CString GetFilePath() const = 0;
    virtual bool HasDiskPath() const = 0;
    virtual UINT Read(void* buffer, UINT count) = 0;
    virtual void Write(const void* buffer, UINT count) = 0;
    virtual bool IsUnopened() const = 0;

    // Moves `offset` bytes from the start (or back from the end). An offset above the
    // largest signed value is taken as a negative one: it counts from the other edge.
    ULONGLONG SeekFromEdge(ULONGLONG offset, bool fromStart);
};
