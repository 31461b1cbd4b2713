#include "imaging/SolidFill.h"

#include "imaging/Errors.h"
#include "imaging/ImgApi.h"
#include "imaging/LookupTables.h"
#include "imaging/ThreadState.h"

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
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (!pixels) {
        error = ISErrBadParam;
        return FALSE;
    }
    if (!ClipSpan(left, w, width) || !ClipSpan(top, h, height))
        return TRUE;
    for (UINT i = 0; i < h; ++i) {
        ISFillSpan1Bit(pixels, stride, top + i, left, left + w, set);
        if (!ISReportProgress(progress, i, h)) {
            error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CISImgFill::ISFillSolidRect8(BYTE* pixels, UINT width, UINT height, UINT stride, UINT left, UINT top, UINT w,
                                  UINT h, BYTE value)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (!pixels) {
        error = ISErrBadParam;
        return FALSE;
    }
    if (!ClipSpan(left, w, width) || !ClipSpan(top, h, height))
        return TRUE;
    for (UINT i = 0; i < h; ++i) {
        std::memset(pixels + static_cast<size_t>(top + i) * stride + left, value, w);
        if (!ISReportProgress(progress, i, h)) {
            error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CISImgFill::ISFillSolidRectRGB(BYTE* pixels, UINT width, UINT height, UINT stride, UINT left, UINT top, UINT w,
                                    UINT h, DWORD colour, UINT bytesPerPixel, DWORD flags)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (!pixels || (bytesPerPixel != 3 && bytesPerPixel != 4)) {
        error = ISErrBadParam;
        return FALSE;
    }
    if (!ClipSpan(left, w, width) || !ClipSpan(top, h, height))
        return TRUE;
    BYTE c[4] = {static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour >> 16),
                 static_cast<BYTE>(colour >> 24)};
    if (flags & 1)
        std::swap(c[0], c[2]);
    const bool uniform = c[0] == c[1] && c[1] == c[2] && (bytesPerPixel == 3 || c[2] == c[3]);
    const size_t rowBytes = static_cast<size_t>(w) * bytesPerPixel;
    // One fill for a whole tightly packed image of one byte value.
    if (uniform && left == 0 && top == 0 && w == width && h == height && rowBytes == stride) {
        std::memset(pixels, c[0], static_cast<size_t>(height) * stride);
        return TRUE;
    }
    for (UINT i = 0; i < h; ++i) {
        BYTE* out = pixels + static_cast<size_t>(top + i) * stride + static_cast<size_t>(left) * bytesPerPixel;
        if (uniform) {
            std::memset(out, c[0], rowBytes);
        } else {
            for (UINT x = 0; x < w; ++x, out += bytesPerPixel)
                std::memcpy(out, c, bytesPerPixel);
        }
        if (!ISReportProgress(progress, i, h)) {
            error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

} // namespace VevArevoz

using namespace VevArevoz;

namespace {

// A RECT edge pair as an unsigned start and length; a reversed pair is empty.
void SpanOf(LONG from, LONG to, LONG extra, UINT& start, UINT& length)
{
    start = static_cast<UINT>(from);
    const int64_t n = static_cast<int64_t>(to) - from + extra;
    length = n > 0 ? static_cast<UINT>(n) : 0;
}

} // namespace

// The right edge counts as inside, the bottom one does not: the image object's
// rectangles are made that way.
BOOL img_FillSolidRect(BYTE* pixels, UINT width, UINT height, UINT bytesPerPixel, UINT stride, const RECT* rect,
                       DWORD value, DWORD flags)
{
    if (!ISThreadStates().GetThreadState())
        return FALSE;
    CISImgFill fill;
    if (!rect || rect->left < 0 || rect->top < 0) {
        fill.error = ISErrBadParam;
    } else {
        UINT left, top, w, h;
        SpanOf(rect->left, rect->right, 1, left, w);
        SpanOf(rect->top, rect->bottom, 0, top, h);
        if (bytesPerPixel == 1)
            fill.ISFillSolidRect8(pixels, width, height, stride, left, top, w, h, static_cast<BYTE>(value));
        else if (bytesPerPixel == 3 || bytesPerPixel == 4)
            fill.ISFillSolidRectRGB(pixels, width, height, stride, left, top, w, h, value, bytesPerPixel, flags);
        else
            fill.error = ISErrBadParam;
    }
    ISReportError(fill.error, "img_FillSolidRect");
    return fill.error == ISErrNone;
}

BOOL img_FillSolidRect1Bit(BYTE* pixels, UINT width, UINT height, UINT stride, const RECT* rect, int set)
{
    if (!ISThreadStates().GetThreadState())
        return FALSE;
    CISImgFill fill;
    if (!rect || rect->left < 0 || rect->top < 0) {
        fill.error = ISErrBadParam;
    } else {
        UINT left, top, w, h;
        SpanOf(rect->left, rect->right, 0, left, w);
        SpanOf(rect->top, rect->bottom, 0, top, h);
        fill.ISFillSolidRect1Bit(pixels, width, height, stride, left, top, w, h, set);
    }
    ISReportError(fill.error, "img_FillSolidRect1Bit");
    return fill.error == ISErrNone;
}
