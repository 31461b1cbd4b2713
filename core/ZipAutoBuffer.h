// CZipAutoBuffer: an owned block of bytes (password bytes, UTF-8 text, every buffer
// of the ZIP library). Assignment copies the bytes. Allocation failure throws
// CMemoryException.
#pragma once

#include <windows.h>

class CZipAutoBuffer {
public:
    CZipAutoBuffer() = default;
    CZipAutoBuffer(DWORD size, bool zeroFill = false);
    CZipAutoBuffer(const CZipAutoBuffer& other);
    virtual ~CZipAutoBuffer();
    CZipAutoBuffer& operator=(const CZipAutoBuffer& other);

    // Makes the buffer exactly `size` bytes: the same size keeps the block, another
    // size replaces it; zero-filled when asked. Size 0 empties it and returns null.
    char* Prepare(DWORD size, bool zeroFill = false);
    void FreeData();

    char* GetBuffer() const { return m_pBuffer; }
    DWORD GetSize() const { return m_iSize; }
    bool IsAllocated() const { return m_pBuffer != nullptr; }
    operator char*() const { return m_pBuffer; }

private:
    char* m_pBuffer = nullptr;
    DWORD m_iSize = 0;
};
