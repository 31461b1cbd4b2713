// CISFilterResize: contributor lists, the column pass and its samplers, and the
// split of wide targets into bands of columns for the worker pool.
#include "imaging/resample/FilterResize.h"

#include "imaging/Errors.h"
#include "imaging/base/Array.h"
#include "imaging/base/LibraryGlobals.h"
#include "imaging/base/ThreadState.h"

#include <climits>
#include <cmath>
#include <new>

namespace VevArevoz {

namespace {

// The contributors of target position i when n source samples become `targetLength`
// ones. The list must have room for them; false when it has not.
bool CalcContributors(ISContributorList& list, UINT n, UINT targetLength, double support, ISFilterKernel kernel,
                      int i, UINT channels)
{
    const double scale = static_cast<double>(targetLength) / static_cast<double>(n);
    const double centre = i / scale;
    const bool shrinking = scale < 1;
    const double width = shrinking ? support / scale : support;
    const double filterScale = shrinking ? 1 / scale : 1;
    const int left = static_cast<int>(std::ceil(centre - width));
    const int right = static_cast<int>(std::floor(centre + width));
    list.count = 0;
    if (right - left + 1 > list.capacity)
        return false;
    double total = 0;
    for (int j = left; j <= right; ++j) {
        const double weight = shrinking ? kernel((centre - j) / filterScale) / filterScale : kernel(centre - j);
        int pixel = j < 0 ? -j : j >= static_cast<int>(n) ? 2 * static_cast<int>(n) - j - 1 : j;
        // A source not longer than the support reflects past its other edge: keep
        // every read inside it.
        pixel = pixel < 0 ? 0 : pixel >= static_cast<int>(n) ? static_cast<int>(n) - 1 : pixel;
        ISContributor& c = list.items[list.count++];
        c.offset = pixel * static_cast<int>(channels);
        c.pixel = pixel;
        c.weight = weight;
        c.bitMask = 0x80 >> (pixel & 7);
        c.byteIndex = pixel >> 3;
        total += weight;
    }
    if (total != 0)
        for (int k = 0; k < list.count; ++k)
            list.items[k].weight /= total;
    return true;
}

int ContributorSpan(UINT n, UINT targetLength, double support)
{
    const double scale = static_cast<double>(targetLength) / static_cast<double>(n);
    return static_cast<int>(2 * (scale < 1 ? support / scale : support) + 2);
}

// One output byte from the input bytes of its contributors: the first input when
// there is one contributor or all inputs are equal, else the weighted sum truncated
// toward zero and clamped to 0 .. 255.
template <typename Input>
BYTE WeightedSample(const ISContributorList& list, Input input)
{
    const BYTE first = input(list.items[0]);
    if (list.count <= 1)
        return first;
    double sum = 0;
    bool equal = true;
    for (int k = 0; k < list.count; ++k) {
        const BYTE value = input(list.items[k]);
        sum += value * list.items[k].weight;
        equal = equal && value == first;
    }
    if (equal)
        return first;
    const double truncated = std::trunc(sum);
    return static_cast<BYTE>(truncated < 0 ? 0 : truncated > 255 ? 255 : truncated);
}

} // namespace

int ISCalcRowContributors(ISFilterKernel kernel, double support, ISContributorList* rows, UINT sourceHeight,
                          UINT targetHeight, UINT channels)
{
    const double scale = static_cast<double>(targetHeight) / static_cast<double>(sourceHeight);
    const bool shrinking = scale < 1;
    const double width = shrinking ? support / scale : support;
    for (UINT t = 0; t < targetHeight; ++t) {
        const double centre = t / scale;
        const int size = static_cast<int>(std::floor(centre + width)) - static_cast<int>(std::ceil(centre - width)) + 1;
        ISContributorList& list = rows[t];
        if (list.capacity != size) {
            list.items.reset(new (std::nothrow) ISContributor[size > 0 ? size : 1]);
            if (!list.items) {
                list.capacity = 0;
                return ISErrNoMemory;
            }
            list.capacity = size;
        }
        CalcContributors(list, sourceHeight, targetHeight, support, kernel, static_cast<int>(t), channels);
    }
    return ISErrNone;
}

CISFilterResize::CISFilterResize()
{
    ISEnterCall();
}

CISFilterResize::~CISFilterResize()
{
    ISLeaveCall();
}

void CISFilterResize::SetImages(const BYTE* source, int sourceWidth, int sourceHeight, BYTE* target, int targetWidth,
                                int targetHeight, UINT channels, int sourceStride, int targetStride, int sourceKind,
                                UINT flags, const RGBQUAD* palette)
{
    m_source = source;
    m_sourceWidth = sourceWidth;
    m_sourceHeight = sourceHeight;
    m_target = target;
    m_targetWidth = targetWidth;
    m_targetHeight = targetHeight;
    m_channels = channels;
    m_sourceStride = sourceStride;
    m_targetStride = targetStride;
    m_sourceKind = sourceKind;
    m_flags = flags;
    m_palette = palette;
    if (sourceKind == kISFilterOneBit) {
        // Indexed with the source byte AND the pixel's bit mask: 0 is a clear bit.
        const BYTE clear = (flags & 1) ? 0 : 255;
        m_bitLevel[0] = clear;
        for (int i = 1; i < 256; ++i)
            m_bitLevel[i] = static_cast<BYTE>(255 - clear);
    }
}

int CISFilterResize::CalcColumnContributors(ISContributorList& list, double, double support, ISFilterKernel kernel,
                                            int column) const
{
    CalcContributors(list, static_cast<UINT>(m_sourceWidth), static_cast<UINT>(m_targetWidth), support, kernel, column,
                     m_channels);
    return ISErrNone;
}

void CISFilterResize::SampleChannels(const ISContributorList& column)
{
    for (int y = 0; y < m_sourceHeight; ++y) {
        const BYTE* row = m_source + static_cast<size_t>(y) * m_sourceStride;
        BYTE* out = m_column.get() + static_cast<size_t>(y) * m_channels;
        for (UINT ch = 0; ch < m_channels; ++ch)
            out[ch] = WeightedSample(column, [&](const ISContributor& c) { return row[c.offset + ch]; });
    }
}

void CISFilterResize::SampleOneBit(const ISContributorList& column)
{
    for (int y = 0; y < m_sourceHeight; ++y) {
        const BYTE* row = m_source + static_cast<size_t>(y) * m_sourceStride;
        m_column[y] = WeightedSample(column, [&](const ISContributor& c) { return m_bitLevel[row[c.byteIndex] & c.bitMask]; });
    }
}

void CISFilterResize::SamplePalette(const ISContributorList& column, const int (&order)[3])
{
    for (int y = 0; y < m_sourceHeight; ++y) {
        const BYTE* row = m_source + static_cast<size_t>(y) * m_sourceStride;
        BYTE* out = m_column.get() + static_cast<size_t>(y) * 3;
        for (int k = 0; k < 3; ++k)
            out[k] = WeightedSample(column, [&](const ISContributor& c) {
                return reinterpret_cast<const BYTE*>(&m_palette[row[c.pixel]])[order[k]];
            });
    }
}

void CISFilterResize::SamplePaletteBGR(const ISContributorList& column)
{
    static const int order[3] = {0, 1, 2};
    SamplePalette(column, order);
}

void CISFilterResize::SamplePaletteRGB(const ISContributorList& column)
{
    static const int order[3] = {2, 1, 0};
    SamplePalette(column, order);
}

void CISFilterResize::ApplyRowContributors(int column, const ISContributorList* rows)
{
    const BYTE* intermediate = m_column.get();
    for (int t = 0; t < m_targetHeight; ++t) {
        BYTE* out = m_target + static_cast<size_t>(t) * m_targetStride + static_cast<size_t>(column) * m_channels;
        for (UINT ch = 0; ch < m_channels; ++ch)
            out[ch] = WeightedSample(rows[t], [&](const ISContributor& c) { return intermediate[c.offset + ch]; });
    }
}

int CISFilterResize::ResizeColumns(ISFilterKernel kernel, double support, const ISContributorList* rows, int first,
                                   int end)
{
    const double scale = static_cast<double>(static_cast<UINT>(m_targetWidth)) / static_cast<UINT>(m_sourceWidth);
    const size_t columnSize = static_cast<size_t>(m_channels) * static_cast<size_t>(m_sourceHeight);
    if (!m_column || m_columnSize != columnSize) {
        m_column.reset(new (std::nothrow) BYTE[columnSize]);
        m_columnSize = m_column ? columnSize : 0;
        if (!m_column)
            return ISErrNoMemory;
    }
    ISContributorList list;
    list.capacity = ContributorSpan(static_cast<UINT>(m_sourceWidth), static_cast<UINT>(m_targetWidth), support);
    list.items.reset(new (std::nothrow) ISContributor[list.capacity]);
    if (!list.items)
        return ISErrNoMemory;
    const bool progress = ISHasProgressCallback();
    for (int x = first; x < end; ++x) {
        CalcColumnContributors(list, scale, support, kernel, x);
        switch (m_sourceKind) {
        case kISFilterChannels: SampleChannels(list); break;
        case kISFilterOneBit: SampleOneBit(list); break;
        case kISFilterPalette:
            if (m_flags & 1)
                SamplePaletteBGR(list);
            else
                SamplePaletteRGB(list);
            break;
        default: return ISErrUnsupported;
        }
        ApplyRowContributors(x, rows);
        if (!ISReportProgress(progress, static_cast<UINT>(x - first), static_cast<UINT>(end - first)))
            return ISErrCancelled;
    }
    return ISErrNone;
}

int CISFilterResize::ThreadProc(CISThreadData* data)
{
    auto* job = static_cast<filterResizeThreadStruct*>(data);
    if (job->hasProgress)
        ISSetProgressCallback(ISJobProgressHook, job);
    {
        CISFilterResize band;
        band.SetImages(job->source, job->sourceWidth, job->sourceHeight, job->target, job->targetWidth,
                       job->targetHeight, job->channels, job->sourceStride, job->targetStride, job->sourceKind,
                       job->flags, job->palette);
        job->jobError = band.ResizeColumns(job->kernel, job->support, job->rows, job->band->left, job->band->right);
    }
    ISSetProgressCallback(nullptr, nullptr);
    return 0;
}

bool CISFilterResize::Resize(const BYTE* source, UINT sourceWidth, UINT sourceHeight, BYTE* target, UINT targetWidth,
                             UINT targetHeight, UINT channels, int filterId, UINT sourceStride, UINT targetStride,
                             const RGBQUAD* palette, UINT flags, int sourceKind)
{
    error = ISErrNone;
    // A 1-bit source gives one byte a pixel and a palette source three, whatever the
    // caller's count says: the samplers write that many.
    if (sourceKind == kISFilterOneBit)
        channels = 1;
    else if (sourceKind == kISFilterPalette)
        channels = 3;
    const uint64_t sourceRow = sourceKind == kISFilterOneBit   ? (static_cast<uint64_t>(sourceWidth) + 7) / 8
                               : sourceKind == kISFilterPalette ? sourceWidth
                                                                : static_cast<uint64_t>(sourceWidth) * channels;
    const uint64_t targetRow = static_cast<uint64_t>(targetWidth) * channels;
    if (!source || !target || channels == 0 || sourceWidth == 0 || sourceHeight == 0 || targetWidth == 0 ||
        targetHeight == 0 || (sourceKind == kISFilterPalette && !palette) || sourceRow > sourceStride ||
        targetRow > targetStride || sourceStride > INT_MAX || targetStride > INT_MAX ||
        static_cast<uint64_t>(sourceWidth) * channels > INT_MAX || static_cast<uint64_t>(sourceHeight) * channels > INT_MAX ||
        targetHeight > INT_MAX) {
        error = ISErrBadParam;
        return false;
    }
    ISFilterKernel kernel;
    double support;
    if ((error = ISGetResizeFilter(filterId, kernel, support)) != ISErrNone)
        return false;
    const UINT minimum = static_cast<UINT>(support + 0.999999999);
    if (targetWidth < minimum || targetHeight < minimum) {
        error = ISErrTargetTooSmall;
        return false;
    }
    std::unique_ptr<ISContributorList[]> rows(new (std::nothrow) ISContributorList[targetHeight]);
    if (!rows) {
        error = ISErrNoMemory;
        return false;
    }
    if ((error = ISCalcRowContributors(kernel, support, rows.get(), sourceHeight, targetHeight, channels)) != ISErrNone)
        return false;
    SetImages(source, static_cast<int>(sourceWidth), static_cast<int>(sourceHeight), target,
              static_cast<int>(targetWidth), static_cast<int>(targetHeight), channels, static_cast<int>(sourceStride),
              static_cast<int>(targetStride), sourceKind, flags, palette);

    if (!ISCutIntoBands(flags, targetWidth)) {
        error = ResizeColumns(kernel, support, rows.get(), 0, static_cast<int>(targetWidth));
        return error == ISErrNone;
    }
    const UINT slices = ISGetSliceCount();
    CISArray<RECT> bands;
    ISSplitColumns(bands, targetWidth, targetHeight, slices);
    std::unique_ptr<filterResizeThreadStruct[]> records(new (std::nothrow) filterResizeThreadStruct[slices]);
    CISArray<CISThreadData*> jobs;
    if (!records || !jobs.Resize(slices) || bands.Count() != slices) {
        error = ISErrNoMemory;
        return false;
    }
    for (UINT i = 0; i < slices; ++i) {
        filterResizeThreadStruct& job = records[i];
        job.palette = palette;
        job.kernel = kernel;
        job.support = support;
        job.rows = rows.get();
        job.flags = flags;
        job.sourceKind = sourceKind;
        job.band = &bands[i];
        job.source = source;
        job.sourceWidth = m_sourceWidth;
        job.sourceHeight = m_sourceHeight;
        job.target = target;
        job.targetWidth = m_targetWidth;
        job.targetHeight = m_targetHeight;
        job.channels = channels;
        job.sourceStride = m_sourceStride;
        job.targetStride = m_targetStride;
        jobs[i] = &job;
    }
    error = ISLibraryGlobals().pool.RunJobs(&CISFilterResize::ThreadProc, jobs);
    return error == ISErrNone;
}

} // namespace VevArevoz
