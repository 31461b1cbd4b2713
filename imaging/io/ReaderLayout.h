// What the format readers share about their output: the reader flags that choose a
// packed DIB or padded rows, the size of the rows they deliver, checked against the
// output cap before anything is allocated, and the header of the DIBs they build.
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {

class CISIO;

constexpr DWORD kISReadDIB = 2;     // a packed DIB instead of rows
constexpr DWORD kISReadPadRows = 8; // rows padded to 4 bytes, colour samples blue first

// An image as a reader delivers it: `height` rows of `stride` bytes, top-down.
struct ISRowLayout {
    UINT width;
    UINT height;
    uint64_t stride; // (width x bits + 7) / 8, rounded up to 4 with padding
};

// The layout of an image of `bits` per pixel whose header gives `width` and `height`
// (a negative height counts as its magnitude). False with error 5 for a width below 1
// or a height of 0, with 1 when the rows would exceed the output cap.
bool ISImageLayout(int64_t width, int64_t height, UINT bits, bool pad, ISRowLayout& layout, int& error);

// The 40-byte header of an uncompressed bottom-up DIB: one plane, BI_RGB, no
// resolution, `colours` table entries in use.
BITMAPINFOHEADER ISInfoHeader(UINT width, UINT height, UINT bits, uint64_t sizeImage, UINT colours);

} // namespace VevArevoz
