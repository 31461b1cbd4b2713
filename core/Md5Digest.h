// MD5 (RFC 1321). Turns the password digest into the 16-byte file key.
#pragma once

#include <windows.h>

#include <cstdint>

class CMd5Digest {
public:
    CMd5Digest() { Reset(); }

    void Reset();
    // A negative count does nothing; the first call after Finish starts a new digest.
    void AddData(const void* data, int count);
    // The 16-byte digest (owned by the object), or null when nothing was started.
    const BYTE* Finish();

private:
    void Transform(const BYTE block[64]);

    int m_started = 0;
    uint32_t m_a, m_b, m_c, m_d;
    uint32_t m_bitsLow, m_bitsHigh;
    BYTE m_block[64];
    BYTE m_digest[16];
};

uint32_t Md5FuncF(uint32_t x, uint32_t y, uint32_t z);
uint32_t Md5FuncG(uint32_t x, uint32_t y, uint32_t z);
uint32_t Md5FuncH(uint32_t x, uint32_t y, uint32_t z);
uint32_t Md5FuncI(uint32_t x, uint32_t y, uint32_t z);
