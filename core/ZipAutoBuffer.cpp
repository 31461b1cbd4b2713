#include "core/ZipAutoBuffer.h"

#include "framework/base/Exception.h"

#include <cstring>
#include <new>

CZipAutoBuffer::CZipAutoBuffer(DWORD size, bool zeroFill)
{
    Prepare(size, zeroFill);
}

CZipAutoBuffer::CZipAutoBuffer(const CZipAutoBuffer& other)
{
    *this = other;
}

CZipAutoBuffer::~CZipAutoBuffer()
{
    FreeData();
}

void CZipAutoBuffer::FreeData()
{
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
    m_iSize = 0;
}

char* CZipAutoBuffer::Prepare(DWORD size, bool zeroFill)
{
    if (size != m_iSize || !m_pBuffer) {
        FreeData();
        if (size == 0)
            return nullptr;
        m_pBuffer = new (std::nothrow) char[size];
        if (!m_pBuffer)
            AfxThrowMemoryException();
        m_iSize = size;
    }
    if (zeroFill)
        memset(m_pBuffer, 0, m_iSize);
    return m_pBuffer;
}

CZipAutoBuffer& CZipAutoBuffer::operator=(const CZipAutoBuffer& other)
{
    if (this == &other)
        return *this;
    FreeData();
    if (other.m_pBuffer && other.m_iSize) {
        Prepare(other.m_iSize);
        memcpy(m_pBuffer, other.m_pBuffer, m_iSize);
    }
    return *this;
}
