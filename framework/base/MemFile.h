// CMemFile: a file held in memory, growing as it is written. Its bytes are wiped
// whenever the buffer moves or is freed, because it carries decrypted text.
#pragma once

#include "framework/base/File.h"

class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    // nGrowBytes: the step the buffer grows by (at least 1).
    explicit CMemFile(UINT nGrowBytes = 1024);
    ~CMemFile() override;
    CMemFile(const CMemFile&) = delete;
    CMemFile& operator=(const CMemFile&) = delete;

    void Close() override;
    void Abort() override;
    void Flush() override {}

    UINT Read(void* buffer, UINT count) override;
    // Throws CMemoryException when the buffer cannot grow.
    void Write(const void* buffer, UINT count) override;
    // A position before the start throws CFileException (badSeek); beyond the end is allowed.
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG GetLength() const override { return m_nFileSize; }
    void SetLength(ULONGLONG newLength) override;

private:
    void GrowTo(ULONGLONG size);
    void FreeBuffer();

    BYTE* m_lpBuffer = nullptr;
    SIZE_T m_nBufferSize = 0;
    SIZE_T m_nFileSize = 0;
    SIZE_T m_nPosition = 0;
    UINT m_nGrowBytes;
};
