// Copies of rows and rectangles (bytes and single bits), rows into DIB order, the 1-bit
// mirror, the row shift and the vertical flip.
#include "imaging/base/ImgOp.h"

#include "imaging/Errors.h"
#include "imaging/base/Array.h"
#include "imaging/base/LookupTables.h"
#include "imaging/base/ThreadState.h"
#include "imaging/convert/ImgUtil.h"
#include "imaging/convert/RowUtils.h"

#include <algorithm>
#include <cstring>

namespace VevArevoz {

namespace {

// The checks shared by the byte and bit rectangle copies, in 64 bits so that no sum
// wraps: a distinct source and target, and a rectangle inside the image.
bool RectInside(const BYTE* source, const BYTE* target, UINT imageWidth, UINT imageHeight, UINT x, UINT y,
                UINT rectWidth, UINT rectHeight)
{
    return source && target && source != target && x < imageWidth && y < imageHeight &&
           static_cast<uint64_t>(x) + rectWidth <= imageWidth && static_cast<uint64_t>(y) + rectHeight <= imageHeight;
}

// Bits x to x + count - 1 of a 1-bit row into bits 0 to count - 1 of the target row;
// the target bits after `count` keep their values.
void CopyBits(const BYTE* source, BYTE* target, UINT x, UINT count)
{
    const BYTE* from = source + x / 8;
    const UINT shift = x % 8;
    for (UINT done = 0; done < count; done += 8, ++from, ++target) {
        const UINT bits = std::min(8u, count - done);
        UINT value = static_cast<UINT>(from[0]) << shift;
        if (shift + bits > 8)
            value |= from[1] >> (8 - shift);
        const UINT keep = 0xFFu >> bits; // the target's bits after the copied ones
        *target = static_cast<BYTE>((*target & keep) | (value & ~keep & 0xFF));
    }
}

} // namespace

BOOL CISImgOp::ISCopyRows(const BYTE* source, UINT sourceStride, UINT rows, UINT targetStride, BYTE* target)
{
    error = ISErrNone;
    CISCallScope scope;
    if (!source || !target) {
        error = ISErrBadParam;
        return FALSE;
    }
    const UINT bytes = std::min(sourceStride, targetStride);
    for (UINT y = 0; y < rows; ++y)
        std::memmove(target + static_cast<size_t>(y) * targetStride, source + static_cast<size_t>(y) * sourceStride,
                     bytes);
    return TRUE;
}

BOOL CISImgOp::ISCopyRect(const BYTE* source, BYTE* target, UINT imageWidth, UINT imageHeight, UINT bytesPerPixel,
                          UINT x, UINT y, UINT rectWidth, UINT rectHeight, UINT sourceStride, UINT targetStride)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (!RectInside(source, target, imageWidth, imageHeight, x, y, rectWidth, rectHeight) ||
        sourceStride < static_cast<uint64_t>(imageWidth) * bytesPerPixel ||
        targetStride < static_cast<uint64_t>(rectWidth) * bytesPerPixel) {
        error = ISErrBadParam;
        return FALSE;
    }
    const size_t rowBytes = static_cast<size_t>(rectWidth) * bytesPerPixel;
    BYTE* out = target;
    for (UINT row = 0; row < imageHeight; ++row) {
        if (row >= y && row - y < rectHeight) {
            std::memcpy(out, source + static_cast<size_t>(row) * sourceStride + static_cast<size_t>(x) * bytesPerPixel,
                        rowBytes);
            out += targetStride;
        }
        if (!ISReportProgress(progress, row, imageHeight)) {
            error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CISImgOp::ISCopyBitRect(const BYTE* source, BYTE* target, UINT imageWidth, UINT imageHeight, UINT x, UINT y,
                             UINT rectWidth, UINT rectHeight, UINT sourceStride, UINT targetStride)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (!RectInside(source, target, imageWidth, imageHeight, x, y, rectWidth, rectHeight) ||
        sourceStride < (static_cast<uint64_t>(imageWidth) + 7) / 8 ||
        targetStride < (static_cast<uint64_t>(rectWidth) + 7) / 8) {
        error = ISErrBadParam;
        return FALSE;
    }
    if (x % 8 == 0) {
        ISCopyBitRectAligned(source, target, imageWidth, imageHeight, x, y, rectWidth, rectHeight, sourceStride,
                             targetStride);
        return TRUE;
    }
    BYTE* out = target;
    for (UINT row = 0; row < imageHeight; ++row) {
        if (row >= y && row - y < rectHeight) {
            CopyBits(source + static_cast<size_t>(row) * sourceStride, out, x, rectWidth);
            out += targetStride;
        }
        if (!ISReportProgress(progress, row, imageHeight)) {
            error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

void ISCopyBitRectAligned(const BYTE* source, BYTE* target, UINT, UINT, UINT x, UINT y, UINT rectWidth,
                          UINT rectHeight, UINT sourceStride, UINT targetStride)
{
    const size_t bytes = (static_cast<size_t>(rectWidth) + 7) / 8;
    const BYTE* from = source + static_cast<size_t>(y) * sourceStride + x / 8;
    for (UINT row = 0; row < rectHeight; ++row)
        std::memcpy(target + static_cast<size_t>(row) * targetStride, from + static_cast<size_t>(row) * sourceStride,
                    bytes);
}

int ISCopyRowsToDIB(const BYTE* source, BYTE* target, UINT width, UINT height, UINT targetStride, BOOL copyOnly,
                    BOOL sameOrder, UINT sourceStride)
{
    if (!source || !target || width == 0 || height == 0)
        return ISErrBadParam;
    // Converted rows hold width pixels of 3 bytes on both sides.
    const uint64_t pixelBytes = static_cast<uint64_t>(width) * 3;
    if (!copyOnly && (pixelBytes > sourceStride || pixelBytes > targetStride))
        return ISErrBadParam;
    const bool simd = !copyOnly && ISSIMDLevelAvailable(3);
    for (UINT i = 0; i < height; ++i) {
        const BYTE* in = source + static_cast<size_t>(sameOrder ? i : height - 1 - i) * sourceStride;
        BYTE* out = target + static_cast<size_t>(i) * targetStride;
        if (copyOnly) {
            std::memcpy(out, in, std::min(sourceStride, targetStride));
        } else if (simd) {
            CISImgOp op;
            if (!op.ISSwapRedBlueCopyRow24(in, out, width))
                return op.error;
        } else {
            for (UINT p = 0; p < width; ++p, in += 3, out += 3) {
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        }
    }
    return ISErrNone;
}

BOOL CISImgOp::ISMirror1Bit(BYTE* data, UINT width, UINT height, UINT stride)
{
    error = ISErrNone;
    CISCallScope scope;
    if (width == 0 || height == 0)
        return TRUE;
    if (!data) {
        error = ISErrBadParam;
        return FALSE;
    }
    const UINT bytes = static_cast<UINT>((static_cast<uint64_t>(width) + 7) / 8);
    CISImgUtilT<unsigned char> flip;
    if (!flip.FlipHorizontal(data, bytes, height, 1, stride)) {
        error = flip.error;
        return FALSE;
    }
    const UINT padding = bytes * 8 - width;
    for (UINT y = 0; y < height; ++y) {
        BYTE* row = data + static_cast<size_t>(y) * stride;
        for (UINT i = 0; i < bytes; ++i)
            row[i] = g_isLookup.reversed[row[i]];
        if (padding)
            ISShiftRowLeft(row, bytes, padding);
    }
    return TRUE;
}

int ISShiftRowLeft(BYTE* row, UINT byteCount, UINT shift)
{
    shift &= 7;
    for (UINT i = 0; i < byteCount; ++i) {
        const UINT next = i + 1 < byteCount ? row[i + 1] : 0;
        row[i] = static_cast<BYTE>((row[i] << shift) | (next >> (8 - shift)));
    }
    return 1;
}

BOOL CISImgOp::ISFlipVertical(BYTE* data, UINT stride, UINT rows)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (!data) {
        error = ISErrBadParam;
        return FALSE;
    }
    CISArray<BYTE> buffer(stride);
    if (stride && buffer.IsEmpty()) {
        error = ISErrNoMemory;
        return FALSE;
    }
    for (UINT i = 0; i < (rows + 1ull) / 2; ++i) {
        BYTE* top = data + static_cast<size_t>(i) * stride;
        BYTE* bottom = data + static_cast<size_t>(rows - 1 - i) * stride;
        if (top != bottom) {
            std::memcpy(buffer.Data(), top, stride);
            std::memcpy(top, bottom, stride);
            std::memcpy(bottom, buffer.Data(), stride);
        }
        if (!ISReportProgress(progress, 2 * i, rows)) {
            error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

} // namespace VevArevoz
