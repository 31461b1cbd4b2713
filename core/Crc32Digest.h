// CRC-32 of ZIP and zlib (reflected polynomial 0xEDB88320, initial value and final
// XOR 0xFFFFFFFF). The stored value is always final, so successive AddData calls give
// the CRC of everything added since Reset.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

class CCrc32Digest {
public:
    CCrc32Digest() = default;

    void Reset() { m_value = 0; }
    void AddData(const void* data, size_t count);
    // Continues with `count` bytes whose own CRC (from zero) is `crc`, as if they had
    // been added with AddData: pieces taken on other threads are joined in order.
    void AddCrc(uint32_t crc, uint64_t count);
    uint32_t GetValue() const { return m_value; }
    void GetBigEndianBytes(BYTE out[4]) const;

    // CRC of a whole file, most significant byte first in `out`. False, with `out`
    // untouched, when the file cannot be opened or the read buffer not allocated.
    bool ComputeFile(const wchar_t* path, BYTE out[4]);
    // CRC of a buffer; its four bytes, most significant first, are stored in the
    // memory of `out`.
    bool ComputeBuffer(const void* data, size_t count, uint32_t* out);

private:
    uint32_t m_value = 0;
};

// Continues a finalised CRC-32 over more bytes (slicing-by-8; also used by the
// recovery record and the ZIP library).
uint32_t Crc32Update(uint32_t crc, const void* data, size_t count);

// The CRC of A followed by B, from the CRC of A, the CRC of B and B's length.
uint32_t Crc32Combine(uint32_t first, uint32_t second, uint64_t secondLength);
