// SipHash-2-4 with a 64-bit result, keyed by 16 bytes. The keyed hash behind the
// static encrypted file names.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

class CSipHash24 {
public:
    explicit CSipHash24(const BYTE key[16]);

    void AddData(const void* data, size_t count);
    uint64_t Finish();

private:
    void Absorb(uint64_t m);

    uint64_t m_v0, m_v1, m_v2, m_v3;
    BYTE m_tail[8] = {};
    unsigned m_tailCount = 0;
    uint32_t m_total = 0;
};

uint64_t SipRotateLeft64(uint64_t x, int bits);
uint64_t SipReadU64(const BYTE* p);
void SipRound(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3);
