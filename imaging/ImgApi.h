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

// ---- Resizing (Resize.h) -------------------------------------------------------------
// Source and target images of the given sizes; strides count samples (bytes for 1-bit
// and index rows); mode is an ISResizeMode. FALSE with the resizer's code as the last
// error: 5 for a mode the function does not take or arguments it refuses.
// Interleaved images of `channels` samples of the type flags & 0x600 selects (0x200
// 16-bit, 0x400 double, 0x600 float, else 8-bit); flag 0x100000 keeps the work on the
// calling thread.
BOOL img_ResizeImage(const void* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride, void* target,
                     UINT targetWidth, UINT targetHeight, UINT targetStride, UINT channels, int mode, UINT flags);
// 1-bit rows (most significant bit first) into 1-bit rows.
BOOL img_ResizeImage1(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride, BYTE* target,
                      UINT targetWidth, UINT targetHeight, UINT targetStride, UINT threshold, int mode, UINT flags);
// 1-bit rows into 8-bit gray; flags bit 0: a 1 bit is white.
BOOL img_ResizeImage1To8Gray(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                             BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride, int mode,
                             UINT flags);
// Palette indices into palette indices of the same palette.
BOOL img_ResizeImage8(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride, BYTE* target,
                      UINT targetWidth, UINT targetHeight, UINT targetStride, const RGBQUAD* palette,
                      UINT colourCount, int mode, UINT flags);
