// The bitmap reader: headers, dimensions, colour table, and the uncompressed and
// bit-field pixel rows of both header forms.
#include "imaging/readers/BmpReader.h"

#include "imaging/Errors.h"
#include "imaging/base/Array.h"
#include "imaging/base/Bytes.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/ThreadState.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/OutBufAllocator.h"
#include "imaging/convert/RowUtils.h"
#include "imaging/dib/Dib.h"

#include <algorithm>
#include <cstring>

namespace VevArevoz {

namespace {

constexpr DWORD kInfoHeaderSize = 40;
constexpr DWORD kCoreHeaderSize = 12;
constexpr DWORD kOS2HeaderSize = 64;  // the second OS/2 form
constexpr DWORD kV4HeaderSize = 108;  // adds masks, colour space and gamma
constexpr DWORD kV5HeaderSize = 124;  // adds rendering intent and profile
constexpr DWORD kMasksAt = 40;        // the red, green, blue, alpha masks of the longer headers

bool HeaderSizeTaken(DWORD size)
{
    return size == kInfoHeaderSize || size == kCoreHeaderSize || size == kOS2HeaderSize || size == kV4HeaderSize ||
           size == kV5HeaderSize;
}

// Entries of the colour table the header declares for 1 to 8 bits: biClrUsed, or
// 2^bits when it is 0. Not limited: the table's size tells where the rows start.
uint64_t DeclaredColours(const BITMAPINFOHEADER& info)
{
    return info.biClrUsed ? info.biClrUsed : 1ull << std::min<WORD>(info.biBitCount, 8);
}

bool IsIndexedBitCount(UINT bits)
{
    return bits == 1 || bits == 4 || bits == 8;
}

// Reads `count` (at most 256) colour-table entries of 4 bytes, or 3-byte triples of a
// core header widened to entries whose fourth byte stays as it was.
bool ReadColourTable(CISIO* source, RGBQUAD* palette, UINT count, bool triples)
{
    if (!triples)
        return source->ReadExact(palette, 4 * count);
    BYTE bytes[3 * 256];
    if (!source->ReadExact(bytes, 3 * count))
        return false;
    for (UINT i = 0; i < count; ++i) {
        palette[i].rgbBlue = bytes[3 * i];
        palette[i].rgbGreen = bytes[3 * i + 1];
        palette[i].rgbRed = bytes[3 * i + 2];
    }
    return true;
}

// One stored row of indices as an output row: 1-bit rows as they are, else one byte
// per pixel.
void IndexRow(const BYTE* stored, BYTE* row, UINT pixels, UINT bits, UINT depth)
{
    if (depth == 1)
        std::memcpy(row, stored, (pixels + 7) / 8);
    else
        ISExpandIndexRow(stored, row, pixels, bits);
}

} // namespace

CISBMPReader::CISBMPReader()
{
    ISEnterCall();
}

CISBMPReader::~CISBMPReader()
{
    ISLeaveCall();
}

bool CISBMPReader::ReadHeaders(CISIO* source, ISBMPHeaders& headers)
{
    BYTE bytes[14 + kV5HeaderSize];
    if (!source->ReadExact(bytes, 18)) {
        error = ISErrRead;
        return false;
    }
    if (bytes[0] != 'B' || bytes[1] != 'M') {
        error = ISErrBadBMP;
        return false;
    }
    headers = {};
    headers.offBits = ISLoad32LE(bytes + 10);
    const DWORD size = ISLoad32LE(bytes + 14);
    if (!HeaderSizeTaken(size)) {
        error = ISErrBadBMP;
        return false;
    }
    if (!source->ReadExact(bytes + 18, size - 4)) {
        error = ISErrRead;
        return false;
    }
    headers.headerSize = size;
    headers.core = size == kCoreHeaderSize;
    if (headers.core) {
        headers.info.biSize = kCoreHeaderSize;
        headers.info.biWidth = ISLoad16LE(bytes + 18);
        headers.info.biHeight = ISLoad16LE(bytes + 20);
        headers.info.biPlanes = ISLoad16LE(bytes + 22);
        headers.info.biBitCount = ISLoad16LE(bytes + 24);
        return true;
    }
    std::memcpy(&headers.info, bytes + 14, kInfoHeaderSize);
    // The OS/2 form's compressions 3 and 4 are Huffman and 24-bit run lengths.
    if (size == kOS2HeaderSize && headers.info.biCompression > BI_RLE4) {
        error = ISErrBadBMP;
        return false;
    }
    if (size >= kV4HeaderSize && headers.info.biCompression == BI_BITFIELDS) {
        const BYTE* masks = bytes + 14 + kMasksAt;
        headers.masksInHeader = true;
        headers.masks = {ISLoad32LE(masks), ISLoad32LE(masks + 4), ISLoad32LE(masks + 8), ISLoad32LE(masks + 12)};
    }
    return true;
}

bool CISBMPReader::IndexedReadAllowed(UINT depth, const RGBQUAD* palette, UINT bits)
{
    if (depth == 4 || !palette)
        error = ISErrBadParam;
    else if (bits > 8 || bits > depth)
        error = ISErrBadDepthRequest;
    else if (!IsIndexedBitCount(bits))
        error = ISErrBadBMP;
    else
        return true;
    return false;
}

bool CISBMPReader::ISBMPSeekToBits(CISIO* source, DWORD offBits, uint64_t expected)
{
    // No offset, or one that leaves out a 40-byte header: the rows follow the table.
    if (offBits == 0 || expected == offBits + 40ull)
        return true;
    return source->Seek(static_cast<LONG>(offBits), kISSeekStart);
}

bool CISBMPReader::CoreSeekToBits(CISIO* source, const ISBMPHeaders& headers, uint64_t position)
{
    // No offset, the position reached, or the table's start (an offset that leaves out
    // the table): the rows follow the table. Any other offset names them, as other
    // readers take it; one inside the headers or past the file's end is damage.
    const uint64_t offBits = headers.offBits;
    if (offBits == 0 || offBits == position || offBits == headers.TableStart())
        return true;
    DWORD size = 0;
    if (!source->GetSize(size)) {
        error = ISErrRead;
        return false;
    }
    if (offBits < headers.TableStart() || offBits >= size) {
        error = ISErrBadBMP;
        return false;
    }
    if (offBits > 0x7FFFFFFF || !source->Seek(static_cast<LONG>(offBits), kISSeekStart)) {
        error = ISErrRead;
        return false;
    }
    return true;
}

bool CISBMPReader::PixelMasks(CISIO* source, const ISBMPHeaders& headers, ISBitFieldMasks& masks)
{
    if (headers.info.biCompression != BI_BITFIELDS) {
        masks = headers.info.biBitCount == 16 ? kISMasks555 : ISBitFieldMasks{0xFF0000, 0xFF00, 0xFF, 0};
        return true;
    }
    if (headers.masksInHeader) {
        masks = headers.masks;
    } else {
        BYTE bytes[12];
        if (!source->ReadExact(bytes, sizeof bytes)) {
            error = ISErrRead;
            return false;
        }
        masks = {ISLoad32LE(bytes), ISLoad32LE(bytes + 4), ISLoad32LE(bytes + 8), 0};
    }
    // Colour masks of 0 describe nothing: such 32-bit files are read in the standard
    // layout with the fourth byte as alpha, as other readers take them.
    if (headers.info.biBitCount == 32 && !masks.red && !masks.green && !masks.blue)
        masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    return true;
}

BOOL CISBMPReader::GetDims(CISIO* source, int* width, int* height, int* bitCount, ISResolution* resolution)
{
    error = ISErrNone;
    if (!source || !width || !height || !bitCount) {
        error = ISErrBadParam;
        return FALSE;
    }
    *width = *height = 0;
    ISBMPHeaders headers;
    if (!ReadHeaders(source, headers))
        return FALSE;
    *width = headers.info.biWidth;
    *height = headers.info.biHeight;
    *bitCount = headers.info.biBitCount;
    if (resolution && !headers.core)
        *resolution = {static_cast<double>(headers.info.biXPelsPerMeter),
                       static_cast<double>(headers.info.biYPelsPerMeter), 2};
    return TRUE;
}

BOOL CISBMPReader::GetPalette(CISIO* source, UINT* colourCount, RGBQUAD* palette)
{
    error = ISErrNone;
    if (!source || !colourCount || !palette) {
        error = ISErrBadParam;
        return FALSE;
    }
    *colourCount = 0;
    ISBMPHeaders headers;
    if (!ReadHeaders(source, headers))
        return FALSE;
    const UINT bits = headers.info.biBitCount;
    if (!IsIndexedBitCount(bits)) {
        error = ISErrBadDepthRequest;
        return FALSE;
    }
    const UINT count = headers.core ? 1u << bits : static_cast<UINT>(std::min<uint64_t>(DeclaredColours(headers.info), 256));
    if (!ReadColourTable(source, palette, count, headers.core)) {
        error = ISErrRead;
        return FALSE;
    }
    *colourCount = count;
    return TRUE;
}

BYTE* CISBMPReader::Read(CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags)
{
    error = ISErrNone;
    if (!source || !width || !height) {
        error = ISErrBadParam;
        return nullptr;
    }
    const bool dib = flags & kISReadDIB;
    if (!dib && depth != 1 && depth != 8 && depth != 24 && depth != 32) {
        error = ISErrBadParam;
        return nullptr;
    }
    ISBMPHeaders headers;
    if (!ReadHeaders(source, headers))
        return nullptr;
    if (dib) {
        BYTE* block = headers.core ? ISBMPReadCoreDIB(source, headers) : ISBMPReadDIB(source, headers);
        if (block) {
            const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(block);
            *width = header->biWidth;
            *height = header->biHeight;
        }
        return block;
    }
    if (depth <= 8)
        return headers.core ? ISBMPReadCoreIndexed(source, headers, width, height, depth, palette, flags)
                            : ISBMPReadIndexed(source, headers, width, height, depth, palette, flags);
    return headers.core ? ISBMPReadCoreRGB(source, headers, width, height, depth, flags)
                        : ISBMPReadRGB(source, headers, width, height, depth, flags);
}

template <typename Convert>
BYTE* CISBMPReader::ReadRows(CISIO* source, const ISRowLayout& layout, bool bottomUp, uint64_t storedBytes,
                             bool exact, int* width, int* height, Convert convert)
{
    CISScratchBytes stored;
    CISOutBufAllocator output;
    if (storedBytes > kISMaxOutputBytes || !stored.Resize(static_cast<UINT>(storedBytes)) ||
        !output.Alloc(layout.stride * layout.height)) {
        error = ISErrNoMemory;
        return nullptr;
    }
    *width = static_cast<int>(layout.width);
    *height = static_cast<int>(layout.height);
    const DWORD length = static_cast<DWORD>(storedBytes);
    const bool progress = ISHasProgressCallback();
    for (UINT i = 0; i < layout.height; ++i) {
        if (!ISReportProgress(progress, i, layout.height)) {
            error = ISErrCancelled;
            break;
        }
        if (exact) {
            if (!source->ReadExact(stored.Data(), length)) {
                error = ISErrRead;
                break;
            }
        } else {
            std::memset(stored.Data(), 0, length);
            if (source->Read(stored.Data(), length) == 0) {
                error = ISErrRead;
                break;
            }
        }
        const UINT row = bottomUp ? layout.height - 1 - i : i;
        convert(stored.Data(), output.Data() + row * layout.stride);
    }
    return output.Data();
}

BYTE* CISBMPReader::ISBMPReadIndexed(CISIO* source, const ISBMPHeaders& headers, int* width, int* height,
                                     UINT depth, RGBQUAD* palette, DWORD flags)
{
    const BITMAPINFOHEADER& info = headers.info;
    const UINT bits = info.biBitCount;
    if (!IndexedReadAllowed(depth, palette, bits))
        return nullptr;
    const uint64_t colours = DeclaredColours(info);
    const UINT kept = static_cast<UINT>(std::min<uint64_t>(colours, 256));
    if (!ReadColourTable(source, palette, kept, false)) {
        error = ISErrRead;
        return nullptr;
    }
    for (UINT i = kept; i < 256; ++i)
        palette[i] = palette[0];

    if ((info.biCompression == BI_RLE8 && bits == 8) || (info.biCompression == BI_RLE4 && bits == 4)) {
        if (!source->Rewind()) {
            error = ISErrRead;
            return nullptr;
        }
        return ISBMPDecodeRLE(source, width, height, 8, flags);
    }
    if (info.biCompression != BI_RGB) {
        error = ISErrBadBMP;
        return nullptr;
    }
    if (!ISBMPSeekToBits(source, headers.offBits, headers.TableStart() + 4 * colours)) {
        error = ISErrRead;
        return nullptr;
    }
    ISRowLayout layout;
    if (!ISImageLayout(info.biWidth, info.biHeight, depth, flags & kISReadPadRows, layout, error))
        return nullptr;
    const UINT pixels = layout.width;
    return ReadRows(source, layout, info.biHeight > 0, ISDIBStride(pixels, bits), true, width, height, [&](const BYTE* stored, BYTE* row) {
        IndexRow(stored, row, pixels, bits, depth);
    });
}

BYTE* CISBMPReader::ISBMPReadRGB(CISIO* source, const ISBMPHeaders& headers, int* width, int* height, UINT depth,
                                 DWORD flags)
{
    const BITMAPINFOHEADER& info = headers.info;
    *width = *height = 0;
    ISRowLayout layout;
    if (!ISImageLayout(info.biWidth, info.biHeight, depth, flags & kISReadPadRows, layout, error))
        return nullptr;
    const UINT bits = info.biBitCount;
    if ((info.biCompression == BI_RLE8 && bits == 8) || (info.biCompression == BI_RLE4 && bits == 4)) {
        if (!source->Rewind()) {
            error = ISErrRead;
            return nullptr;
        }
        return ISBMPDecodeRLE(source, width, height, depth, flags);
    }
    if (info.biCompression != BI_RGB && info.biCompression != BI_BITFIELDS) {
        error = ISErrBadBMP;
        return nullptr;
    }
    ISBitFieldMasks masks;
    if (!PixelMasks(source, headers, masks))
        return nullptr;
    RGBQUAD palette[256] = {};
    UINT colours = 0;
    if (IsIndexedBitCount(bits)) {
        colours = static_cast<UINT>(std::min<uint64_t>(DeclaredColours(info), 256));
        if (!ReadColourTable(source, palette, colours, false)) {
            error = ISErrRead;
            return nullptr;
        }
    } else if (bits != 16 && bits != 24 && bits != 32) {
        error = ISErrBadBMP;
        return nullptr;
    }
    if (!ISBMPSeekToBits(source, headers.offBits, headers.TableStart() + 40 + 4ull * colours)) {
        error = ISErrRead;
        return nullptr;
    }
    const UINT pixels = layout.width;
    const BOOL rgba = depth == 32, keepOrder = (flags & kISReadPadRows) != 0;
    CISImgOp op;
    return ReadRows(source, layout, info.biHeight > 0, ISDIBStride(pixels, bits), false, width, height,
                    [&](const BYTE* stored, BYTE* row) {
                        if (bits == 16 || bits == 32)
                            ISExpandBitFieldRow(stored, row, pixels, bits, masks, rgba, 255, keepOrder);
                        else
                            op.ISExpandRowToRGB(stored, row, pixels, bits, palette, nullptr, rgba, 255, keepOrder);
                    });
}

BYTE* CISBMPReader::ISBMPReadCoreIndexed(CISIO* source, const ISBMPHeaders& headers, int* width, int* height,
                                         UINT depth, RGBQUAD* palette, DWORD flags)
{
    const UINT bits = headers.info.biBitCount;
    if (!IndexedReadAllowed(depth, palette, bits))
        return nullptr;
    if (!ReadColourTable(source, palette, 1u << bits, true)) {
        error = ISErrRead;
        return nullptr;
    }
    if (!CoreSeekToBits(source, headers, headers.TableStart() + 3 * (1u << bits)))
        return nullptr;
    ISRowLayout layout;
    if (!ISImageLayout(headers.info.biWidth, headers.info.biHeight, depth, flags & kISReadPadRows, layout, error))
        return nullptr;
    const UINT pixels = layout.width;
    return ReadRows(source, layout, true, ISDIBStride(pixels, bits), true, width, height, [&](const BYTE* stored, BYTE* row) {
        IndexRow(stored, row, pixels, bits, depth);
    });
}

BYTE* CISBMPReader::ISBMPReadCoreRGB(CISIO* source, const ISBMPHeaders& headers, int* width, int* height,
                                     UINT depth, DWORD flags)
{
    if (depth != 24 && depth != 32) {
        error = ISErrBadParam;
        return nullptr;
    }
    const UINT bits = headers.info.biBitCount;
    RGBQUAD palette[256] = {};
    const UINT colours = IsIndexedBitCount(bits) ? 1u << bits : 0;
    if (colours) {
        if (!ReadColourTable(source, palette, colours, true)) {
            error = ISErrRead;
            return nullptr;
        }
    } else if (bits != 24) {
        error = ISErrBadBMP;
        return nullptr;
    }
    if (!CoreSeekToBits(source, headers, headers.TableStart() + 3 * colours))
        return nullptr;
    ISRowLayout layout;
    if (!ISImageLayout(headers.info.biWidth, headers.info.biHeight, depth, flags & kISReadPadRows, layout, error))
        return nullptr;
    const UINT pixels = layout.width;
    CISImgOp op;
    return ReadRows(source, layout, true, ISDIBStride(pixels, bits), false, width, height, [&](const BYTE* stored, BYTE* row) {
                 op.ISExpandRowToRGB(stored, row, pixels, bits, palette, nullptr, depth == 32, 255,
                                     (flags & kISReadPadRows) != 0);
    });
}

} // namespace VevArevoz
