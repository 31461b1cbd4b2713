// CZipMemFile: an archive file held in a growable block of memory (at most 4 GB - 1).
// The block grows in whole steps; moving past the end grows the block but not the
// data length, as a sparse disk file would.
#pragma once

#include "framework/base/File.h"
#include "zip/ZipAbstractFile.h"

class CZipMemFile : public CZipAbstractFile, public CFile {
    DECLARE_DYNAMIC(CZipMemFile)
public:
    CZipMemFile() = default;
    ~CZipMemFile() override;

    void GrowBlock(DWORD size);

    void Close() override;
    void Flush() override {}
    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG MoveTo(LONGLONG offset, int origin) override;
    ULONGLONG GetLength() const override { return m_nDataSize; }
    void SetLength(ULONGLONG length) override;
    CString GetFilePath() const override { return CString(); }
    bool HasDiskPath() const override { return false; }
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    bool IsUnopened() const override { return m_pData == nullptr; }

    const BYTE* GetData() const { return m_pData; }

private:
    DWORD m_nGrowBy = 1024;
    DWORD m_nPosition = 0;
    DWORD m_nBufSize = 0;
    DWORD m_nDataSize = 0;
    BYTE* m_pData = nullptr;
    bool m_bAutoDelete = true;
};
