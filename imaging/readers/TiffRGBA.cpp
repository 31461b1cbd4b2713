// The TIFF reader's true-colour read: libtiff's RGBA conversion run strip by strip
// (or row of tiles by row of tiles) so that progress is reported and a cancel stops
// it, with the reader's own pixel routines for gray or palette images with an alpha
// sample, for RGB or gray whose extra sample is marked as no alpha, and for CMYK kept as
// it is, and colours left unmultiplied by their alpha for RGBA output; then the
// orientation, the sample order and the 24-bit, 32-bit or DIB layout. Also the query
// whether a page's RGBA output carries an alpha channel, which the same choice answers.
#include "imaging/readers/TiffReader.h"

#include "imaging/Errors.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/ThreadState.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/OutBufAllocator.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/convert/ImgUtil.h"
#include "imaging/convert/RowUtils.h"
#include "imaging/readers/TiffInternal.h"

#include <algorithm>
#include <cstring>

namespace VevArevoz {

namespace {

constexpr uint32_t Pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | g << 8 | b << 16 | a << 24;
}

// libtiff's put-routine loop: `w` x `h` pixels of `samples` bytes each from `pp` to
// `cp`, skewing both after each row; `pixel` packs one pixel.
template <typename Pixel>
void PutPixels(const TIFFRGBAImage* img, uint32_t* cp, uint32_t w, uint32_t h, int32_t fromskew, int32_t toskew,
               const unsigned char* pp, Pixel pixel)
{
    const int samples = img->samplesperpixel;
    for (; h > 0; --h) {
        for (uint32_t x = w; x > 0; --x, pp += samples)
            *cp++ = pixel(pp);
        cp += toskew;
        pp += fromskew * samples;
    }
}

// 8-bit gray and alpha: the gray as stored for all three colours, the alpha as stored.
void PutGrayAlpha(TIFFRGBAImage* img, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h, int32_t fromskew,
                  int32_t toskew, unsigned char* pp)
{
    PutPixels(img, cp, w, h, fromskew, toskew, pp, [](const unsigned char* p) { return Pack(p[0], p[0], p[0], p[1]); });
}

// 16-bit gray and alpha: the gray through libtiff's gray map (which also turns a
// white-is-zero page around) from its high byte, as libtiff takes 16-bit gray without
// alpha; the alpha's high byte.
void PutGrayAlpha16(TIFFRGBAImage* img, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h, int32_t fromskew,
                    int32_t toskew, unsigned char* pp)
{
    uint32_t** map = img->BWmap;
    const int samples = img->samplesperpixel;
    for (; h > 0; --h) {
        for (uint32_t x = w; x > 0; --x, pp += 2 * samples) {
            uint16_t gray, alpha;
            std::memcpy(&gray, pp, 2);
            std::memcpy(&alpha, pp + 2, 2);
            *cp++ = (map[gray >> 8][0] & 0x00FFFFFF) | static_cast<uint32_t>(alpha >> 8) << 24;
        }
        cp += toskew;
        pp += fromskew * 2 * samples;
    }
}

// 8-bit palette index and alpha: the colour map's colour with the stored alpha.
void PutPaletteAlpha(TIFFRGBAImage* img, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h, int32_t fromskew,
                     int32_t toskew, unsigned char* pp)
{
    uint32_t** map = img->PALmap;
    PutPixels(img, cp, w, h, fromskew, toskew, pp,
              [map](const unsigned char* p) { return (map[p[0]][0] & 0x00FFFFFF) | uint32_t{p[1]} << 24; });
}

// 8-bit CMYK kept: C, M, Y, K in the pixel's four bytes (through the sample map when
// the image has one).
void PutCMYK(TIFFRGBAImage* img, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h, int32_t fromskew,
             int32_t toskew, unsigned char* pp)
{
    const TIFFRGBValue* map = img->Map;
    PutPixels(img, cp, w, h, fromskew, toskew, pp, [map](const unsigned char* p) {
        return map ? Pack(map[p[0]], map[p[1]], map[p[2]], map[p[3]]) : Pack(p[0], p[1], p[2], p[3]);
    });
}

// A 16-bit sample as 8 bits, rounded as libtiff's own routines round it.
BYTE High(const unsigned char* sample)
{
    uint16_t value;
    std::memcpy(&value, sample, 2);
    return static_cast<BYTE>((value + 128u) / 257u);
}

// RGB whose extra samples are no alpha, opaque: 8 and 16 bits a sample, contiguous and
// in planes (gray planes come as red, green and blue alike).
void PutRGB8(TIFFRGBAImage* img, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h, int32_t fromskew,
             int32_t toskew, unsigned char* pp)
{
    PutPixels(img, cp, w, h, fromskew, toskew, pp, [](const unsigned char* p) { return Pack(p[0], p[1], p[2], 255); });
}

void PutRGB16(TIFFRGBAImage* img, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h, int32_t fromskew,
              int32_t toskew, unsigned char* pp)
{
    const int samples = img->samplesperpixel;
    for (; h > 0; --h) {
        for (uint32_t x = w; x > 0; --x, pp += 2 * samples)
            *cp++ = Pack(High(pp), High(pp + 2), High(pp + 4), 255);
        cp += toskew;
        pp += fromskew * 2 * samples;
    }
}

void PutRGBPlanes8(TIFFRGBAImage*, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h, int32_t fromskew,
                   int32_t toskew, unsigned char* r, unsigned char* g, unsigned char* b, unsigned char*)
{
    for (; h > 0; --h) {
        for (uint32_t x = w; x > 0; --x)
            *cp++ = Pack(*r++, *g++, *b++, 255);
        r += fromskew;
        g += fromskew;
        b += fromskew;
        cp += toskew;
    }
}

void PutRGBPlanes16(TIFFRGBAImage*, uint32_t* cp, uint32_t, uint32_t, uint32_t w, uint32_t h, int32_t fromskew,
                    int32_t toskew, unsigned char* r, unsigned char* g, unsigned char* b, unsigned char*)
{
    for (; h > 0; --h) {
        for (uint32_t x = w; x > 0; --x, r += 2, g += 2, b += 2)
            *cp++ = Pack(High(r), High(g), High(b), 255);
        r += 2 * fromskew;
        g += 2 * fromskew;
        b += 2 * fromskew;
        cp += toskew;
    }
}

// The hook the true-colour read installs: 1 (cancel) when the thread's progress
// callback answers 0 as the outermost operation.
int CancelCheck(UINT row, UINT height, void*)
{
    return ISReportProgress(ISHasProgressCallback(), row, height) ? 0 : 1;
}

// The kind of alpha the page's first extra sample is taken as: associated or
// unassociated as the file marks it. A sample marked unspecified is no alpha (writers
// mark padding so, and a fourth sample of 0 taken as alpha would hide the whole
// picture), unless the page has fewer than 4 samples and the thread's default names a
// kind for it. libtiff marks the samples beyond the colours of a page without the
// ExtraSamples tag unspecified. 0 for no alpha.
int AlphaKind(TIFF* tiff, const TIFFRGBAImage& img, const ISTIFFHooks& hooks)
{
    uint16_t extra = 0;
    uint16_t* kinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &kinds);
    if (extra == 0 || !kinds)
        return 0;
    if (kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA)
        return kinds[0];
    const bool byDefault = hooks.alphaDefault == EXTRASAMPLE_ASSOCALPHA || hooks.alphaDefault == EXTRASAMPLE_UNASSALPHA;
    return img.samplesperpixel < 4 && byDefault ? hooks.alphaDefault : 0;
}

// Sets the conversion up for the alpha of AlphaKind: libtiff's routines where they draw
// it so, the reader's own for gray or palette with alpha (any number of samples, the
// alpha the first extra one), for 16-bit gray with alpha, for RGB or gray whose extra
// sample libtiff would take as alpha but the reader does not, and for CMYK kept as it is.
// Returns the kind of alpha the conversion's output carries, 0 when it is opaque: the
// one answer both the read and the query (HasAlpha) go by.
int ChooseAlpha(TIFF* tiff, TIFFRGBAImage& img, const ISTIFFHooks& hooks)
{
    const int kind = AlphaKind(tiff, img, hooks);
    const bool gray = img.photometric == PHOTOMETRIC_MINISBLACK || img.photometric == PHOTOMETRIC_MINISWHITE;
    const bool rgb = img.photometric == PHOTOMETRIC_RGB;
    const bool wide = img.bitspersample == 8 || img.bitspersample == 16;
    if (!img.isContig) {
        // libtiff reads an alpha plane, and draws it, when img.alpha says so; for CMYK in
        // planes it sets img.alpha to read the black plane, which is no alpha.
        if (!(rgb || gray) || !wide)
            return 0;
        if (img.alpha != 0 && kind == 0) {
            img.alpha = 0;
            img.put.separate = img.bitspersample == 8 ? PutRGBPlanes8 : PutRGBPlanes16;
        }
        return img.alpha;
    }
    if (!wide)
        return 0;
    if (rgb) {
        // libtiff draws 4 or more samples by the alpha it took.
        if (img.alpha != 0 && kind == 0) {
            img.alpha = 0;
            img.put.contig = img.bitspersample == 8 ? PutRGB8 : PutRGB16;
        }
        return img.samplesperpixel >= 4 ? img.alpha : 0;
    }
    img.alpha = kind;
    if (gray && img.samplesperpixel >= 2 && kind != 0) {
        if (img.bitspersample == 8) {
            img.put.contig = PutGrayAlpha;
            return kind;
        }
        // libtiff draws 16-bit gray without its alpha.
        if (img.BWmap) {
            img.put.contig = PutGrayAlpha16;
            return kind;
        }
    }
    if (img.photometric == PHOTOMETRIC_PALETTE && img.bitspersample == 8 && img.samplesperpixel >= 2 && kind != 0) {
        img.put.contig = PutPaletteAlpha;
        return kind;
    }
    if (img.photometric == PHOTOMETRIC_SEPARATED && hooks.keepCMYK && img.bitspersample == 8 &&
        img.samplesperpixel >= 4)
        img.put.contig = PutCMYK;
    return 0;
}

// libtiff multiplies unassociated alpha into the colours through its UaToAa table
// (alpha x 256 + value -> premultiplied value); made the identity, the colours stay as
// stored.
void KeepUnassociated(TIFFRGBAImage& img)
{
    if (!img.UaToAa)
        return;
    for (uint32_t alpha = 0; alpha < 256; ++alpha)
        for (uint32_t value = 0; value < 256; ++value)
            img.UaToAa[alpha << 8 | value] = static_cast<uint8_t>(value);
}

// Associated (premultiplied) colours as unassociated ones: value x 255 / alpha, at most
// 255; a pixel of alpha 0 is 0 throughout.
void Unpremultiply(uint32_t* raster, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i) {
        const uint32_t pixel = raster[i], alpha = pixel >> 24;
        if (alpha == 255)
            continue;
        if (alpha == 0) {
            raster[i] = 0;
            continue;
        }
        const auto channel = [&](int shift) { return std::min<uint32_t>((pixel >> shift & 255) * 255 / alpha, 255); };
        raster[i] = Pack(channel(0), channel(8), channel(16), alpha);
    }
}

// libtiff 4.5 refuses the first uncompressed tile of each conversion call when its raw
// buffer (rounded up to 1 KiB) is larger than a tile, which happens whenever the file
// is not memory-mapped: the conversion gets a raw buffer of exactly one tile instead.
bool GiveExactTileBuffer(TIFF* tiff, ISTIFFHooks& hooks)
{
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFIsTiled(tiff) || compression != COMPRESSION_NONE || hooks.rawBuffer)
        return true;
    const tmsize_t size = TIFFTileSize(tiff);
    if (size <= 0)
        return true; // libtiff reports the bad tile size itself
    hooks.rawBuffer = _TIFFmalloc(size);
    if (!hooks.rawBuffer)
        return false;
    std::memset(hooks.rawBuffer, 0, static_cast<size_t>(size));
    hooks.rawBufferSize = size;
    return TIFFReadBufferSetup(tiff, hooks.rawBuffer, size) != 0;
}

// The page as bottom-up RGBA rows (libtiff's packed form: red in the lowest byte).
// With `unassociated` the colours of pixels with alpha are not multiplied by it (as
// libtiff does for drawing), whichever kind of alpha the file stores. 0, 20 when
// libtiff fails, 14 when the hook cancels.
int ReadRaster(TIFF* tiff, ISTIFFHooks& hooks, uint32_t* raster, UINT width, UINT height, bool unassociated)
{
    char message[1024] = "";
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, tiff, 1, message))
        return ISErrTIFFDecode;
    // The reader applies the Orientation tag itself: libtiff only turns its
    // top-down rows into a bottom-up raster.
    img.req_orientation = ORIENTATION_BOTLEFT;
    img.orientation = ORIENTATION_TOPLEFT;
    const int alpha = ChooseAlpha(tiff, img, hooks);
    int result = ISErrNone;
    const bool colours = img.photometric == PHOTOMETRIC_RGB || img.photometric == PHOTOMETRIC_MINISBLACK ||
                         img.photometric == PHOTOMETRIC_MINISWHITE;
    const bool associated = unassociated && colours && alpha == EXTRASAMPLE_ASSOCALPHA;
    if (unassociated)
        KeepUnassociated(img);
    uint32_t rows = 0;
    if (TIFFIsTiled(tiff))
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &rows);
    else
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rows);
    if (rows == 0 || rows > height)
        rows = height;
    if (!GiveExactTileBuffer(tiff, hooks))
        result = ISErrNoMemory;
    hooks.cancelCode = 0;
    for (UINT row = 0; result == ISErrNone && row < height; row += rows) {
        const UINT count = std::min<UINT>(rows, height - row);
        img.row_offset = static_cast<int>(row);
        img.col_offset = 0;
        if (!TIFFRGBAImageGet(&img, raster + static_cast<uint64_t>(height - row - count) * width, width, count)) {
            result = ISErrTIFFDecode;
        } else if (hooks.progress && hooks.progress(row, height, hooks.progressUser) == 1) {
            hooks.cancelCode = ISErrCancelled;
            result = ISErrCancelled;
        }
    }
    TIFFRGBAImageEnd(&img);
    if (result == ISErrNone && associated)
        Unpremultiply(raster, uint64_t{width} * height);
    return result;
}

} // namespace

BOOL ISTIFFReader::HasAlpha(CISIO* source, int page, BOOL* alpha)
{
    *alpha = FALSE;
    error = ISErrNone;
    ISTIFFReadContext* context = Open(source, page, 0);
    if (!context)
        return FALSE;
    if (CISThreadState* state = ISThreadStates().GetThreadState())
        context->hooks.alphaDefault = state->tiffExtraSampleMode;
    // The conversion is set up as a read sets it up, and nothing is decoded: a page it
    // cannot convert has no alpha to show.
    char message[1024] = "";
    TIFFRGBAImage img;
    if (TIFFRGBAImageOK(context->tiff, message) && TIFFRGBAImageBegin(&img, context->tiff, 1, message)) {
        *alpha = ChooseAlpha(context->tiff, img, context->hooks) != 0;
        TIFFRGBAImageEnd(&img);
    }
    Close(context);
    return TRUE;
}

BYTE* ISTIFFReader::ReadTrueColour(ISTIFFReadContext& context, int* width, int* height)
{
    TIFF* tiff = context.tiff;
    const DWORD flags = context.flags;
    char message[1024] = "";
    if (!TIFFRGBAImageOK(tiff, message)) {
        error = ISErrTIFFDecode;
        return nullptr;
    }
    if (context.depth != 24 && context.depth != 32) {
        error = ISErrUnsupported;
        return nullptr;
    }
    uint32_t w = 0, h = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    // A page beyond the output cap at the depth asked is refused as such; nothing is
    // sized from a page within it until its strips or tiles can fill it.
    ISRowLayout requested;
    if (!ISImageLayout(w, h, static_cast<UINT>(context.depth), false, requested, error))
        return nullptr;
    if (!ISTIFFChunksFit(tiff, context.source)) {
        error = ISErrTIFFDecode;
        return nullptr;
    }
    BYTE* direct = nullptr;
    if (ReadDirectStrips(context, width, height, direct))
        return direct;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    if (!(flags & kISTIFFIgnoreOrientation))
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    const bool dib = (flags & kISTIFFDIB) != 0;
    const UINT header = dib ? 40 : 0;
    ISRowLayout layout;
    if (!ISImageLayout(w, h, 32, false, layout, error))
        return nullptr;
    if (layout.stride * layout.height > kISMaxOutputBytes - header) {
        error = ISErrNoMemory;
        return nullptr;
    }
    const uint64_t rasterBytes = layout.stride * layout.height;
    CISOutBufAllocator block;
    if (!block.Alloc(header + rasterBytes)) {
        error = ISErrNoMemory;
        return nullptr;
    }
    BYTE* pixels = block.Data() + header;
    context.hooks.progress = CancelCheck;
    context.hooks.progressUser = nullptr;
    // Plain RGBA output carries unassociated alpha, as the other readers' does; the
    // 24-bit and DIB outputs keep the colours libtiff composes for drawing.
    const bool unassociated = context.depth == 32 && !dib;
    error = ReadRaster(tiff, context.hooks, reinterpret_cast<uint32_t*>(pixels), w, h, unassociated);
    UINT outWidth = w, outHeight = h;
    uint64_t stride = layout.stride;
    if (error == ISErrNone)
        error = ISTIFFOrient(pixels, outWidth, outHeight, stride, kISTIFFPixels8Bit, 4, orientation, dib,
                             [](UINT newWidth) { return uint64_t{newWidth} * 4; });
    if (error != ISErrNone) {
        ISTIFFDiscard(block, header + rasterBytes);
        return nullptr;
    }
    const bool blueFirst = dib || (flags & kISTIFFBlueFirst);
    uint64_t bytes = rasterBytes;
    if (context.depth == 32) {
        if (blueFirst)
            ISSwapRedBlue32(pixels, outWidth, outHeight);
    } else {
        // 4-byte pixels into 3-byte rows, front to back: a packed or padded 3-byte row
        // never reaches past the 4-byte pixels still to be read.
        const uint64_t packed = uint64_t{outWidth} * 3;
        const uint64_t rowBytes = (dib || (flags & kISTIFFPadRows)) ? (packed + 3) / 4 * 4 : packed;
        for (UINT y = 0; y < outHeight; ++y) {
            const BYTE* from = pixels + stride * y;
            BYTE* to = pixels + rowBytes * y;
            for (UINT x = 0; x < outWidth; ++x, from += 4, to += 3) {
                const BYTE r = from[0], g = from[1], b = from[2];
                to[0] = blueFirst ? b : r;
                to[1] = g;
                to[2] = blueFirst ? r : b;
            }
            for (uint64_t i = packed; i < rowBytes; ++i)
                pixels[rowBytes * y + i] = 0;
        }
        stride = rowBytes;
        bytes = rowBytes * outHeight;
        // The tail held pixels: zeroed before the block shrinks over it.
        ISWipe(pixels + bytes, rasterBytes - bytes);
        if (!block.Realloc(header + bytes)) {
            error = ISErrNoMemory;
            ISTIFFDiscard(block, header + bytes);
            return nullptr;
        }
        pixels = block.Data() + header;
    }
    if (dib) {
        const BITMAPINFOHEADER bih =
            ISTIFFDIBHeader(tiff, outWidth, outHeight, static_cast<UINT>(context.depth), stride, 0);
        std::memcpy(block.Data(), &bih, sizeof bih);
    }
    *width = static_cast<int>(outWidth);
    *height = static_cast<int>(outHeight);
    return block.Data();
}

} // namespace VevArevoz
