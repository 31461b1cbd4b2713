// CArchive: 32-bit values and raw bytes stored to or loaded from a file, little-endian as
// the processor holds them. Unbuffered: every value goes straight to the file, so the
// file's position is always the archive's.
//
// Stored forms: a string is its length in UTF-16 units (32 bits) and the units; an object
// reference is its class name (a string; empty for a null reference), its class's schema
// (32 bits) and then what the object's Serialize writes; an object list is its count (32
// bits) and the references. Loading checks every length against the bytes left in the
// file, and refuses a class that is not serializable, not the expected kind or of
// another schema (CArchiveException badClass, badSchema).
#pragma once

#include "framework/base/Exception.h"
#include "framework/base/String.h"

class CFile;
class CObject;
struct CRuntimeClass;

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

    CArchive& operator<<(const CString& value);
    CArchive& operator>>(CString& value);

    // A reference to the object (null allowed) and the object's fields.
    void WriteObject(const CObject* pObject);
    // A new object of the stored class, which must derive from pExpected; null for a
    // null reference. The caller owns the object.
    CObject* ReadObject(const CRuntimeClass* pExpected);

private:
    // Throws endOfFile unless the file still holds nBytes bytes.
    void CheckRemaining(ULONGLONG nBytes) const;
    CArchive& WriteValue(const void* value, UINT size);
    CArchive& ReadValue(void* value, UINT size);

    CFile* m_pFile;
    UINT m_nMode;
};
