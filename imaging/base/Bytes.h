// The 16- and 32-bit numbers of file headers, read from bytes in either byte order
// (little endian: least significant byte first). The caller has checked that the
// bytes are there.
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {

inline WORD ISLoad16LE(const BYTE* p)
{
    return static_cast<WORD>(p[0] | p[1] << 8);
}
inline DWORD ISLoad32LE(const BYTE* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<DWORD>(p[3]) << 24;
}
inline WORD ISLoad16BE(const BYTE* p)
{
    return static_cast<WORD>(p[0] << 8 | p[1]);
}
inline DWORD ISLoad32BE(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

} // namespace VevArevoz
