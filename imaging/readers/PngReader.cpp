// The PNG reader: libpng's callbacks, the steps every read shares, the header query
// and the pixel reads (indices, gray, gray with alpha, RGB and RGBA at 8 or 16 bits).
#include "imaging/readers/PngSession.h"

#include "imaging/base/Array.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ThreadState.h"

#include <algorithm>
#include <cstring>

namespace VevArevoz {

void ISPNGError(png_structp, png_const_charp message)
{
    ISLogMessage(message, ISErrPNG, kISLogLevelError);
    throw ISException(message);
}

void ISPNGWarning(png_structp, png_const_charp message)
{
    ISLogMessage(message, ISErrPNG, kISLogLevelWarning);
}

void ISPNGRead(png_structp png, png_bytep data, size_t length)
{
    auto* source = static_cast<CISIO*>(png_get_io_ptr(png));
    if (length > 0xFFFFFFFF || !source->ReadExact(data, static_cast<DWORD>(length)))
        png_error(png, "read Error");
}

void ISPNGRefuse(int code)
{
    throw ISException("", code);
}

void ISPNGSetLimits(png_structp png)
{
    // On reading, libpng only warns about a chunk longer than its allocation limit and
    // then allocates and clears the declared length for a text or data chunk (a 57-byte
    // file can ask for a gigabyte). The reader uses none of these chunks: libpng skips
    // them in small pieces instead, and a declared length beyond the file ends the read
    // at the first short piece.
    static const png_byte kUnused[] = "eXIf\0iTXt\0pCAL\0sCAL\0sPLT\0tEXt\0zTXt"; // 5 bytes a name
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnused, sizeof kUnused / 5);
    // libpng's own defaults, set so that they hold whichever build of libpng is linked:
    // an 8 MB limit on what a compressed profile or text chunk may inflate to, and
    // sides of at most a million pixels.
    png_set_chunk_malloc_max(png, 8000000);
    png_set_user_limits(png, 1000000, 1000000);
}

void ISPNGCheckOutput(uint64_t stride, UINT height)
{
    if (stride > kISMaxOutputBytes || stride * height > kISMaxOutputBytes)
        ISPNGRefuse(ISErrNoMemory);
}

bool ISPNGBuildPalette(png_structp png, png_infop info, UINT bits, RGBQUAD* palette)
{
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    std::memset(palette, 0, 256 * sizeof(RGBQUAD));
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &entries, &count) && count > 0) {
            count = std::min(count, 256);
            for (int i = 0; i < count; ++i)
                palette[i] = {entries[i].blue, entries[i].green, entries[i].red, 255};
            std::fill(palette + count, palette + 256, palette[0]);
        } else {
            for (int i = 0; i < 256; ++i)
                palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 255};
        }
    } else if (colourType == PNG_COLOR_TYPE_GRAY) {
        // 2^n even gray levels; none when they would not fit the 256 entries.
        const int levelBits = bits == 8 ? std::min(bitDepth, 8) : bitDepth;
        if (levelBits <= 8) {
            png_color levels[256];
            png_build_grayscale_palette(levelBits, levels);
            const int count = 1 << levelBits;
            for (int i = 0; i < count; ++i)
                palette[i] = {levels[i].blue, levels[i].green, levels[i].red, 255};
            std::fill(palette + count, palette + 256, palette[0]);
        }
    } else {
        return false;
    }
    png_bytep alphas = nullptr;
    int transparent = 0;
    if (bits != 1 && png_get_tRNS(png, info, &alphas, &transparent, nullptr) && alphas)
        for (int i = 0; i < std::min(transparent, 256); ++i)
            palette[i].rgbReserved = alphas[i];
    return true;
}

void ISPNGRecordBackground(png_structp png, png_infop info)
{
    CISThreadState* state = ISThreadStates().GetThreadState();
    if (!state)
        return;
    png_color_16p background = nullptr;
    state->lastPNGBackground = {};
    if (png_get_bKGD(png, info, &background) && background)
        state->lastPNGBackground = {background->index, background->red, background->green, background->blue,
                                    background->gray};
}

void ISPNGSetBackground(png_structp png, png_infop info)
{
    png_color_16p background = nullptr;
    if (png_get_bKGD(png, info, &background) && background) {
        png_set_background(png, background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
    } else {
        png_color_16 fallback = {};
        if (CISThreadState* state = ISThreadStates().GetThreadState()) {
            const ISPNGBackground& colour = state->defaultPNGBackground;
            fallback = {colour.index, colour.red, colour.green, colour.blue, colour.gray};
        }
        png_set_background(png, &fallback, PNG_BACKGROUND_GAMMA_SCREEN, 0, 1.0);
    }
    ISPNGRecordBackground(png, info);
}

void ISPNGSetGamma(png_structp png, png_infop info, DWORD flags)
{
    CISThreadState* state = ISThreadStates().GetThreadState();
    const double screen = state ? state->screenGamma : 2.9;
    int intent = 0;
    if (png_get_sRGB(png, info, &intent)) {
        png_set_sRGB(png, info, intent);
        return;
    }
    if (!(flags & kISPNGGamma))
        return;
    double fileGamma = screen != 0 ? 1 / screen : 0.45455;
    png_get_gAMA(png, info, &fileGamma);
    png_set_gamma(png, screen, fileGamma);
}

int ISPNGStartRows(png_structp png, png_infop info)
{
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return passes;
}

void ISPNGReadRows(png_structp png, BYTE* const* rows, UINT height, int passes)
{
    const bool progress = ISHasProgressCallback();
    uint64_t reads = 0;
    UINT reported = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (UINT y = 0; y < height; ++y) {
            png_read_row(png, rows[y], nullptr);
            const UINT done = static_cast<UINT>(++reads / passes);
            if (done != reported) {
                reported = done;
                if (!ISReportProgress(progress, done, height))
                    ISPNGRefuse(ISErrCancelled);
            }
        }
    }
    png_read_end(png, nullptr);
}

namespace {

// Takes the output of `height` rows of `stride` bytes, top-down, and reads them.
void ReadTopDown(png_structp png, CISOutBufAllocator& output, UINT height, uint64_t stride, int passes)
{
    ISPNGCheckOutput(stride, height);
    CISArray<BYTE*> rows(height);
    if (rows.IsEmpty() || !output.Alloc(stride * height))
        ISPNGRefuse(ISErrNoMemory);
    for (UINT y = 0; y < height; ++y)
        rows[y] = output.Data() + y * stride;
    ISPNGReadRows(png, rows.Data(), height, passes);
}

} // namespace

bool ISPNGPeekHeader(CISIO* source, int& bitDepth, int& colourType)
{
    // Signature, chunk length and type, width and height, then depth and colour type.
    static const BYTE kStart[16] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    BYTE bytes[26];
    if (!source || !source->ReadExact(bytes, sizeof bytes) || std::memcmp(bytes, kStart, sizeof kStart) != 0)
        return false;
    bitDepth = bytes[24];
    colourType = bytes[25];
    return true;
}

CISPNGReader::CISPNGReader()
{
    ISEnterCall();
}

CISPNGReader::~CISPNGReader()
{
    ISLeaveCall();
}

BOOL CISPNGReader::GetInfo(CISIO* source, ISPNGInfo& result)
{
    error = ISErrNone;
    result = {};
    if (!source) {
        error = ISErrBadParam;
        return FALSE;
    }
    Decode(source, [&](png_structp png, png_infop info, CISOutBufAllocator&) {
        png_uint_32 width = 0, height = 0;
        png_get_IHDR(png, info, &width, &height, &result.bitDepth, &result.colourType, &result.interlace, nullptr,
                     nullptr);
        result.width = width;
        result.height = height;
        png_color_16p colour = nullptr;
        const bool transparent = png_get_tRNS(png, info, nullptr, nullptr, &colour) && colour;
        result.transparentIndex = transparent ? colour->index : -1;
        result.transparentRed = transparent ? colour->red : -1;
        result.transparentGreen = transparent ? colour->green : -1;
        result.transparentBlue = transparent ? colour->blue : -1;
        result.transparentGray = transparent ? colour->gray : -1;
        png_uint_32 x = 0, y = 0;
        int unit = 0;
        if (png_get_pHYs(png, info, &x, &y, &unit))
            result.resolution = {static_cast<double>(x), static_cast<double>(y), static_cast<unsigned>(unit)};
        ISPNGRecordBackground(png, info);
        const bool palette = result.colourType == PNG_COLOR_TYPE_PALETTE;
        if (palette || result.colourType == PNG_COLOR_TYPE_GRAY) {
            png_colorp entries = nullptr;
            int count = 0;
            if (palette && !png_get_PLTE(png, info, &entries, &count))
                return;
            // Gray levels of the file's own depth: none fit the table above 8 bits.
            ISPNGBuildPalette(png, info, palette ? 8 : result.bitDepth, result.palette);
            result.colourCount = palette ? std::min(count, 256) : std::min(1 << result.bitDepth, 256);
        }
    });
    return error == ISErrNone;
}

BYTE* CISPNGReader::ReadPixels(CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags,
                               bool keep16)
{
    error = ISErrNone;
    if (!source || !width || !height) {
        error = ISErrBadParam;
        return nullptr;
    }
    if (flags & kISPNGDIB) {
        error = ISErrUnsupported;
        return nullptr;
    }
    return Decode(source, [&](png_structp png, png_infop info, CISOutBufAllocator& output) {
        const UINT imageWidth = png_get_image_width(png, info), imageHeight = png_get_image_height(png, info);
        const int colourType = png_get_color_type(png, info), bitDepth = png_get_bit_depth(png, info);
        const bool gray = colourType == PNG_COLOR_TYPE_GRAY, indexed = colourType == PNG_COLOR_TYPE_PALETTE;
        switch (depth) {
        case 16:
        case 48:
            if (bitDepth == 1)
                ISPNGRefuse(ISErrBadDepthRequest);
            break;
        case 24:
            if (indexed || (gray && bitDepth < 8))
                png_set_expand(png);
            if (gray || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
                png_set_gray_to_rgb(png);
            break;
        case 8:
        case 1:
            if (!palette || !ISPNGBuildPalette(png, info, depth, palette))
                ISPNGRefuse(ISErrBadDepthRequest);
            if (depth == 8)
                png_set_packing(png);
            break;
        default:
            ISPNGRefuse(ISErrBadParam);
        }
        if (bitDepth == 16) {
            if (keep16) {
                png_set_swap(png);
                if (!gray && colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA)
                    ISPNGRefuse(ISErrBadDepthRequest);
            } else {
                png_set_strip_16(png);
            }
        }
        ISPNGSetBackground(png, info);
        ISPNGSetGamma(png, info, flags);
        if (flags & kISPNGPadRows)
            png_set_bgr(png);
        const uint64_t packed = depth == 1 ? (imageWidth + 7ull) / 8 : static_cast<uint64_t>(imageWidth) * depth / 8;
        const uint64_t stride = flags & kISPNGPadRows ? (packed + 3) / 4 * 4 : packed;
        ISPNGCheckOutput(stride, imageHeight);
        const int passes = ISPNGStartRows(png, info);
        if (png_get_rowbytes(png, info) != packed)
            ISPNGRefuse(ISErrUnsupported);
        *width = static_cast<int>(imageWidth);
        *height = static_cast<int>(imageHeight);
        ReadTopDown(png, output, imageHeight, stride, passes);
    });
}

BYTE* CISPNGReader::ReadGrayAlpha(CISIO* source, int* width, int* height, DWORD flags)
{
    error = ISErrNone;
    if (!source || !width || !height) {
        error = ISErrBadParam;
        return nullptr;
    }
    return Decode(source, [&](png_structp png, png_infop info, CISOutBufAllocator& output) {
        const UINT imageWidth = png_get_image_width(png, info), imageHeight = png_get_image_height(png, info);
        const int colourType = png_get_color_type(png, info), bitDepth = png_get_bit_depth(png, info);
        ISPNGRecordBackground(png, info);
        if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
            png_set_expand(png);
        if (colourType != PNG_COLOR_TYPE_GRAY && colourType != PNG_COLOR_TYPE_GRAY_ALPHA)
            ISPNGRefuse(ISErrBadDepthRequest);
        if (bitDepth == 16)
            png_set_strip_16(png);
        if (colourType == PNG_COLOR_TYPE_GRAY) {
            if (png_get_valid(png, info, PNG_INFO_tRNS))
                png_set_expand(png);
            else
                png_set_filler(png, 255, PNG_FILLER_AFTER);
        }
        ISPNGSetGamma(png, info, flags);
        ISPNGCheckOutput(2ull * imageWidth, imageHeight);
        const int passes = ISPNGStartRows(png, info);
        if (png_get_rowbytes(png, info) != 2ull * imageWidth)
            ISPNGRefuse(ISErrUnsupported);
        *width = static_cast<int>(imageWidth);
        *height = static_cast<int>(imageHeight);
        ReadTopDown(png, output, imageHeight, 2ull * imageWidth, passes);
    });
}

BYTE* CISPNGReader::ReadRGBA(CISIO* source, int* width, int* height, UINT depth, DWORD flags)
{
    error = ISErrNone;
    if (!source || !width || !height || (depth != 32 && depth != 64)) {
        error = ISErrBadParam;
        return nullptr;
    }
    return Decode(source, [&](png_structp png, png_infop info, CISOutBufAllocator& output) {
        const UINT imageWidth = png_get_image_width(png, info), imageHeight = png_get_image_height(png, info);
        const int colourType = png_get_color_type(png, info), bitDepth = png_get_bit_depth(png, info);
        const bool gray = colourType == PNG_COLOR_TYPE_GRAY;
        ISPNGRecordBackground(png, info);
        if (colourType == PNG_COLOR_TYPE_PALETTE || (gray && bitDepth < 8))
            png_set_expand(png);
        if (gray || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        if (bitDepth == 16) {
            if (depth == 64)
                png_set_swap(png);
            else
                png_set_strip_16(png);
        }
        if (!(colourType & PNG_COLOR_MASK_ALPHA)) {
            if (png_get_valid(png, info, PNG_INFO_tRNS))
                png_set_expand(png);
            else
                png_set_filler(png, depth == 64 ? 0xFFFF : 255, PNG_FILLER_AFTER);
        }
        ISPNGSetGamma(png, info, flags);
        if (flags & kISPNGPadRows)
            png_set_bgr(png);
        const uint64_t stride = static_cast<uint64_t>(imageWidth) * depth / 8;
        ISPNGCheckOutput(stride, imageHeight);
        const int passes = ISPNGStartRows(png, info);
        if (png_get_rowbytes(png, info) != stride)
            ISPNGRefuse(ISErrUnsupported);
        *width = static_cast<int>(imageWidth);
        *height = static_cast<int>(imageHeight);
        ReadTopDown(png, output, imageHeight, stride, passes);
    });
}

} // namespace VevArevoz
