// The Windows base types the image library's interface speaks (BYTE, DWORD, BOOL,
// RECT, RGBQUAD, ...): from <windows.h> in the Windows build, declared here with the
// same sizes and layout in the native Linux build, so the library code is one text.
#pragma once

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using LONG = int32_t;
using BOOL = int;
using HGLOBAL = void*;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
#define INFINITE 0xFFFFFFFFu

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
#endif
