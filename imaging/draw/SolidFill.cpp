#include "imaging/draw/SolidFill.h"

#include "imaging/Errors.h"
#include "imaging/ImgApi.h"
#include "imaging/base/LookupTables.h"
#include "imaging/base/ThreadState.h"

#include <cstring>
#include <utility>

namespace VevArevoz {

namespace {

// Cuts a span of `length` starting at `start` at `limit`; false when nothing is left.
bool ClipSpan(UINT start, UINT& length, UINT limit)
{
    if (length == 0)
        return false;
    if (static_cast<uint64_t>(start) + length > limit) {
        if (start >= limit)
            return false;
        length = limit - start;
    }
    return true;
}

// The frame of every fill: the checks (`valid`), the clipping, then fill(row, left, w)
// for every row of the clipped rectangle with a progress report after each.
template <typename RowFill>
BOOL FillRect(int& error, bool valid, UINT width, UINT height, UINT left, UINT top, UINT w, UINT h, RowFill fill)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (!valid) {
        error = ISErrBadParam;
        return FALSE;
    }
    if (!ClipSpan(left, w, width) || !ClipSpan(top, h, height))
        return TRUE;
    for (UINT i = 0; i < h; ++i) {
        fill(top + i, left, w);
        if (!ISReportProgress(progress, i, h)) {
            error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

// Rows of `width` pixels of `bytesPerPixel` bytes (bits for 0) fit in the stride: a
// shorter one would let the last row run past the image.
bool RowsFit(UINT width, UINT bytesPerPixel, UINT stride)
{
    return (bytesPerPixel ? static_cast<uint64_t>(width) * bytesPerPixel : (width + 7ull) / 8) <= stride;
}

} // namespace

int ISFillSpan1Bit(BYTE* base, UINT stride, UINT row, UINT first, UINT end, int set)
{
    if (!base)
        return 0;
    BYTE* line = base + static_cast<size_t>(row) * stride;
    auto put = [&](UINT bit) {
        if (set)
            line[bit / 8] |= g_isLookup.bitMsbFirst[bit % 8];
        else
            line[bit / 8] &= static_cast<BYTE>(~g_isLookup.bitMsbFirst[bit % 8]);
    };
    UINT bit = first;
    for (; bit < end && bit % 8; ++bit)
        put(bit);
    if (bit < end && end - bit >= 8) {
        const UINT bytes = (end - bit) / 8;
        std::memset(line + bit / 8, set ? 0xFF : 0x00, bytes);
        bit += 8 * bytes;
    }
    for (; bit < end; ++bit)
        put(bit);
    return 1;
}

BOOL CISImgFill::ISFillSolidRect1Bit(BYTE* pixels, UINT width, UINT height, UINT stride, UINT left, UINT top, UINT w,
                                     UINT h, int set)
{
    const bool valid = pixels && RowsFit(width, 0, stride);
    return FillRect(error, valid, width, height, left, top, w, h, [&](UINT row, UINT from, UINT count) {
        ISFillSpan1Bit(pixels, stride, row, from, from + count, set);
    });
}

BOOL CISImgFill::ISFillSolidRect8(BYTE* pixels, UINT width, UINT height, UINT stride, UINT left, UINT top, UINT w,
                                  UINT h, BYTE value)
{
    const bool valid = pixels && RowsFit(width, 1, stride);
    return FillRect(error, valid, width, height, left, top, w, h, [&](UINT row, UINT from, UINT count) {
        std::memset(pixels + static_cast<size_t>(row) * stride + from, value, count);
    });
}

BOOL CISImgFill::ISFillSolidRectRGB(BYTE* pixels, UINT width, UINT height, UINT stride, UINT left, UINT top, UINT w,
                                    UINT h, DWORD colour, UINT bytesPerPixel, DWORD flags)
{
    const bool valid = pixels && (bytesPerPixel == 3 || bytesPerPixel == 4) && RowsFit(width, bytesPerPixel, stride);
    BYTE c[4] = {static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour >> 16),
                 static_cast<BYTE>(colour >> 24)};
    if (flags & 1)
        std::swap(c[0], c[2]);
    const bool uniform = c[0] == c[1] && c[1] == c[2] && (bytesPerPixel == 3 || c[2] == c[3]);
    // One fill, without progress, for a whole tightly packed image of one byte value.
    if (valid && uniform && left == 0 && top == 0 && w >= width && h >= height &&
        static_cast<uint64_t>(width) * bytesPerPixel == stride) {
        error = ISErrNone;
        std::memset(pixels, c[0], static_cast<size_t>(height) * stride);
        return TRUE;
    }
    return FillRect(error, valid, width, height, left, top, w, h, [&](UINT row, UINT from, UINT count) {
        BYTE* out = pixels + static_cast<size_t>(row) * stride + static_cast<size_t>(from) * bytesPerPixel;
        if (uniform) {
            std::memset(out, c[0], static_cast<size_t>(count) * bytesPerPixel);
        } else {
            for (UINT x = 0; x < count; ++x, out += bytesPerPixel)
                std::memcpy(out, c, bytesPerPixel);
        }
    });
}

} // namespace VevArevoz

using namespace VevArevoz;

namespace {

// The fill behind an img_ wrapper: the RECT as unsigned left, top, width and height
// (the right edge inside when `rightInside`; a reversed pair is empty, a negative left
// or top refused), then fill(op, left, top, w, h), its code reported under `name`.
template <typename Fill>
BOOL RunFill(const char* name, const RECT* rect, bool rightInside, Fill fill)
{
    if (!ISThreadStates().GetThreadState())
        return FALSE;
    CISImgFill op;
    if (!rect || rect->left < 0 || rect->top < 0) {
        op.error = ISErrBadParam;
    } else {
        const int64_t w = static_cast<int64_t>(rect->right) - rect->left + (rightInside ? 1 : 0);
        const int64_t h = static_cast<int64_t>(rect->bottom) - rect->top;
        fill(op, static_cast<UINT>(rect->left), static_cast<UINT>(rect->top), w > 0 ? static_cast<UINT>(w) : 0u,
             h > 0 ? static_cast<UINT>(h) : 0u);
    }
    ISReportError(op.error, name);
    return op.error == ISErrNone;
}

} // namespace

// The right edge counts as inside, the bottom one does not: the image object's
// rectangles are made that way.
BOOL img_FillSolidRect(BYTE* pixels, UINT width, UINT height, UINT bytesPerPixel, UINT stride, const RECT* rect,
                       DWORD value, DWORD flags)
{
    return RunFill("img_FillSolidRect", rect, true, [&](CISImgFill& op, UINT left, UINT top, UINT w, UINT h) {
        if (bytesPerPixel == 1)
            op.ISFillSolidRect8(pixels, width, height, stride, left, top, w, h, static_cast<BYTE>(value));
        else if (bytesPerPixel == 3 || bytesPerPixel == 4)
            op.ISFillSolidRectRGB(pixels, width, height, stride, left, top, w, h, value, bytesPerPixel, flags);
        else
            op.error = ISErrBadParam;
    });
}

BOOL img_FillSolidRect1Bit(BYTE* pixels, UINT width, UINT height, UINT stride, const RECT* rect, int set)
{
    return RunFill("img_FillSolidRect1Bit", rect, false, [&](CISImgFill& op, UINT left, UINT top, UINT w, UINT h) {
        op.ISFillSolidRect1Bit(pixels, width, height, stride, left, top, w, h, set);
    });
}
