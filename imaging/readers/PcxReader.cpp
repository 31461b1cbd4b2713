// The PCX reader: header, palette, run-length decoded rows and the output block.
#include "imaging/readers/PcxReader.h"

#include "imaging/Errors.h"
#include "imaging/base/Bytes.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/LookupTables.h"
#include "imaging/base/ThreadState.h"
#include "imaging/io/DataSource.h"
#include "imaging/convert/RowUtils.h"
#include "imaging/dib/Dib.h"

#include <algorithm>
#include <cstring>

namespace VevArevoz {

namespace {

constexpr DWORD kHeaderSize = 128;
constexpr DWORD kPaletteTail = 769; // the marker byte 12 and 256 R, G, B triples

bool LayoutTaken(const ISPCXHeader& header)
{
    const UINT bits = header.bitsPerPlane;
    if (header.planes == 1)
        return bits == 1 || bits == 2 || bits == 4 || bits == 8;
    return (bits == 1 && (header.planes == 2 || header.planes == 4)) || (bits == 8 && header.planes == 3);
}

// The depth of a DIB of the file: 2 to 8 bits become 8.
UINT DIBDepth(UINT fileBits)
{
    return fileBits == 1 ? 1 : fileBits <= 8 ? 8 : 24;
}

} // namespace

void ISPCXBuildPalette(CISIO* source, const ISPCXHeader& header, RGBQUAD* palette)
{
    const UINT bits = header.Bits();
    bool own = false;
    DWORD size = 0;
    if (header.version == 5 && header.manufacturer == 10 && bits == 8 && source->GetSize(size) &&
        size >= kHeaderSize + kPaletteTail && source->Seek(static_cast<LONG>(size - kPaletteTail), kISSeekStart)) {
        BYTE tail[kPaletteTail];
        if (source->ReadExact(tail, kPaletteTail) && tail[0] == 12) {
            for (UINT i = 0; i < 256; ++i)
                palette[i] = {tail[1 + 3 * i + 2], tail[1 + 3 * i + 1], tail[1 + 3 * i], 0};
            own = true;
        }
    }
    if (!own)
        std::memcpy(palette, g_isLookup.grayPalette, 256 * sizeof(RGBQUAD));
    if (bits >= 8)
        return;
    const UINT used = 1u << bits;
    if (header.planes == 1 && header.bitsPerPlane == 1) {
        palette[0] = {0, 0, 0, 0};
        palette[1] = {255, 255, 255, 0};
    } else {
        for (UINT i = 0; i < std::min(used, 16u); ++i)
            palette[i] = {header.palette16[3 * i + 2], header.palette16[3 * i + 1], header.palette16[3 * i], 0};
    }
    for (UINT i = used; i < 256; ++i)
        palette[i] = palette[0];
}

bool ISPCXDecoder::Open(const ISPCXHeader& header, CISIO* source, UINT depth, int& error)
{
    m_header = header;
    m_fileBits = header.Bits();
    m_depth = depth;
    if (m_fileBits == 0 || m_fileBits > 32 || header.Width() == 0 || header.Height() == 0) {
        error = ISErrBadPCX;
        return false;
    }
    if (!LayoutTaken(header)) {
        error = ISErrUnsupported;
        return false;
    }
    if (depth < m_fileBits) {
        error = ISErrBadDepthRequest;
        return false;
    }
    if (header.bytesPerLine == 0) {
        error = ISErrRead;
        return false;
    }
    // Each plane's stored row must hold the width's pixels.
    if (header.bytesPerLine < (static_cast<uint64_t>(header.Width()) * header.bitsPerPlane + 7) / 8) {
        error = ISErrBadPCX;
        return false;
    }
    ISPCXBuildPalette(source, header, m_palette);
    if (!m_row.Resize(static_cast<UINT>(header.bytesPerLine) * header.planes)) {
        error = ISErrNoMemory;
        return false;
    }
    if (!m_input.SeekTo(kHeaderSize)) {
        error = ISErrRead;
        return false;
    }
    m_nextRow = 0;
    return true;
}

UINT ISPCXDecoder::PixelValue(UINT x) const
{
    const BYTE* row = m_row.Data();
    if (m_header.planes == 1) {
        const UINT bits = m_header.bitsPerPlane;
        const UINT bit = x * bits;
        return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
    }
    UINT value = 0;
    for (UINT k = 0; k < m_header.planes; ++k)
        value |= ((row[k * m_header.bytesPerLine + x / 8] >> (7 - x % 8)) & 1u) << k;
    return value;
}

bool ISPCXDecoder::ReadRow(BYTE* target, int& error)
{
    if (!target) {
        error = ISErrBadParam;
        return false;
    }
    if (m_nextRow >= m_header.Height()) {
        error = ISErrNoMoreRows;
        return false;
    }
    // A run that crosses the row's end is cut there; a source that ends early leaves
    // the rest of the row 0.
    BYTE* row = m_row.Data();
    const UINT length = m_row.Count();
    std::memset(row, 0, length);
    UINT filled = 0;
    while (filled < length) {
        int value = m_input.Next();
        if (value < 0)
            break;
        UINT count = 1;
        if ((value & 0xC0) == 0xC0) {
            count = value & 0x3F;
            value = m_input.Next();
            if (value < 0)
                break;
        }
        count = std::min(count, length - filled);
        std::memset(row + filled, value, count);
        filled += count;
    }

    const UINT width = m_header.Width();
    if (m_fileBits == 24) {
        const UINT line = m_header.bytesPerLine;
        for (UINT x = 0; x < width; ++x)
            for (UINT c = 0; c < 3; ++c)
                target[3 * x + c] = row[c * line + x];
    } else if (m_fileBits == 1 && m_depth == 1) {
        std::memcpy(target, row, (width + 7) / 8);
    } else if (m_depth == 8) {
        for (UINT x = 0; x < width; ++x)
            target[x] = static_cast<BYTE>(PixelValue(x));
    } else if (m_depth == 24) {
        for (UINT x = 0; x < width; ++x) {
            const RGBQUAD& colour = m_palette[PixelValue(x)];
            target[3 * x] = colour.rgbRed;
            target[3 * x + 1] = colour.rgbGreen;
            target[3 * x + 2] = colour.rgbBlue;
        }
    } else {
        error = ISErrUnsupported;
        return false;
    }
    ++m_nextRow;
    return true;
}

CISPCXReader::CISPCXReader()
{
    ISEnterCall();
}

CISPCXReader::~CISPCXReader()
{
    ISLeaveCall();
}

bool CISPCXReader::ReadHeader(CISIO* source, ISPCXHeader& header)
{
    BYTE bytes[kHeaderSize];
    if (!source->Rewind() || !source->ReadExact(bytes, kHeaderSize) || bytes[0] != 10 ||
        (bytes[1] != 0 && bytes[1] != 2 && bytes[1] != 3 && bytes[1] != 5)) {
        error = ISErrBadPCX;
        return false;
    }
    header.manufacturer = bytes[0];
    header.version = bytes[1];
    header.bitsPerPlane = bytes[3];
    header.xMin = ISLoad16LE(bytes + 4);
    header.yMin = ISLoad16LE(bytes + 6);
    header.xMax = ISLoad16LE(bytes + 8);
    header.yMax = ISLoad16LE(bytes + 10);
    header.xResolution = static_cast<short>(ISLoad16LE(bytes + 12));
    header.yResolution = static_cast<short>(ISLoad16LE(bytes + 14));
    std::memcpy(header.palette16, bytes + 16, 48);
    header.planes = bytes[65];
    header.bytesPerLine = ISLoad16LE(bytes + 66);
    return true;
}

BOOL CISPCXReader::GetDims(CISIO* source, int* width, int* height, int* bits, ISResolution* resolution)
{
    error = ISErrNone;
    if (!source || !width || !height || !bits) {
        error = ISErrBadParam;
        return FALSE;
    }
    ISPCXHeader header;
    if (!ReadHeader(source, header))
        return FALSE;
    *width = static_cast<int>(header.Width());
    *height = static_cast<int>(header.Height());
    *bits = static_cast<int>(header.Bits());
    if (resolution)
        *resolution = {static_cast<double>(header.xResolution), static_cast<double>(header.yResolution), 0};
    return TRUE;
}

BOOL CISPCXReader::GetPalette(CISIO* source, UINT* colourCount, RGBQUAD* palette)
{
    error = ISErrNone;
    if (!source || !colourCount || !palette) {
        error = ISErrBadParam;
        return FALSE;
    }
    ISPCXHeader header;
    if (!ReadHeader(source, header))
        return FALSE;
    if (header.Bits() > 8) {
        error = ISErrBadDepthRequest;
        return FALSE;
    }
    ISPCXBuildPalette(source, header, palette);
    *colourCount = 256;
    return TRUE;
}

BYTE* CISPCXReader::Read(CISIO* source, int* width, int* height, UINT depth, RGBQUAD* palette, DWORD flags)
{
    error = ISErrNone;
    const bool dib = flags & kISReadDIB;
    const bool pad = flags & kISReadPadRows;
    if (!source || !width || !height || (dib && pad)) {
        error = ISErrBadParam;
        return nullptr;
    }
    if (!dib && (depth != 1 && depth != 8 && depth != 24)) {
        error = ISErrBadParam;
        return nullptr;
    }
    if (!dib && depth <= 8 && !palette) {
        error = ISErrBadParam;
        return nullptr;
    }
    ISPCXHeader header;
    if (!ReadHeader(source, header))
        return nullptr;
    if (dib)
        depth = DIBDepth(header.Bits());
    ISPCXDecoder decoder(source);
    if (!decoder.Open(header, source, depth, error))
        return nullptr;
    *width = static_cast<int>(header.Width());
    *height = static_cast<int>(header.Height());
    if (!dib && depth <= 8)
        std::memcpy(palette, decoder.Palette(), 256 * sizeof(RGBQUAD));

    ISRowLayout layout;
    if (!ISImageLayout(header.Width(), header.Height(), depth, dib || pad, layout, error))
        return nullptr;
    const UINT colours = depth == 1 ? 2 : depth == 8 ? 256 : 0;
    CISRowOutput output;
    if (!output.Alloc(layout, dib ? kISDIBHeaderSize + 4 * colours : 0, dib, error))
        return nullptr;
    if (dib)
        output.PutDIBHeader(depth, colours, decoder.Palette());

    const bool progress = ISHasProgressCallback();
    for (UINT y = 0; y < layout.height; ++y) {
        BYTE* row = output.Row(y);
        if (!decoder.ReadRow(row, error))
            break;
        if (depth == 24 && (dib || pad))
            ISSwapRedBlue24(row, layout.width, 1);
        if (!ISReportProgress(progress, y, layout.height)) {
            error = ISErrCancelled;
            break;
        }
    }
    return output.Data();
}

} // namespace VevArevoz
