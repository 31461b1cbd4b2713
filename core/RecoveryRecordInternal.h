// Shared by the recovery record's reader (RecoveryRecord.cpp) and writer
// (RecoveryRecordWriter.cpp): the record's constants, a file on a Windows handle
// with 64-bit positions, and the walk over the protected region's blocks.
#pragma once

#include "core/Crc32Digest.h"
#include "framework/base/FileBeside.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace recovery {

constexpr BYTE kStartTag[4] = {0x2B, 0x16, 0x80, 0x08};
constexpr BYTE kEndTag[4] = {0xFF, 0xE6, 0x56, 0x07};
constexpr DWORD kMinBlockSize = 1;
constexpr DWORD kMaxBlockSize = 102400;
constexpr ULONGLONG kHeaderSize = 12;   // start tag, m, n
constexpr ULONGLONG kTrailerSize = 8;   // d, end tag
constexpr ULONGLONG kMinFileSize = 512; // smaller files carry no record

inline uint32_t LoadLe32(const BYTE* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void StoreLe32(BYTE* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

// Block CRCs are stored most significant byte first.
inline uint32_t LoadBe32(const BYTE* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

inline void StoreBe32(BYTE* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (24 - 8 * i));
}

// An open file; closed when the object goes.
class File {
public:
    File() = default;
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Reading shares reading and writing with others, as a C runtime "rb" does;
    // updating or appending lets others only read.
    bool Open(LPCWSTR path, bool write)
    {
        Close();
        m_h = CreateFileW(path, write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                          write ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        return m_h != INVALID_HANDLE_VALUE;
    }
    void Close()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
        m_h = INVALID_HANDLE_VALUE;
    }
    // Flushes what was written to the drive and closes the file; false when either
    // failed, with GetLastError() telling why.
    bool CloseFlushed()
    {
        HANDLE h = m_h;
        m_h = INVALID_HANDLE_VALUE;
        return h != INVALID_HANDLE_VALUE && ::CloseFlushed(h);
    }
    bool Size(ULONGLONG& size) const
    {
        LARGE_INTEGER s;
        if (!GetFileSizeEx(m_h, &s))
            return false;
        size = static_cast<ULONGLONG>(s.QuadPart);
        return true;
    }
    bool Seek(ULONGLONG offset)
    {
        LARGE_INTEGER to;
        to.QuadPart = static_cast<LONGLONG>(offset);
        return SetFilePointerEx(m_h, to, nullptr, FILE_BEGIN) != FALSE;
    }
    // Reads exactly `count` bytes; false on an error or a short read.
    bool Read(void* data, size_t count)
    {
        BYTE* p = static_cast<BYTE*>(data);
        while (count > 0) {
            DWORD want = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count), got = 0;
            if (!ReadFile(m_h, p, want, &got, nullptr) || got == 0)
                return false;
            p += got;
            count -= got;
        }
        return true;
    }
    bool ReadAt(ULONGLONG offset, void* data, size_t count) { return Seek(offset) && Read(data, count); }
    bool Write(const void* data, size_t count)
    {
        const BYTE* p = static_cast<const BYTE*>(data);
        while (count > 0) {
            DWORD want = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count), written = 0;
            if (!WriteFile(m_h, p, want, &written, nullptr) || written == 0)
                return false;
            p += written;
            count -= written;
        }
        return true;
    }
    bool Truncate(ULONGLONG length) { return Seek(length) && SetEndOfFile(m_h); }

private:
    HANDLE m_h = INVALID_HANDLE_VALUE;
};

inline uint32_t BlockCrc(const BYTE* block, DWORD size)
{
    return Crc32Update(0, block, size);
}

// into ^= data, over n bytes.
inline void XorInto(BYTE* into, const BYTE* data, DWORD n)
{
    DWORD i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t a, b;
        memcpy(&a, into + i, 8);
        memcpy(&b, data + i, 8);
        a ^= b;
        memcpy(into + i, &a, 8);
    }
    for (; i < n; ++i)
        into[i] ^= data[i];
}

// Walks the region [0, length) of `file` in blocks of `blockSize` bytes, reading each
// into `block` (blockSize bytes; a last shorter block zero-extended) and calling
// visit(index, offset, block, trueLength). False when a read fails.
template <typename Visit>
bool ForEachBlock(File& file, ULONGLONG length, DWORD blockSize, BYTE* block, Visit&& visit)
{
    if (!file.Seek(0))
        return false;
    ULONGLONG index = 0;
    for (ULONGLONG offset = 0; offset < length; offset += blockSize, ++index) {
        ULONGLONG rest = length - offset;
        DWORD piece = rest < blockSize ? static_cast<DWORD>(rest) : blockSize;
        if (piece < blockSize)
            memset(block + piece, 0, blockSize - piece);
        if (!file.Read(block, piece))
            return false;
        visit(index, offset, block, piece);
    }
    return true;
}

} // namespace recovery
