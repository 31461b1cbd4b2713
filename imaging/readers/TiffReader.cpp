// The TIFF reader's frame: libtiff opened over a data source, its handlers and extra
// tag definitions, the page's dimensions, the choice of depth and the reads of 1-bit,
// 8-bit and 16-bit or float pages strip by strip or tile by tile.
#include "imaging/readers/TiffReader.h"

#include "imaging/Errors.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/Resolution.h"
#include "imaging/base/ThreadState.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/OutBufAllocator.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/convert/ImgUtil.h"
#include "imaging/composite/ImgOverlay.h"
#include "imaging/readers/TiffInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace VevArevoz {

namespace {

// ---- libtiff over a data source ----
//
// libtiff reads a page in many small reads, one or more a strip, each after a seek. A
// source held in memory is copied from where the bytes lie. From any other source each
// read would be a call of the system, so the reads go through a window of the source:
// a read that lies in it is copied out of it; a small one that does not fills it anew
// from there, once the window has handed out a quarter of its size since it was last
// filled (strips read out of order, far apart, then each read the source directly
// instead of filling a window each); a large one, from a quarter of the window on,
// reads the source directly into libtiff's buffer (a strip of tens of kilobytes read
// through the window would be copied twice, and the window refilled for each such
// strip). The window is thus filled with no more than four times the bytes libtiff asks
// for, however the strips lie in the file.

constexpr DWORD kWindowBytes = 64 * 1024;
constexpr DWORD kDirectBytes = kWindowBytes / 4;

bool SeekSource(CISIO* source, uint64_t position)
{
    // From the start the offset is taken as the position's low 32 bits.
    return position <= 0xFFFFFFFF && source->Seek(static_cast<LONG>(static_cast<uint32_t>(position)), kISSeekStart);
}

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size)
{
    auto& hooks = *static_cast<ISTIFFHooks*>(handle);
    if (size <= 0 || static_cast<uint64_t>(size) > 0x7FFFFFFF)
        return 0;
    const auto count = static_cast<DWORD>(size);
    const uint64_t at = hooks.position;
    auto* to = static_cast<BYTE*>(buffer);
    DWORD held = 0;
    DWORD got = 0;
    if (const BYTE* file = hooks.source->InPlace(held)) {
        if (at < held) {
            got = static_cast<DWORD>(std::min<uint64_t>(count, held - at));
            std::memcpy(to, file + at, got);
        }
    } else if (at >= hooks.windowAt && at + count <= hooks.windowAt + hooks.windowBytes) {
        std::memcpy(to, hooks.window.Data() + (at - hooks.windowAt), count);
        got = count;
    } else if (count < kDirectBytes && (hooks.windowBytes == 0 || hooks.windowServed >= kWindowBytes / 4) &&
               (hooks.window.Count() == kWindowBytes || hooks.window.Resize(kWindowBytes))) {
        hooks.windowAt = at;
        hooks.windowBytes = SeekSource(hooks.source, at) ? hooks.source->Read(hooks.window.Data(), kWindowBytes) : 0;
        hooks.windowServed = 0;
        got = std::min(count, hooks.windowBytes);
        std::memcpy(to, hooks.window.Data(), got);
    } else {
        got = SeekSource(hooks.source, at) ? hooks.source->Read(to, count) : 0;
    }
    hooks.position += got;
    hooks.windowServed += got;
    return got;
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size)
{
    auto& hooks = *static_cast<ISTIFFHooks*>(handle);
    if (size <= 0 || static_cast<uint64_t>(size) > 0x7FFFFFFF || !SeekSource(hooks.source, hooks.position) ||
        !hooks.source->WriteBytes(buffer, static_cast<DWORD>(size)))
        return 0;
    hooks.position += static_cast<uint64_t>(size);
    hooks.windowBytes = 0;
    return size;
}

// The new position, or -1 (libtiff's failure) outside the source's 32-bit positions.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence)
{
    auto& hooks = *static_cast<ISTIFFHooks*>(handle);
    int64_t from = 0;
    DWORD size = 0;
    if (whence == SEEK_CUR)
        from = static_cast<int64_t>(hooks.position);
    else if (whence == SEEK_END)
        from = hooks.source->GetSize(size) ? size : -1;
    const auto signedOffset = static_cast<int64_t>(offset);
    if (from < 0 || signedOffset < INT32_MIN || signedOffset > 0xFFFFFFFF)
        return static_cast<toff_t>(-1);
    const int64_t position = from + signedOffset;
    if (position < 0 || position > 0xFFFFFFFF)
        return static_cast<toff_t>(-1);
    hooks.position = static_cast<uint64_t>(position);
    return hooks.position;
}

int CloseProc(thandle_t)
{
    return 1; // the source belongs to the caller
}

toff_t SizeProc(thandle_t handle)
{
    DWORD size = 0;
    return static_cast<ISTIFFHooks*>(handle)->source->GetSize(size) ? size : 0;
}

int MapProc(thandle_t, void**, toff_t*)
{
    return 0; // never mapped: everything goes through the source
}

void UnmapProc(thandle_t, void*, toff_t) {}

// The tags libtiff does not know that the reader and the EXIF reader look at. 34665
// is known to libtiff already (as a 64-bit directory offset), so its row adds nothing.
const TIFFFieldInfo kCustomTags[] = {
    {34665, 1, 1, TIFF_LONG, FIELD_CUSTOM, 1, 0, const_cast<char*>("EXIF Offset")},
    {32932, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_BYTE, FIELD_CUSTOM, 0, 1, const_cast<char*>("baAnnotations")},
    {33550, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoPixelScale")},
    {33920, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1,
     const_cast<char*>("Intergraph TransformationMatrix")},
    {34264, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1,
     const_cast<char*>("GeoTransformationMatrix")},
    {33922, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoTiePoints")},
    {34735, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_SHORT, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoKeyDirectory")},
    {34736, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoDoubleParams")},
    {34737, TIFF_VARIABLE, TIFF_VARIABLE, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("GeoASCIIParams")},
};

TIFFExtendProc g_previousExtender = nullptr;

// Registers the extender and the message handlers once per process; a function-local
// static makes two threads that open their first TIFF together register them once, and
// no later open writes libtiff's handler slots while another thread reads them.
void InstallLibTiffHooks()
{
    static const bool installed = [] {
        g_previousExtender = TIFFSetTagExtender(ISTIFFTagExtender);
        TIFFSetErrorHandler(ISTIFFErrorHandler);
        TIFFSetWarningHandler(ISTIFFWarningHandler);
        return true;
    }();
    (void)installed;
}

void LogLibTiff(const char* kind, int level, const char* format, va_list arguments)
{
    char message[1024];
    std::vsnprintf(message, sizeof message, format, arguments);
    std::string text = kind;
    text += message;
    text += '\n';
    ISLogMessage(text.c_str(), ISErrTIFFDecode, level);
}

bool IsCCITT(uint16_t compression)
{
    return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTFAX3 ||
           compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTRLEW;
}

// Rows of `bits` per pixel for a plain or DIB layout.
uint64_t Stride(uint64_t width, UINT bits, DWORD flags)
{
    const uint64_t packed = (width * bits + 7) / 8;
    return (flags & (kISTIFFDIB | kISTIFFPadRows)) ? (packed + 3) / 4 * 4 : packed;
}

// The progress report after a strip or row of tiles; false (with 14) when cancelled.
bool Progress(bool enabled, UINT row, UINT height, int& error)
{
    if (ISReportProgress(enabled, row, height))
        return true;
    error = ISErrCancelled;
    return false;
}

// A libtiff buffer zeroed before it is released.
class CLibTiffBuffer {
public:
    explicit CLibTiffBuffer(tmsize_t size) : m_size(size > 0 ? size : 0)
    {
        if (m_size > 0)
            m_data = static_cast<BYTE*>(_TIFFmalloc(m_size));
        if (m_data)
            std::memset(m_data, 0, static_cast<size_t>(m_size));
    }
    ~CLibTiffBuffer()
    {
        if (m_data) {
            ISWipe(m_data, static_cast<uint64_t>(m_size));
            _TIFFfree(m_data);
        }
    }
    CLibTiffBuffer(const CLibTiffBuffer&) = delete;
    CLibTiffBuffer& operator=(const CLibTiffBuffer&) = delete;
    BYTE* Data() const { return m_data; }

private:
    tmsize_t m_size;
    BYTE* m_data = nullptr;
};

// The strip (or tile) geometry of the open page.
struct Chunks {
    bool tiled = false;
    uint32_t rows = 0;        // rows per strip, or tile length
    uint32_t tileWidth = 0;
    tmsize_t rowBytes = 0;    // bytes of a scan line, or of a tile row
    tmsize_t size = 0;        // bytes of the buffer a strip or tile is decoded into
};

// False when the page has no usable strips or tiles, or rows shorter than their pixels
// need (subsampled YCbCr rows, which no read here unpacks).
bool GetChunks(TIFF* tiff, UINT width, UINT height, Chunks& chunks)
{
    uint16_t bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    chunks.tiled = TIFFIsTiled(tiff) != 0;
    uint64_t pixelsPerRow = width;
    if (chunks.tiled) {
        if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &chunks.tileWidth) ||
            !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &chunks.rows) || chunks.tileWidth == 0 || chunks.rows == 0)
            return false;
        chunks.rowBytes = TIFFTileRowSize(tiff);
        chunks.size = TIFFTileSize(tiff);
        pixelsPerRow = chunks.tileWidth;
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &chunks.rows);
        if (chunks.rows == 0 || chunks.rows > height)
            chunks.rows = height;
        chunks.rowBytes = TIFFScanlineSize(tiff);
        chunks.size = TIFFStripSize(tiff);
    }
    const uint64_t rowSamples = pixelsPerRow * (planar == PLANARCONFIG_SEPARATE ? 1 : samples);
    const uint64_t needed = uint64_t{chunks.rows} * static_cast<uint64_t>(chunks.rowBytes);
    if (chunks.rowBytes <= 0 || static_cast<uint64_t>(chunks.rowBytes) * 8 < rowSamples * bits ||
        needed > 0x7FFFFFFF)
        return false;
    // The readers take whole rows of a chunk: the buffer holds them even where libtiff
    // counts a smaller strip.
    chunks.size = std::max<tmsize_t>(chunks.size, static_cast<tmsize_t>(needed));
    return true;
}

// Calls `strip(buffer, firstRow, rows)` after each strip is decoded (or `tile(buffer,
// x, y)` after each tile) and reports progress after each strip or row of tiles. A
// chunk that cannot be decoded records 20 and the reading goes on with what its buffer
// holds; allocation failure is 1, a cancel 14.
template <typename StripFn, typename TileFn>
void ForEachChunk(TIFF* tiff, UINT width, UINT height, const Chunks& chunks, int& error, StripFn strip, TileFn tile)
{
    CLibTiffBuffer buffer(chunks.size);
    if (!buffer.Data()) {
        TIFFError(TIFFFileName(tiff), chunks.tiled ? "No space for tile buffer" : "No space for strip buffer");
        error = ISErrNoMemory;
        return;
    }
    const bool progress = ISHasProgressCallback();
    for (UINT y = 0; y < height; y += chunks.rows) {
        const UINT rows = std::min<UINT>(chunks.rows, height - y);
        if (chunks.tiled) {
            for (UINT x = 0; x < width; x += chunks.tileWidth) {
                if (TIFFReadTile(tiff, buffer.Data(), x, y, 0, 0) < 0)
                    error = ISErrTIFFDecode;
                if (!tile(buffer.Data(), x, y))
                    return;
            }
        } else {
            const tmsize_t bytes = static_cast<tmsize_t>(rows) * chunks.rowBytes;
            if (TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y, 0), buffer.Data(), bytes) < 0)
                error = ISErrTIFFDecode;
            if (!strip(buffer.Data(), y, rows))
                return;
        }
        if (!Progress(progress, y, height, error))
            return;
    }
}

struct PageInfo {
    UINT width = 0;
    UINT height = 0;
    uint16_t bits = 1;
    uint16_t samples = 1;
    uint16_t extraSamples = 0;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t planar = PLANARCONFIG_CONTIG;
    uint16_t photometric = 0;
    bool hasPhotometric = false;
    uint16_t orientation = ORIENTATION_TOPLEFT;
};

// False with 5 for a page without a size (libtiff refuses those itself; kept as a guard).
bool GetPageInfo(TIFF* tiff, DWORD flags, PageInfo& info, int& error)
{
    uint32_t width = 0, height = 0;
    uint16_t* extraKinds = nullptr;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &info.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &info.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &info.extraSamples, &extraKinds);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &info.compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &info.planar);
    info.hasPhotometric = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &info.photometric) != 0;
    if (!(flags & kISTIFFIgnoreOrientation))
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &info.orientation);
    if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        error = ISErrBadParam;
        return false;
    }
    info.width = width;
    info.height = height;
    return true;
}

// The checks of the 1-bit and 8-bit reads: a DIB has its own row padding, plain rows
// need a palette. False with the error set.
bool StartIndexedRead(const ISTIFFReadContext& context, const RGBQUAD* palette, PageInfo& info, int& error)
{
    const bool dib = (context.flags & kISTIFFDIB) != 0;
    if ((dib && (context.flags & kISTIFFPadRows)) || (!dib && !palette)) {
        error = ISErrBadParam;
        return false;
    }
    return GetPageInfo(context.tiff, context.flags, info, error);
}

// The output block, sized for the image and, when the orientation turns it, for the
// turned image as well (`bytes` in all), once the page's strips or tiles can fill it.
// The rows behind the header, or null with 1 above the output cap or without memory,
// 20 for a page without usable strips or one they cannot fill.
BYTE* StartBlock(const ISTIFFReadContext& context, CISOutBufAllocator& block, uint64_t header, uint64_t stride,
                 uint64_t turnedStride, const PageInfo& info, Chunks& chunks, uint64_t& bytes, int& error)
{
    bytes = stride * info.height;
    if (ISTIFFTurns(info.orientation))
        bytes = std::max(bytes, turnedStride * info.width);
    if (stride > kISMaxOutputBytes || turnedStride > kISMaxOutputBytes || bytes > kISMaxOutputBytes - header) {
        error = ISErrNoMemory;
        return nullptr;
    }
    if (!ISTIFFChunksFit(context.tiff, context.source) || !GetChunks(context.tiff, info.width, info.height, chunks)) {
        error = ISErrTIFFDecode;
        return nullptr;
    }
    if (!block.Alloc(header + bytes)) {
        error = ISErrNoMemory;
        return nullptr;
    }
    bytes += header;
    std::memset(block.Data(), 0, static_cast<size_t>(bytes)); // blocks of the output hooks come uncleared
    return block.Data() + header;
}

// The page's resolution in pixels per metre (0 when it is not known).
ISResolution PixelsPerMetre(TIFF* tiff)
{
    uint16_t unit = 0;
    float x = 0, y = 0;
    TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x);
    TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y);
    // TIFF counts per inch (2) and per centimetre (3); the conversion takes 1 and 2.
    ISResolution resolution = {std::isfinite(x) && x > 0 && x < 1e9f ? static_cast<double>(static_cast<UINT>(x)) : 0,
                               std::isfinite(y) && y > 0 && y < 1e9f ? static_cast<double>(static_cast<UINT>(y)) : 0,
                               unit == RESUNIT_INCH ? 1u : unit == RESUNIT_CENTIMETER ? 2u : 0u};
    ISConvertResolution(&resolution, 1, 4);
    return resolution;
}

} // namespace

// ---- Handlers, extender, hooks ----

void ISTIFFWarningHandler(const char*, const char* format, va_list arguments)
{
    LogLibTiff("LibTiff Warning: ", kISLogLevelWarning, format, arguments);
}

void ISTIFFErrorHandler(const char*, const char* format, va_list arguments)
{
    LogLibTiff("LibTiff Error: ", kISLogLevelError, format, arguments);
}

void ISTIFFTagExtender(TIFF* tiff)
{
    TIFFMergeFieldInfo(tiff, kCustomTags, sizeof kCustomTags / sizeof kCustomTags[0]);
    if (g_previousExtender)
        g_previousExtender(tiff);
}

BITMAPINFOHEADER ISTIFFDIBHeader(TIFF* tiff, UINT width, UINT height, UINT bits, uint64_t stride, UINT colours)
{
    BITMAPINFOHEADER header = ISInfoHeader(width, height, bits, stride * height, colours);
    const ISResolution resolution = PixelsPerMetre(tiff);
    // A resolution beyond what the header can hold is not one a display can use.
    const auto field = [](double v) { return v >= 0 && v <= 0x7FFFFFFF ? static_cast<LONG>(v) : 0; };
    header.biXPelsPerMeter = field(resolution.x);
    header.biYPelsPerMeter = field(resolution.y);
    return header;
}

int ISTIFFAutomaticDepth(TIFF* tiff)
{
    uint16_t bits = 1, samples = 1, extra = 0, planar = PLANARCONFIG_CONTIG, photometric = 0;
    uint16_t* kinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra, &kinds);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    const bool hasPhotometric = TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) != 0;
    const int channels = samples - extra;
    if (bits == 1 && (planar != PLANARCONFIG_SEPARATE || channels <= 1) && (hasPhotometric || channels == 1))
        return 1;
    if (bits <= 8 && samples == 1)
        return 8;
    if (bits <= 16 && samples == 1 && photometric <= PHOTOMETRIC_MINISBLACK)
        return 8;
    return samples == 3 ? 24 : 32;
}

// ---- Open, close, dimensions ----

ISTIFFReadContext* ISTIFFReader::Open(CISIO* source, int page, DWORD flags)
{
    if (!source || !source->IsValid()) {
        error = ISErrBadParam;
        return nullptr;
    }
    auto* context = new (std::nothrow) ISTIFFReadContext;
    if (!context) {
        error = ISErrNoMemory;
        return nullptr;
    }
    context->flags = flags;
    context->source = source;
    context->hooks.source = source;
    if (!source->Rewind()) {
        error = ISErrRead;
        delete context;
        return nullptr;
    }
    InstallLibTiffHooks();
    const char* name = source->Name();
    context->tiff = TIFFClientOpen(name ? name : "", "r", &context->hooks, ReadProc, WriteProc, SeekProc, CloseProc,
                                   SizeProc, MapProc, UnmapProc);
    if (!context->tiff) {
        error = ISErrTIFFDecode;
        delete context;
        return nullptr;
    }
    if (page < 0 || !TIFFSetDirectory(context->tiff, static_cast<tdir_t>(page))) {
        error = ISErrBadParam;
        Close(context);
        return nullptr;
    }
    return context;
}

bool ISTIFFReader::Close(ISTIFFReadContext* context)
{
    if (!context)
        return false;
    const bool open = context->tiff != nullptr;
    if (open)
        TIFFClose(context->tiff);
    if (context->hooks.rawBuffer) {
        ISWipe(context->hooks.rawBuffer, static_cast<uint64_t>(context->hooks.rawBufferSize));
        _TIFFfree(context->hooks.rawBuffer);
    }
    delete context;
    return open;
}

BOOL ISTIFFReader::GetDims(CISIO* source, int page, int* width, int* height, int* bitsPerPixel, UINT* xResolution,
                           UINT* yResolution, UINT* unit)
{
    for (int* out : {width, height, bitsPerPixel})
        if (out)
            *out = 0;
    for (UINT* out : {xResolution, yResolution, unit})
        if (out)
            *out = 0;
    error = ISErrNone;
    ISTIFFReadContext* context = Open(source, page, 0);
    if (!context)
        return FALSE;
    TIFF* tiff = context->tiff;
    uint32_t w = 0, h = 0;
    uint16_t bits = 1, samples = 1, resolutionUnit = 0;
    float x = 0, y = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x);
    TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y);
    TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &resolutionUnit);
    if (width)
        *width = static_cast<int>(std::min<uint32_t>(w, 0x7FFFFFFF));
    if (height)
        *height = static_cast<int>(std::min<uint32_t>(h, 0x7FFFFFFF));
    if (bitsPerPixel)
        *bitsPerPixel = bits * samples;
    const auto whole = [](float v) { return std::isfinite(v) && v > 0 && v < 4e9f ? static_cast<UINT>(v) : 0u; };
    if (xResolution)
        *xResolution = whole(x);
    if (yResolution)
        *yResolution = whole(y);
    if (unit)
        *unit = resolutionUnit;
    Close(context);
    return TRUE;
}

// ---- Read ----

BYTE* ISTIFFReader::Read(CISIO* source, int* width, int* height, int depth, RGBQUAD* palette, int page, DWORD flags)
{
    error = ISErrNone;
    if ((depth == 1 || depth == 8) && !(flags & kISTIFFDIB) && !palette) {
        error = ISErrBadParam;
        return nullptr;
    }
    ISTIFFReadContext* context = Open(source, page, flags);
    if (!context)
        return nullptr;
    if (flags & kISTIFFDIB)
        depth = ISTIFFAutomaticDepth(context->tiff);
    context->depth = depth;
    if (CISThreadState* state = ISThreadStates().GetThreadState())
        context->hooks.alphaDefault = state->tiffExtraSampleMode;
    BYTE* pixels = nullptr;
    switch (depth) {
    case 1:
        pixels = ReadBilevel(*context, width, height, palette);
        break;
    case 8:
        pixels = Read8Bit(*context, width, height, palette);
        break;
    case 16:
    case 48:
    case 64:
        pixels = ReadSamples(*context, width, height, false);
        break;
    case 24:
        pixels = ReadTrueColour(*context, width, height);
        break;
    case 32:
        context->hooks.keepCMYK = (flags & kISTIFFKeepCMYK) ? 1 : 0;
        pixels = ReadTrueColour(*context, width, height);
        break;
    case 96:
        pixels = ReadSamples(*context, width, height, true);
        break;
    default:
        error = ISErrBadParam;
        break;
    }
    Close(context);
    return pixels;
}

BYTE* ISTIFFReader::ReadBilevel(ISTIFFReadContext& context, int* width, int* height, RGBQUAD* palette)
{
    TIFF* tiff = context.tiff;
    const DWORD flags = context.flags;
    const bool dib = (flags & kISTIFFDIB) != 0;
    PageInfo info;
    if (!StartIndexedRead(context, palette, info, error))
        return nullptr;
    if (info.bits != 1) {
        error = ISErrBadDepthRequest;
        return nullptr;
    }
    const int channels = info.samples - info.extraSamples;
    uint16_t photometric = info.photometric;
    if (!info.hasPhotometric) {
        if (channels != 1) { // the photometric cannot be told
            error = ISErrBadDepthRequest;
            return nullptr;
        }
        photometric = IsCCITT(info.compression) ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
    }
    if (info.planar == PLANARCONFIG_SEPARATE && channels >= 2) {
        error = ISErrBadDepthRequest;
        return nullptr;
    }
    const UINT header = dib ? 48 : 0;
    const uint64_t stride = Stride(info.width, 1, flags);
    CISOutBufAllocator block;
    Chunks chunks;
    uint64_t blockBytes = 0;
    BYTE* pixels =
        StartBlock(context, block, header, stride, Stride(info.height, 1, flags), info, chunks, blockBytes, error);
    if (!pixels)
        return nullptr;
    const bool topDown = (flags & kISTIFFBottomUp1) != 0;
    const UINT w = info.width, h = info.height;
    ForEachChunk(
        tiff, w, h, chunks, error,
        [&](const BYTE* buffer, UINT y, UINT rows) {
            const size_t copy = static_cast<size_t>(std::min<uint64_t>(chunks.rowBytes, stride));
            for (UINT j = 0; j < rows; ++j) {
                const UINT row = topDown ? y + j : h - 1 - (y + j);
                std::memcpy(pixels + row * stride, buffer + j * chunks.rowBytes, copy);
            }
            return true;
        },
        [&](const BYTE* buffer, UINT x, UINT y) {
            CISCallScope inner;
            CISImgOverlay overlay;
            const int at = topDown ? static_cast<int>(y) : static_cast<int>(h - y) - static_cast<int>(chunks.rows);
            overlay.Overlay1Bit(pixels, w, h, static_cast<UINT>(stride), buffer, chunks.tileWidth, chunks.rows,
                                static_cast<UINT>(chunks.rowBytes), static_cast<int>(x), at, topDown ? 0 : 8);
            return true;
        });
    UINT outWidth = w, outHeight = h;
    uint64_t outStride = stride;
    if (error == ISErrNone || error == ISErrTIFFDecode)
        error = ISTIFFOrient(pixels, outWidth, outHeight, outStride, kISTIFFPixels1Bit, 1, info.orientation, dib,
                             [&](UINT newWidth) { return Stride(newWidth, 1, flags); });
    if (error != ISErrNone) {
        ISTIFFDiscard(block, blockBytes);
        return nullptr;
    }
    if (photometric == PHOTOMETRIC_MINISBLACK)
        for (uint64_t i = 0; i < outStride * outHeight; ++i)
            pixels[i] = static_cast<BYTE>(~pixels[i]);
    const RGBQUAD white = {255, 255, 255, 0}, black = {0, 0, 0, 0};
    if (dib) {
        const BITMAPINFOHEADER bih = ISTIFFDIBHeader(tiff, outWidth, outHeight, 1, outStride, 2);
        std::memcpy(block.Data(), &bih, sizeof bih);
        std::memcpy(block.Data() + 40, &white, 4);
        std::memcpy(block.Data() + 44, &black, 4);
    } else {
        palette[0].rgbBlue = palette[0].rgbGreen = palette[0].rgbRed = 255;
        palette[1].rgbBlue = palette[1].rgbGreen = palette[1].rgbRed = 0;
    }
    *width = static_cast<int>(outWidth);
    *height = static_cast<int>(outHeight);
    return block.Data();
}

// The palette of an 8-bit read: the colour map when there is one, else white and black
// or a gray ramp for gray images (inverted for white-is-zero), else all zero.
void ISTIFFBuildPalette(TIFF* tiff, uint16_t bits, uint16_t photometric, RGBQUAD* palette)
{
    std::memset(palette, 0, 256 * sizeof(RGBQUAD));
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue)) {
        const UINT count = bits >= 8 ? 256 : 1u << bits;
        bool eightBit = true;
        for (UINT i = 0; i < count; ++i)
            if (red[i] >= 256 || green[i] >= 256 || blue[i] >= 256)
                eightBit = false;
        const auto scale = [eightBit](uint16_t v) { return static_cast<BYTE>(eightBit ? v : v * 255u / 65535u); };
        for (UINT i = 0; i < count; ++i)
            palette[i] = {scale(blue[i]), scale(green[i]), scale(red[i]), 0};
        return;
    }
    if (photometric != PHOTOMETRIC_MINISWHITE && photometric != PHOTOMETRIC_MINISBLACK)
        return;
    const bool inverted = photometric == PHOTOMETRIC_MINISWHITE;
    if (bits == 1) {
        const BYTE first = inverted ? 255 : 0;
        palette[0] = {first, first, first, 0};
        palette[1] = {BYTE(255 - first), BYTE(255 - first), BYTE(255 - first), 0};
        return;
    }
    // Samples of fewer than 8 bits are indices 0 to 2^bits - 1: the ramp spans those.
    const UINT last = bits >= 2 && bits < 8 ? (1u << bits) - 1 : 255;
    for (UINT i = 0; i <= last; ++i) {
        const UINT level = i * 255 / last;
        const BYTE v = static_cast<BYTE>(inverted ? 255 - level : level);
        palette[i] = {v, v, v, 0};
    }
}

BYTE* ISTIFFReader::Read8Bit(ISTIFFReadContext& context, int* width, int* height, RGBQUAD* palette)
{
    TIFF* tiff = context.tiff;
    const DWORD flags = context.flags;
    const bool dib = (flags & kISTIFFDIB) != 0;
    PageInfo info;
    if (!StartIndexedRead(context, palette, info, error))
        return nullptr;
    const uint16_t photometric = info.photometric;
    if ((photometric == PHOTOMETRIC_RGB && info.bits >= 8) || photometric == PHOTOMETRIC_YCBCR ||
        photometric == PHOTOMETRIC_SEPARATED || photometric == PHOTOMETRIC_LOGLUV) {
        error = ISErrBadDepthRequest;
        return nullptr;
    }
    RGBQUAD colours[256];
    ISTIFFBuildPalette(tiff, info.bits, photometric, colours);
    const UINT header = dib ? 40 + 1024 : 0;
    const uint64_t stride = Stride(info.width, 8, flags);
    CISOutBufAllocator block;
    Chunks chunks;
    uint64_t blockBytes = 0;
    BYTE* pixels =
        StartBlock(context, block, header, stride, Stride(info.height, 8, flags), info, chunks, blockBytes, error);
    if (!pixels)
        return nullptr;
    const UINT w = info.width, h = info.height;
    const bool gray16 = info.bits == 16 && photometric <= PHOTOMETRIC_MINISBLACK;
    // One decoded row of `count` samples into one byte each; false with the unpacking's code.
    const auto convertRow = [&](const BYTE* row, tmsize_t rowBytes, BYTE* out, UINT count) {
        if (gray16) {
            const UINT samples = std::min<UINT>(count, static_cast<UINT>(rowBytes / 2));
            for (UINT i = 0; i < samples; ++i) {
                WORD v;
                std::memcpy(&v, row + 2 * i, 2);
                out[i] = static_cast<BYTE>(v * 255u / 65535u);
            }
            return true;
        }
        if (static_cast<uint64_t>(count) * info.bits > static_cast<uint64_t>(rowBytes) * 8) {
            error = ISErrUnsupported;
            return false;
        }
        CISImgOp unpack;
        if (!unpack.ISUnpackNBitRowTo8Bit(row, count, 1, info.bits, out)) {
            error = unpack.error;
            return false;
        }
        return true;
    };
    CISScratchBytes tileRow(chunks.tiled ? chunks.tileWidth : 0);
    ForEachChunk(
        tiff, w, h, chunks, error,
        [&](const BYTE* buffer, UINT y, UINT rows) {
            CISCallScope inner;
            for (UINT j = 0; j < rows; ++j)
                if (!convertRow(buffer + j * chunks.rowBytes, chunks.rowBytes, pixels + (h - 1 - (y + j)) * stride, w))
                    return false;
            return true;
        },
        [&](const BYTE* buffer, UINT x, UINT y) {
            CISCallScope inner;
            if (chunks.tiled && !tileRow.Data()) {
                error = ISErrNoMemory;
                return false;
            }
            const UINT columns = std::min<UINT>(chunks.tileWidth, w - x);
            for (UINT j = 0; j < chunks.rows && y + j < h; ++j) {
                if (!convertRow(buffer + j * chunks.rowBytes, chunks.rowBytes, tileRow.Data(), chunks.tileWidth))
                    return false;
                std::memcpy(pixels + (h - 1 - (y + j)) * stride + x, tileRow.Data(), columns);
            }
            return true;
        });
    UINT outWidth = w, outHeight = h;
    uint64_t outStride = stride;
    if (error == ISErrNone || error == ISErrTIFFDecode)
        error = ISTIFFOrient(pixels, outWidth, outHeight, outStride, kISTIFFPixels8Bit, 1, info.orientation, dib,
                             [&](UINT newWidth) { return Stride(newWidth, 8, flags); });
    if (error != ISErrNone) {
        ISTIFFDiscard(block, blockBytes);
        return nullptr;
    }
    if (dib) {
        const BITMAPINFOHEADER bih = ISTIFFDIBHeader(tiff, outWidth, outHeight, 8, outStride, 256);
        std::memcpy(block.Data(), &bih, sizeof bih);
        std::memcpy(block.Data() + 40, colours, sizeof colours);
    } else {
        std::memcpy(palette, colours, sizeof colours);
    }
    *width = static_cast<int>(outWidth);
    *height = static_cast<int>(outHeight);
    return block.Data();
}

BYTE* ISTIFFReader::ReadSamples(ISTIFFReadContext& context, int* width, int* height, bool floats)
{
    TIFF* tiff = context.tiff;
    DWORD flags = context.flags;
    PageInfo info;
    if (!GetPageInfo(tiff, flags, info, error))
        return nullptr;
    const UINT sampleBits = floats ? 32 : 16;
    const bool samplesFit = floats ? info.samples == 3 : (info.samples == 1 || info.samples == 3 || info.samples == 4);
    // Separate planes would give one sample per pixel where the rows need them all.
    if (info.bits != sampleBits || !samplesFit || context.depth != static_cast<int>(sampleBits * info.samples) ||
        (info.planar == PLANARCONFIG_SEPARATE && info.samples > 1)) {
        error = ISErrBadDepthRequest;
        return nullptr;
    }
    const bool bottomUp = (flags & kISTIFFBottomUpWide) != 0;
    if (bottomUp || (!floats && (flags & kISTIFFPadRows)))
        info.orientation = ORIENTATION_TOPLEFT;
    const UINT bytesPerPixel = sampleBits / 8 * info.samples;
    uint64_t stride = static_cast<uint64_t>(info.width) * bytesPerPixel;
    if (!floats && (flags & kISTIFFPadRows))
        stride = (stride + 3) / 4 * 4;
    CISOutBufAllocator block;
    Chunks chunks;
    uint64_t blockBytes = 0;
    const uint64_t turnedStride = static_cast<uint64_t>(info.height) * bytesPerPixel;
    BYTE* pixels = StartBlock(context, block, 0, stride, turnedStride, info, chunks, blockBytes, error);
    if (!pixels)
        return nullptr;
    if (chunks.rowBytes % (sampleBits / 8) != 0) {
        error = ISErrTIFFDecode;
        block.Free();
        return nullptr;
    }
    const UINT w = info.width, h = info.height, sampleBytes = sampleBits / 8;
    const auto place = [&](const BYTE* buffer, UINT chunkWidth, UINT rows, UINT x, UINT y) {
        CISCallScope inner;
        const int at = bottomUp ? static_cast<int>(y) : static_cast<int>(h - y) - static_cast<int>(rows);
        const DWORD overlayFlags = bottomUp ? 0 : kISOverlaySourceBottomUp;
        const UINT sourceStride = static_cast<UINT>(chunks.rowBytes / sampleBytes);
        const auto targetStride = static_cast<UINT>(stride / sampleBytes);
        CISImgOverlay overlay;
        if (floats) {
            CISImgBufExtern<float> target(w, h, info.samples, targetStride, reinterpret_cast<float*>(pixels));
            CISImgBufExternConst<float> source(chunkWidth, rows, info.samples, sourceStride,
                                               reinterpret_cast<const float*>(buffer));
            overlay.OverlayFloat(target, source, static_cast<int>(x), at, 1.0f, 0.0f, kISBlendCopy, overlayFlags);
        } else {
            CISImgBufExtern<WORD> target(w, h, info.samples, targetStride, reinterpret_cast<WORD*>(pixels));
            CISImgBufExternConst<WORD> source(chunkWidth, rows, info.samples, sourceStride,
                                              reinterpret_cast<const WORD*>(buffer));
            overlay.Overlay16(target, source, static_cast<int>(x), at, 1.0, 0.0, kISBlendCopy, overlayFlags);
        }
        if (overlay.error != ISErrNone) {
            error = overlay.error;
            return false;
        }
        return true;
    };
    ForEachChunk(
        tiff, w, h, chunks, error,
        [&](const BYTE* buffer, UINT y, UINT rows) { return place(buffer, w, rows, 0, y); },
        [&](const BYTE* buffer, UINT x, UINT y) { return place(buffer, chunks.tileWidth, chunks.rows, x, y); });
    UINT outWidth = w, outHeight = h;
    uint64_t outStride = stride;
    if (error == ISErrNone || error == ISErrTIFFDecode)
        error = ISTIFFOrient(pixels, outWidth, outHeight, outStride, floats ? kISTIFFPixelsFloat : kISTIFFPixels16Bit,
                             info.samples, info.orientation, false,
                             [&](UINT newWidth) { return static_cast<uint64_t>(newWidth) * bytesPerPixel; });
    if (error == ISErrNone && info.samples >= 3) {
        CISCallScope inner;
        if (floats) {
            CISImgUtilT<float> swap;
            swap.SwapRedBlueRGB(reinterpret_cast<float*>(pixels), outWidth, outHeight,
                                static_cast<UINT>(outStride / 4));
        } else if (flags & kISTIFFBlueFirst) {
            CISImgUtilT<unsigned short> swap;
            auto* samples = reinterpret_cast<WORD*>(pixels);
            const auto samplesStride = static_cast<UINT>(outStride / 2);
            if (info.samples == 3)
                swap.SwapRedBlueRGB(samples, outWidth, outHeight, samplesStride);
            else
                swap.SwapRedBlueRGBA(samples, outWidth, outHeight, samplesStride);
        }
    }
    if (error != ISErrNone) {
        ISTIFFDiscard(block, blockBytes);
        return nullptr;
    }
    *width = static_cast<int>(outWidth);
    *height = static_cast<int>(outHeight);
    return block.Data();
}

} // namespace VevArevoz
