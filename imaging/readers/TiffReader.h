// ISTIFFReader: reads one page (directory) of a TIFF image through libtiff, opened over
// the library's data source: its size and resolution, and its pixels as 1-bit rows,
// 8-bit indices, 16-bit samples, 24- or 32-bit colour, float colour or a packed DIB,
// with the Orientation tag applied. libtiff's errors and warnings go to the calling
// thread's message log (code 20), never to the console or a message box.
// Error-first operation object (see ImgOp.h) that lives for one call.
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/base/Wipe.h"

#include <cstdarg>

#include <tiffio.h>

namespace VevArevoz {

class CISIO;

// Read flags (the flags of img_ReadTIFF).
enum ISTIFFReadFlag : DWORD {
    kISTIFFIgnoreOrientation = 1, // treat the Orientation tag as 1
    kISTIFFDIB = 2,               // automatic depth, a packed DIB
    kISTIFFKeepCMYK = 4,          // 32 bits: separated images as their C, M, Y, K bytes
    kISTIFFBottomUp1 = 8,         // 1 bit: rows bottom-up
    kISTIFFBottomUpWide = 16,     // 16, 48, 64, 96 bits: rows bottom-up (orientation ignored)
    kISTIFFPadRows = 32,          // rows padded to 4 bytes (16-bit depths: orientation ignored)
    kISTIFFBlueFirst = 64,        // colour samples blue first
};

// The libtiff codes the reader's own errors also use.
constexpr int ISErrTIFFDecode = 20;

// What the true-colour conversion reads from a handle while it runs (one per open
// handle, found through libtiff's client data).
struct ISTIFFHooks {
    CISIO* source = nullptr;
    // Called after each strip or row of tiles with (first row, image height); 1 cancels.
    int (*progress)(UINT row, UINT height, void* user) = nullptr;
    void* progressUser = nullptr;
    int cancelCode = 0;    // 14 once the hook cancelled
    int alphaDefault = -1; // alpha kind of an unspecified extra sample (-1: none)
    int keepCMYK = 0;
    // The raw tile buffer the true-colour read gives libtiff (freed after the TIFF).
    void* rawBuffer = nullptr;
    tmsize_t rawBufferSize = 0;
    // Where libtiff reads next, and the stretch of a source not held in memory that its
    // reads are served from (TiffReader.cpp): `windowBytes` bytes from `windowAt`, which
    // have handed out `windowServed` bytes since they were read.
    uint64_t position = 0;
    CISScratchBytes window;
    uint64_t windowAt = 0;
    DWORD windowBytes = 0;
    uint64_t windowServed = 0;
};

// One open page. libtiff's client data is the context's hooks.
struct ISTIFFReadContext {
    int depth = 0;
    DWORD flags = 0;
    TIFF* tiff = nullptr;
    CISIO* source = nullptr;
    ISTIFFHooks hooks;
};

class ISTIFFReader {
public:
    int error = 0;

    // The page's stored size, BitsPerSample x SamplesPerPixel, and XResolution,
    // YResolution (truncated) and ResolutionUnit, each 0 when absent.
    BOOL GetDims(CISIO* source, int page, int* width, int* height, int* bitsPerPixel, UINT* xResolution,
                 UINT* yResolution, UINT* unit);
    // Whether the page's RGBA conversion carries an alpha channel, as a 32-bit read
    // delivers it (false also for a page it cannot convert). An extra sample marked
    // unspecified is no alpha.
    BOOL HasAlpha(CISIO* source, int page, BOOL* alpha);
    // The page at `depth` (1, 8 with a palette of 256 entries; 16, 24, 32, 48, 64, 96), or
    // with kISTIFFDIB a packed DIB of the depth the image suggests. The size delivered
    // is the turned one when the orientation turns the image.
    BYTE* Read(CISIO* source, int* width, int* height, int depth, RGBQUAD* palette, int page, DWORD flags);

    // The page open through libtiff (also used by the EXIF reader); null with the error
    // set. Close releases it; true when a TIFF was open.
    ISTIFFReadContext* Open(CISIO* source, int page, DWORD flags);
    bool Close(ISTIFFReadContext* context);

private:
    BYTE* ReadBilevel(ISTIFFReadContext& context, int* width, int* height, RGBQUAD* palette);
    BYTE* Read8Bit(ISTIFFReadContext& context, int* width, int* height, RGBQUAD* palette);
    BYTE* ReadSamples(ISTIFFReadContext& context, int* width, int* height, bool floats);
    BYTE* ReadTrueColour(ISTIFFReadContext& context, int* width, int* height);
    // The true-colour read of the common page without libtiff's RGBA conversion:
    // uncompressed, LZW, Deflate or PackBits strips of 8-bit RGB or gray samples,
    // stored top-down, read at 24 or 32 bits as plain rows. False for any other page
    // or request; else true with the block, or null and the error set.
    bool ReadDirectStrips(ISTIFFReadContext& context, int* width, int* height, BYTE*& pixels);
};

// The depth a DIB read chooses for the open page.
int ISTIFFAutomaticDepth(TIFF* tiff);

// libtiff's handlers and extender as the reader installs them.
void ISTIFFWarningHandler(const char* module, const char* format, va_list arguments);
void ISTIFFErrorHandler(const char* module, const char* format, va_list arguments);
void ISTIFFTagExtender(TIFF* tiff);

} // namespace VevArevoz
