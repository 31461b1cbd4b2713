// The PSD reader: header, colour mode data, resources, and the planes of the merged
// image, raw or PackBits-compressed.
#include "imaging/readers/PsdReader.h"

#include "imaging/Errors.h"
#include "imaging/base/Bytes.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/LookupTables.h"
#include "imaging/base/ThreadState.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/OutBufAllocator.h"
#include "imaging/dib/Dib.h"
#include "imaging/readers/GenericReader.h"
#include "imaging/readers/RowOutput.h"

#include <cstring>

namespace VevArevoz {

namespace {

constexpr WORD kResolutionInfo = 1005;

bool DepthTaken(WORD depth)
{
    return depth == 1 || depth == 8 || depth == 16;
}

bool IndexedMode(WORD mode)
{
    return mode == 0 || mode == 1 || mode == 2 || mode == 8;
}

// Bytes of one stored row of a plane.
uint64_t PlaneRowBytes(const ISPSDHeader& header)
{
    return header.depth == 1 ? (header.width + 7ull) / 8 : static_cast<uint64_t>(header.width) * header.depth / 8;
}

// Decodes one PackBits row of `count` input bytes into `row` (zeroed, `rowBytes`
// long). Runs beyond the row are cut; the row's unused input is skipped. False when the
// input ends early or a run needs more bytes than the row has.
bool UnpackBitsRow(CISByteReader& input, UINT count, BYTE* row, UINT rowBytes)
{
    UINT used = 0, filled = 0;
    while (filled < rowBytes && used < count) {
        const int header = input.Next();
        if (header < 0)
            return false;
        ++used;
        const auto n = static_cast<signed char>(header);
        if (n >= 0) {
            const UINT length = n + 1u;
            if (length > count - used)
                return false;
            const UINT kept = std::min(length, rowBytes - filled);
            if (!input.ReadExact(row + filled, kept))
                return false;
            for (UINT i = kept; i < length; ++i)
                if (input.Next() < 0)
                    return false;
            used += length;
            filled += kept;
        } else if (n != -128) {
            const int value = used < count ? input.Next() : -1;
            if (value < 0)
                return false;
            ++used;
            const UINT length = std::min<UINT>(1 - n, rowBytes - filled);
            std::memset(row + filled, value, length);
            filled += length;
        }
    }
    for (; used < count; ++used)
        if (input.Next() < 0)
            return false;
    return true;
}

// CMYK pixels of `channels` samples (as stored: 0 is full ink) as R, G, B in place,
// each colour scaled by the black sample: red = cyan x black / maximum. With `alpha`,
// R, G, B, A: the fifth sample, or the maximum when the pixel has none.
template <typename T>
void CMYKToRGB(T* samples, uint64_t pixels, UINT channels, bool alpha = false)
{
    constexpr uint64_t top = T(~T(0));
    const UINT step = alpha ? 4 : 3;
    for (uint64_t i = 0; i < pixels; ++i) {
        const T* cmyk = samples + channels * i;
        const uint64_t k = cmyk[3];
        const T red = static_cast<T>(cmyk[0] * k / top), green = static_cast<T>(cmyk[1] * k / top),
                blue = static_cast<T>(cmyk[2] * k / top);
        const T opacity = channels > 4 ? cmyk[4] : static_cast<T>(top);
        samples[step * i] = red;
        samples[step * i + 1] = green;
        samples[step * i + 2] = blue;
        if (alpha)
            samples[step * i + 3] = opacity;
    }
}

// Gives back the tail of a block that shrinks to `bytes`, zeroed first.
void ShrinkBlock(CISOutBufAllocator& block, uint64_t oldBytes, uint64_t bytes)
{
    ISWipe(block.Data() + bytes, oldBytes - bytes);
    block.Realloc(bytes);
}

// The 4-byte length of the section at the source's position, checked against what is
// left of the source.
bool SectionLength(CISIO* source, DWORD& length, DWORD& start)
{
    BYTE bytes[4];
    DWORD size = 0;
    if (!source->ReadExact(bytes, 4) || !source->GetPos(start) || !source->GetSize(size))
        return false;
    length = ISLoad32BE(bytes);
    return start <= size && length <= size - start;
}

} // namespace

CISPSDReader::CISPSDReader()
{
    ISEnterCall();
}

CISPSDReader::~CISPSDReader()
{
    ISLeaveCall();
}

bool CISPSDReader::ReadHeader(CISIO* source, ISPSDHeader& header)
{
    BYTE bytes[26];
    if (!source->ReadExact(bytes, 6) || std::memcmp(bytes, "8BPS", 4) != 0 || ISLoad16BE(bytes + 4) != 1) {
        error = ISErrBadPSD;
        return false;
    }
    if (!source->ReadExact(bytes + 6, 20)) {
        error = ISErrRead;
        return false;
    }
    header.channels = ISLoad16BE(bytes + 12);
    header.height = ISLoad32BE(bytes + 14);
    header.width = ISLoad32BE(bytes + 18);
    header.depth = ISLoad16BE(bytes + 22);
    header.mode = ISLoad16BE(bytes + 24);
    return true;
}

bool CISPSDReader::SkipSection(CISIO* source)
{
    DWORD length = 0, start = 0;
    if (!SectionLength(source, length, start) || !source->Seek(static_cast<LONG>(start + length), kISSeekStart)) {
        error = ISErrRead;
        return false;
    }
    return true;
}

bool CISPSDReader::ReadColourModeData(CISIO* source, WORD mode, RGBQUAD* palette)
{
    DWORD length = 0, start = 0;
    if (!SectionLength(source, length, start)) {
        error = ISErrRead;
        return false;
    }
    if (mode == 0) {
        std::memset(palette, 0, 256 * sizeof(RGBQUAD));
        palette[0] = {255, 255, 255, 0};
    } else if (mode == 1 || mode == 2 || mode == 8) {
        std::memcpy(palette, g_isLookup.grayPalette, 256 * sizeof(RGBQUAD));
        if ((mode == 1 || mode == 2) && length >= 1) {
            BYTE table[768];
            if (length < sizeof table || !source->ReadExact(table, sizeof table)) {
                error = ISErrRead;
                return false;
            }
            for (UINT i = 0; i < 256; ++i)
                palette[i] = {table[512 + i], table[256 + i], table[i], 0};
        }
    }
    if (!source->Seek(static_cast<LONG>(start + length), kISSeekStart)) {
        error = ISErrRead;
        return false;
    }
    return true;
}

bool CISPSDReader::ReadToImageData(CISIO* source, ISPSDHeader& header, RGBQUAD* palette, int* width, int* height)
{
    if (!ReadHeader(source, header))
        return false;
    if (!DepthTaken(header.depth)) {
        error = ISErrUnsupportedMode;
        return false;
    }
    *width = static_cast<int>(header.width);
    *height = static_cast<int>(header.height);
    if (!ReadColourModeData(source, header.mode, palette) || !SkipSection(source) || !SkipSection(source))
        return false;
    BYTE compression[2];
    if (!source->ReadExact(compression, 2) || ISLoad16BE(compression) > 1) {
        error = ISErrRead;
        return false;
    }
    m_compression = ISLoad16BE(compression);
    if (header.channels == 0 || header.width == 0 || header.height == 0) {
        error = ISErrBadPSD;
        return false;
    }
    return true;
}

template <typename Sink>
bool CISPSDReader::ReadPlanes(CISIO* source, const ISPSDHeader& header, UINT channels, Sink sink)
{
    if (channels > header.channels) {
        error = ISErrBadPSD;
        return false;
    }
    if (m_compression == 1 && header.depth == 16) {
        error = ISErrBadPSD;
        return false;
    }
    const uint64_t rowBytes = PlaneRowBytes(header);
    CISScratchBytes row;
    if (rowBytes > 0xFFFFFFFF || !row.Resize(static_cast<UINT>(rowBytes))) {
        error = ISErrNoMemory;
        return false;
    }
    // The byte counts of the rows read; the table holds every channel's.
    CISArray<WORD> counts;
    DWORD start = 0, size = 0;
    if (!source->GetPos(start) || !source->GetSize(size)) {
        error = ISErrRead;
        return false;
    }
    CISByteReader input(source);
    if (m_compression == 1) {
        const uint64_t tableBytes = 2ull * header.channels * header.height;
        if (start > size || tableBytes > size - start || !counts.Resize(channels * header.height)) {
            error = tableBytes > size - start ? ISErrRead : ISErrNoMemory;
            return false;
        }
        for (UINT i = 0; i < counts.Count(); ++i) {
            BYTE bytes[2];
            if (!input.ReadExact(bytes, 2)) {
                error = ISErrRead;
                return false;
            }
            counts.Data()[i] = ISLoad16BE(bytes);
        }
        if (!input.SeekTo(static_cast<DWORD>(start + tableBytes))) {
            error = ISErrRead;
            return false;
        }
    }
    const bool progress = ISHasProgressCallback();
    const uint64_t total = static_cast<uint64_t>(channels) * header.height;
    uint64_t done = 0;
    for (UINT c = 0; c < channels; ++c) {
        for (UINT y = 0; y < header.height; ++y) {
            bool read;
            if (m_compression == 1) {
                std::memset(row.Data(), 0, row.Count());
                read = UnpackBitsRow(input, counts.Data()[done], row.Data(), row.Count());
            } else {
                read = input.ReadExact(row.Data(), row.Count());
            }
            if (!read) {
                error = ISErrRead;
                return false;
            }
            sink(c, y, row.Data());
            ++done;
            if (!ISReportProgress(progress, static_cast<UINT>(std::min<uint64_t>(done, 0xFFFFFFFF)),
                                  static_cast<UINT>(std::min<uint64_t>(total, 0xFFFFFFFF)))) {
                error = ISErrCancelled;
                return false;
            }
        }
    }
    return true;
}

bool CISPSDReader::ReadBitmapPlane(CISIO* source, const ISPSDHeader& header, BYTE* target)
{
    const UINT width = header.width;
    CISImgOp op;
    return ReadPlanes(source, header, 1, [&](UINT, UINT y, const BYTE* row) {
        op.ISUnpackNBitRowTo8Bit(row, width, 1, 1, target + static_cast<uint64_t>(y) * width);
    });
}

bool CISPSDReader::ReadSinglePlane(CISIO* source, const ISPSDHeader& header, BYTE* target, BYTE* alpha)
{
    if (header.depth == 1) {
        error = ISErrUnsupportedMode;
        return false;
    }
    const UINT width = header.width;
    const UINT step = header.depth / 8;
    return ReadPlanes(source, header, alpha ? 2 : 1, [&](UINT c, UINT y, const BYTE* row) {
        if (c == 0) {
            BYTE* out = target + static_cast<uint64_t>(y) * width;
            for (UINT x = 0; x < width; ++x)
                out[x] = row[x * step];
        } else {
            BYTE* out = alpha + static_cast<uint64_t>(y) * width * 4 + 3;
            for (UINT x = 0; x < width; ++x)
                out[4 * x] = row[x * step];
        }
    });
}

bool CISPSDReader::ReadRGBPlanes(CISIO* source, const ISPSDHeader& header, BYTE* target, UINT planes,
                                 UINT pixelBytes)
{
    const UINT width = header.width;
    const UINT step = header.depth / 8;
    return ReadPlanes(source, header, planes, [&](UINT c, UINT y, const BYTE* row) {
        BYTE* out = target + static_cast<uint64_t>(y) * width * pixelBytes + c;
        for (UINT x = 0; x < width; ++x)
            out[pixelBytes * x] = row[x * step];
    });
}

bool CISPSDReader::ReadAllPlanes8(CISIO* source, const ISPSDHeader& header, BYTE* target)
{
    const UINT width = header.width;
    const UINT step = header.depth / 8;
    const UINT channels = header.channels;
    return ReadPlanes(source, header, channels, [&](UINT c, UINT y, const BYTE* row) {
        BYTE* out = target + static_cast<uint64_t>(y) * width * channels + c;
        for (UINT x = 0; x < width; ++x)
            out[x * channels] = row[x * step];
    });
}

bool CISPSDReader::ReadAllPlanes16(CISIO* source, const ISPSDHeader& header, BYTE* target)
{
    const UINT width = header.width;
    const UINT channels = header.channels;
    return ReadPlanes(source, header, channels, [&](UINT c, UINT y, const BYTE* row) {
        BYTE* out = target + (static_cast<uint64_t>(y) * width * channels + c) * 2;
        for (UINT x = 0; x < width; ++x) {
            const WORD sample = ISLoad16BE(row + 2 * x);
            std::memcpy(out + 2ull * x * channels, &sample, 2);
        }
    });
}

BOOL CISPSDReader::GetDims(CISIO* source, int* width, int* height, int* depth, int* mode, ISResolution* resolution)
{
    error = ISErrNone;
    if (!source || !width || !height || !depth || !mode) {
        error = ISErrBadParam;
        return FALSE;
    }
    ISPSDHeader header;
    if (!ReadHeader(source, header))
        return FALSE;
    *width = static_cast<int>(header.width);
    *height = static_cast<int>(header.height);
    *depth = header.depth;
    *mode = header.mode;
    RGBQUAD palette[256];
    if (!ReadColourModeData(source, header.mode, palette))
        return FALSE;
    DWORD length = 0, start = 0;
    if (!SectionLength(source, length, start)) {
        error = ISErrRead;
        return FALSE;
    }
    CISScratchBytes resources;
    if (length && !resources.Resize(length)) {
        error = ISErrNoMemory;
        return FALSE;
    }
    if (!source->ReadExact(resources.Data(), length)) {
        error = ISErrRead;
        return FALSE;
    }
    if (!resolution)
        return TRUE;
    ISImageResourceParser parser;
    parser.filter.push_back(kResolutionInfo);
    if (!parser.Parse(resources.Data(), length, false))
        error = parser.error;
    const ISImageResource* info = parser.Find(kResolutionInfo);
    if (!info || info->record.size() - info->headerLength < 16)
        return TRUE;
    // Fixed-point resolutions (integer part, fraction) with their display units.
    const BYTE* data = info->record.data() + info->headerLength;
    double x = ISLoad16BE(data);
    double y = ISLoad16BE(data + 8);
    const WORD xUnit = ISLoad16BE(data + 4);
    const WORD yUnit = ISLoad16BE(data + 12);
    UINT unit = 0;
    if (xUnit == 1) {
        unit = 1;
        if (yUnit == 2)
            y = static_cast<int>(y * 0.39370079);
    } else if (xUnit == 2) {
        unit = 2;
        if (yUnit == 1)
            y = static_cast<int>(y / 0.39370079);
    }
    *resolution = {x, y, unit};
    return TRUE;
}

BOOL CISPSDReader::GetPalette(CISIO* source, UINT* colourCount, RGBQUAD* palette)
{
    error = ISErrNone;
    if (!source || !colourCount || !palette) {
        error = ISErrBadParam;
        return FALSE;
    }
    std::memset(palette, 0, 256 * sizeof(RGBQUAD));
    *colourCount = 0;
    ISPSDHeader header;
    if (!ReadHeader(source, header))
        return FALSE;
    if (header.depth != 1 && header.depth != 8) {
        error = ISErrUnsupportedMode;
        return FALSE;
    }
    if (!IndexedMode(header.mode)) {
        error = ISErrBadDepthRequest;
        return FALSE;
    }
    if (!ReadColourModeData(source, header.mode, palette))
        return FALSE;
    *colourCount = 256;
    return TRUE;
}

BYTE* CISPSDReader::Read(CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags)
{
    error = ISErrNone;
    if (!source || !width || !height) {
        error = ISErrBadParam;
        return nullptr;
    }
    if (flags & kISReadDIB)
        return ReadDIB(source, width, height, flags);
    switch (depth) {
    case 8:
        return Read8(source, width, height, palette);
    case 24:
    case 32:
        return ReadRGB(source, width, height, flags, depth == 32);
    case 48:
    case 64:
        return Read16(source, width, height, depth, flags);
    default:
        error = ISErrBadParam;
        return nullptr;
    }
}

BYTE* CISPSDReader::Read8(CISIO* source, int* width, int* height, RGBQUAD* palette)
{
    if (!palette) {
        error = ISErrBadParam;
        return nullptr;
    }
    std::memset(palette, 0, 256 * sizeof(RGBQUAD));
    ISPSDHeader header;
    if (!ReadToImageData(source, header, palette, width, height))
        return nullptr;
    const bool bitmap = header.mode == 0;
    if (!IndexedMode(header.mode) || bitmap != (header.depth == 1)) {
        error = ISErrUnsupportedMode;
        return nullptr;
    }
    ISRowLayout layout;
    CISOutBufAllocator output;
    if (!ISImageLayout(header.width, header.height, 8, false, layout, error))
        return nullptr;
    if (!output.Alloc(layout.stride * layout.height)) {
        error = ISErrNoMemory;
        return nullptr;
    }
    if (bitmap) {
        palette[0] = {255, 255, 255, 255};
        palette[1] = {0, 0, 0, 0};
        ReadBitmapPlane(source, header, output.Data());
    } else {
        ReadSinglePlane(source, header, output.Data());
    }
    return output.Data();
}

BYTE* CISPSDReader::ReadRGB(CISIO* source, int* width, int* height, DWORD flags, bool alpha)
{
    RGBQUAD palette[256];
    ISPSDHeader header;
    if (!ReadToImageData(source, header, palette, width, height))
        return nullptr;
    const WORD mode = header.mode;
    const bool rawCMYK = mode == 4 && (flags & kISPSDRawCMYK);
    if ((!IndexedMode(mode) && mode != 3 && mode != 4) || (mode == 0) != (header.depth == 1)) {
        error = ISErrUnsupportedMode;
        return nullptr;
    }
    if ((mode == 3 && header.channels < 3) || (mode == 4 && header.channels < 4)) {
        error = ISErrBadPSD;
        return nullptr;
    }
    // The merged image's first channel after its colour channels is its transparency
    // (bitmap images have none; raw CMYK keeps its four samples).
    const UINT colourChannels = mode == 3 ? 3 : mode == 4 ? 4 : 1;
    alpha = alpha && !rawCMYK;
    const bool alphaPlane = alpha && mode != 0 && header.channels > colourChannels;
    const UINT pixelBytes = alpha ? 4 : 3;
    // Gray, indexed and bitmap images go through a scratch plane of indices; CMYK is
    // read with all its channels and then narrowed.
    const UINT readBytes = mode == 4 ? header.channels : pixelBytes;
    ISRowLayout layout;
    if (!ISImageLayout(header.width, header.height, 8 * readBytes, false, layout, error))
        return nullptr;
    const uint64_t pixels = static_cast<uint64_t>(header.width) * header.height;
    CISOutBufAllocator output;
    if (!output.Alloc(layout.stride * layout.height)) {
        error = ISErrNoMemory;
        return nullptr;
    }
    BYTE* out = output.Data();
    if (alpha && !alphaPlane)
        std::memset(out, 255, static_cast<size_t>(layout.stride * layout.height));
    if (IndexedMode(mode)) {
        CISScratchBytes indices;
        if (!indices.Resize(static_cast<UINT>(pixels))) {
            error = ISErrNoMemory;
            return out;
        }
        if (mode == 0) {
            palette[0] = {255, 255, 255, 0};
            palette[1] = {0, 0, 0, 0};
            ReadBitmapPlane(source, header, indices.Data());
        } else {
            ReadSinglePlane(source, header, indices.Data(), alphaPlane ? out : nullptr);
        }
        if (alpha) {
            for (uint64_t i = 0; i < pixels; ++i) {
                const RGBQUAD& entry = palette[indices.Data()[i]];
                out[4 * i] = entry.rgbRed;
                out[4 * i + 1] = entry.rgbGreen;
                out[4 * i + 2] = entry.rgbBlue;
            }
            return out;
        }
        CISImgOp convert;
        convert.ISPaletteToRGB(indices.Data(), out, header.width, header.height, header.width, header.width * 3,
                               mode == 0 ? 2 : 256, palette, 0);
        return out;
    }
    if (mode == 3) {
        ReadRGBPlanes(source, header, out, alphaPlane ? 4 : 3, pixelBytes);
        return out;
    }
    ReadAllPlanes8(source, header, out);
    const UINT channels = header.channels;
    const uint64_t allBytes = pixels * channels;
    if (rawCMYK) {
        if (channels > 4) {
            for (uint64_t i = 0; i < pixels; ++i)
                std::memmove(out + 4 * i, out + channels * i, 4);
            ShrinkBlock(output, allBytes, pixels * 4);
        }
        return output.Data();
    }
    CMYKToRGB(out, pixels, channels, alpha);
    if (allBytes > pixels * pixelBytes)
        ShrinkBlock(output, allBytes, pixels * pixelBytes);
    return output.Data();
}

BYTE* CISPSDReader::Read16(CISIO* source, int* width, int* height, UINT depth, DWORD flags)
{
    RGBQUAD palette[256];
    ISPSDHeader header;
    if (!ReadToImageData(source, header, palette, width, height))
        return nullptr;
    const WORD mode = header.mode;
    if (mode != 1 && mode != 3 && mode != 4) {
        error = ISErrUnsupportedMode;
        return nullptr;
    }
    if (header.depth != 16) {
        error = ISErrBadParam;
        return nullptr;
    }
    if (mode == 4 && header.channels < 4) {
        error = ISErrBadPSD;
        return nullptr;
    }
    // Each pixel has its channels' samples (CMYK made R, G, B: three); a caller asking
    // for more samples than that would read past the block.
    const UINT channels = header.channels;
    const UINT perPixel = mode == 4 && !(flags & kISPSDRawCMYK) ? 3 : channels;
    if (perPixel * 16 < depth) {
        error = ISErrUnsupportedMode;
        return nullptr;
    }
    ISRowLayout layout;
    if (!ISImageLayout(header.width, header.height, 16 * channels, false, layout, error))
        return nullptr;
    CISOutBufAllocator output;
    if (!output.Alloc(layout.stride * layout.height)) {
        error = ISErrNoMemory;
        return nullptr;
    }
    if (!ReadAllPlanes16(source, header, output.Data()) || mode != 4 || (flags & kISPSDRawCMYK))
        return output.Data();
    const uint64_t pixels = static_cast<uint64_t>(header.width) * header.height;
    CMYKToRGB(reinterpret_cast<WORD*>(output.Data()), pixels, channels);
    ShrinkBlock(output, pixels * channels * 2, pixels * 6);
    return output.Data();
}

BYTE* CISPSDReader::ReadDIB(CISIO* source, int* width, int* height, DWORD flags)
{
    int depth = 0, mode = 0;
    ISResolution resolution;
    if (!GetDims(source, width, height, &depth, &mode, &resolution))
        return nullptr;
    error = ISErrNone;
    if (!source->Seek(0, kISSeekStart)) {
        error = ISErrRead;
        return nullptr;
    }
    const UINT bits = IndexedMode(static_cast<WORD>(mode)) ? 8
                      : mode == 3                          ? 24
                      : mode == 4                          ? (flags & kISPSDRawCMYK ? 32 : 24)
                                                           : 0;
    if (!bits) {
        error = ISErrBadPSD;
        return nullptr;
    }
    RGBQUAD palette[256];
    BYTE* image;
    {
        // The intermediate image is the reader's own: global memory, whatever hooks the
        // caller installed.
        ISSavedOutBufCallbacks hooksOff;
        image = bits == 8 ? Read8(source, width, height, palette) : ReadRGB(source, width, height, flags, false);
    }
    if (!image)
        return nullptr;
    const UINT w = static_cast<UINT>(*width), h = static_cast<UINT>(*height);
    const uint64_t imageBytes = static_cast<uint64_t>(w) * h * (bits / 8);
    CISDIBOp dibs;
    const uint64_t size = dibs.ISDIBSize(w, h, bits, bits == 8 ? 256 : 0);
    CISOutBufAllocator output;
    BYTE* dib = nullptr;
    if (size == 0 || size > kISMaxOutputBytes || !output.Alloc(size)) {
        error = ISErrNoMemory;
    } else {
        if (bits == 8)
            dib = dibs.ISIndexedToDIB(image, w, h, w, 8, 256, palette, output.Data());
        else if (bits == 24)
            dib = dibs.ISRGBToDIB(image, w, h, w * 3, 0, output.Data());
        else
            dib = dibs.ISRGBAToDIB(image, w, h, w * 4, output.Data());
        if (!dib) {
            output.Free();
            error = dibs.error;
        }
    }
    ISWipeAndFreeBlock(image, imageBytes);
    return dib;
}

} // namespace VevArevoz
