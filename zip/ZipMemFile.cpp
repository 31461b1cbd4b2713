#include "zip/ZipMemFile.h"

#include "zip/ZipException.h"

#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CZipMemFile, CFile)

CZipMemFile::~CZipMemFile()
{
    Close();
}

void CZipMemFile::GrowBlock(DWORD size)
{
    if (m_nBufSize >= size)
        return;
    if (m_nGrowBy == 0)
        RaiseZipError(CZipException::noMemory);
    ULONGLONG capacity = m_nBufSize;
    while (capacity < size)
        capacity += m_nGrowBy;
    if (capacity > 0xFFFFFFFFull)
        RaiseZipError(CZipException::noMemory);
    void* block = m_pData ? realloc(m_pData, static_cast<size_t>(capacity)) : malloc(static_cast<size_t>(capacity));
    if (!block)
        RaiseZipError(CZipException::noMemory);
    m_pData = static_cast<BYTE*>(block);
    m_nBufSize = static_cast<DWORD>(capacity);
}

void CZipMemFile::Close()
{
    if (m_pData && m_bAutoDelete)
        free(m_pData);
    m_pData = nullptr;
    m_nBufSize = m_nDataSize = m_nPosition = 0;
    m_nGrowBy = 0;
}

ULONGLONG CZipMemFile::MoveTo(LONGLONG offset, int origin)
{
    LONGLONG result;
    switch (origin) {
    case CZipAbstractFile::begin:
        if (static_cast<ULONGLONG>(offset) >> 32)
            RaiseZipError(CZipException::noMemory);
        result = offset;
        break;
    case CZipAbstractFile::current:
        if (offset < 0 && -offset > static_cast<LONGLONG>(m_nPosition))
            RaiseZipError(CZipException::noMemory);
        result = static_cast<LONGLONG>(m_nPosition) + offset;
        break;
    case CZipAbstractFile::end:
        if (offset < 0 && -offset > static_cast<LONGLONG>(m_nDataSize))
            RaiseZipError(CZipException::noMemory);
        result = static_cast<LONGLONG>(m_nDataSize) + offset;
        break;
    default:
        return m_nPosition;
    }
    if (result > 0xFFFFFFFFll)
        RaiseZipError(CZipException::noMemory);
    if (result > static_cast<LONGLONG>(m_nDataSize))
        GrowBlock(static_cast<DWORD>(result));
    m_nPosition = static_cast<DWORD>(result);
    return m_nPosition;
}

void CZipMemFile::SetLength(ULONGLONG length)
{
    if (length > 0xFFFFFFFFull)
        RaiseZipError(CZipException::noMemory);
    DWORD n = static_cast<DWORD>(length);
    if (m_nBufSize < n) {
        GrowBlock(n);
        m_nDataSize = n;
    } else {
        m_nPosition = m_nDataSize = n;
    }
}

UINT CZipMemFile::Read(void* buffer, UINT count)
{
    if (m_nPosition >= m_nDataSize)
        return 0;
    UINT n = count < m_nDataSize - m_nPosition ? count : m_nDataSize - m_nPosition;
    memcpy(buffer, m_pData + m_nPosition, n);
    m_nPosition += n;
    return n;
}

void CZipMemFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    ULONGLONG end = static_cast<ULONGLONG>(m_nPosition) + count;
    if (end > 0xFFFFFFFFull)
        RaiseZipError(CZipException::noMemory);
    if (end > m_nBufSize)
        GrowBlock(static_cast<DWORD>(end));
    memcpy(m_pData + m_nPosition, buffer, count);
    m_nPosition = static_cast<DWORD>(end);
    if (m_nPosition > m_nDataSize)
        m_nDataSize = m_nPosition;
}
