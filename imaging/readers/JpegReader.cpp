// The JPEG reader: libjpeg set-up over a data source, the choice of the output depth
// per colour space, row decoding (with progressive display passes) and the markers.
#include "imaging/readers/JpegReader.h"

#include "imaging/Errors.h"
#include "imaging/base/ISException.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/LookupTables.h"
#include "imaging/base/ThreadState.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/OutBufAllocator.h"
#include "imaging/convert/RowUtils.h"
#include "imaging/dib/Dib.h"

#include <cstring>
#include <memory>
#include <new>

namespace VevArevoz {

namespace {

// A condition the reader refuses, logged and thrown like libjpeg's own errors.
[[noreturn]] void Refuse(const char* text, int code = 0)
{
    ISLogMessage(text, ISErrJPEG, kISLogLevelError);
    throw ISException(text, code);
}

// libjpeg calls this while it takes in the file (once per iMCU row or marker while it
// buffers a multi-scan image, and per output call); it ends files of too many scans.
void WatchScans(j_common_ptr common)
{
    if (common->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(common)->input_scan_number > kISMaxJPEGScans)
        Refuse("Too many scans in the JPEG file", ISErrJPEG);
}

// The code of a caught failure: the one it carries, else the caller's.
int CodeOf(const ISException& failure, int fallback)
{
    return failure.Code() ? failure.Code() : fallback;
}

void Destroy(ISJPGContext*& context)
{
    jpeg_destroy_decompress(&context->decompress);
    delete context;
    context = nullptr;
}

// The colour code of the output libjpeg was set up for.
int ColourCode(const jpeg_decompress_struct& decompress, DWORD flags)
{
    switch (decompress.out_color_components) {
    case 1:
        return kISJPGGray;
    case 3:
        return flags & kISJPGKeepYCbCr ? kISJPGYCbCr : kISJPGRGB;
    case 4:
        if (decompress.jpeg_color_space == JCS_CMYK)
            return kISJPGCMYK;
        if (decompress.jpeg_color_space == JCS_YCCK)
            return kISJPGYCCK;
        break;
    default:
        break;
    }
    Refuse("Invalid JPEG colour space");
}

// The output code for a colour code at a depth (the DIB option forces 8 bits for gray
// and 24 otherwise); refused when the colour space does not allow the depth.
int OutputCode(int colour, UINT& depth, DWORD flags)
{
    if (flags & kISJPGDIB)
        depth = colour == kISJPGGray ? 8 : 24;
    switch (colour) {
    case kISJPGGray:
        if (depth == 8)
            return kISJPGGray;
        if (depth == 24)
            return kISJPGRGB;
        break;
    case kISJPGRGB:
    case kISJPGYCbCr:
        if (depth == 24)
            return colour;
        break;
    default: // CMYK, YCCK
        if (flags & kISJPGKeepCMYK) {
            if (depth == 32)
                return colour;
        } else if (depth == 24) {
            return kISJPGRGB;
        }
        break;
    }
    Refuse("The JPEG image's colour space does not allow the requested depth");
}

} // namespace

void ISCMYKToRGBRow(const BYTE* cmyk, BYTE* rgb, UINT count)
{
    for (UINT i = 0; i < count; ++i, cmyk += 4, rgb += 3) {
        const UINT k = cmyk[3];
        rgb[0] = static_cast<BYTE>(cmyk[0] * k / 255);
        rgb[1] = static_cast<BYTE>(cmyk[1] * k / 255);
        rgb[2] = static_cast<BYTE>(cmyk[2] * k / 255);
    }
}

void ISGrayToRGBRow(const BYTE* gray, BYTE* rgb, UINT count)
{
    for (UINT i = 0; i < count; ++i, rgb += 3)
        rgb[0] = rgb[1] = rgb[2] = gray[i];
}

CISJPGReader::CISJPGReader()
{
    ISEnterCall();
}

CISJPGReader::~CISJPGReader()
{
    ISLeaveCall();
}

void CISJPGReader::CreateDecompress(ISJPGContext& context, CISIO* source, bool seekBack)
{
    context.decompress.err = jpeg_std_error(&context.errors);
    context.errors.error_exit = ISJPGErrorExit;
    jpeg_create_decompress(&context.decompress);
    context.progress = {};
    context.progress.progress_monitor = WatchScans;
    context.decompress.progress = &context.progress;
    context.source = source;
    ISJPEGInstallSource(&context.decompress, source, false, seekBack);
}

BOOL CISJPGReader::GetDims(CISIO* source, int* width, int* height, int* bitsPerPixel, int* colourSpace,
                           int* fileFlags, ISResolution* resolution)
{
    error = ISErrNone;
    if (!source || !width || !height) {
        error = ISErrBadParam;
        return FALSE;
    }
    *width = *height = 0;
    for (int* out : {bitsPerPixel, colourSpace, fileFlags})
        if (out)
            *out = 0;
    if (resolution)
        *resolution = {0, 0, 0};
    auto* context = new (std::nothrow) ISJPGContext;
    if (!context) {
        error = ISErrNoMemory;
        return FALSE;
    }
    try {
        CreateDecompress(*context, source, false);
        jpeg_decompress_struct& decompress = context->decompress;
        jpeg_read_header(&decompress, TRUE);
        jpeg_calc_output_dimensions(&decompress);
        *width = static_cast<int>(decompress.image_width);
        *height = static_cast<int>(decompress.image_height);
        if (bitsPerPixel)
            *bitsPerPixel = decompress.out_color_components * 8;
        if (colourSpace)
            *colourSpace = decompress.jpeg_color_space;
        if (fileFlags)
            *fileFlags = (decompress.progressive_mode ? 1 : 0) | (decompress.arith_code ? 2 : 0);
        if (resolution)
            *resolution = {static_cast<double>(decompress.X_density), static_cast<double>(decompress.Y_density),
                           decompress.density_unit};
    } catch (const ISException& failure) {
        error = CodeOf(failure, ISErrJPEG);
    }
    Destroy(context);
    return error == ISErrNone;
}

ISJPGContext* CISJPGReader::OpenDecompress(CISIO* source, UINT depth, DWORD flags)
{
    auto* context = new (std::nothrow) ISJPGContext;
    if (!context) {
        error = ISErrNoMemory;
        return nullptr;
    }
    try {
        CreateDecompress(*context, source, flags & kISJPGSeekBack);
        jpeg_decompress_struct& decompress = context->decompress;
        jpeg_read_header(&decompress, TRUE);
        CISThreadState* state = ISThreadStates().GetThreadState();
        if (state) {
            decompress.scale_num = static_cast<unsigned>(state->jpegScaleNumerator);
            decompress.scale_denom = static_cast<unsigned>(state->jpegScaleDenominator);
        }
        if (flags & kISJPGKeepYCbCr)
            decompress.out_color_space = JCS_YCbCr;
        if ((flags & kISJPGProgressive) && state && state->jpegPassCallback) {
            decompress.buffered_image = TRUE;
            context->progressiveDisplay = true;
        }
        jpeg_calc_output_dimensions(&decompress);
        jpeg_start_decompress(&decompress);
        const uint64_t scratch = 2ull * decompress.output_width * decompress.out_color_components;
        if (scratch > kISMaxOutputBytes || !context->scratch.Resize(static_cast<UINT>(scratch)))
            error = ISErrNoMemory;
        if (!error) {
            context->colourCode = ColourCode(decompress, flags);
            context->outputCode = OutputCode(context->colourCode, depth, flags);
            context->depth = depth;
        }
    } catch (const ISException& failure) {
        error = CodeOf(failure, ISErrJPEG);
    }
    if (error)
        Destroy(context);
    return context;
}

void CISJPGReader::CloseDecompress(ISJPGContext*& context)
{
    if (!context)
        return;
    // A decompression that stopped early (a failure, a cancel, a pass callback that had
    // seen enough) is abandoned rather than finished: finishing would report the rows
    // not read, or take in the scans not shown without a bound on them.
    jpeg_decompress_struct& decompress = context->decompress;
    const bool complete = context->progressiveDisplay ? jpeg_input_complete(&decompress) != FALSE
                                                      : decompress.output_scanline >= decompress.output_height;
    if (error == ISErrNone && complete) {
        try {
            jpeg_finish_decompress(&decompress);
        } catch (const ISException& failure) {
            error = CodeOf(failure, ISErrRead);
        }
    }
    Destroy(context);
}

BOOL CISJPGReader::ReadScanline(ISJPGContext* context, BYTE* row)
{
    if (!context || !row) {
        error = ISErrBadParam;
        return FALSE;
    }
    jpeg_decompress_struct& decompress = context->decompress;
    if (decompress.output_scanline >= decompress.output_height) {
        error = ISErrNoMoreRows;
        return FALSE;
    }
    try {
        const int components = decompress.out_color_components;
        const bool convert = context->outputCode == kISJPGRGB && components != 3;
        JSAMPROW target = convert ? context->scratch.Data() : row;
        jpeg_read_scanlines(&decompress, &target, 1);
        if (convert && components == 1)
            ISGrayToRGBRow(target, row, decompress.output_width);
        else if (convert && components == 4)
            ISCMYKToRGBRow(target, row, decompress.output_width);
    } catch (const ISException& failure) {
        error = CodeOf(failure, ISErrRead);
        return FALSE;
    }
    return TRUE;
}

void CISJPGReader::DecodeRows(ISJPGContext& context, BYTE* pixels, uint64_t stride, DWORD flags)
{
    jpeg_decompress_struct& decompress = context.decompress;
    const UINT width = decompress.output_width, height = decompress.output_height;
    const bool progress = ISHasProgressCallback();
    auto readPass = [&]() {
        for (UINT row = 0; row < height; ++row) {
            BYTE* line = pixels + row * stride;
            if (!ReadScanline(&context, line))
                return false;
            if ((flags & kISJPGPadRows) && context.outputCode == kISJPGRGB)
                ISSwapRedBlue24(line, width, 1);
            if (!ISReportProgress(progress, row, height)) {
                error = ISErrCancelled;
                return false;
            }
        }
        return true;
    };
    if (!context.progressiveDisplay) {
        readPass();
        return;
    }
    // One output pass per scan taken in so far; the callback sees each finished pass.
    do {
        try {
            jpeg_start_output(&decompress, decompress.input_scan_number);
        } catch (const ISException& failure) {
            error = CodeOf(failure, ISErrRead);
            return;
        }
        if (!readPass())
            return;
        try {
            jpeg_finish_output(&decompress);
        } catch (const ISException& failure) {
            error = CodeOf(failure, ISErrRead);
            return;
        }
        CISThreadState* state = ISThreadStates().GetThreadState();
        if (!state || !state->jpegPassCallback ||
            !state->jpegPassCallback(pixels, static_cast<int>(width), static_cast<int>(height),
                                     static_cast<int>(context.depth), decompress.input_scan_number - 1,
                                     state->jpegPassUser))
            return;
    } while (!jpeg_input_complete(&decompress));
}

BYTE* CISJPGReader::Read(CISIO* source, int* width, int* height, UINT depth, DWORD flags)
{
    error = ISErrNone;
    if (!source || !width || !height || (depth != 8 && depth != 24 && depth != 32)) {
        error = ISErrBadParam;
        return nullptr;
    }
    *width = *height = 0;
    ISJPGContext* context = OpenDecompress(source, depth, flags);
    if (!context)
        return nullptr;
    const UINT outputWidth = context->decompress.output_width, outputHeight = context->decompress.output_height;
    *width = static_cast<int>(outputWidth);
    *height = static_cast<int>(outputHeight);
    if ((flags & kISJPGDIB) && (flags & kISJPGPadRows)) {
        error = ISErrBadParam;
        CloseDecompress(context);
        return nullptr;
    }
    UINT bytesPerPixel = 0;
    switch (context->outputCode) {
    case kISJPGGray:
        bytesPerPixel = 1;
        break;
    case kISJPGCMYK:
    case kISJPGYCCK:
        bytesPerPixel = 4;
        break;
    case kISJPGRGB:
    case kISJPGYCbCr:
        bytesPerPixel = 3;
        break;
    default:
        error = ISErrUnsupported;
        CloseDecompress(context);
        return nullptr;
    }
    uint64_t stride = static_cast<uint64_t>(outputWidth) * bytesPerPixel;
    if (flags & kISJPGPadRows)
        stride = (stride + 3) / 4 * 4;
    const uint64_t bytes = stride * outputHeight;
    CISOutBufAllocator output;
    CISScratchBytes dibSource;
    const bool dib = flags & kISJPGDIB;
    if (bytes > kISMaxOutputBytes || !(dib ? dibSource.Resize(static_cast<UINT>(bytes)) : output.Alloc(bytes))) {
        error = ISErrNoMemory;
        CloseDecompress(context);
        return nullptr;
    }
    BYTE* pixels = dib ? dibSource.Data() : output.Data();
    if (dib)
        std::memset(pixels, 0, static_cast<size_t>(bytes));
    DecodeRows(*context, pixels, stride, flags);
    const bool progressiveDisplay = context->progressiveDisplay;
    const UINT outputDepth = context->depth;
    CloseDecompress(context);

    // The orientation is looked up once libjpeg is done with the source: the lookup
    // reads the file again from its start, and the source is put back where the image
    // left it (after its last byte with option 16). Padded rows are left as stored.
    UINT rows = outputHeight, columns = outputWidth;
    if ((flags & kISJPGOrientation) && !progressiveDisplay && !(flags & kISJPGPadRows)) {
        DWORD position = 0;
        const bool known = source->GetPos(position);
        const int orientation = ISJPEGReadEXIFOrientation(source);
        if (known)
            source->Seek(static_cast<LONG>(position), kISSeekStart);
        ISApplyOrientation(pixels, columns, rows, bytesPerPixel, orientation);
        *width = static_cast<int>(columns);
        *height = static_cast<int>(rows);
        stride = static_cast<uint64_t>(columns) * bytesPerPixel;
    }
    if (dib) {
        // The rows decoded so far, as a bottom-up DIB.
        CISDIBOp build;
        const bool gray = outputDepth == 8;
        const uint64_t dibBytes = build.ISDIBSize(columns, rows, gray ? 8 : 24, gray ? 256 : 0);
        if (!output.Alloc(dibBytes)) {
            if (!error)
                error = ISErrNoMemory;
        } else if (!(gray ? build.ISIndexedToDIB(pixels, columns, rows, static_cast<UINT>(stride), 8, 256,
                                                 g_isLookup.grayPalette, output.Data())
                          : build.ISRGBToDIB(pixels, columns, rows, static_cast<UINT>(stride), 0, output.Data()))) {
            ISWipe(output.Data(), dibBytes);
            output.Free();
            if (!error)
                error = build.error;
        }
    }
    return output.Data();
}

BOOL CISJPGReader::ReadMarkers(CISIO* source, ISJPGMarkerSet& markers)
{
    error = ISErrNone;
    markers.comments.clear();
    markers.markers.clear();
    if (!source) {
        error = ISErrBadParam;
        return FALSE;
    }
    auto* context = new (std::nothrow) ISJPGContext;
    if (!context) {
        error = ISErrNoMemory;
        return FALSE;
    }
    try {
        CreateDecompress(*context, source, false);
        jpeg_decompress_struct& decompress = context->decompress;
        jpeg_save_markers(&decompress, JPEG_COM, 0xFFFF);
        for (int marker = JPEG_APP0 + 1; marker <= JPEG_APP0 + 14; ++marker)
            jpeg_save_markers(&decompress, marker, 0xFFFF);
        jpeg_read_header(&decompress, TRUE);
        for (jpeg_saved_marker_ptr saved = decompress.marker_list; saved; saved = saved->next) {
            const UINT length = saved->data_length;
            if (length == 0)
                continue;
            auto tag = std::make_unique<CFileDataTag>();
            tag->identifier = saved->marker;
            const bool comment = saved->marker == JPEG_COM;
            // A comment's text ends with a NUL; a marker keeps its FF xx and length bytes.
            const UINT prefix = comment ? 0 : 4;
            if (!tag->value.Resize(length + (comment ? 1 : 4))) {
                error = ISErrNoMemory;
                break;
            }
            BYTE* value = tag->value.Data();
            if (comment) {
                value[length] = 0;
            } else {
                const UINT stored = length + 2;
                value[0] = 0xFF;
                value[1] = static_cast<BYTE>(saved->marker);
                value[2] = static_cast<BYTE>(stored >> 8);
                value[3] = static_cast<BYTE>(stored);
            }
            std::memcpy(value + prefix, saved->data, length);
            (comment ? markers.comments : markers.markers).push_back(std::move(tag));
        }
    } catch (const ISException& failure) {
        error = CodeOf(failure, ISErrJPEG);
    } catch (const std::bad_alloc&) {
        error = ISErrNoMemory;
    }
    Destroy(context);
    return error == ISErrNone;
}

} // namespace VevArevoz
