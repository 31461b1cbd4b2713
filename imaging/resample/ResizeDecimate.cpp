// Decimating resizes, which only reduce: the box decimation averages a k x k box of
// source samples per target sample; the fractional decimation averages exactly the area
// a target sample covers, weighting partly covered samples by their covered part.
#include "imaging/resample/ResizeBase.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace VevArevoz {

namespace {

// A span end within 1e-9 of a whole number is that number: i x f + f lands a rounding
// error away from the whole end of the last span (and of others), and the end formula
// below would turn that error into one sample more, or one fewer.
double SnapSpanEnd(double end)
{
    const double whole = std::round(end);
    return std::fabs(end - whole) < 1e-9 ? whole : end;
}

// The exclusive end of a span ending at `end`, limited to the extent.
UINT SpanEndIndex(double end, UINT extent)
{
    return static_cast<UINT>(std::min(std::trunc(end + 0.99999999999), static_cast<double>(extent)));
}

// The covered part of a span's last sample: its fraction, or the whole sample.
double LastWeight(double end)
{
    const double part = end - std::trunc(end);
    return part == 0 ? 1 : part;
}

// Both decimations cut target rows; each job runs the resizer's band core.
template <typename Resizer, typename T>
BOOL RunDecimation(Resizer& resizer, const ISSourceView<T>& source, ISTargetView<T>& target, UINT flags)
{
    if (!ISCutIntoBands(flags, target.height))
        return resizer.ResizeBand(source, target, flags, nullptr);
    using Record = typename CISImgDecimateT<T>::decimateThreadData;
    resizer.error = ISRunBands<Record>(&Resizer::ThreadProc, true, target.width, target.height,
                                       [&](Record& job, const RECT* band) {
                                           job.source = &source;
                                           job.target = &target;
                                           job.flags = flags;
                                           job.band = band;
                                       });
    return resizer.error == ISErrNone;
}

template <typename Resizer, typename T>
int DecimationJob(CISThreadData* data)
{
    using Record = typename CISImgDecimateT<T>::decimateThreadData;
    return ISResizeJob<Resizer, Record>(data, [](Resizer& resizer, Record& job) {
        resizer.ResizeBand(*job.source, *job.target, job.flags, job.band);
    });
}

} // namespace

void ISBuildAreaSpans(UINT count, double f, UINT sourceExtent, CISArray<DWORD>& starts, CISArray<DWORD>& ends,
                      CISArray<double>& firstWeights, CISArray<double>& lastWeights, CISArray<double>& totalWeights)
{
    for (UINT i = 0; i < count; ++i) {
        const double b = i * f;
        const double end = SnapSpanEnd(b + f);
        starts[i] = static_cast<DWORD>(b);
        ends[i] = SpanEndIndex(end, sourceExtent);
        firstWeights[i] = 1 - (b - starts[i]);
        lastWeights[i] = LastWeight(end);
        totalWeights[i] = lastWeights[i] + firstWeights[i] + (static_cast<double>(ends[i]) - starts[i] - 2);
    }
}

// ---- Box decimation ----------------------------------------------------------------

template <typename T>
BOOL CISImgDecimateT<T>::Run(const ISSourceView<T>& source, ISTargetView<T>& target, UINT flags)
{
    return RunDecimation(*this, source, target, flags);
}

template <typename T>
int CISImgDecimateT<T>::ThreadProc(CISThreadData* data)
{
    return DecimationJob<CISImgDecimateT<T>, T>(data);
}

template <typename T>
BOOL CISImgDecimateT<T>::ResizeBand(const ISSourceView<T>& source, ISTargetView<T>& target, UINT, const RECT* band)
{
    const UINT channels = source.samplesPerPixel;
    if (!target.height || !target.width || target.samplesPerPixel != channels || source.width < target.width ||
        source.height < target.height || !source.ConstData() || !target.Data() || !ISViewFits(source) ||
        !ISViewFits(target)) {
        this->error = ISErrBadParam;
        return FALSE;
    }
    constexpr bool integral = std::is_integral_v<T>;
    const double rx = static_cast<double>(source.width) / target.width;
    const double ry = static_cast<double>(source.height) / target.height;
    // 8- and 16-bit boxes are summed in 32 bits: refuse boxes whose sum could overflow.
    if (integral && 4294967295.0 / this->maxValue < rx * ry) {
        this->error = ISErrBadParam;
        return FALSE;
    }
    this->error = ISErrNone;
    const UINT k = std::max(1u, std::min(static_cast<UINT>(rx), static_cast<UINT>(ry)));
    using Sum = std::conditional_t<integral, UINT, double>;
    const Sum area = static_cast<Sum>(k) * k;
    // The first box row is ry x y for 1- and 3-channel 8- and 16-bit images, and a sum
    // that grows by ry per row for the others.
    const bool summedRows = !integral || (channels != 1 && channels != 3);
    const auto [first, end] = ISBandRows(band, target.height);
    double rowSum = ry * first;
    for (UINT y = first; y < end; ++y, rowSum += ry) {
        // Boxes start inside the image; the limits only guard against rounding.
        const UINT top = std::min(static_cast<UINT>(summedRows ? rowSum : ry * y), source.height - k);
        const T* rows = source.ConstData() + static_cast<size_t>(top) * source.stride;
        T* out = target.Data() + static_cast<size_t>(y) * target.stride;
        double columnSum = 0;
        for (UINT x = 0; x < target.width; ++x, columnSum += rx) {
            const T* box = rows + static_cast<size_t>(std::min(static_cast<UINT>(columnSum), source.width - k)) * channels;
            for (UINT c = 0; c < channels; ++c) {
                Sum sum = 0;
                for (UINT r = 0; r < k; ++r) {
                    const T* sample = box + static_cast<size_t>(r) * source.stride + c;
                    for (UINT i = 0; i < k; ++i)
                        sum += sample[static_cast<size_t>(i) * channels];
                }
                out[static_cast<size_t>(x) * channels + c] = static_cast<T>(sum / area);
            }
        }
        if (!ISReportProgress(this->hasProgress, y - first, end - first)) {
            this->error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

// ---- Fractional decimation ---------------------------------------------------------

template <typename T>
BOOL CISImgDecimateExT<T>::Run(const ISSourceView<T>& source, ISTargetView<T>& target, UINT flags)
{
    return RunDecimation(*this, source, target, flags);
}

template <typename T>
int CISImgDecimateExT<T>::ThreadProc(CISThreadData* data)
{
    return DecimationJob<CISImgDecimateExT<T>, T>(data);
}

template <typename T>
BOOL CISImgDecimateExT<T>::ResizeBand(const ISSourceView<T>& source, ISTargetView<T>& target, UINT, const RECT* band)
{
    const UINT channels = source.samplesPerPixel;
    if (!source.ConstData() || !target.Data() || source.width < target.width || source.height < target.height ||
        !channels || target.samplesPerPixel != channels || !ISViewFits(source) || !ISViewFits(target)) {
        this->error = ISErrBadParam;
        return FALSE;
    }
    // A target without rows or columns leaves nothing to allocate.
    if (!target.width || !target.height) {
        this->error = ISErrNoMemory;
        return FALSE;
    }
    const double rx = static_cast<double>(source.width) / target.width;
    const double ry = static_cast<double>(source.height) / target.height;
    // Row weights (first, inner rows 1, last) and their running sums; a row span
    // touches at most trunc(ry + 2) rows.
    const UINT rowCapacity = static_cast<UINT>(ry + 2);
    CISArray<double> rowWeights(rowCapacity), rowSums(rowCapacity);
    CISArray<DWORD> starts(target.width), ends(target.width);
    CISArray<double> firsts(target.width), lasts(target.width), totals(target.width);
    if (rowWeights.IsEmpty() || rowSums.IsEmpty() || starts.IsEmpty() || ends.IsEmpty() || firsts.IsEmpty() ||
        lasts.IsEmpty() || totals.IsEmpty()) {
        this->error = ISErrNoMemory;
        return FALSE;
    }
    this->error = ISErrNone;
    ISBuildAreaSpans(target.width, rx, source.width, starts, ends, firsts, lasts, totals);

    const auto [first, end] = ISBandRows(band, target.height);
    for (UINT y = first; y < end; ++y) {
        const double t = y * ry;
        const double u = SnapSpanEnd(t + ry);
        const UINT w = static_cast<UINT>(t);
        const UINT n = std::min(SpanEndIndex(u, source.height) - w, rowCapacity);
        rowWeights[0] = 1 - (t - w);
        for (UINT i = 1; i + 1 < n; ++i)
            rowWeights[i] = 1;
        if (n >= 2)
            rowWeights[n - 1] = LastWeight(u);
        rowSums[0] = rowWeights[0];
        for (UINT i = 1; i < n; ++i)
            rowSums[i] = rowSums[i - 1] + rowWeights[i];

        T* out = target.Data() + static_cast<size_t>(y) * target.stride;
        for (UINT j = 0; j < target.width; ++j) {
            const UINT s = starts[j], d = ends[j];
            const double fw = firsts[j], lw = lasts[j];
            const double normaliser = totals[j] * rowSums[n - 1];
            for (UINT c = 0; c < channels; ++c) {
                double sum = 0;
                for (UINT r = 0; r < n; ++r) {
                    const double weight = rowWeights[r];
                    const T* row = source.ConstData() + static_cast<size_t>(w + r) * source.stride + c;
                    sum += fw * weight * row[static_cast<size_t>(s) * channels];
                    for (UINT i = s + 1; i + 1 < d; ++i)
                        sum += weight * row[static_cast<size_t>(i) * channels];
                    if (d - s >= 2)
                        sum += lw * weight * row[static_cast<size_t>(d - 1) * channels];
                }
                out[static_cast<size_t>(j) * channels + c] = static_cast<T>(sum / normaliser);
            }
        }
        if (!ISReportProgress(this->hasProgress, y - first, end - first)) {
            this->error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

template class CISImgDecimateT<unsigned char>;
template class CISImgDecimateT<unsigned short>;
template class CISImgDecimateT<float>;
template class CISImgDecimateT<double>;
template class CISImgDecimateExT<unsigned char>;
template class CISImgDecimateExT<unsigned short>;
template class CISImgDecimateExT<float>;
template class CISImgDecimateExT<double>;

} // namespace VevArevoz
