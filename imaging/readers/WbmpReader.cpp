// The WBMP reader: the type-0 header with its multi-byte width and height, then rows of
// one bit a pixel.
#include "imaging/readers/WbmpReader.h"

#include "imaging/Errors.h"
#include "imaging/base/ThreadState.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/DataSource.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/dib/Dib.h"
#include "imaging/readers/RowOutput.h"

#include <cstring>

namespace VevArevoz {

namespace {

// A multi-byte integer: 7 bits a byte, most significant group first, bit 7 set on
// every byte but the last. False at the end of the source or beyond 32 bits.
bool ReadMultiByte(CISByteReader& input, UINT& value)
{
    uint64_t result = 0;
    for (;;) {
        const int byte = input.Next();
        if (byte < 0)
            return false;
        result = result << 7 | (byte & 0x7F);
        if (result > 0xFFFFFFFF)
            return false;
        if (!(byte & 0x80))
            break;
    }
    value = static_cast<UINT>(result);
    return true;
}

} // namespace

bool CISWBMPReader::ReadHeader(CISByteReader& input, UINT& width, UINT& height)
{
    if (input.Next() != 0 || input.Next() != 0 || !ReadMultiByte(input, width) || !ReadMultiByte(input, height) ||
        width == 0 || height == 0) {
        error = ISErrBadWBMP;
        return false;
    }
    return true;
}

BOOL CISWBMPReader::GetDims(CISIO* source, int* width, int* height)
{
    error = ISErrNone;
    if (!source || !width || !height) {
        error = ISErrBadParam;
        return FALSE;
    }
    CISByteReader input(source);
    UINT w = 0, h = 0;
    if (!ReadHeader(input, w, h))
        return FALSE;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return TRUE;
}

BYTE* CISWBMPReader::Read(CISIO* source, int* width, int* height, RGBQUAD* palette, UINT depth, DWORD flags)
{
    error = ISErrNone;
    const bool dib = flags & kISReadDIB;
    const bool pad = flags & kISReadPadRows;
    if (!source || !width || !height || (dib && pad) || (!dib && !palette)) {
        error = ISErrBadParam;
        return nullptr;
    }
    CISByteReader input(source);
    UINT w = 0, h = 0;
    if (!ReadHeader(input, w, h))
        return nullptr;
    const UINT bits = dib || depth == 1 ? 1 : 8;
    ISRowLayout layout;
    if (!ISImageLayout(w, h, bits, dib || pad, layout, error))
        return nullptr;
    CISRowOutput output;
    if (!output.Alloc(layout, dib ? kISDIBHeaderSize + 8 : 0, dib, error))
        return nullptr;
    const RGBQUAD colours[2] = {{0, 0, 0, 0}, {255, 255, 255, 255}};
    if (dib)
        output.PutDIBHeader(1, 2, colours);
    else
        std::memcpy(palette, colours, sizeof colours);

    const UINT stored = (w + 7) / 8;
    CISScratchBytes row;
    if (bits == 8 && !row.Resize(stored)) {
        error = ISErrNoMemory;
        return output.Data();
    }
    const bool progress = ISHasProgressCallback();
    for (UINT y = 0; y < h; ++y) {
        BYTE* target = output.Row(y);
        BYTE* bytes = bits == 1 ? target : row.Data();
        if (!input.ReadExact(bytes, stored)) {
            error = ISErrRead;
            break;
        }
        if (bits == 8)
            for (UINT x = 0; x < w; ++x)
                target[x] = (bytes[x / 8] >> (7 - x % 8)) & 1;
        if (!ISReportProgress(progress, y, h)) {
            error = ISErrCancelled;
            break;
        }
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return output.Data();
}

} // namespace VevArevoz
