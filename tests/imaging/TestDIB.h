// Packed DIBs in the image library's tests: an owner of the global-memory blocks the
// DIB builders return, and a BITMAPINFOHEADER made from its varying fields.
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/base/Platform.h"

#include <memory>

struct FreeGlobalBlock {
    void operator()(BYTE* block) const { VevArevoz::ISGlobalFreeBlock(block); }
};
using DIB = std::unique_ptr<BYTE, FreeGlobalBlock>;

inline BITMAPINFOHEADER MakeHeader(LONG width, LONG height, WORD bits, DWORD compression, DWORD sizeImage = 0,
                                   DWORD colours = 0)
{
    BITMAPINFOHEADER header = {};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = bits;
    header.biCompression = compression;
    header.biSizeImage = sizeImage;
    header.biClrUsed = colours;
    return header;
}
