#include "framework/base/Archive.h"

#include "framework/base/File.h"
#include "framework/base/Object.h"

#include <memory>
#include <string>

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

void CArchive::CheckRemaining(ULONGLONG nBytes) const
{
    ULONGLONG length = m_pFile->GetLength(), position = m_pFile->GetPosition();
    if (position > length || length - position < nBytes)
        throw new CArchiveException(CArchiveException::endOfFile);
}

CArchive& CArchive::operator<<(const CString& value)
{
    *this << static_cast<UINT>(value.GetLength());
    Write(static_cast<LPCWSTR>(value), static_cast<UINT>(value.GetLength() * sizeof(wchar_t)));
    return *this;
}

CArchive& CArchive::operator>>(CString& value)
{
    UINT count = 0;
    *this >> count;
    CheckRemaining(static_cast<ULONGLONG>(count) * sizeof(wchar_t));
    CString text;
    if (count) {
        LPWSTR buffer = text.GetBufferSetLength(static_cast<int>(count));
        Read(buffer, count * static_cast<UINT>(sizeof(wchar_t)));
        text.ReleaseBuffer(static_cast<int>(count));
    }
    value = text;
    return *this;
}

void CArchive::WriteObject(const CObject* pObject)
{
    if (!pObject) {
        *this << CString();
        return;
    }
    const CRuntimeClass* pClass = pObject->GetRuntimeClass();
    *this << CString(pClass->m_lpszClassName) << pClass->m_wSchema;
    const_cast<CObject*>(pObject)->Serialize(*this);
}

CObject* CArchive::ReadObject(const CRuntimeClass* pExpected)
{
    CString name;
    *this >> name;
    if (name.IsEmpty())
        return nullptr;
    // Class names are plain ASCII identifiers; anything else is no class of ours.
    std::string ascii;
    for (int i = 0; i < name.GetLength(); ++i) {
        if (name[i] > 0x7E || name[i] < 0x21)
            throw new CArchiveException(CArchiveException::badClass);
        ascii.push_back(static_cast<char>(name[i]));
    }
    const CRuntimeClass* pClass = CRuntimeClass::FromName(ascii.c_str());
    if (!pClass || (pExpected && !pClass->IsDerivedFrom(pExpected)))
        throw new CArchiveException(CArchiveException::badClass);
    UINT schema = 0;
    *this >> schema;
    if (schema != pClass->m_wSchema)
        throw new CArchiveException(CArchiveException::badSchema);
    std::unique_ptr<CObject> pObject(pClass->CreateObject());
    if (!pObject)
        throw new CArchiveException(CArchiveException::badClass);
    pObject->Serialize(*this);
    return pObject.release();
}
