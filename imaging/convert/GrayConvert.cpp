// RGB to 8-bit gray, cut into row bands on the worker pool for taller images.
#include "imaging/convert/ImgUtil.h"

#include "imaging/Errors.h"
#include "imaging/base/Array.h"
#include "imaging/base/LibraryGlobals.h"

namespace VevArevoz {

namespace {

// Pixel sizes and strides that let every row be read and written in full.
bool GrayRowsFit(UINT width, UINT bytesPerPixel, UINT sourceStride, UINT targetStride)
{
    return (bytesPerPixel == 3 || bytesPerPixel == 4) && static_cast<uint64_t>(width) * bytesPerPixel <= sourceStride &&
           width <= targetStride;
}

} // namespace

template <>
BOOL CISImgUtilT<unsigned char>::RGBToGrayRows(const BYTE* source, UINT width, UINT rows, UINT bytesPerPixel,
                                               UINT sourceStride, UINT targetStride, DWORD flags, BYTE* target)
{
    error = ISErrNone;
    if (!source || !target || !GrayRowsFit(width, bytesPerPixel, sourceStride, targetStride)) {
        error = ISErrBadParam;
        return FALSE;
    }
    // The weights sum to 1024, so that white stays 255.
    const UINT redAt = flags & 1 ? 2 : 0;
    const UINT blueAt = 2 - redAt;
    for (UINT y = 0; y < rows; ++y) {
        const BYTE* pixel = source + static_cast<size_t>(y) * sourceStride;
        BYTE* out = target + static_cast<size_t>(y) * targetStride;
        for (UINT x = 0; x < width; ++x, pixel += bytesPerPixel)
            out[x] = static_cast<BYTE>((306 * pixel[redAt] + 601 * pixel[1] + 117 * pixel[blueAt]) >> 10);
    }
    return TRUE;
}

template <>
int CISImgUtilT<unsigned char>::GrayThreadProc(CISThreadData* data)
{
    auto* job = static_cast<graySingleStruct*>(data);
    const LONG top = job->band->top;
    const LONG bottom = job->band->bottom;
    job->jobError = ISErrNone;
    if (top >= bottom)
        return ISErrNone;
    CISImgUtilT<unsigned char> rows;
    rows.RGBToGrayRows(job->source + static_cast<size_t>(top) * job->sourceStride, job->width,
                       static_cast<UINT>(bottom - top), job->bytesPerPixel, job->sourceStride, job->targetStride,
                       job->flags, job->target + static_cast<size_t>(top) * job->targetStride);
    job->jobError = rows.error;
    return job->jobError;
}

template <>
BOOL CISImgUtilT<unsigned char>::RGBToGray(const BYTE* source, UINT width, UINT height, UINT bytesPerPixel,
                                           UINT sourceStride, UINT targetStride, DWORD flags, BYTE* target)
{
    error = ISErrNone;
    if (!source || !target || !GrayRowsFit(width, bytesPerPixel, sourceStride, targetStride)) {
        error = ISErrBadParam;
        return FALSE;
    }
    if (!ISCutIntoBands(flags, height))
        return RGBToGrayRows(source, width, height, bytesPerPixel, sourceStride, targetStride, flags, target);

    const UINT slices = ISGetSliceCount();
    CISArray<graySingleStruct> records;
    CISArray<CISThreadData*> jobs;
    CISArray<RECT> bands;
    ISSplitRows(bands, width, height, slices);
    if (!records.Resize(slices) || !jobs.Resize(slices) || bands.Count() != slices) {
        error = ISErrNoMemory;
        return FALSE;
    }
    for (UINT i = 0; i < slices; ++i) {
        graySingleStruct& job = records[i];
        job.source = source;
        job.width = width;
        job.height = height;
        job.bytesPerPixel = bytesPerPixel;
        job.sourceStride = sourceStride;
        job.targetStride = targetStride;
        job.flags = flags;
        job.target = target;
        job.band = &bands[i];
        jobs[i] = &job;
    }
    error = ISLibraryGlobals().pool.RunJobs(&CISImgUtilT<unsigned char>::GrayThreadProc, jobs);
    return error == ISErrNone;
}

} // namespace VevArevoz
