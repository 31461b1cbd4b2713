// Little-endian fields of the archive records.
#pragma once

#include <windows.h>

inline WORD ZipGet16(const BYTE* p)
{
    return static_cast<WORD>(p[0] | p[1] << 8);
}

inline DWORD ZipGet32(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

inline void ZipPut16(BYTE* p, WORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

inline void ZipPut32(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

inline void ZipPut64(BYTE* p, ULONGLONG v)
{
    ZipPut32(p, static_cast<DWORD>(v));
    ZipPut32(p + 4, static_cast<DWORD>(v >> 32));
}

inline ULONGLONG ZipGet64(const BYTE* p)
{
    return ZipGet32(p) | static_cast<ULONGLONG>(ZipGet32(p + 4)) << 32;
}

const BYTE kZipLocalSignature[4] = {0x50, 0x4B, 0x03, 0x04};
const BYTE kZipCentralSignature[4] = {0x50, 0x4B, 0x01, 0x02};
const BYTE kZipEndSignature[4] = {0x50, 0x4B, 0x05, 0x06};
const BYTE kZipDescriptorSignature[4] = {0x50, 0x4B, 0x07, 0x08};
const BYTE kZip64LocatorSignature[4] = {0x50, 0x4B, 0x06, 0x07};
