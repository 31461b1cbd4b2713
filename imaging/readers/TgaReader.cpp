// The TGA reader: header, colour map, raw and run-length encoded pixels, footer.
#include "imaging/readers/TgaReader.h"

#include "imaging/Errors.h"
#include "imaging/base/Bytes.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/ThreadState.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/convert/RowUtils.h"
#include "imaging/dib/Dib.h"
#include "imaging/readers/RowOutput.h"

#include <algorithm>
#include <cstring>

namespace VevArevoz {

namespace {

constexpr DWORD kHeaderSize = 18;
constexpr DWORD kFooterSize = 26;
constexpr DWORD kExtensionSize = 495;
const char kSignature[] = "TRUEVISION-XFILE."; // with its terminating zero: 18 bytes

bool ImageTypeTaken(BYTE type)
{
    return type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
}

bool ValueBitsTaken(UINT bits)
{
    return bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// A stored pixel or colour-map value of `bits` as a colour (alpha 255 below 32 bits).
// `grayAlpha`: a 16-bit value is a gray byte and an alpha byte, as gray images store
// them. 5-bit fields are scaled to 0-255 as the bitmap reader scales its 5-5-5 pixels,
// so that a full field is 255.
RGBQUAD Colour(const BYTE* value, UINT bits, bool grayAlpha = false)
{
    if (grayAlpha && bits == 16)
        return {value[0], value[0], value[0], value[1]};
    switch (bits) {
    case 8:
        return {value[0], value[0], value[0], 255};
    case 15:
    case 16: {
        BYTE bgr[3];
        ISExpandBitFieldRow(value, bgr, 1, 16, kISMasks555, FALSE, 255, TRUE);
        return {bgr[0], bgr[1], bgr[2], 255};
    }
    case 24:
        return {value[0], value[1], value[2], 255};
    default:
        return {value[0], value[1], value[2], value[3]};
    }
}

} // namespace

CISTGAReader::CISTGAReader()
{
    ISEnterCall();
}

CISTGAReader::~CISTGAReader()
{
    ISLeaveCall();
}

bool CISTGAReader::ReadHeader(CISIO* source)
{
    BYTE bytes[kHeaderSize];
    if (!source->ReadExact(bytes, kHeaderSize)) {
        error = ISErrRead;
        return false;
    }
    m_header.idLength = bytes[0];
    m_header.mapType = bytes[1];
    m_header.imageType = bytes[2];
    m_header.mapFirst = ISLoad16LE(bytes + 3);
    m_header.mapLength = ISLoad16LE(bytes + 5);
    m_header.mapEntryBits = bytes[7];
    m_header.width = ISLoad16LE(bytes + 12);
    m_header.height = ISLoad16LE(bytes + 14);
    m_header.pixelBits = bytes[16];
    m_header.descriptor = bytes[17];
    m_pixelBytes = (m_header.pixelBits + 7) / 8u;
    m_encoded = m_header.imageType >= 9;
    m_runLeft = 0;
    return true;
}

bool CISTGAReader::ReadToPixels(CISByteReader& input, RGBQUAD* palette, UINT& count)
{
    BYTE skipped[255];
    if (!input.ReadExact(skipped, m_header.idLength)) {
        error = ISErrRead;
        return false;
    }
    count = 0;
    if (!m_header.mapType)
        return true;
    const UINT entryBits = m_header.mapEntryBits;
    if (!ValueBitsTaken(entryBits)) {
        error = ISErrBadTGA;
        return false;
    }
    // The map's entries stand for indices first, first + 1, ...; those beyond the
    // 256-entry palette are read past.
    RGBQUAD unused[256];
    RGBQUAD* table = palette ? palette : unused;
    std::memset(table, 0, 256 * sizeof(RGBQUAD));
    const UINT entryBytes = (entryBits + 7) / 8;
    for (UINT i = 0; i < m_header.mapLength; ++i) {
        BYTE value[4];
        if (!input.ReadExact(value, entryBytes)) {
            error = ISErrRead;
            return false;
        }
        const UINT index = m_header.mapFirst + i;
        if (index < 256)
            table[index] = Colour(value, entryBits);
    }
    count = std::min<UINT>(m_header.mapFirst + m_header.mapLength, 256);
    for (UINT i = count; i < 256; ++i)
        table[i] = table[0];
    return true;
}

bool CISTGAReader::NextPixel(CISByteReader& input, BYTE* value)
{
    if (!m_encoded)
        return input.ReadExact(value, m_pixelBytes);
    if (m_runLeft == 0) {
        const int packet = input.Next();
        if (packet < 0)
            return false;
        m_runRepeats = packet & 0x80;
        m_runLeft = (packet & 0x7F) + 1u;
        if (m_runRepeats && !input.ReadExact(m_last, m_pixelBytes))
            return false;
    }
    --m_runLeft;
    if (m_runRepeats) {
        std::memcpy(value, m_last, m_pixelBytes);
        return true;
    }
    return input.ReadExact(value, m_pixelBytes);
}

template <typename Pixel>
void CISTGAReader::ReadRows(CISByteReader& input, const CISRowOutput& output, UINT outBytes, bool swap, Pixel pixel)
{
    const UINT width = m_header.width;
    const UINT height = m_header.height;
    const bool topFirst = m_header.descriptor & 0x20;
    // Bit 4: each stored row runs from the right edge to the left.
    const bool rightFirst = m_header.descriptor & 0x10;
    const bool progress = ISHasProgressCallback();
    BYTE value[4] = {};
    for (UINT stored = 0; stored < height; ++stored) {
        BYTE* row = output.Row(topFirst ? stored : height - 1 - stored);
        for (UINT x = 0; x < width; ++x) {
            if (!NextPixel(input, value)) {
                error = ISErrRead;
                ISWipe(value, sizeof value);
                return;
            }
            pixel(value, row + (rightFirst ? width - 1 - x : x) * outBytes);
        }
        if (swap)
            outBytes == 3 ? ISSwapRedBlue24(row, width, 1) : ISSwapRedBlue32(row, width, 1);
        if (!ISReportProgress(progress, stored, height)) {
            error = ISErrCancelled;
            break;
        }
    }
    ISWipe(value, sizeof value);
    ISWipe(m_last, sizeof m_last);
}

void CISTGAReader::ReadFooter(CISIO* source)
{
    DWORD size = 0;
    if (!source->GetSize(size) || size < kHeaderSize + kFooterSize)
        return;
    BYTE footer[kFooterSize];
    if (!source->Seek(static_cast<LONG>(size - kFooterSize), kISSeekStart) ||
        !source->ReadExact(footer, kFooterSize)) {
        error = ISErrRead;
        return;
    }
    if (std::memcmp(footer + 8, kSignature, sizeof kSignature) != 0)
        return;
    const DWORD extension = ISLoad32LE(footer);
    BYTE area[kExtensionSize];
    if (extension != 0 && (extension > 0x7FFFFFFF || !source->Seek(static_cast<LONG>(extension), kISSeekStart) ||
                           !source->ReadExact(area, kExtensionSize)))
        error = ISErrRead;
}

BOOL CISTGAReader::GetDims(CISIO* source, int* width, int* height, int* bits)
{
    error = ISErrNone;
    if (!source || !width || !height || !bits) {
        error = ISErrBadParam;
        return FALSE;
    }
    if (!ReadHeader(source))
        return FALSE;
    if (m_header.pixelBits > 32 || !ImageTypeTaken(m_header.imageType)) {
        error = ISErrBadTGA;
        return FALSE;
    }
    *width = m_header.width;
    *height = m_header.height;
    *bits = m_header.pixelBits;
    return TRUE;
}

BOOL CISTGAReader::GetPalette(CISIO* source, UINT* colourCount, RGBQUAD* palette)
{
    error = ISErrNone;
    if (!source || !colourCount || !palette) {
        error = ISErrBadParam;
        return FALSE;
    }
    if (!ReadHeader(source))
        return FALSE;
    if (m_header.pixelBits > 8) {
        error = ISErrBadDepthRequest;
        return FALSE;
    }
    if (!ImageTypeTaken(m_header.imageType) || !m_header.mapType) {
        error = ISErrBadTGA;
        return FALSE;
    }
    CISByteReader input(source);
    return ReadToPixels(input, palette, *colourCount);
}

BYTE* CISTGAReader::Read(CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags)
{
    error = ISErrNone;
    const bool dib = flags & kISReadDIB;
    if (!source || !width || !height || (dib && (flags & kISReadPadRows))) {
        error = ISErrBadParam;
        return nullptr;
    }
    if (!dib && depth != 8 && depth != 24 && depth != 32) {
        error = ISErrBadParam;
        return nullptr;
    }
    if (!ReadHeader(source))
        return nullptr;
    if (dib)
        depth = m_header.pixelBits <= 8 ? 8 : m_header.pixelBits == 32 ? 32 : 24;
    BYTE* pixels = depth == 8 ? Read8(source, width, height, palette, flags)
                              : ReadColour(source, width, height, depth, flags);
    if (pixels && error == ISErrNone)
        ReadFooter(source);
    return pixels;
}

BYTE* CISTGAReader::Read8(CISIO* source, int* width, int* height, RGBQUAD* palette, DWORD flags)
{
    const bool dib = flags & kISReadDIB;
    if (m_header.pixelBits > 8) {
        error = ISErrBadDepthRequest;
        return nullptr;
    }
    const BYTE type = m_header.imageType;
    const bool mapped = type == 1 || type == 9;
    if (!mapped && type != 3 && type != 11) {
        error = ISErrBadDepthRequest;
        return nullptr;
    }
    if (!dib && !palette) {
        error = ISErrBadParam;
        return nullptr;
    }
    if (m_header.pixelBits != 8 || (mapped && !m_header.mapType) || m_header.width == 0 || m_header.height == 0) {
        error = ISErrBadTGA;
        return nullptr;
    }
    CISByteReader input(source);
    RGBQUAD colours[256];
    UINT count = 0;
    if (!ReadToPixels(input, colours, count))
        return nullptr;
    if (!m_header.mapType)
        for (UINT i = 0; i < 256; ++i)
            colours[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 255};

    ISRowLayout layout;
    if (!ISImageLayout(m_header.width, m_header.height, 8, dib || (flags & kISReadPadRows), layout, error))
        return nullptr;
    CISRowOutput output;
    if (!output.Alloc(layout, dib ? kISDIBHeaderSize + 1024 : 0, dib, error))
        return nullptr;
    if (dib)
        output.PutDIBHeader(8, 256, colours);
    else
        std::memcpy(palette, colours, sizeof colours);
    *width = m_header.width;
    *height = m_header.height;
    ReadRows(input, output, 1, false, [](const BYTE* value, BYTE* pixel) { *pixel = value[0]; });
    return output.Data();
}

BYTE* CISTGAReader::ReadColour(CISIO* source, int* width, int* height, UINT depth, DWORD flags)
{
    const BYTE type = m_header.imageType;
    const UINT bits = m_header.pixelBits;
    if (!ImageTypeTaken(type) || !ValueBitsTaken(bits) || m_header.width == 0 || m_header.height == 0) {
        error = ISErrBadTGA;
        return nullptr;
    }
    // Pixel values are colour-map indices except in true-colour and gray images.
    const bool indices = type != 2 && type != 3 && type != 10 && m_header.mapType;
    const bool gray = !indices && (type == 3 || type == 11);
    if (((type == 1 || type == 9) && !m_header.mapType) || (indices && bits != 8)) {
        error = ISErrBadTGA;
        return nullptr;
    }
    CISByteReader input(source);
    RGBQUAD colours[256];
    UINT count = 0;
    if (!ReadToPixels(input, colours, count))
        return nullptr;

    const bool dib = flags & kISReadDIB;
    const bool swap = dib || (flags & kISReadPadRows);
    ISRowLayout layout;
    if (!ISImageLayout(m_header.width, m_header.height, depth, swap, layout, error))
        return nullptr;
    CISRowOutput output;
    if (!output.Alloc(layout, dib ? kISDIBHeaderSize : 0, dib, error))
        return nullptr;
    if (dib)
        output.PutDIBHeader(depth, 0, nullptr);
    *width = m_header.width;
    *height = m_header.height;
    const UINT outBytes = depth / 8;
    ReadRows(input, output, outBytes, swap, [&](const BYTE* value, BYTE* pixel) {
        const RGBQUAD colour = indices ? colours[value[0]] : Colour(value, bits, gray);
        pixel[0] = colour.rgbRed;
        pixel[1] = colour.rgbGreen;
        pixel[2] = colour.rgbBlue;
        if (outBytes == 4)
            pixel[3] = colour.rgbReserved;
    });
    return output.Data();
}

} // namespace VevArevoz
