// CISIO: the data source every image reader reads through, so that one reader serves
// files and memory blocks. CISIO_File (FileSource.h) reads a file, CISIO_Memory
// (MemorySource.h) a caller's block. Sources are heap objects owned by whoever opened
// them; deleting a source does not close it (closing is Close), and reads report
// short counts rather than errors.
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {

enum ISSourceKind : int32_t {
    kISSourceClosed = 0,
    kISSourceFile = 1,
    kISSourceMemory = 2,
};

enum ISSeekOrigin : int {
    kISSeekStart = 0,
    kISSeekCurrent = 1,
    kISSeekEnd = 2,
};

class CISIO {
public:
    CISIO() = default;
    virtual ~CISIO() = default;

    // True when Read delivered exactly `count` bytes.
    virtual bool ReadExact(void* buffer, DWORD count) { return Read(buffer, count) == count; }
    // The number of bytes read, fewer at the end.
    virtual DWORD Read(void* buffer, DWORD count) = 0;
    virtual bool Seek(LONG offset, int origin) = 0;
    virtual bool Rewind() { return Seek(0, kISSeekStart); }
    virtual bool GetSize(DWORD& size) = 0;
    virtual bool GetPos(DWORD& position) = 0;
    virtual bool AtEnd() = 0;
    virtual bool Write(const void* buffer, DWORD elementSize, DWORD count) = 0;
    virtual bool WriteBytes(const void* buffer, DWORD count) { return Write(buffer, 1, count); }
    virtual bool Close()
    {
        kind = kISSourceClosed;
        return true;
    }
    // The source's ANSI name.
    virtual const char* Name() = 0;
    virtual bool IsValid() { return kind != kISSourceClosed; }
    // The readable bytes when the source holds them in memory, so that a reader may
    // take stretches of them where they lie instead of copying them out; null (and
    // `size` 0) for a source that does not.
    virtual const BYTE* InPlace(DWORD& size)
    {
        size = 0;
        return nullptr;
    }
    // Up to `count` bytes from `position`, read without the source's position, so that
    // several threads may read at once while no other call of the source runs; the
    // source's position is undefined afterwards (Seek before the next Read). The bytes
    // read: fewer at the end, 0 from a source that cannot read so.
    virtual DWORD ReadAt(uint64_t position, void* buffer, DWORD count)
    {
        (void)position;
        (void)buffer;
        (void)count;
        return 0;
    }

    int32_t kind = kISSourceClosed;
    BYTE writable = 0;
    BYTE extraFlag = 0; // kept from the memory source's write-open call; read by nothing

protected:
    CISIO(const CISIO&) = default;
    CISIO& operator=(const CISIO&) = default;
};

} // namespace VevArevoz
