// What the overlay kernels share (private to the overlay sources): the region a kernel
// works on, the checks of buffer views and the running of row bands on the pool.
#pragma once

#include "imaging/Errors.h"
#include "imaging/base/Array.h"
#include "imaging/base/LibraryGlobals.h"
#include "imaging/base/ThreadState.h"
#include "imaging/composite/ImgOverlay.h"

#include <algorithm>

namespace VevArevoz {

inline bool ISIsEmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

// The rectangle a kernel walks: the overlap, or the clip rectangle limited to it. A
// clip that does not meet the overlap is refused. (A band from a driver always lies in
// the overlap; the limit keeps an outside caller's clip from reaching past the source.)
inline bool ISOverlayRegion(const RECT& overlap, const RECT* clip, RECT& region)
{
    if (!clip) {
        region = overlap;
        return true;
    }
    if (!ISRectsIntersect(overlap, *clip))
        return false;
    region = {std::max(overlap.left, clip->left), std::max(overlap.top, clip->top),
              std::min(overlap.right, clip->right), std::min(overlap.bottom, clip->bottom)};
    return true;
}

// A view whose rows can be read in full: data present and the stride (in samples)
// holding width x samples per pixel.
template <typename T>
bool ISViewRowsFit(const CISImgBufBase<T>& view, UINT samplesPerPixel)
{
    return view.ConstData() && static_cast<uint64_t>(view.width) * samplesPerPixel <= view.stride;
}

// Pixel (column, row) of a view.
template <typename T>
T* ISPixelAt(CISImgBufExtern<T>& view, LONG column, LONG row)
{
    return view.Data() + static_cast<size_t>(row) * view.stride + static_cast<size_t>(column) * view.samplesPerPixel;
}
template <typename T>
const T* ISPixelAt(const CISImgBufExternConst<T>& view, LONG column, LONG row)
{
    return view.ConstData() + static_cast<size_t>(row) * view.stride +
           static_cast<size_t>(column) * view.samplesPerPixel;
}

// The source row under target row r of a source placed at row y, stored top-down or
// (with kISOverlaySourceBottomUp) bottom-up.
template <typename T>
LONG ISSourceRow(const CISImgBufBase<T>& source, LONG r, int y, DWORD flags)
{
    return flags & kISOverlaySourceBottomUp ? static_cast<LONG>(source.height) - 1 - (r - y) : r - y;
}

// The checks and the region of the typed kernels: target and source present, distinct
// and of the same pixel size. False (error 5) when they fail or a clip misses.
template <typename T>
bool ISTypedRegion(const CISImgBufBase<T>& target, const CISImgBufBase<T>& source, int x, int y, const RECT* clip,
                   RECT& region)
{
    const UINT channels = target.samplesPerPixel;
    return channels != 0 && source.samplesPerPixel == channels && ISViewRowsFit(target, channels) &&
           ISViewRowsFit(source, channels) && target.ConstData() != source.ConstData() &&
           ISOverlayRegion(ISOverlapRect(target.width, target.height, source.width, source.height, x, y), clip,
                           region);
}

// 8-bit rows of `width` pixels of `bytesPerPixel` bytes (bits for 0) fit in `stride`.
inline bool ISRowsFit(const BYTE* data, UINT width, UINT bytesPerPixel, UINT stride)
{
    const uint64_t bytes = bytesPerPixel ? static_cast<uint64_t>(width) * bytesPerPixel : (width + 7ull) / 8;
    return data && bytes <= stride;
}

// The rows of a kernel with its progress reporting: body(row index in the target)
// for every row of the region; false (error 14) when the callback cancels.
template <typename Body>
bool ISWalkRows(const RECT& region, bool progress, int& error, Body body)
{
    if (ISIsEmptyRect(region))
        return true;
    const UINT rows = static_cast<UINT>(region.bottom - region.top);
    for (UINT i = 0; i < rows; ++i) {
        body(region.top + static_cast<LONG>(i));
        if (!ISReportProgress(progress, i, rows)) {
            error = ISErrCancelled;
            return false;
        }
    }
    return true;
}

// (v w + d (255 - w)) / 255 for bytes.
inline BYTE ISBlendByte(int d, int v, int w)
{
    return static_cast<BYTE>((v * w + d * (255 - w)) / 255);
}

// Runs `proc` once per row band of the overlap on the worker pool, with the calling
// thread's nesting depth raised meanwhile; fill(record, band) gives each record its
// arguments. The result is the pool's.
template <typename Record, typename Fill>
int ISRunOverlayBands(const RECT& overlap, ISJobProc proc, Fill fill)
{
    CISCallScope scope;
    const UINT n = ISGetSliceCount();
    CISArray<RECT> bands;
    ISSplitRows(bands, static_cast<UINT>(overlap.right - overlap.left), static_cast<UINT>(overlap.bottom - overlap.top),
                n);
    CISArray<Record> records;
    CISArray<CISThreadData*> jobs;
    if (bands.Count() != n || !records.Resize(n) || !jobs.Resize(n))
        return ISErrNoMemory;
    for (UINT i = 0; i < n; ++i) {
        RECT& band = bands[i];
        band.left += overlap.left;
        band.right += overlap.left;
        band.top += overlap.top;
        band.bottom += overlap.top;
        fill(records[i], &band);
        jobs[i] = &records[i];
    }
    return ISLibraryGlobals().pool.RunJobs(proc, jobs);
}

// The driver of a banded overlay: nothing to do for an empty overlap; `kernel` (the
// kernel over the whole overlap, no clip) on the calling thread unless the overlap is
// tall enough for the pool; else one record per row band, given its arguments by
// fill(record, band). The error is the kernel's or the pool's.
template <typename Record, typename Kernel, typename Fill>
BOOL ISDriveOverlay(int& error, const RECT& overlap, DWORD flags, ISJobProc proc, Kernel kernel, Fill fill)
{
    error = ISErrNone;
    if (ISIsEmptyRect(overlap))
        return TRUE;
    if (!ISCutIntoBands(flags, static_cast<UINT>(overlap.bottom - overlap.top)))
        return kernel();
    error = ISRunOverlayBands<Record>(overlap, proc, fill);
    return error == ISErrNone;
}

// The body of a band job: reports progress through the record, runs the kernel on the
// record's band and keeps its code as the job error.
template <typename Record, typename Kernel>
int ISRunOverlayJob(CISThreadData* data, Kernel kernel)
{
    auto* record = static_cast<Record*>(data);
    if (record->hasProgress)
        ISSetProgressCallback(&ISJobProgressHook, record);
    record->jobError = kernel(*record);
    if (record->hasProgress)
        ISSetProgressCallback(nullptr, nullptr);
    return 0;
}

} // namespace VevArevoz
