#include "framework/base/FileFind.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CFileFind, CObject)

CFileFind::~CFileFind()
{
    Close();
}

void CFileFind::Close()
{
    if (m_hContext && m_hContext != INVALID_HANDLE_VALUE)
        FindClose(m_hContext);
    m_hContext = nullptr;
    m_hasFound = false;
}

BOOL CFileFind::FindFile(LPCWSTR pattern, DWORD)
{
    Close();
    if (!pattern)
        pattern = L"*.*";
    HANDLE h = FindFirstFileW(pattern, &m_next);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    m_hContext = h;

    // The root is the full path of the pattern up to its last separator.
    DWORD n = GetFullPathNameW(pattern, 0, nullptr, nullptr);
    CString full;
    if (n == 0 || GetFullPathNameW(pattern, n, full.GetBufferSetLength(n), nullptr) == 0) {
        DWORD error = GetLastError();
        Close();
        SetLastError(error ? error : ERROR_INVALID_NAME);
        return FALSE;
    }
    full.ReleaseBuffer();
    int cut = std::max(full.ReverseFind(L'\\'), full.ReverseFind(L'/'));
    m_strRoot = cut >= 0 ? full.Left(cut) : full;
    return TRUE;
}

BOOL CFileFind::FindNextFile()
{
    if (!m_hContext)
        return FALSE;
    m_found = m_next;
    m_hasFound = true;
    return ::FindNextFileW(m_hContext, &m_next);
}

CString CFileFind::GetFileName() const
{
    return m_hasFound ? CString(m_found.cFileName) : CString();
}

CString CFileFind::GetFilePath() const
{
    CString path = m_strRoot;
    if (path.IsEmpty() || (path.Right(1) != L"\\" && path.Right(1) != L"/"))
        path += L'\\';
    return path + GetFileName();
}

CString CFileFind::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind(L'.');
    return dot >= 0 ? name.Left(dot) : name;
}

ULONGLONG CFileFind::GetLength() const
{
    return m_hasFound ? (static_cast<ULONGLONG>(m_found.nFileSizeHigh) << 32) | m_found.nFileSizeLow : 0;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* time) const
{
    if (!m_hasFound || !time)
        return FALSE;
    *time = m_found.ftLastWriteTime;
    return TRUE;
}

BOOL CFileFind::GetCreationTime(FILETIME* time) const
{
    if (!m_hasFound || !time)
        return FALSE;
    *time = m_found.ftCreationTime;
    return TRUE;
}

BOOL CFileFind::GetLastAccessTime(FILETIME* time) const
{
    if (!m_hasFound || !time)
        return FALSE;
    *time = m_found.ftLastAccessTime;
    return TRUE;
}

DWORD CFileFind::GetAttributes() const
{
    return m_hasFound ? m_found.dwFileAttributes : 0;
}

BOOL CFileFind::IsDots() const
{
    if (!m_hasFound || !IsDirectory())
        return FALSE;
    const wchar_t* n = m_found.cFileName;
    return n[0] == L'.' && (n[1] == 0 || (n[1] == L'.' && n[2] == 0));
}
