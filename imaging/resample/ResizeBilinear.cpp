// Bilinear resize: every target sample mixes the four source samples around its source
// position; the 1-bit form mixes unpacked bits in integer 256ths and thresholds the mix
// back to a bit.
#include "imaging/resample/ResizeBase.h"

#include "imaging/base/ImgOp.h"

#include <algorithm>
#include <cmath>

namespace VevArevoz {

void ISBuildBilinearMap(UINT targetExtent, UINT sourceExtent, CISArray<double>& weights, CISArray<DWORD>& indices)
{
    if (!weights.Resize(targetExtent) || !indices.Resize(targetExtent)) {
        weights.Free();
        indices.Free();
        return;
    }
    const double ratio = ISBilinearRatio(sourceExtent, targetExtent);
    for (UINT i = 0; i < targetExtent; ++i) {
        const double x = i * ratio;
        const double whole = std::trunc(x);
        weights[i] = x - whole;
        indices[i] = std::min<DWORD>(static_cast<DWORD>(whole), sourceExtent - 1);
    }
}

void ISBuildBilinearMap1Bit(UINT targetExtent, UINT sourceExtent, CISArray<DWORD>& fractions, CISArray<DWORD>& indices)
{
    if (!fractions.Resize(targetExtent) || !indices.Resize(targetExtent)) {
        fractions.Free();
        indices.Free();
        return;
    }
    const double ratio = ISBilinearRatio(sourceExtent, targetExtent);
    for (UINT i = 0; i < targetExtent; ++i) {
        const double x = i * ratio;
        const double whole = std::trunc(x);
        fractions[i] = static_cast<DWORD>((x - whole) * 256);
        indices[i] = static_cast<DWORD>(whole);
    }
}

template <typename T>
BOOL CISImgResizeBilinearT<T>::Run(const ISSourceView<T>& source, ISTargetView<T>& target, UINT flags)
{
    CISArray<double> weights;
    CISArray<DWORD> indices;
    ISBuildBilinearMap(target.width, source.width, weights, indices);
    // Equal geometries are one copy on this thread: bands would copy the same rows.
    if (ISSameGeometry(source, target) || !ISCutIntoBands(flags, target.height))
        return ResizeBand(source, target, nullptr, weights, indices);
    this->error = ISRunBands<bilinThreadData>(&ThreadProc, true, target.width, target.height,
                                              [&](bilinThreadData& job, const RECT* band) {
                                                  job.source = &source;
                                                  job.target = &target;
                                                  job.band = band;
                                                  job.weights = &weights;
                                                  job.indices = &indices;
                                              });
    return this->error == ISErrNone;
}

template <typename T>
int CISImgResizeBilinearT<T>::ThreadProc(CISThreadData* data)
{
    return ISResizeJob<CISImgResizeBilinearT<T>, bilinThreadData>(data, [](auto& resizer, bilinThreadData& job) {
        resizer.ResizeBand(*job.source, *job.target, job.band, *job.weights, *job.indices);
    });
}

template <typename T>
BOOL CISImgResizeBilinearT<T>::ResizeBand(const ISSourceView<T>& source, ISTargetView<T>& target, const RECT* band,
                                          const CISArray<double>& weights, const CISArray<DWORD>& indices)
{
    const UINT channels = source.samplesPerPixel;
    if (!source.width || !source.height || !target.width || !target.height || !target.samplesPerPixel ||
        target.samplesPerPixel != channels || !source.ConstData() || !target.Data() || weights.Count() < target.width ||
        indices.Count() < target.width || !ISViewFits(source) || !ISViewFits(target)) {
        this->error = ISErrBadParam;
        return FALSE;
    }
    this->error = ISErrNone;
    if (!band && ISSameGeometry(source, target)) {
        ISCopyImage(source, target);
        return TRUE;
    }
    const double ry = ISBilinearRatio(source.height, target.height);
    const auto [first, end] = ISBandRows(band, target.height);
    const T* in = source.ConstData();
    for (UINT y = first; y < end; ++y) {
        const double v = y * ry;
        const double u = std::trunc(v);
        const double t = v - u;
        const UINT r0 = std::min(static_cast<UINT>(u), source.height - 1);
        const UINT r1 = std::min(r0 + 1, source.height - 1);
        const T* upper = in + static_cast<size_t>(r0) * source.stride;
        const T* lower = in + static_cast<size_t>(r1) * source.stride;
        T* out = target.Data() + static_cast<size_t>(y) * target.stride;
        for (UINT j = 0; j < target.width; ++j) {
            const size_t c0 = static_cast<size_t>(indices[j]) * channels;
            const size_t c1 = static_cast<size_t>(std::min<DWORD>(indices[j] + 1, source.width - 1)) * channels;
            const double d = weights[j];
            for (UINT k = 0; k < channels; ++k) {
                const double value = (1 - t) * (1 - d) * upper[c0 + k] + (1 - t) * d * upper[c1 + k] +
                                     t * d * lower[c1 + k] + t * (1 - d) * lower[c0 + k];
                // Between the four samples, so 8- and 16-bit values only lose their
                // fraction.
                out[static_cast<size_t>(j) * channels + k] = static_cast<T>(value);
            }
        }
        if (!ISReportProgress(this->hasProgress, y - first, end - first)) {
            this->error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

template <>
BOOL CISImgResizeBilinearT<BYTE>::RunOneBit(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target, UINT flags)
{
    CISArray<DWORD> fractions, indices;
    ISBuildBilinearMap1Bit(target.width, source.width, fractions, indices);
    if (!ISCutIntoBands(flags, target.height))
        return ResizeBandOneBit(source, target, nullptr, fractions, indices);
    this->error = ISRunBands<bilinOneBitThreadData>(&OneBitThreadProc, true, target.width, target.height,
                                                    [&](bilinOneBitThreadData& job, const RECT* band) {
                                                        job.source = &source;
                                                        job.target = &target;
                                                        job.band = band;
                                                        job.fractions = &fractions;
                                                        job.indices = &indices;
                                                    });
    return this->error == ISErrNone;
}

template <>
int CISImgResizeBilinearT<BYTE>::OneBitThreadProc(CISThreadData* data)
{
    return ISResizeJob<CISImgResizeBilinearT<BYTE>, bilinOneBitThreadData>(
        data, [](auto& resizer, bilinOneBitThreadData& job) {
            resizer.ResizeBandOneBit(*job.source, *job.target, job.band, *job.fractions, *job.indices);
        });
}

template <>
BOOL CISImgResizeBilinearT<BYTE>::ResizeBandOneBit(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                                                   const RECT* band, const CISArray<DWORD>& fractions,
                                                   const CISArray<DWORD>& indices)
{
    if (!source.ConstData() || !target.Data() || !target.width || !target.height || !source.width || !source.height ||
        source.ConstData() == target.ConstData() || fractions.Count() < target.width ||
        indices.Count() < target.width || !ISViewFits(source) || !ISViewFits(target)) {
        this->error = ISErrBadParam;
        return FALSE;
    }
    this->error = ISErrNone;
    const double ry = ISBilinearRatio(source.height, target.height);
    // The two source rows around the position and the target row, one byte per pixel.
    CISArray<BYTE> upper(source.width), lower(source.width), row(target.width);
    if (upper.IsEmpty() || lower.IsEmpty() || row.IsEmpty()) {
        this->error = ISErrNoMemory;
        return FALSE;
    }
    CISImgOp bits;
    const auto [first, end] = ISBandRows(band, target.height);
    for (UINT y = first; y < end; ++y) {
        const double v = y * ry;
        const double u = std::trunc(v);
        const double t = v - u;
        const UINT fy = static_cast<UINT>(t * 256);
        const UINT fy1 = static_cast<UINT>((1 - t) * 256);
        const UINT r0 = std::min(static_cast<UINT>(u), source.height - 1);
        const UINT r1 = std::min(r0 + 1, source.height - 1);
        bits.ISUnpackNBitRowTo8Bit(source.ConstData() + static_cast<size_t>(r0) * source.stride, source.width, 0, 1,
                                   upper.Data());
        bits.ISUnpackNBitRowTo8Bit(source.ConstData() + static_cast<size_t>(r1) * source.stride, source.width, 0, 1,
                                   lower.Data());
        for (UINT j = 0; j < target.width; ++j) {
            const UINT fx = fractions[j];
            const UINT p = std::min<DWORD>(indices[j], source.width - 1);
            const UINT q = std::min<DWORD>(indices[j] + 1, source.width - 1);
            const UINT a = upper[p], b = upper[q], c = lower[p], d = lower[q];
            const UINT set = a + b + c + d;
            // The weights sum to at most 65536: a pixel becomes 1 when more than half
            // of its weight lies on set bits.
            row[j] = set == 0   ? 0
                     : set == 4 ? 1
                                : a * (256 - fx) * fy1 + b * fx * fy1 + c * (256 - fx) * fy + d * fx * fy > 0x8000;
        }
        bits.ISPackBitsRows(row.Data(), target.width, 1, target.width,
                            target.Data() + static_cast<size_t>(y) * target.stride, 1, TRUE, target.stride);
        if (!ISReportProgress(this->hasProgress, y - first, end - first)) {
            this->error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

template class CISImgResizeBilinearT<unsigned char>;
template class CISImgResizeBilinearT<unsigned short>;
template class CISImgResizeBilinearT<float>;
template class CISImgResizeBilinearT<double>;

} // namespace VevArevoz
