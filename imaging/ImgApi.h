// The image library's flat interface: the img_ functions through which the program
// reaches the library. Each records its result as the calling thread's last error
// (read with img_LastError right after the call, on the same thread); a failure
// returns 0 or null and appends a report line to the thread's log.
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {
class CISIO;
}

// Library start-up and shut-down, once each per process: start-up starts the worker
// pool, shut-down stops it after the calls that use it have returned.
void img_Initialize();
void img_ShutdownLibrary();
// The calling thread's last error; 0 on a thread that has no library state.
int img_LastError();

// Data sources. A file source reads the file; a memory source reads the caller's block
// in place, which must outlive the source. img_CloseSource closes and deletes a source
// and returns its position at that moment.
VevArevoz::CISIO* img_OpenFileSourceW(const wchar_t* path);
VevArevoz::CISIO* img_OpenMemorySource(const void* block, DWORD size);
BOOL img_Seek(VevArevoz::CISIO* source, LONG offset, int origin);
DWORD img_CloseSource(VevArevoz::CISIO* source);

// Packed DIBs (a 40-byte header, its colour table, the rows). A DIB that is null or
// whose header is not 40 bytes is refused with 5 (an output is then set to 0).
BOOL img_DIBWidth(const void* dib, int* width);
BOOL img_DIBHeight(const void* dib, int* height);
BOOL img_DIBBitCount(const void* dib, int* bitCount);
BYTE* img_DIBPixelStart(void* dib);
// The colour table and its entry count (clrUsed, or 2^bits; never more than that);
// 28 above 8 bits per pixel. Records nothing on success.
RGBQUAD* img_GetDIBPalette(void* dib, UINT* colourCount);

// Solid fills of a rectangle. img_FillSolidRect: 1 byte per pixel takes `value` as the
// byte, 3 or 4 bytes per pixel as a colour (bytes 0, 1, 2 (, 3) from the least
// significant; flags bit 0 exchanges the first and third); the rectangle's right edge
// is inside, its bottom edge outside. img_FillSolidRect1Bit sets or clears the bits of
// [left, right) x [top, bottom). Parts outside the image are not filled; a negative
// left or top is refused with 5.
BOOL img_FillSolidRect(BYTE* pixels, UINT width, UINT height, UINT bytesPerPixel, UINT stride, const RECT* rect,
                       DWORD value, DWORD flags);
BOOL img_FillSolidRect1Bit(BYTE* pixels, UINT width, UINT height, UINT stride, const RECT* rect, int set);

#ifdef _WIN32
// Drawing into a device context at (x, y): 1-bit images through a 2-entry palette,
// 8-bit ones through a 256-entry palette, R, G, B rows as they are; the stretching
// forms scale to the target size with the DC's stretching mode (26 when the device
// cannot stretch DIBs). 5 for a null DC, pixels or palette.
BOOL img_Draw1Bit(HDC dc, const BYTE* pixels, UINT width, UINT height, UINT stride, const RGBQUAD* palette, int x,
                  int y, HPALETTE hpal);
BOOL img_Draw8Bit(HDC dc, const BYTE* pixels, UINT width, UINT height, UINT stride, const RGBQUAD* palette, int x,
                  int y, HPALETTE hpal);
BOOL img_DrawRGB(HDC dc, const BYTE* pixels, UINT width, UINT height, UINT stride, int x, int y, HPALETTE hpal);
BOOL img_StretchDraw1Bit(HDC dc, const BYTE* pixels, UINT width, UINT height, UINT stride, const RGBQUAD* palette,
                         int x, int y, int targetWidth, int targetHeight);
BOOL img_StretchDraw8Bit(HDC dc, const BYTE* pixels, UINT width, UINT height, UINT stride, const RGBQUAD* palette,
                         int x, int y, int targetWidth, int targetHeight);
BOOL img_StretchDrawRGB(HDC dc, const BYTE* pixels, UINT width, UINT height, UINT stride, int x, int y,
                        int targetWidth, int targetHeight);
#endif
