#include "imaging/io/MemorySource.h"

#include <algorithm>
#include <cstring>

namespace VevArevoz {

bool CISIO_Memory::OpenRead(const void* block, DWORD size)
{
    if (!block || size == 0)
        return false;
    kind = kISSourceMemory;
    writable = 0;
    // Never written through: Write refuses a source that was opened for reading.
    m_data = static_cast<BYTE*>(const_cast<void*>(block));
    m_size = size;
    m_position = 0;
    m_written = 0;
    return true;
}

bool CISIO_Memory::OpenForWrite(void* block, DWORD capacity, BYTE flag)
{
    if (!block || capacity == 0)
        return false;
    kind = kISSourceMemory;
    writable = 1;
    extraFlag = flag;
    m_data = static_cast<BYTE*>(block);
    m_size = capacity;
    m_position = 0;
    m_written = 0;
    return true;
}

void CISIO_Memory::CopyFrom(const CISIO_Memory& other)
{
    CISIO::operator=(other);
    m_data = other.m_data;
    m_size = other.m_size;
    m_position = other.m_position;
    m_written = other.m_written;
}

DWORD CISIO_Memory::Read(void* buffer, DWORD count)
{
    const int64_t available = static_cast<int64_t>(End()) - m_position;
    const int64_t n = std::min<int64_t>(available, count);
    if (n <= 0)
        return 0;
    memcpy(buffer, m_data + m_position, static_cast<size_t>(n));
    m_position += static_cast<DWORD>(n);
    return static_cast<DWORD>(n);
}

DWORD CISIO_Memory::ReadAt(uint64_t position, void* buffer, DWORD count)
{
    const DWORD end = IsValid() ? End() : 0;
    if (position >= end)
        return 0;
    const auto n = static_cast<DWORD>(std::min<uint64_t>(end - position, count));
    memcpy(buffer, m_data + position, n);
    return n;
}

bool CISIO_Memory::Seek(LONG offset, int origin)
{
    int64_t target;
    if (origin == kISSeekStart || origin == kISSeekCurrent) {
        target = static_cast<int64_t>(offset) + (origin == kISSeekCurrent ? m_position : 0);
        if (target < 0 || target >= m_size)
            return false;
        if (writable && target > m_written)
            m_written = static_cast<DWORD>(target);
    } else if (origin == kISSeekEnd) {
        target = static_cast<int64_t>(End()) + offset;
        if (offset > 0 || target < 0)
            return false;
    } else {
        return false;
    }
    m_position = static_cast<DWORD>(target);
    return true;
}

bool CISIO_Memory::GetSize(DWORD& size)
{
    size = End();
    return true;
}

bool CISIO_Memory::GetPos(DWORD& position)
{
    position = m_position;
    return true;
}

bool CISIO_Memory::AtEnd()
{
    return static_cast<int64_t>(m_position) >= static_cast<int64_t>(m_size) - 1;
}

bool CISIO_Memory::Write(const void* buffer, DWORD elementSize, DWORD count)
{
    const uint64_t bytes = static_cast<uint64_t>(elementSize) * count;
    if (!writable || !m_data || m_position + bytes > m_size)
        return false;
    if (bytes == 0)
        return true;
    memcpy(m_data + m_position, buffer, static_cast<size_t>(bytes));
    m_position += static_cast<DWORD>(bytes);
    m_written = std::max(m_written, m_position);
    return true;
}

bool CISIO_Memory::Close()
{
    kind = kISSourceClosed;
    return true;
}

} // namespace VevArevoz
