#include "core/CipherFileHandle.h"

#include <cstring>

namespace {

// One system call moves at most this much, so that counts fit a DWORD with room.
constexpr size_t kMaxCall = 16u << 20;

} // namespace

bool CCipherFileHandle::OpenRead(LPCWSTR path)
{
    Close();
    // Others may also rename and delete the file while it is read: a viewer reading it
    // must never make a job's rename or delete of that file fail.
    m_handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    m_readFailed = false;
    return m_handle != INVALID_HANDLE_VALUE;
}

void CCipherFileHandle::OpenMemory(const void* data, size_t size)
{
    Close();
    m_fromMemory = true;
    m_memory = static_cast<const BYTE*>(data);
    m_memorySize = data ? size : 0;
    m_memoryPos = 0;
    m_readFailed = false;
}

bool CCipherFileHandle::Create(LPCWSTR path, bool denyWrite)
{
    Close();
    DWORD share = denyWrite ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
    m_handle = CreateFileW(path, GENERIC_WRITE, share, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return m_handle != INVALID_HANDLE_VALUE;
}

bool CCipherFileHandle::Close()
{
    const bool closed = m_handle == INVALID_HANDLE_VALUE || CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    m_fromMemory = false;
    m_memory = nullptr;
    m_memorySize = m_memoryPos = 0;
    return closed;
}

size_t CCipherFileHandle::Read(void* buffer, size_t count)
{
    auto* p = static_cast<BYTE*>(buffer);
    if (m_fromMemory) {
        size_t n = count < m_memorySize - m_memoryPos ? count : m_memorySize - m_memoryPos;
        if (n)
            memcpy(p, m_memory + m_memoryPos, n);
        m_memoryPos += n;
        return n;
    }
    size_t done = 0;
    while (done < count) {
        DWORD want = static_cast<DWORD>(count - done < kMaxCall ? count - done : kMaxCall);
        DWORD got = 0;
        if (!ReadFile(m_handle, p + done, want, &got, nullptr)) {
            if (GetLastError() != ERROR_BROKEN_PIPE)
                m_readFailed = true;
            break;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

bool CCipherFileHandle::Write(const void* buffer, size_t count)
{
    const auto* p = static_cast<const BYTE*>(buffer);
    while (count) {
        DWORD want = static_cast<DWORD>(count < kMaxCall ? count : kMaxCall);
        DWORD written = 0;
        if (!WriteFile(m_handle, p, want, &written, nullptr) || written == 0)
            return false;
        p += written;
        count -= written;
    }
    return true;
}

bool CCipherFileHandle::WriteAt(uint64_t offset, const void* buffer, size_t count)
{
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(m_handle, to, nullptr, FILE_BEGIN) && Write(buffer, count);
}

bool CCipherFileHandle::IsSeekable() const
{
    return m_handle != INVALID_HANDLE_VALUE && GetFileType(m_handle) == FILE_TYPE_DISK;
}

bool CCipherFileHandle::Size(uint64_t& size) const
{
    if (m_fromMemory) {
        size = m_memorySize;
        return true;
    }
    LARGE_INTEGER bytes;
    if (!IsSeekable() || !GetFileSizeEx(m_handle, &bytes) || bytes.QuadPart < 0)
        return false;
    size = static_cast<uint64_t>(bytes.QuadPart);
    return true;
}

bool CipherFileSize(LPCWSTR path, uint64_t& size)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data))
        return false;
    size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}
