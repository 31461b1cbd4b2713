#include "core/FileIdentity.h"

bool CFileIdentity::Read(LPCWSTR path)
{
    m_bKnown = false;
    // Attributes only: this open conflicts with no other program's sharing.
    HANDLE file = ::CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    Read(file);
    ::CloseHandle(file);
    return m_bKnown;
}

bool CFileIdentity::Read(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info;
    m_bKnown = ::GetFileInformationByHandle(file, &info) != FALSE;
    if (!m_bKnown)
        return false;
    m_volume = info.dwVolumeSerialNumber;
    m_indexHigh = info.nFileIndexHigh;
    m_indexLow = info.nFileIndexLow;
    m_size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    m_written = info.ftLastWriteTime;
    return true;
}

bool CFileIdentity::Matches(const CFileIdentity& other) const
{
    return IsSameFile(other) && m_size == other.m_size && ::CompareFileTime(&m_written, &other.m_written) == 0;
}

bool CFileIdentity::IsSameFile(const CFileIdentity& other) const
{
    return m_bKnown && other.m_bKnown && m_volume == other.m_volume && m_indexHigh == other.m_indexHigh &&
           m_indexLow == other.m_indexLow;
}
