#include "framework/base/Archive.h"

#include "framework/base/File.h"

IMPLEMENT_DYNAMIC(CArchiveException, CException)

BOOL CArchiveException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    LPCWSTR text = L"An archive could not be read or written.";
    switch (m_cause) {
    case readOnly: text = L"An attempt was made to write to an archive opened for loading."; break;
    case endOfFile: text = L"An unexpected end of file was reached while reading an archive."; break;
    case writeOnly: text = L"An attempt was made to read from an archive opened for storing."; break;
    case badClass: text = L"An archive holds an object of an unexpected class."; break;
    case badSchema: text = L"An archive holds an object of an unexpected version."; break;
    default: break;
    }
    return AfxCopyErrorMessage(text, error, maxError);
}

void CArchive::Write(const void* buffer, UINT count)
{
    if (IsLoading())
        throw new CArchiveException(CArchiveException::readOnly);
    m_pFile->Write(buffer, count);
}

UINT CArchive::Read(void* buffer, UINT count)
{
    if (IsStoring())
        throw new CArchiveException(CArchiveException::writeOnly);
    UINT total = 0;
    while (total < count) {
        UINT n = m_pFile->Read(static_cast<BYTE*>(buffer) + total, count - total);
        if (n == 0)
            break;
        total += n;
    }
    return total;
}

CArchive& CArchive::WriteValue(const void* value, UINT size)
{
    Write(value, size);
    return *this;
}

CArchive& CArchive::ReadValue(void* value, UINT size)
{
    if (Read(value, size) != size)
        throw new CArchiveException(CArchiveException::endOfFile);
    return *this;
}
