// The image library's flat interface: the img_ functions through which the program
// reaches the library. Each records its result as the calling thread's last error
// (read with img_LastError right after the call, on the same thread); a failure
// returns 0 or null and appends a report line to the thread's log.
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {
class CISIO;
struct ISResolution;
struct ISAnimatedGIFRenderer;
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

// 24-bit pixels (flags bit 0: blue first; bit 1: four bytes a pixel) as 8-bit palette
// indices. The first builds a palette of colourCount entries (limited to 1 .. 256;
// flags bit 2: by octree) into `palette`, then dithers; the second dithers onto the
// caller's palette. Dither kind 0 halves the error to the right and below, any other
// kind is Floyd-Steinberg; the diffused error is limited to +-errorLimit.
BOOL img_QuantizeRGBTo8Bit(const BYTE* source, UINT width, UINT height, UINT sourceStride, BYTE* target,
                           UINT targetStride, int colourCount, RGBQUAD* palette, int ditherKind, int errorLimit,
                           DWORD flags);
BOOL img_RGBTo8BitDithered(const BYTE* source, UINT width, UINT height, UINT sourceStride, BYTE* target,
                           UINT targetStride, int colourCount, const RGBQUAD* palette, int ditherKind, int errorLimit,
                           DWORD flags);

// Pixel conversions. img_8BitToRGB: palette indices as R, G, B (flags bit 0: B, G, R;
// indices beyond colourCount give black). img_RGBToRGBA: 3-byte pixels with `alpha`
// as the fourth byte. img_UnpackBufferTo8Bit: 1- to 8-bit pixels as one byte each.
// img_SplitRGBAToRGBPlusA: RGBA rows into RGB rows and alpha rows (either may be
// null); 16-bit samples, strides counted in samples, when flags & 0x600 is 0x200.
constexpr DWORD kISSplitSampleMask = 0x600;
constexpr DWORD kISSplit16Bit = 0x200;
BOOL img_8BitToRGB(const BYTE* source, UINT width, UINT height, UINT sourceStride, BYTE* target, UINT targetStride,
                   UINT colourCount, const RGBQUAD* palette, DWORD flags);
BOOL img_RGBToRGBA(const BYTE* source, UINT width, UINT height, UINT sourceStride, BYTE* target, UINT targetStride,
                   BYTE alpha);
BOOL img_SplitRGBAToRGBPlusA(const void* source, UINT width, UINT height, UINT sourceStride, void* rgb,
                             UINT rgbStride, void* alpha, UINT alphaStride, DWORD flags);
BOOL img_UnpackBufferTo8Bit(const BYTE* source, UINT width, UINT height, UINT sourceStride, UINT bitsPerPixel,
                            BYTE* target, UINT targetStride, DWORD ignored);
// counts[0] := the 0 pixels, counts[1] := the 1 pixels of a 1-bit image.
BOOL img_GetOneBitHistogram(const BYTE* pixels, UINT width, UINT height, UINT stride, DWORD* counts, DWORD ignored);

// Nearest-colour matching against a palette of up to 256 entries. The handle is a
// global-memory cell holding the matcher; null and 1 when either cannot be made.
// img_FindClosestColor answers the index of the closest entry, -1 (with 5) for a null
// handle. img_DestroyColorMatcher refuses a null handle with 5.
using ISColorMatcherHandle = void*;
ISColorMatcherHandle img_CreateColorMatcher(const RGBQUAD* palette, UINT colourCount);
int img_FindClosestColor(ISColorMatcherHandle matcher, BYTE red, BYTE green, BYTE blue);
BOOL img_DestroyColorMatcher(ISColorMatcherHandle matcher);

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
// R, G, B, A rows blended by their alpha over what the DC shows at (x, y); flags as the
// RGBA overlay's. 5 for a null DC or pixels, a zero size or a stride below 4 x width.
BOOL img_DrawRGBA(HDC dc, const BYTE* pixels, UINT width, UINT height, UINT stride, int x, int y, HPALETTE hpal,
                  DWORD flags);
BOOL img_StretchDraw1Bit(HDC dc, const BYTE* pixels, UINT width, UINT height, UINT stride, const RGBQUAD* palette,
                         int x, int y, int targetWidth, int targetHeight);
BOOL img_StretchDraw8Bit(HDC dc, const BYTE* pixels, UINT width, UINT height, UINT stride, const RGBQUAD* palette,
                         int x, int y, int targetWidth, int targetHeight);
BOOL img_StretchDrawRGB(HDC dc, const BYTE* pixels, UINT width, UINT height, UINT stride, int x, int y,
                        int targetWidth, int targetHeight);

// Text drawn into an image (imaging/TextDraw.h): `text` is ANSI, or UTF-16 with
// options 4; the face name is ANSI; `rect` is the drawing rectangle and `format` its
// DrawText flags. 1-bit: ink 1 sets, 0 clears the text's bits. 8-bit: the palette
// entry `colourIndex` of `paletteCount`. RGB, RGBA: colour red in byte 0 (alpha in
// byte 3 for the alpha options). 5 for a null rectangle, text or image, or a reversed
// rectangle.
BOOL img_DrawTextOn1Bit(BYTE* pixels, UINT width, UINT height, UINT stride, const void* text, const char* faceName,
                        int fontHeight, const RECT* rect, UINT format, DWORD options, int ink);
BOOL img_DrawTextOn8Bit(BYTE* pixels, UINT width, UINT height, UINT stride, const void* text, const char* faceName,
                        int fontHeight, const RECT* rect, UINT format, DWORD options, UINT colourIndex,
                        const RGBQUAD* palette, UINT paletteCount);
BOOL img_DrawTextOnRGB(BYTE* pixels, UINT width, UINT height, UINT stride, const void* text, const char* faceName,
                       int fontHeight, const RECT* rect, UINT format, DWORD options, DWORD colour);
BOOL img_DrawTextOnRGBA(BYTE* pixels, UINT width, UINT height, UINT stride, const void* text, const char* faceName,
                        int fontHeight, const RECT* rect, UINT format, DWORD options, DWORD colour);
#endif

// ---- Format readers ------------------------------------------------------------------
// Each reads from the source's current position (callers seek to the file's start
// first), refuses a null source with 5 and a closed one with 38 before reading, and
// returns a global-memory block that the caller frees with GlobalFree (or a block of
// the thread's output-buffer hooks). Rows are top-down and packed; flag 2 asks for a
// packed DIB, flag 8 pads rows to 4 bytes with colour samples blue first. A read that
// stops early returns the rows it decoded, with the error as the last error.

// Windows bitmaps. Dims: the stored width and height (negative for a top-down file),
// the bit count and the resolution in pixels per metre (unit 2). Read: depth 1 or 8
// (indices, with the palette of 256 entries), 24 or 32; flag 2 the file as a DIB.
BOOL img_GetBMPDims(VevArevoz::CISIO* source, int* width, int* height, int* bitCount,
                    VevArevoz::ISResolution* resolution, DWORD ignored);
BOOL img_GetBMPPalette(VevArevoz::CISIO* source, UINT* colourCount, RGBQUAD* palette, DWORD ignored = 0);
BYTE* img_ReadBMP(VevArevoz::CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags);

// JPEG. Dims: the stored size, the bits per pixel, libjpeg's colour space, flags (1
// progressive, 2 arithmetic coding) and the JFIF density (unit 1 per inch, 2 per
// centimetre); all outputs but width and height may be null. Read: depth 8 (gray), 24
// or 32 (CMYK, with option 1); options in imaging/readers/JpegReader.h. The size read
// follows the thread's DCT scale factors.
BOOL img_GetJPGDims(VevArevoz::CISIO* source, int* width, int* height, int* bitsPerPixel, int* colourSpace,
                    int* fileFlags, VevArevoz::ISResolution* resolution, DWORD ignored);
BYTE* img_ReadJPG(VevArevoz::CISIO* source, int* width, int* height, UINT depth, DWORD flags);
void img_SetJPGDCTScaleFactors(int numerator, int denominator);

// PNG. Dims: IHDR's values, the tRNS colour (each -1 without one; the index pointer may
// be null) and pHYs (may be null); also records the file's background colour as the
// thread's last PNG background. Palette: the PLTE entries, or the gray levels of a gray
// image. Read: depth 1 or 8 (indices, with the palette), 16 (gray and alpha; with flag
// 4 16-bit gray), 24, 32, 48, 64; flag 1 gamma correction, flag 2 a DIB.
BOOL img_GetPNGDims(VevArevoz::CISIO* source, int* width, int* height, int* bitDepth, int* colourType,
                    int* interlace, int* transparentIndex, int* transparentRed, int* transparentGreen,
                    int* transparentBlue, int* transparentGray, VevArevoz::ISResolution* resolution, DWORD ignored);
BOOL img_GetPNGPalette(VevArevoz::CISIO* source, UINT* colourCount, RGBQUAD* palette, DWORD ignored = 0);
BYTE* img_ReadPNG(VevArevoz::CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags);

// GIF. Dims: the first image's size (flag 1: the logical screen's), the bits per pixel
// of the screen's colour table, the background index, the transparent index of a
// control block before the first image (-1 none; may be null), the palette in use
// (may be null) and the first image's interlaced flag. Read: the first image as one
// index byte per pixel with the palette and transparent index (may be null); flag 2 a
// bottom-up 8-bit DIB, flag 8 rows padded to 4 bytes (not both: 5). Palettes are blue,
// green, red and alpha 0 for the transparent entry, 255 for the others.
BOOL img_GetGIFDims(VevArevoz::CISIO* source, int* width, int* height, int* bitsPerPixel, int* background,
                    int* transparent, RGBQUAD* palette, int* interlaced, DWORD flags);
BYTE* img_ReadGIF(VevArevoz::CISIO* source, int* width, int* height, int* transparent, RGBQUAD* palette,
                  DWORD flags);
// The animation: the renderer holds the whole decoded file (the source may be closed
// right after) and reports the canvas size. Each next-frame call composes one frame
// into `canvas` (width x height x 4 bytes, R, G, B, A) with its delay in hundredths of
// a second; it answers 0 with 79 when the animation has ended (flag 1: after one pass,
// else after the file's loop count). The three record 0 first.
VevArevoz::ISAnimatedGIFRenderer* img_InitRenderAnimatedGIF(VevArevoz::CISIO* source, int* width, int* height,
                                                            DWORD ignored);
BOOL img_AnimatedGIFGetNextFrame(VevArevoz::ISAnimatedGIFRenderer* renderer, BYTE* canvas, int* delay, DWORD flags);
BOOL img_ReleaseAnimatedGIFRenderer(VevArevoz::ISAnimatedGIFRenderer* renderer);

// PCX (from the source's start). Dims: width, height, bits per pixel (planes x bits
// per plane) and the header's resolution (unit 0). Palette: 256 entries (28 above 8
// bits). Read: depth 1 or 8 (with the palette), 24; flag 2 a DIB at the file's depth.
BOOL img_GetPCXDims(VevArevoz::CISIO* source, int* width, int* height, int* bits,
                    VevArevoz::ISResolution* resolution, DWORD ignored = 0);
BOOL img_GetPCXPalette(VevArevoz::CISIO* source, UINT* colourCount, RGBQUAD* palette, DWORD ignored = 0);
BYTE* img_ReadPCX(VevArevoz::CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags);

// TGA. Dims: width, height, pixel depth. Palette: the colour map of an image of 8 bits
// or fewer. Read: depth 8 (indices or gray, with the palette), 24 or 32; flag 2 a DIB.
BOOL img_GetTGADims(VevArevoz::CISIO* source, int* width, int* height, int* bits, DWORD ignored = 0);
BOOL img_GetTGAPalette(VevArevoz::CISIO* source, UINT* colourCount, RGBQUAD* palette, DWORD ignored = 0);
BYTE* img_ReadTGA(VevArevoz::CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags);

// WBMP (type 0). Read: depth 1 gives 1-bit rows, any other depth 8-bit rows of 0 and
// 1, with the 2-entry palette black, white; flag 2 a 1-bit DIB. Reports no progress.
BOOL img_GetWBMPDims(VevArevoz::CISIO* source, int* width, int* height, DWORD ignored = 0);
BYTE* img_ReadWBMP(VevArevoz::CISIO* source, int* width, int* height, RGBQUAD* palette, UINT depth, DWORD flags);

// PSD (version 1, the merged image). Dims: width, height, bits per channel, colour
// mode and the print resolution (may be null). Palette: of bitmap, gray, indexed and
// duotone images. Read: depth 8 (indices, with the palette), 24 or 32 (both R, G, B,
// 3 bytes a pixel, from 8-bit channels; with flag 4 CMYK as stored, 4 bytes a pixel),
// 48 or 64 (every channel's 16-bit samples, CMYK as R, G, B without flag 4; 47 when a
// pixel has fewer samples than asked for); flag 2 a DIB.
BOOL img_GetPSDDims(VevArevoz::CISIO* source, int* width, int* height, int* bitsPerChannel, int* colourMode,
                    VevArevoz::ISResolution* resolution, DWORD ignored = 0);
BOOL img_GetPSDPalette(VevArevoz::CISIO* source, UINT* colourCount, RGBQUAD* palette, DWORD ignored = 0);
BYTE* img_ReadPSD(VevArevoz::CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags);

// Netpbm ("P1" to "P6"). Dims: width, height, maximum value (1 for PBM) and the magic
// number as 'P' << 8 | digit; every output is required. Read: depth 1 (PBM, 1 black),
// 8 or 16 (PGM), 24 or 48 (PPM; 16-bit samples as numbers); flag 2 a DIB at the file's
// depth, 8 raw values, 16 blue first, 32 bottom-up, 0x80000000 rows padded to 4 bytes
// (neither with 16-bit samples).
BOOL img_GetPNMDims(VevArevoz::CISIO* source, int* width, int* height, int* maxValue, int* format);
BYTE* img_ReadPNM(VevArevoz::CISIO* source, int* width, int* height, UINT depth, DWORD flags);

// TIFF, one page (page 0 is the first directory). Dims: the stored size, bits per
// sample x samples per pixel and the resolution (unit 2 per inch, 3 per centimetre).
// Read: depth 1 or 8 (with the palette of 256 entries), 16, 48, 64 (16-bit samples),
// 24, 32, 96 (floats, blue first); flags in imaging/readers/TiffReader.h, flag 2 a
// packed DIB of the depth the image suggests. The Orientation tag is applied.
BOOL img_GetTIFFDims(VevArevoz::CISIO* source, int page, int* width, int* height, int* bitsPerPixel,
                     VevArevoz::ISResolution* resolution, DWORD ignored);
BYTE* img_ReadTIFF(VevArevoz::CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, int page,
                   DWORD flags);
// Whether the page has an alpha channel, which a read at 32 bits delivers unassociated
// (colours stored premultiplied are divided by their alpha again): the extra sample the
// file calls associated or unassociated alpha, or one it leaves unspecified in a page of
// 4 or more samples. The output is required (5 when null).
BOOL img_GetTIFFAlpha(VevArevoz::CISIO* source, int page, BOOL* alpha);

// TLA, the library's own format. Dims: the stored size and the file's bits per pixel.
// Read: 1 byte a pixel (indices, from 1-byte files only, with the palette of 256
// entries as stored: blue, green, red, alpha), 2 (16-bit values: three 5-bit channels
// and a 1-bit alpha), 3 (R, G, B) or 4 (R, G, B, A); flag 2 a DIB at the file's own
// depth (16-bit files at 32), flag 8 rows padded to 4 bytes (not both: 5). The
// password deciphers an enciphered file (null or empty: none; a wrong one fails with
// 52); it is neither kept nor logged. Both replace the thread's file-data tags with
// the file's text tags.
BOOL img_GetTLADims_(VevArevoz::CISIO* source, int* width, int* height, int* bitsPerPixel, const char* password);
BYTE* img_ReadTLA(VevArevoz::CISIO* source, int* width, int* height, const char* password, UINT bytesPerPixel,
                  RGBQUAD* palette, DWORD flags);

// Photo CD image packs at resolution level 1 (192 x 128) to 6 (6144 x 4096; below 1
// reads 1, above 5 reads 6) as R, G, B rows, turned upright; flag 2 a 24-bit DIB.
BYTE* img_ReadPCD(VevArevoz::CISIO* source, int* width, int* height, int level, DWORD flags);

// The format of the image at the source's current position (imaging/readers/FileType.h),
// 0 when it is not recognised; the source is left moved. Records 0 before it looks.
int img_GuessFileType(VevArevoz::CISIO* source);
// Any readable image (BMP, JPEG, PNG, PCX, TGA, WBMP, PSD, PBM, PGM, PPM, and in the
// Windows build metafiles of file sources; any other format fails with 5): mode 1
// RGBA, 2 a packed DIB at the reader's own depth, 3 1-bit rows, any other mode RGB. Flag 1 leaves a JPEG's EXIF orientation
// unapplied. The block is global memory even when output-buffer hooks are installed.
BYTE* img_ReadImage(VevArevoz::CISIO* source, int* width, int* height, int mode, DWORD flags);

#ifdef _WIN32
// A Windows metafile played at its own size (flag 1: at width x height) on the
// background colour, as R, G, B rows (flag 2: a DIB at the screen's bit count). The
// width and height are also the extents of a plain metafile without a placeable header.
BYTE* img_ReadMetafile(const char* name, int* outWidth, int* outHeight, int width, int height, COLORREF background,
                       DWORD flags);
BYTE* img_ReadMetafileW(const wchar_t* name, int* outWidth, int* outHeight, int width, int height,
                        COLORREF background, DWORD flags);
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
