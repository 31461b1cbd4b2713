// Area averages of 1-bit images into 8-bit gray: the general path and the fast paths
// for whole factors 2, 4, 8, 16 and 32, which count set bits a source byte at a time
// without floating point.
#include "imaging/base/ImgOp.h"

#include "imaging/Errors.h"
#include "imaging/base/LookupTables.h"
#include "imaging/base/ThreadState.h"

namespace VevArevoz {

namespace {

int BitCount(unsigned value)
{
    int n = 0;
    for (; value; value &= value - 1)
        ++n;
    return n;
}

// The arguments every gray area average checks first.
bool GrayArgs(const BYTE* source, const BYTE* target, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
              UINT targetWidth, UINT targetHeight, UINT targetStride)
{
    return source && target && targetWidth && targetHeight && sourceWidth >= targetWidth &&
           sourceHeight >= targetHeight && (static_cast<uint64_t>(sourceWidth) + 7) / 8 <= sourceStride &&
           targetWidth <= targetStride;
}

// A fast path's checks: 5 for bad arguments, 17 when the sizes are not its factor.
bool FastPathArgs(int& error, const BYTE* source, const BYTE* target, UINT sourceWidth, UINT sourceHeight,
                  UINT sourceStride, UINT targetWidth, UINT targetHeight, UINT targetStride, bool factorHolds)
{
    error = ISErrNone;
    if (!GrayArgs(source, target, sourceWidth, sourceHeight, sourceStride, targetWidth, targetHeight, targetStride))
        error = ISErrBadParam;
    else if (!factorHolds)
        error = ISErrUnsupported;
    return error == ISErrNone;
}

} // namespace

// Runs `row` for every target row with progress after each; the fast paths' frame.
template <typename Row>
static int GrayRows(UINT targetHeight, Row row)
{
    const bool progress = ISHasProgressCallback();
    for (UINT y = 0; y < targetHeight; ++y) {
        row(y);
        if (!ISReportProgress(progress, y, targetHeight))
            return ISErrCancelled;
    }
    return ISErrNone;
}

BOOL CISImgOp::ISAreaAverage1BitToGray2x(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                         BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride,
                                         DWORD flags)
{
    CISCallScope scope;
    if (!FastPathArgs(error, source, target, sourceWidth, sourceHeight, sourceStride, targetWidth, targetHeight,
                      targetStride,
                      sourceWidth == 2ull * targetWidth && sourceHeight == 2ull * targetHeight && targetWidth % 4 == 0))
        return FALSE;
    static const BYTE dark[5] = {255, 192, 128, 64, 0}, light[5] = {0, 64, 128, 192, 255};
    const BYTE* levels = (flags & 1) ? light : dark;
    error = GrayRows(targetHeight, [&](UINT y) {
        const BYTE* top = source + static_cast<size_t>(2 * y) * sourceStride;
        const BYTE* bottom = top + sourceStride;
        BYTE* out = target + static_cast<size_t>(y) * targetStride;
        for (UINT k = 0; k < targetWidth / 4; ++k)
            for (int pair = 0; pair < 4; ++pair) {
                const int shift = 6 - 2 * pair;
                out[4 * k + pair] = levels[BitCount((top[k] >> shift) & 3) + BitCount((bottom[k] >> shift) & 3)];
            }
    });
    return error == ISErrNone;
}

BOOL CISImgOp::ISAreaAverage1BitToGray4x(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                         BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride,
                                         DWORD flags)
{
    CISCallScope scope;
    if (!FastPathArgs(error, source, target, sourceWidth, sourceHeight, sourceStride, targetWidth, targetHeight,
                      targetStride,
                      sourceWidth == 4ull * targetWidth && sourceHeight == 4ull * targetHeight && targetWidth % 2 == 0))
        return FALSE;
    const bool setIsLight = (flags & 1) != 0;
    auto level = [&](int n) {
        if (n == 16)
            return static_cast<BYTE>(setIsLight ? 255 : 0);
        return static_cast<BYTE>(setIsLight ? 16 * n : 255 - 16 * n);
    };
    error = GrayRows(targetHeight, [&](UINT y) {
        const BYTE* rows = source + static_cast<size_t>(4 * y) * sourceStride;
        BYTE* out = target + static_cast<size_t>(y) * targetStride;
        for (UINT k = 0; k < targetWidth / 2; ++k) {
            int high = 0, low = 0;
            for (int r = 0; r < 4; ++r) {
                const BYTE b = rows[static_cast<size_t>(r) * sourceStride + k];
                high += BitCount(b >> 4);
                low += BitCount(b & 15);
            }
            out[2 * k] = level(high);
            out[2 * k + 1] = level(low);
        }
    });
    return error == ISErrNone;
}

// Factors 8, 16 and 32 across: `bytes` source bytes per target pixel, all the rows of
// its band of H / h source rows, summed through the bit-count table.
BOOL CISImgOp::ISAreaAverage1BitToGrayBytes(const BYTE* source, UINT sourceWidth, UINT sourceHeight,
                                            UINT sourceStride, BYTE* target, UINT targetWidth, UINT targetHeight,
                                            UINT targetStride, DWORD flags, UINT bytes)
{
    CISCallScope scope;
    if (!FastPathArgs(error, source, target, sourceWidth, sourceHeight, sourceStride, targetWidth, targetHeight,
                      targetStride,
                      sourceWidth == 8ull * bytes * targetWidth && targetHeight && sourceHeight % targetHeight == 0))
        return FALSE;
    int table[256];
    ISBuildBitCountTable(table, 255);
    const UINT band = sourceHeight / targetHeight;
    const uint64_t area = 8ull * bytes * band;
    const bool setIsLight = (flags & 1) != 0;
    error = GrayRows(targetHeight, [&](UINT y) {
        const BYTE* rows = source + static_cast<size_t>(y) * band * sourceStride;
        BYTE* out = target + static_cast<size_t>(y) * targetStride;
        for (UINT x = 0; x < targetWidth; ++x) {
            uint64_t sum = 0;
            for (UINT r = 0; r < band; ++r) {
                const BYTE* at = rows + static_cast<size_t>(r) * sourceStride + static_cast<size_t>(x) * bytes;
                for (UINT b = 0; b < bytes; ++b)
                    sum += static_cast<uint64_t>(table[at[b]]);
            }
            const BYTE v = static_cast<BYTE>(sum / area);
            out[x] = setIsLight ? v : static_cast<BYTE>(255 - v);
        }
    });
    return error == ISErrNone;
}

BOOL CISImgOp::ISAreaAverage1BitToGray8x(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                         BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride,
                                         DWORD flags)
{
    return ISAreaAverage1BitToGrayBytes(source, sourceWidth, sourceHeight, sourceStride, target, targetWidth,
                                        targetHeight, targetStride, flags, 1);
}

BOOL CISImgOp::ISAreaAverage1BitToGray16x(const BYTE* source, UINT sourceWidth, UINT sourceHeight,
                                          UINT sourceStride, BYTE* target, UINT targetWidth, UINT targetHeight,
                                          UINT targetStride, DWORD flags)
{
    return ISAreaAverage1BitToGrayBytes(source, sourceWidth, sourceHeight, sourceStride, target, targetWidth,
                                        targetHeight, targetStride, flags, 2);
}

BOOL CISImgOp::ISAreaAverage1BitToGray32x(const BYTE* source, UINT sourceWidth, UINT sourceHeight,
                                          UINT sourceStride, BYTE* target, UINT targetWidth, UINT targetHeight,
                                          UINT targetStride, DWORD flags)
{
    return ISAreaAverage1BitToGrayBytes(source, sourceWidth, sourceHeight, sourceStride, target, targetWidth,
                                        targetHeight, targetStride, flags, 4);
}

BOOL CISImgOp::ISAreaAverage1BitToGray(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                       BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride,
                                       DWORD flags)
{
    // No nesting level of its own: the path it picks raises it, so that a top-level
    // call reports progress.
    error = ISErrNone;
    if (!GrayArgs(source, target, sourceWidth, sourceHeight, sourceStride, targetWidth, targetHeight, targetStride)) {
        error = ISErrBadParam;
        return FALSE;
    }
    const uint64_t w = targetWidth, h = targetHeight, W = sourceWidth, H = sourceHeight;
    using FastPath = BOOL (CISImgOp::*)(const BYTE*, UINT, UINT, UINT, BYTE*, UINT, UINT, UINT, DWORD);
    FastPath path = nullptr;
    if (W == 2 * w && H == 2 * h && w % 4 == 0)
        path = &CISImgOp::ISAreaAverage1BitToGray2x;
    else if (W == 4 * w && H == 4 * h && w % 2 == 0)
        path = &CISImgOp::ISAreaAverage1BitToGray4x;
    else if (W == 8 * w && H % h == 0)
        path = &CISImgOp::ISAreaAverage1BitToGray8x;
    else if (W == 16 * w && H % h == 0)
        path = &CISImgOp::ISAreaAverage1BitToGray16x;
    else if (W == 32 * w && H % h == 0)
        path = &CISImgOp::ISAreaAverage1BitToGray32x;
    if (path)
        return (this->*path)(source, sourceWidth, sourceHeight, sourceStride, target, targetWidth, targetHeight,
                             targetStride, flags);
    return ISAreaAverage1BitToGrayGeneral(source, sourceWidth, sourceHeight, sourceStride, target, targetWidth,
                                          targetHeight, targetStride, flags);
}

} // namespace VevArevoz
