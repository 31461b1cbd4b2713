// Bicubic resize in double precision: every target sample is the cubic convolution of
// the 4 x 4 source samples around its source position, the horizontal weights taken
// from a column table made once per resize.
#include "imaging/resample/ResizeBase.h"

#include <type_traits>

namespace VevArevoz {

int ISBuildBicubicTable(UINT sourceWidth, UINT targetWidth, UINT channels, CISBicubicTable& table)
{
    CISArray<DWORD>* taps[] = {&table.tap0, &table.tap1, &table.tap2, &table.tap3};
    CISArray<double>* weights[] = {&table.w0, &table.w1, &table.w2, &table.m3};
    bool held = sourceWidth != 0;
    for (auto* a : taps)
        held = a->Resize(targetWidth) && !a->IsEmpty() && held;
    for (auto* a : weights)
        held = a->Resize(targetWidth) && !a->IsEmpty() && held;
    if (!held) {
        for (auto* a : taps)
            a->Free();
        for (auto* a : weights)
            a->Free();
        return ISErrNoMemory;
    }
    const double scale = static_cast<double>(sourceWidth) / targetWidth;
    for (UINT i = 0; i < targetWidth; ++i) {
        double w[4];
        UINT column[4];
        ISBicubicColumn(i, scale, sourceWidth, w, column);
        table.w0[i] = w[0];
        table.w1[i] = w[1];
        table.w2[i] = w[2];
        table.m3[i] = -w[3];
        for (int t = 0; t < 4; ++t)
            (*taps[t])[i] = column[t] * channels;
    }
    return ISErrNone;
}

template <typename T>
BOOL CISBicubicResizeT<T>::Run(const ISSourceView<T>& source, ISTargetView<T>& target, UINT flags)
{
    if (target.samplesPerPixel != source.samplesPerPixel || !source.ConstData() || !target.Data()) {
        this->error = ISErrBadParam;
        return FALSE;
    }
    // A table that cannot be had stays empty, and the band core refuses it.
    CISBicubicTable table;
    ISBuildBicubicTable(source.width, target.width, source.samplesPerPixel, table);
    // Equal geometries are one copy on this thread: bands would copy the same rows.
    if (ISSameGeometry(source, target) || !ISCutIntoBands(flags, target.width))
        return ResizeBand(source, target, table, nullptr);
    this->error = ISRunBands<bicubicThreadData>(&ThreadProc, false, target.width, target.height,
                                                [&](bicubicThreadData& job, const RECT* band) {
                                                    job.source = &source;
                                                    job.target = &target;
                                                    job.flags = flags;
                                                    job.table = &table;
                                                    job.band = band;
                                                });
    return this->error == ISErrNone;
}

template <typename T>
int CISBicubicResizeT<T>::ThreadProc(CISThreadData* data)
{
    return ISResizeJob<CISBicubicResizeT<T>, bicubicThreadData>(data, [](auto& resizer, bicubicThreadData& job) {
        resizer.ResizeBand(*job.source, *job.target, *job.table, job.band);
    });
}

template <typename T>
BOOL CISBicubicResizeT<T>::ResizeBand(const ISSourceView<T>& source, ISTargetView<T>& target,
                                      const CISBicubicTable& table, const RECT* band)
{
    if (source.samplesPerPixel == 3 && !std::is_same_v<T, double>)
        return ResizeBand3(source, target, table, band);
    return BandLoop<0>(source, target, table, band);
}

template <typename T>
BOOL CISBicubicResizeT<T>::ResizeBand3(const ISSourceView<T>& source, ISTargetView<T>& target,
                                       const CISBicubicTable& table, const RECT* band)
{
    return BandLoop<3>(source, target, table, band);
}

template <typename T>
template <UINT Channels>
BOOL CISBicubicResizeT<T>::BandLoop(const ISSourceView<T>& source, ISTargetView<T>& target,
                                    const CISBicubicTable& table, const RECT* band)
{
    const UINT channels = Channels ? Channels : source.samplesPerPixel;
    if (!source.ConstData() || !target.Data() || !target.width || !target.height || !source.width ||
        !source.height || source.ConstData() == target.ConstData() || table.tap0.Count() < target.width ||
        source.samplesPerPixel != channels || target.samplesPerPixel != channels || !ISViewFits(source) ||
        !ISViewFits(target)) {
        this->error = ISErrBadParam;
        return FALSE;
    }
    this->error = ISErrNone;
    if (!band && ISSameGeometry(source, target)) {
        ISCopyImage(source, target);
        return TRUE;
    }
    // Rows are not limited: an enlarged image's last rows lie past the last source row
    // and read it through taps 1 to 3.
    const double ry = static_cast<double>(source.height) / target.height;
    const auto [first, end] = ISBandRows(band, target.height);
    const auto [left, right] = ISBandColumns(band, target.width);
    for (UINT y = first; y < end; ++y) {
        const double v = y * ry;
        double wy[4];
        ISCubicWeights(v - static_cast<UINT>(v), wy);
        UINT taps[4];
        ISBicubicTaps(v, source.height, taps);
        const T* rows[4];
        for (int m = 0; m < 4; ++m)
            rows[m] = source.ConstData() + static_cast<size_t>(taps[m]) * source.stride;
        T* out = target.Data() + static_cast<size_t>(y) * target.stride;
        for (UINT j = left; j < right; ++j) {
            const DWORD o0 = table.tap0[j], o1 = table.tap1[j], o2 = table.tap2[j], o3 = table.tap3[j];
            const double w0 = table.w0[j], w1 = table.w1[j], w2 = table.w2[j], m3 = table.m3[j];
            for (UINT k = 0; k < channels; ++k) {
                double h[4];
                for (int m = 0; m < 4; ++m) {
                    const T* r = rows[m] + k;
                    h[m] = w0 * r[o0] + w1 * r[o1] + w2 * r[o2] - m3 * r[o3];
                }
                const double value = wy[0] * h[0] + wy[1] * h[1] + wy[2] * h[2] + wy[3] * h[3];
                T& sample = out[static_cast<size_t>(j) * channels + k];
                // 8- and 16-bit results are truncated, then limited to the sample range;
                // float and double keep the kernel's overshoot.
                if constexpr (std::is_integral_v<T>)
                    sample = value <= 0 ? 0 : value >= this->maxValue ? this->maxValue : static_cast<T>(value);
                else
                    sample = static_cast<T>(value);
            }
        }
        if (!ISReportProgress(this->hasProgress, y - first, end - first)) {
            this->error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

template class CISBicubicResizeT<unsigned char>;
template class CISBicubicResizeT<unsigned short>;
template class CISBicubicResizeT<float>;
template class CISBicubicResizeT<double>;

} // namespace VevArevoz
