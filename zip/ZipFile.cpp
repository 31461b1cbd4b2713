#include "zip/ZipFile.h"

IMPLEMENT_DYNAMIC(CZipFile, CFile)

CZipFile::~CZipFile()
{
    if (!IsUnopened())
        CFile::Abort();
}

bool CZipFile::OpenPath(LPCWSTR path, UINT openFlags, bool throwOnError)
{
    CFileException* error = new CFileException;
    if (CFile::Open(path, openFlags, error)) {
        error->Delete();
        return true;
    }
    if (throwOnError)
        throw error;
    error->Delete();
    return false;
}

void CZipFile::Close()
{
    if (!IsUnopened())
        CFile::Close();
}

CString CZipFile::GetFilePath() const
{
    try {
        return CFile::GetFilePath();
    } catch (CException* e) {
        e->Delete();
        return m_strFileName;
    }
}
