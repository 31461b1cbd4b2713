// SHA-256 (FIPS 180-4). Hashes the password into the name key.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

class CSha256Digest {
public:
    CSha256Digest() { Reset(); }

    void Reset();
    void AddData(const void* data, size_t count);
    // Pads and writes the eight hash words big-endian into `out`.
    void Finish(BYTE out[32]);

private:
    void ProcessBlocks(const BYTE* data, size_t blocks);

    uint32_t m_totalCompressed = 0;  // bytes already compressed
    uint32_t m_waiting = 0;          // bytes waiting in m_block
    BYTE m_block[128];               // two blocks: the final padding may need both
    uint32_t m_h[8];
};
