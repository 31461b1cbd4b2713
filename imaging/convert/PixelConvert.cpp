// Small pixel-format conversions: lookup tables, 16-bit to 8-bit samples, palette and
// 1-bit images to RGB, RGB to RGBA, the 0/1 count of a 1-bit image and the red-blue
// exchanges of whole images.
#include "imaging/base/ImgOp.h"

#include "imaging/Errors.h"
#include "imaging/base/Array.h"
#include "imaging/base/ThreadState.h"
#include "imaging/convert/RowUtils.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace VevArevoz {

namespace {

// Whether rows of `width` pixels of `size` units fit a stride of `stride` units.
bool RowFits(UINT width, UINT size, UINT stride)
{
    return static_cast<uint64_t>(width) * size <= stride;
}

} // namespace

BOOL CISImgOp::ISApplyLUTs(BYTE* data, UINT width, UINT height, UINT channels, UINT stride,
                           const BYTE* const* tables)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (!data) {
        error = ISErrBadParam;
        return FALSE;
    }
    if (!tables || std::none_of(tables, tables + channels, [](const BYTE* table) { return table != nullptr; }))
        return TRUE;
    if (!RowFits(width, channels, stride)) {
        error = ISErrBadParam;
        return FALSE;
    }
    for (UINT y = 0; y < height; ++y) {
        BYTE* sample = data + static_cast<size_t>(y) * stride;
        if (channels == 1) {
            const BYTE* table = tables[0];
            for (UINT x = 0; x < width; ++x)
                sample[x] = table[sample[x]];
        } else {
            for (UINT x = 0; x < width; ++x)
                for (UINT c = 0; c < channels; ++c, ++sample)
                    if (tables[c])
                        *sample = tables[c][*sample];
        }
        if (!ISReportProgress(progress, y, height)) {
            error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CISImgOp::ISConvert16To8Bit(const WORD* source, UINT width, UINT height, UINT samplesPerPixel,
                                 UINT sourceStride, BYTE* target, UINT targetStride, DWORD flags)
{
    error = ISErrNone;
    CISCallScope scope;
    if (!source || !target || static_cast<const void*>(source) == static_cast<const void*>(target) ||
        !RowFits(width, samplesPerPixel, sourceStride) || !RowFits(width, samplesPerPixel, targetStride)) {
        error = ISErrBadParam;
        return FALSE;
    }
    // Bytes in stored order: the sample's first byte is its high byte in big-endian
    // data and its low byte otherwise.
    const auto* bytes = reinterpret_cast<const BYTE*>(source);
    const bool bigEndian = flags & 1;
    for (UINT c = 0; c < samplesPerPixel; ++c) {
        for (UINT y = 0; y < height; ++y) {
            const BYTE* in = bytes + 2 * (static_cast<size_t>(y) * sourceStride + c);
            BYTE* out = target + static_cast<size_t>(y) * targetStride + c;
            for (UINT x = 0; x < width; ++x, in += 2 * samplesPerPixel, out += samplesPerPixel) {
                if (bigEndian) {
                    *out = in[0];
                } else {
                    // value / 257 = h + (l - h) / 257: one up when that remainder is
                    // past one half (never down, so 0xFF00 stays 0xFF).
                    const int low = in[0], high = in[1];
                    *out = static_cast<BYTE>(low - high > 128 ? high + 1 : high);
                }
            }
        }
    }
    return TRUE;
}

BOOL CISImgOp::ISPaletteToRGB(const BYTE* source, BYTE* target, UINT width, UINT height, UINT sourceStride,
                              UINT targetStride, UINT colourCount, const RGBQUAD* palette, DWORD flags)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (!source || !target || !palette || !RowFits(width, 1, sourceStride) || !RowFits(width, 3, targetStride)) {
        error = ISErrBadParam;
        return FALSE;
    }
    // Every index reads an entry: those past the palette's own are black.
    RGBQUAD entries[256] = {};
    std::memcpy(entries, palette, std::min(colourCount, 256u) * sizeof(RGBQUAD));
    const bool storedOrder = flags & 1;
    for (UINT y = 0; y < height; ++y) {
        const BYTE* in = source + static_cast<size_t>(y) * sourceStride;
        BYTE* out = target + static_cast<size_t>(y) * targetStride;
        for (UINT x = 0; x < width; ++x, out += 3) {
            const RGBQUAD& entry = entries[in[x]];
            out[0] = storedOrder ? entry.rgbBlue : entry.rgbRed;
            out[1] = entry.rgbGreen;
            out[2] = storedOrder ? entry.rgbRed : entry.rgbBlue;
        }
        if (!ISReportProgress(progress, y, height)) {
            error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CISImgOp::IS1BitToRGB(const BYTE* source, UINT width, UINT height, UINT sourceStride, const RGBQUAD* palette,
                           BYTE* target, UINT targetStride, DWORD)
{
    error = ISErrNone;
    CISCallScope scope;
    CISArray<BYTE> row(width);
    if (row.IsEmpty()) {
        error = ISErrNoMemory;
        return FALSE;
    }
    if (!source || !target || !palette || !RowFits((width + 7) / 8, 1, sourceStride) ||
        !RowFits(width, 3, targetStride)) {
        error = ISErrBadParam;
        return FALSE;
    }
    CISImgOp step;
    for (UINT y = 0; y < height; ++y) {
        step.ISUnpackNBitRowTo8Bit(source + static_cast<size_t>(y) * sourceStride, width, 0, 1, row.Data());
        step.ISPaletteToRGB(row.Data(), target + static_cast<size_t>(y) * targetStride, width, 1, width,
                            targetStride, 2, palette, 0);
    }
    return TRUE;
}

BOOL CISImgOp::ISRGBToRGBA(const BYTE* source, UINT width, UINT height, UINT sourceStride, UINT targetStride,
                           BYTE alpha, BYTE* target)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (!source || !target || !RowFits(width, 3, sourceStride) || !RowFits(width, 4, targetStride)) {
        error = ISErrBadParam;
        return FALSE;
    }
    for (UINT y = 0; y < height; ++y) {
        const BYTE* in = source + static_cast<size_t>(y) * sourceStride;
        BYTE* out = target + static_cast<size_t>(y) * targetStride;
        for (UINT x = 0; x < width; ++x, in += 3, out += 4) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = alpha;
        }
        if (!ISReportProgress(progress, y, height)) {
            error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CISImgOp::ISOneBitHistogram(const BYTE* data, UINT width, UINT height, UINT stride, DWORD* counts, DWORD)
{
    error = ISErrNone;
    CISCallScope scope;
    // The counters are 32-bit: an image with more pixels could not be counted.
    if (!data || !counts || !RowFits((width + 7) / 8, 1, stride) ||
        static_cast<uint64_t>(width) * height > 0xFFFFFFFFull) {
        error = ISErrBadParam;
        return FALSE;
    }
    counts[0] = counts[1] = 0;
    const UINT wholeBytes = width / 8;
    const UINT rest = width % 8;
    for (UINT y = 0; y < height; ++y) {
        const BYTE* row = data + static_cast<size_t>(y) * stride;
        UINT ones = 0;
        for (UINT i = 0; i < wholeBytes; ++i)
            ones += std::popcount(static_cast<unsigned>(row[i]));
        // Only the row's first `rest` bits of its last byte are pixels.
        if (rest)
            ones += std::popcount(static_cast<unsigned>(row[wholeBytes] >> (8 - rest)));
        counts[1] += ones;
        counts[0] += width - ones;
    }
    return TRUE;
}

void ISSwapRedBlue24(BYTE* data, UINT width, UINT height)
{
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    if (ISSIMDLevelAvailable(3)) {
        CISImgOp op;
        for (UINT y = 0; y < height; ++y, data += rowBytes)
            op.ISSwapRedBlueRow24(data, width);
        return;
    }
    for (size_t i = 0; i < rowBytes * height; i += 3)
        std::swap(data[i], data[i + 2]);
}

void ISSwapRedBlue24Copy(const BYTE* source, BYTE* target, UINT count)
{
    if (ISSIMDLevelAvailable(3)) {
        CISImgOp op;
        op.ISSwapRedBlueCopyRow24(source, target, count);
        return;
    }
    for (size_t i = 0; i < static_cast<size_t>(count) * 3; i += 3) {
        const BYTE red = source[i], green = source[i + 1], blue = source[i + 2];
        target[i] = blue;
        target[i + 1] = green;
        target[i + 2] = red;
    }
}

void ISSwapRedBlue32(BYTE* data, UINT width, UINT height)
{
    const size_t bytes = static_cast<size_t>(width) * height * 4;
    for (size_t i = 0; i < bytes; i += 4)
        std::swap(data[i], data[i + 2]);
}

} // namespace VevArevoz
