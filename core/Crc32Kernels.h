// The CRC-32 kernels behind Crc32Update; the tests compare them with each other.
#pragma once

#include <cstddef>
#include <cstdint>

// Slicing-by-8 over any length: takes and returns the finalised CRC.
uint32_t Crc32SliceBy8(uint32_t crc, const void* data, size_t count);
// Folding over len bytes, len >= 64 and a multiple of 16: takes and returns the
// running (inverted) CRC. Needs PCLMULQDQ and SSE4.1.
uint32_t Crc32FoldClmul(const unsigned char* buf, size_t len, uint32_t crc);
