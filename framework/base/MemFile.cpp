#include "framework/base/MemFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(std::max(nGrowBytes, 1u)) {}

CMemFile::~CMemFile()
{
    FreeBuffer();
}

void CMemFile::FreeBuffer()
{
    if (m_lpBuffer) {
        ::SecureZeroMemory(m_lpBuffer, m_nBufferSize);
        std::free(m_lpBuffer);
    }
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
}

void CMemFile::Close()
{
    FreeBuffer();
}

void CMemFile::Abort()
{
    FreeBuffer();
}

void CMemFile::GrowTo(ULONGLONG size)
{
    if (size <= m_nBufferSize)
        return;
    // Rounded up to the grow step; a new block is taken so the old one can be wiped.
    ULONGLONG rounded = (size + m_nGrowBytes - 1) / m_nGrowBytes * m_nGrowBytes;
    if (rounded > SIZE_MAX / 2)
        AfxThrowMemoryException();
    auto buffer = static_cast<BYTE*>(std::calloc(static_cast<SIZE_T>(rounded), 1));
    if (!buffer)
        AfxThrowMemoryException();
    if (m_lpBuffer) {
        std::memcpy(buffer, m_lpBuffer, m_nFileSize);
        ::SecureZeroMemory(m_lpBuffer, m_nBufferSize);
        std::free(m_lpBuffer);
    }
    m_lpBuffer = buffer;
    m_nBufferSize = static_cast<SIZE_T>(rounded);
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    if (m_nPosition >= m_nFileSize)
        return 0;
    SIZE_T n = std::min<SIZE_T>(count, m_nFileSize - m_nPosition);
    std::memcpy(buffer, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* buffer, UINT count)
{
    if (count == 0)
        return;
    ULONGLONG end = static_cast<ULONGLONG>(m_nPosition) + count;
    GrowTo(end);
    // A gap left by a seek beyond the end reads as zeros (calloc and SetLength keep it so).
    std::memcpy(m_lpBuffer + m_nPosition, buffer, count);
    m_nPosition = static_cast<SIZE_T>(end);
    m_nFileSize = std::max(m_nFileSize, m_nPosition);
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    LONGLONG base = from == begin ? 0 : from == current ? static_cast<LONGLONG>(m_nPosition)
                                                        : static_cast<LONGLONG>(m_nFileSize);
    LONGLONG target = base + offset;
    if (target < 0 || static_cast<ULONGLONG>(target) > SIZE_MAX / 2)
        AfxThrowFileException(CFileException::badSeek);
    m_nPosition = static_cast<SIZE_T>(target);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG newLength)
{
    GrowTo(newLength);
    auto size = static_cast<SIZE_T>(newLength);
    if (size < m_nFileSize)
        ::SecureZeroMemory(m_lpBuffer + size, m_nFileSize - size);
    m_nFileSize = size;
    m_nPosition = std::min(m_nPosition, m_nFileSize);
}
