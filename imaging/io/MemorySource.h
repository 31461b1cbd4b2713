// CISIO_Memory: a data source over a caller's memory block, read in place (the block
// is not copied and must outlive the source), or written into a caller's block of
// fixed capacity.
#pragma once

#include "imaging/io/DataSource.h"

namespace VevArevoz {

class CISIO_Memory : public CISIO {
public:
    CISIO_Memory() = default;
    CISIO_Memory(const CISIO_Memory&) = delete;
    CISIO_Memory& operator=(const CISIO_Memory&) = delete;

    bool OpenRead(const void* block, DWORD size);
    virtual bool OpenForWrite(void* block, DWORD capacity, BYTE flag);
    // Refers to the same block, at the same position, as `other` afterwards.
    void CopyFrom(const CISIO_Memory& other);

    DWORD Read(void* buffer, DWORD count) override;
    DWORD ReadAt(uint64_t position, void* buffer, DWORD count) override;
    // Positions from the start or the current position must lie inside the block; from
    // the end the offset is 0 or negative.
    bool Seek(LONG offset, int origin) override;
    bool GetSize(DWORD& size) override;
    bool GetPos(DWORD& position) override;
    // True from the block's last byte on.
    bool AtEnd() override;
    bool Write(const void* buffer, DWORD elementSize, DWORD count) override;
    bool Close() override;
    const char* Name() override { return "[Memory]"; }
    bool IsValid() override { return kind == kISSourceMemory && m_data && m_size != 0; }
    const BYTE* InPlace(DWORD& size) override
    {
        size = IsValid() ? End() : 0;
        return size ? m_data : nullptr;
    }

private:
    // The readable end: the written size of a writable source, else the block's size.
    DWORD End() const { return writable ? m_written : m_size; }

    BYTE* m_data = nullptr;
    DWORD m_size = 0;     // the block's size; the capacity of a writable source
    DWORD m_position = 0;
    DWORD m_written = 0;  // the highest position written so far
};

} // namespace VevArevoz
