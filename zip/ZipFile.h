// CZipFile: a disk file of the ZIP library, a framework CFile behind the library's
// file interface.
#pragma once

#include "framework/base/File.h"
#include "zip/ZipAbstractFile.h"

class CZipFile : public CZipAbstractFile, public CFile {
    DECLARE_DYNAMIC(CZipFile)
public:
    CZipFile() = default;
    ~CZipFile() override;

    bool OpenPath(LPCWSTR path, UINT openFlags, bool throwOnError) override;
    void Close() override;
    void Flush() override { CFile::Flush(); }
    ULONGLONG GetPosition() const override { return CFile::GetPosition(); }
    ULONGLONG MoveTo(LONGLONG offset, int origin) override { return CFile::Seek(offset, origin); }
    ULONGLONG GetLength() const override { return CFile::GetLength(); }
    void SetLength(ULONGLONG length) override { CFile::SetLength(length); }
    CString GetFilePath() const override;
    bool HasDiskPath() const override { return true; }
    UINT Read(void* buffer, UINT count) override { return CFile::Read(buffer, count); }
    void Write(const void* buffer, UINT count) override { CFile::Write(buffer, count); }
    bool IsUnopened() const override { return m_hFile == hFileNull; }
};
