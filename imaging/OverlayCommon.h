// What the overlay kernels share (private to the overlay sources): the region a kernel
// works on, the checks of buffer views and the running of row bands on the pool.
#pragma once

#include "imaging/Array.h"
#include "imaging/Errors.h"
#include "imaging/ImgOverlay.h"
#include "imaging/LibraryGlobals.h"
#include "imaging/ThreadState.h"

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

// 8-bit rows of `width` pixels of `bytesPerPixel` bytes (bits for 0) fit in `stride`.
inline bool ISRowsFit(const BYTE* data, UINT width, UINT bytesPerPixel, UINT stride)
{
    const uint64_t bytes = bytesPerPixel ? static_cast<uint64_t>(width) * bytesPerPixel : (width + 7ull) / 8;
    return data && bytes <= stride;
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
