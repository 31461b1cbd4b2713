// CArchive: 32-bit values and raw bytes stored to or loaded from a file, little-endian as
// the processor holds them. Unbuffered: every value goes straight to the file, so the
// file's position is always the archive's. Objects are serialized by their own Serialize
// (no class tags are written).
#pragma once

#include "framework/base/Exception.h"

class CFile;

// Raised when a load runs past the end of the archive's file.
class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
    explicit CArchiveException(int cause = none) : m_cause(cause) {}
    BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;
    int m_cause;
};

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1 };

    CArchive(CFile* pFile, UINT nMode) : m_pFile(pFile), m_nMode(nMode) {}
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    CFile* GetFile() const { return m_pFile; }

    // Write throws CArchiveException (readOnly) on a loading archive; Read returns the
    // bytes read, fewer at the file's end.
    void Write(const void* buffer, UINT count);
    UINT Read(void* buffer, UINT count);
    void Flush() {}
    void Close() { m_pFile = nullptr; }

    CArchive& operator<<(int value) { return WriteValue(&value, sizeof value); }
    CArchive& operator<<(UINT value) { return WriteValue(&value, sizeof value); }
    CArchive& operator<<(LONG value) { return WriteValue(&value, sizeof value); }
    CArchive& operator<<(DWORD value) { return WriteValue(&value, sizeof value); }
    // A value missing at the file's end throws CArchiveException (endOfFile).
    CArchive& operator>>(int& value) { return ReadValue(&value, sizeof value); }
    CArchive& operator>>(UINT& value) { return ReadValue(&value, sizeof value); }
    CArchive& operator>>(LONG& value) { return ReadValue(&value, sizeof value); }
    CArchive& operator>>(DWORD& value) { return ReadValue(&value, sizeof value); }

private:
    CArchive& WriteValue(const void* value, UINT size);
    CArchive& ReadValue(void* value, UINT size);

    CFile* m_pFile;
    UINT m_nMode;
};
