// The resizer family behind the dispatchers of Resize.h: one class per algorithm and
// sample type (8-bit, 16-bit, float, double), each with a Run that either resizes the
// whole target on the calling thread or cuts it into bands for the worker pool, where
// each job builds its own resizer and runs the band core. Also what the resizers share:
// view checks, the image copy of equal geometries and the pool batch.
//
// A resizer raises the calling thread's nesting depth while it lives, so a top-level
// resize reports progress per target row of its band and one run inside another
// operation stays silent.
#pragma once

#include "imaging/Errors.h"
#include "imaging/base/Array.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ThreadPool.h"
#include "imaging/base/ThreadState.h"

#include <utility>

namespace VevArevoz {

template <typename T>
using ISSourceView = CISImgBufExternConst<T>;
template <typename T>
using ISTargetView = CISImgBufExtern<T>;

template <typename T>
class CISResizeBaseT {
public:
    CISResizeBaseT();
    virtual ~CISResizeBaseT() = default;
    CISResizeBaseT(const CISResizeBaseT&) = delete;
    CISResizeBaseT& operator=(const CISResizeBaseT&) = delete;

    virtual BOOL Run(const ISSourceView<T>& source, ISTargetView<T>& target, UINT flags) = 0;

    CISCallScope nestingToken; // one level of nesting depth for the resizer's lifetime
    int error = 0;
    BYTE hasProgress;          // the constructing thread had a progress callback
    T maxValue;                // 255, 65535, FLT_MAX or DBL_MAX
};

// Nearest neighbour (mode 18): copies samples, never mixes them; always on the calling
// thread, flags unused.
template <typename T>
class CISSimpleResize : public CISResizeBaseT<T> {
public:
    BOOL Run(const ISSourceView<T>& source, ISTargetView<T>& target, UINT flags) override;
};

// The bilinear column map: per target column the fraction of its source position and
// its left source column (limited to the last). Both arrays stay empty when either
// cannot be had.
void ISBuildBilinearMap(UINT targetExtent, UINT sourceExtent, CISArray<double>& weights, CISArray<DWORD>& indices);
// The 1-bit column map: the fraction in 256ths and the whole part of the position, not
// limited.
void ISBuildBilinearMap1Bit(UINT targetExtent, UINT sourceExtent, CISArray<DWORD>& fractions,
                            CISArray<DWORD>& indices);

// Bilinear (mode 16), cut by target rows. The 8-bit resizer also resizes 1-bit rows
// (views of 0 samples per pixel and byte strides), thresholding the mix back to bits.
template <typename T>
class CISImgResizeBilinearT : public CISResizeBaseT<T> {
public:
    struct bilinThreadData : CISThreadData {
        const ISSourceView<T>* source = nullptr;
        ISTargetView<T>* target = nullptr;
        const RECT* band = nullptr;
        const CISArray<double>* weights = nullptr;
        const CISArray<DWORD>* indices = nullptr;
    };
    struct bilinOneBitThreadData : CISThreadData {
        const ISSourceView<T>* source = nullptr;
        ISTargetView<T>* target = nullptr;
        const RECT* band = nullptr;
        const CISArray<DWORD>* fractions = nullptr;
        const CISArray<DWORD>* indices = nullptr;
    };

    BOOL Run(const ISSourceView<T>& source, ISTargetView<T>& target, UINT flags) override;
    BOOL ResizeBand(const ISSourceView<T>& source, ISTargetView<T>& target, const RECT* band,
                    const CISArray<double>& weights, const CISArray<DWORD>& indices);
    static int ThreadProc(CISThreadData* data);

    // The 1-bit form, of the 8-bit resizer only.
    BOOL RunOneBit(const ISSourceView<T>& source, ISTargetView<T>& target, UINT flags);
    BOOL ResizeBandOneBit(const ISSourceView<T>& source, ISTargetView<T>& target, const RECT* band,
                          const CISArray<DWORD>& fractions, const CISArray<DWORD>& indices);
    static int OneBitThreadProc(CISThreadData* data);
};

template <>
BOOL CISImgResizeBilinearT<unsigned char>::RunOneBit(const ISSourceView<unsigned char>& source,
                                                     ISTargetView<unsigned char>& target, UINT flags);
template <>
BOOL CISImgResizeBilinearT<unsigned char>::ResizeBandOneBit(const ISSourceView<unsigned char>& source,
                                                            ISTargetView<unsigned char>& target, const RECT* band,
                                                            const CISArray<DWORD>& fractions,
                                                            const CISArray<DWORD>& indices);
template <>
int CISImgResizeBilinearT<unsigned char>::OneBitThreadProc(CISThreadData* data);

// Decimation by boxes of k x k samples (mode 14; mode 15 with whole factors), cut by
// target rows. Only reduces.
template <typename T>
class CISImgDecimateT : public CISResizeBaseT<T> {
public:
    struct decimateThreadData : CISThreadData {
        const ISSourceView<T>* source = nullptr;
        ISTargetView<T>* target = nullptr;
        UINT flags = 0;
        const RECT* band = nullptr;
    };

    BOOL Run(const ISSourceView<T>& source, ISTargetView<T>& target, UINT flags) override;
    BOOL ResizeBand(const ISSourceView<T>& source, ISTargetView<T>& target, UINT flags, const RECT* band);
    static int ThreadProc(CISThreadData* data);
};

// The spans of `count` targets along an extent of `sourceExtent` samples, target i
// covering [i f, (i + 1) f): its first sample, its end (exclusive), the covered parts
// of its first and last samples and their total. A span end within 1e-9 of a whole
// number is taken as that number, so that rounding never adds a sliver of the next
// sample or drops a whole one, and ends are limited to the extent.
void ISBuildAreaSpans(UINT count, double f, UINT sourceExtent, CISArray<DWORD>& starts, CISArray<DWORD>& ends,
                      CISArray<double>& firstWeights, CISArray<double>& lastWeights, CISArray<double>& totalWeights);

// The filter-kernel resizer of modes 0 to 13 over interleaved 8-bit samples (the mode
// is the kernel id). It is no CISResizeBaseT: the CISFilterResize it drives raises the
// nesting depth itself, so a top-level resize still reports progress.
class CISImgFilterResizeT {
public:
    explicit CISImgFilterResizeT(int id) : kernelId(id) {}
    // 17 when source and target channel counts differ; else the resampler's code.
    BOOL Run(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target, UINT flags);

    int error = 0;
    int kernelId;
};

// Decimation over the exact area a target sample covers (mode 15), cut by target rows.
// Only reduces.
template <typename T>
class CISImgDecimateExT : public CISResizeBaseT<T> {
public:
    using decimateThreadData = typename CISImgDecimateT<T>::decimateThreadData;

    BOOL Run(const ISSourceView<T>& source, ISTargetView<T>& target, UINT flags) override;
    BOOL ResizeBand(const ISSourceView<T>& source, ISTargetView<T>& target, UINT flags, const RECT* band);
    static int ThreadProc(CISThreadData* data);
};

// The cubic convolution kernel (a = -1) for the fraction d of a source position: the
// weights of the samples at distances 1 + d, d, 1 - d and 2 - d; they sum to 1.
inline void ISCubicWeights(double d, double w[4])
{
    w[0] = -d * (1 - d) * (1 - d);
    w[1] = 1 - 2 * d * d + d * d * d;
    w[2] = d * (1 + d - d * d);
    w[3] = -(d * d * (1 - d));
}

// The four source samples of a bicubic position p along an extent of n samples: the
// ones around trunc(p), near the edges repeating the nearest sample inside. Taps 2 and
// 3 fall back one sample earlier than tap 1 does.
inline void ISBicubicTaps(double p, UINT n, UINT taps[4])
{
    const int64_t l = static_cast<int64_t>(p);
    const double last = static_cast<double>(n) - 1;
    taps[0] = p < 1 ? 0 : static_cast<UINT>(l - 1);
    taps[1] = p >= last ? n - 1 : static_cast<UINT>(l);
    taps[2] = p >= last - 1 ? taps[1] : static_cast<UINT>(l + 1);
    taps[3] = p >= last - 2 ? taps[2] : static_cast<UINT>(l + 2);
}

// Target column i's kernel weights and four source columns, at position i x scale
// limited to the last source column (columns past it repeat it exactly).
inline void ISBicubicColumn(UINT i, double scale, UINT sourceWidth, double weights[4], UINT taps[4])
{
    const double x = ISClamp<double>(i * scale, 0, sourceWidth - 1.0);
    ISCubicWeights(x - static_cast<UINT>(x), weights);
    ISBicubicTaps(x, sourceWidth, taps);
}

// The column table of the bicubic resizer: per target column the sample offsets of its
// four source columns and the kernel weights w0, w1, w2 and the magnitude of w3 (which
// is never positive).
struct CISBicubicTable {
    CISArray<DWORD> tap0, tap1, tap2, tap3;
    CISArray<double> w0, w1, w2, m3;
};

// 0, or 1 when an array of the table could not be had.
int ISBuildBicubicTable(UINT sourceWidth, UINT targetWidth, UINT channels, CISBicubicTable& table);

// Bicubic (mode 17), cut by target columns.
template <typename T>
class CISBicubicResizeT : public CISResizeBaseT<T> {
public:
    struct bicubicThreadData : CISThreadData {
        const ISSourceView<T>* source = nullptr;
        ISTargetView<T>* target = nullptr;
        UINT flags = 0;
        const CISBicubicTable* table = nullptr;
        const RECT* band = nullptr;
    };

    BOOL Run(const ISSourceView<T>& source, ISTargetView<T>& target, UINT flags) override;
    BOOL ResizeBand(const ISSourceView<T>& source, ISTargetView<T>& target, const CISBicubicTable& table,
                    const RECT* band);
    // The same values for exactly 3 channels, the channel loop unrolled.
    BOOL ResizeBand3(const ISSourceView<T>& source, ISTargetView<T>& target, const CISBicubicTable& table,
                     const RECT* band);
    static int ThreadProc(CISThreadData* data);

private:
    // The band's rows and columns; Channels is the channel count, or 0 to take it from
    // the source.
    template <UINT Channels>
    BOOL BandLoop(const ISSourceView<T>& source, ISTargetView<T>& target, const CISBicubicTable& table,
                  const RECT* band);
};

// ---- Shared by the resizers (ResizeCommon.cpp) -------------------------------------

// The step between the source positions of neighbouring targets, for the bilinear
// resizers: source / target when reducing (or keeping the size), (source - source /
// target) / target when enlarging, so that the last target lands inside the last
// source sample.
inline double ISBilinearRatio(UINT source, UINT target)
{
    const double s = source;
    return source >= target ? s / target : (s - s / target) / target;
}

// A view whose rows hold `samplesPerPixel` x width samples (1-bit views, of 0 samples
// per pixel: (width + 7) / 8 bytes) and whose stride x height bytes stay within the
// library's largest block, so that every offset fits the address space.
template <typename T>
bool ISViewFits(const CISImgBufBase<T>& view)
{
    const uint64_t row = view.samplesPerPixel ? static_cast<uint64_t>(view.samplesPerPixel) * view.width
                                              : (static_cast<uint64_t>(view.width) + 7) / 8;
    return row <= view.stride && static_cast<uint64_t>(view.stride) * view.height * sizeof(T) <= kISMaxOutputBytes;
}

template <typename T>
bool ISSameGeometry(const CISImgBufBase<T>& source, const CISImgBufBase<T>& target)
{
    return source.width == target.width && source.height == target.height && source.stride == target.stride;
}

// Copies stride x height samples (padding included).
template <typename T>
void ISCopyImage(const ISSourceView<T>& source, ISTargetView<T>& target);

// The rows [first, end) a band covers, or all rows without a band.
inline std::pair<UINT, UINT> ISBandRows(const RECT* band, UINT height)
{
    return band ? std::pair<UINT, UINT>(static_cast<UINT>(band->top), static_cast<UINT>(band->bottom))
                : std::pair<UINT, UINT>(0, height);
}
inline std::pair<UINT, UINT> ISBandColumns(const RECT* band, UINT width)
{
    return band ? std::pair<UINT, UINT>(static_cast<UINT>(band->left), static_cast<UINT>(band->right))
                : std::pair<UINT, UINT>(0, width);
}

// The library pool's RunJobs.
int ISRunPoolJobs(ISJobProc proc, CISArray<CISThreadData*>& jobs);

// Cuts the target into `slices` row (or column) bands, ISGetSliceCount() unless given,
// fills one record of type Record per band with fill(record, band) and runs them on the
// pool. The pool's code, or 1 when the records cannot be had.
template <typename Record, typename Fill>
int ISRunBands(ISJobProc proc, bool byRows, UINT width, UINT height, Fill&& fill, UINT slices = ISGetSliceCount())
{
    CISArray<Record> records;
    CISArray<CISThreadData*> jobs;
    CISArray<RECT> bands;
    if (byRows)
        ISSplitRows(bands, width, height, slices);
    else
        ISSplitColumns(bands, width, height, slices);
    if (!records.Resize(slices) || !jobs.Resize(slices) || bands.Count() != slices)
        return ISErrNoMemory;
    for (UINT i = 0; i < slices; ++i) {
        fill(records[i], &bands[i]);
        jobs[i] = &records[i];
    }
    return ISRunPoolJobs(proc, jobs);
}

// The job procedure of every resizer family: the job's progress hook installed, a
// resizer of the family built on the worker (raising its depth to 1), band(resizer,
// record) run, and the resizer's code stored as the job error.
template <typename Resizer, typename Record, typename Band>
int ISResizeJob(CISThreadData* data, Band&& band)
{
    if (!data)
        return 0;
    auto* record = static_cast<Record*>(data);
    if (record->hasProgress)
        ISSetProgressCallback(&ISJobProgressHook, record);
    {
        Resizer resizer;
        band(resizer, *record);
        record->jobError = resizer.error;
        ISSetProgressCallback(nullptr, nullptr);
    }
    return 0;
}

} // namespace VevArevoz
