// The files of the file cipher: Win32 handles opened as the C runtime opens "rb" and
// "wb" (others may read and write them; a file being read may also be renamed or
// deleted), or "wb" with writing denied to others. The
// cipher reads and writes runs of whole blocks itself, so no second buffer sits in
// between (a buffer that would hold plaintext).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

class CCipherFileHandle {
public:
    CCipherFileHandle() = default;
    ~CCipherFileHandle() { Close(); }
    CCipherFileHandle(const CCipherFileHandle&) = delete;
    CCipherFileHandle& operator=(const CCipherFileHandle&) = delete;

    bool OpenRead(LPCWSTR path);
    // Reads from a block of memory the caller keeps until Close.
    void OpenMemory(const void* data, size_t size);
    // Creates or truncates. With `denyWrite` other openers may only read the file.
    bool Create(LPCWSTR path, bool denyWrite);
    // False when the system reported a failure as it closed the file (a write it held
    // back that failed at the end); true when nothing was open.
    bool Close();

    // Reads until `count` bytes have come or the data ends; returns the bytes read.
    // The end of a pipe is the end of the data; other failures also set ReadFailed.
    size_t Read(void* buffer, size_t count);
    bool ReadFailed() const { return m_readFailed; }
    // False when fewer than `count` bytes were written.
    bool Write(const void* buffer, size_t count);
    // Writes at `offset` from the start; false when the file cannot seek there or the
    // write falls short.
    bool WriteAt(uint64_t offset, const void* buffer, size_t count);
    // True for a file on a disk (not a pipe or a device), where WriteAt works.
    bool IsSeekable() const;
    // The whole size of a file on a disk or of a block of memory; false for a pipe or
    // a device, whose size says nothing.
    bool Size(uint64_t& size) const;

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    bool m_readFailed = false;
    bool m_fromMemory = false;        // reading m_memory, not a file
    const BYTE* m_memory = nullptr;
    size_t m_memorySize = 0;
    size_t m_memoryPos = 0;
};

// The size the file system reports for `path`; false when it cannot be asked.
bool CipherFileSize(LPCWSTR path, uint64_t& size);
