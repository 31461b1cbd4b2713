// CISIO_File: a data source over a file opened for binary reading. Positions and sizes
// are 32-bit; a file position or size beyond 4 GiB is reported as a failure.
#pragma once

#include "imaging/io/DataSource.h"

#include <cstdio>
#include <string>

namespace VevArevoz {

class CISIO_File : public CISIO {
public:
    CISIO_File() = default;
    CISIO_File(const CISIO_File&) = delete;
    CISIO_File& operator=(const CISIO_File&) = delete;

    bool Open(const char* name);
    bool OpenW(const wchar_t* name);
    // Refers to the same stream as `other` afterwards (one of them closes it).
    void CopyFrom(const CISIO_File& other);

    DWORD Read(void* buffer, DWORD count) override;
    DWORD ReadAt(uint64_t position, void* buffer, DWORD count) override;
    bool Seek(LONG offset, int origin) override;
    bool GetSize(DWORD& size) override;
    bool GetPos(DWORD& position) override;
    bool AtEnd() override;
    bool Write(const void* buffer, DWORD elementSize, DWORD count) override;
    bool Close() override;
    const char* Name() override { return m_name; }
    // The name the source was opened with by OpenW; empty after Open.
    const wchar_t* WideName() const { return m_wideName.c_str(); }
    bool IsValid() override { return kind != kISSourceClosed && m_stream; }

private:
    bool Opened(FILE* stream, const char* name);

    FILE* m_stream = nullptr;
    char m_name[260] = {};
    std::wstring m_wideName;
};

} // namespace VevArevoz
