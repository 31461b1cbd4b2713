// The SSE3 bicubic kernels. Each target pixel loads its 4 x 4 neighbourhood as bytes
// (4 bytes of 1-channel samples, or 4 pixels, per source row), widens them to floats
// and weights them with packed multiplies: the 1-channel kernel sums each row's four
// products and then the four rows with horizontal adds, the 3- and 4-channel kernels
// weight whole pixels, all channels at once. No byte outside the source rows is read:
// a 3-channel pixel is loaded as 4 bytes (the fourth, the next pixel's first sample,
// weighted into a lane that is never stored) except at the end of the row, where it is
// loaded 3 bytes at a time.
#include "imaging/BicubicSIMD.h"

#include "imaging/CpuFeatures.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VevArevoz {

namespace {

// The kernels' instructions: SSE2 integer widening and packing, SSE3 horizontal adds
// and unaligned loads.
constexpr DWORD kKernelFeatures = ISCpuSSE2 | ISCpuSSE3;

// Target row y's four source rows and weights.
struct RowTaps {
    const BYTE* rows[4];
    float weights[4];
};

RowTaps TapsOfRow(const ISSourceView<BYTE>& source, double ry, UINT y)
{
    const double v = y * ry;
    double w[4];
    ISCubicWeights(v - static_cast<UINT>(v), w);
    UINT taps[4];
    ISBicubicTaps(v, source.height, taps);
    RowTaps result;
    for (int m = 0; m < 4; ++m) {
        result.rows[m] = source.ConstData() + static_cast<size_t>(taps[m]) * source.stride;
        result.weights[m] = static_cast<float>(w[m]);
    }
    return result;
}

uint32_t Load32(const BYTE* p)
{
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}

// Built in a register: a copy of 3 bytes into a 4-byte variable goes through memory
// as two narrow stores and a wide load, which the processor cannot forward.
uint32_t Load24(const BYTE* p)
{
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
}

// Four bytes (the lowest first) as four floats.
__attribute__((target("sse2,sse3"))) __m128 BytesToFloats(uint32_t bytes)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i s = _mm_cvtsi32_si128(static_cast<int>(bytes));
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(s, zero), zero));
}

// The weighted sum of a 4 x 4 neighbourhood of one channel, `rows` holding its four
// rows: ((wy0 h0 + wy1 h1) + (wy2 h2 + wy3 h3)) with each h_j = ((wx0 s0 + wx1 s1) +
// (wx2 s2 + wx3 s3)) of its row, in the lowest lane.
__attribute__((target("sse2,sse3"))) __m128 WeightedSum(const __m128 rows[4], __m128 wx, __m128 wy)
{
    const __m128 h = _mm_hadd_ps(_mm_hadd_ps(_mm_mul_ps(rows[0], wx), _mm_mul_ps(rows[1], wx)),
                                 _mm_hadd_ps(_mm_mul_ps(rows[2], wx), _mm_mul_ps(rows[3], wx)));
    const __m128 v = _mm_mul_ps(h, wy);
    const __m128 pairs = _mm_hadd_ps(v, v);
    return _mm_hadd_ps(pairs, pairs);
}

// The lowest lane rounded in the processor's rounding mode (to nearest, ties to even)
// and limited to 0..255.
__attribute__((target("sse2,sse3"))) BYTE RoundToByte(__m128 v)
{
    return static_cast<BYTE>(std::clamp(_mm_cvtss_si32(v), 0, 255));
}

__attribute__((target("sse2,sse3"))) void Rows1(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                                                const bicubicSSETables& tables, const RECT* band)
{
    const double ry = static_cast<double>(source.height) / target.height;
    const auto [first, end] = ISBandRows(band, target.height);
    const auto [left, right] = ISBandColumns(band, target.width);
    for (UINT y = first; y < end; ++y) {
        const RowTaps row = TapsOfRow(source, ry, y);
        const __m128 wy = _mm_loadu_ps(row.weights);
        BYTE* out = target.Data() + static_cast<size_t>(y) * target.stride;
        for (UINT x = left; x < right; ++x) {
            const DWORD o0 = tables.tap0[x], o1 = tables.tap1[x], o2 = tables.tap2[x], o3 = tables.tap3[x];
            const __m128 wx = _mm_loadu_ps(tables.weights[x].w);
            const bool together = o1 == o0 + 1 && o2 == o0 + 2 && o3 == o0 + 3;
            __m128 p[4];
            for (int j = 0; j < 4; ++j) {
                const BYTE* r = row.rows[j];
                const uint32_t bytes = together ? Load32(r + o0)
                                                : r[o0] | static_cast<uint32_t>(r[o1]) << 8 |
                                                      static_cast<uint32_t>(r[o2]) << 16 |
                                                      static_cast<uint32_t>(r[o3]) << 24;
                p[j] = BytesToFloats(bytes);
            }
            out[x] = RoundToByte(WeightedSum(p, wx, wy));
        }
    }
}

// Four pixels of Channels (3 or 4) samples, one per lane. The fourth sample of a
// 3-channel pixel is the byte after it when `wide` (the pixels are not the row's last),
// else 0.
template <UINT Channels>
__attribute__((target("sse2,sse3"))) __m128i LoadPixels(const BYTE* r, DWORD o0, DWORD o1, DWORD o2, DWORD o3,
                                                        bool wide)
{
    if (Channels == 4 && o1 == o0 + 4 && o2 == o0 + 8 && o3 == o0 + 12)
        return _mm_lddqu_si128(reinterpret_cast<const __m128i*>(r + o0));
    if (Channels == 4 || wide)
        return _mm_setr_epi32(static_cast<int>(Load32(r + o0)), static_cast<int>(Load32(r + o1)),
                              static_cast<int>(Load32(r + o2)), static_cast<int>(Load32(r + o3)));
    return _mm_setr_epi32(static_cast<int>(Load24(r + o0)), static_cast<int>(Load24(r + o1)),
                          static_cast<int>(Load24(r + o2)), static_cast<int>(Load24(r + o3)));
}

template <UINT Channels>
__attribute__((target("sse2,sse3"))) void RowsN(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                                                const bicubicSSETables& tables, const RECT* band)
{
    const double ry = static_cast<double>(source.height) / target.height;
    const auto [first, end] = ISBandRows(band, target.height);
    const auto [left, right] = ISBandColumns(band, target.width);
    const __m128i zero = _mm_setzero_si128();
    // Pixels before the row's last one are followed by at least 3 more bytes.
    const DWORD lastPixel = (source.width - 1) * Channels;
    for (UINT y = first; y < end; ++y) {
        const RowTaps row = TapsOfRow(source, ry, y);
        __m128 wy[4];
        for (int m = 0; m < 4; ++m)
            wy[m] = _mm_set1_ps(row.weights[m]);
        BYTE* out = target.Data() + static_cast<size_t>(y) * target.stride;
        for (UINT x = left; x < right; ++x) {
            const DWORD o0 = tables.tap0[x], o1 = tables.tap1[x], o2 = tables.tap2[x], o3 = tables.tap3[x];
            const bool wide = o3 < lastPixel; // taps never decrease
            const float* w = tables.weights[x].w;
            const __m128 wx0 = _mm_set1_ps(w[0]), wx1 = _mm_set1_ps(w[1]), wx2 = _mm_set1_ps(w[2]),
                         wx3 = _mm_set1_ps(w[3]);
            __m128 h[4];
            for (int j = 0; j < 4; ++j) {
                const __m128i pixels = LoadPixels<Channels>(row.rows[j], o0, o1, o2, o3, wide);
                const __m128i low = _mm_unpacklo_epi8(pixels, zero), high = _mm_unpackhi_epi8(pixels, zero);
                const __m128 p0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero));
                const __m128 p1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero));
                const __m128 p2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero));
                const __m128 p3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero));
                h[j] = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p0, wx0), _mm_mul_ps(p1, wx1)),
                                  _mm_add_ps(_mm_mul_ps(p2, wx2), _mm_mul_ps(p3, wx3)));
            }
            const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(h[0], wy[0]), _mm_mul_ps(h[1], wy[1])),
                                        _mm_add_ps(_mm_mul_ps(h[2], wy[2]), _mm_mul_ps(h[3], wy[3])));
            // Truncated toward zero, then limited to 0..255 by the saturating packs.
            const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(v), zero);
            const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, zero)));
            std::memcpy(out + static_cast<size_t>(x) * Channels, &bytes, Channels);
        }
    }
}

} // namespace

// ---- The single-sample calculator --------------------------------------------------

namespace {

void WeightsOfFraction(float position, float weights[4])
{
    const float d = position - std::trunc(position);
    double w[4];
    ISCubicWeights(d, w);
    for (int k = 0; k < 4; ++k)
        weights[k] = static_cast<float>(w[k]);
}

__attribute__((target("sse2,sse3"))) BYTE ApplyBytes(const BYTE samples[16], const float* wx, const float* wy)
{
    __m128 rows[4];
    for (int j = 0; j < 4; ++j)
        rows[j] = BytesToFloats(Load32(samples + 4 * j));
    return RoundToByte(WeightedSum(rows, _mm_loadu_ps(wx), _mm_loadu_ps(wy)));
}

__attribute__((target("sse2,sse3"))) float ApplyFloats(const float samples[16], const float* wx, const float* wy)
{
    __m128 rows[4];
    for (int j = 0; j < 4; ++j)
        rows[j] = _mm_loadu_ps(samples + 4 * j);
    return _mm_cvtss_f32(WeightedSum(rows, _mm_loadu_ps(wx), _mm_loadu_ps(wy)));
}

} // namespace

void CISBiCubicCalcSSE::SetFractions(float x, float y)
{
    SetXFraction(x);
    SetYFraction(y);
}

void CISBiCubicCalcSSE::SetXFraction(float x)
{
    WeightsOfFraction(x, m_xWeights);
}

void CISBiCubicCalcSSE::SetYFraction(float y)
{
    WeightsOfFraction(y, m_yWeights);
}

float CISBiCubicCalcSSE::ApplyFloat(const float samples[16])
{
    return ApplyFloats(samples, m_xWeights, m_yWeights);
}

BYTE CISBiCubicCalcSSE::SetXWeightsAndApply8(const BYTE samples[16], const float weights[4])
{
    std::memcpy(m_xWeights, weights, sizeof m_xWeights);
    return Apply8(samples);
}

BYTE CISBiCubicCalcSSE::Apply8(const BYTE samples[16])
{
    return ApplyBytes(samples, m_xWeights, m_yWeights);
}

bool ISBicubicColumnTable(UINT sourceWidth, UINT targetWidth, UINT channels, bicubicSSETables& tables)
{
    CISArray<DWORD>* taps[] = {&tables.tap0, &tables.tap1, &tables.tap2, &tables.tap3};
    bool held = sourceWidth != 0 && targetWidth != 0 && tables.weights.Resize(targetWidth);
    for (auto* a : taps)
        held = held && a->Resize(targetWidth);
    if (!held) {
        for (auto* a : taps)
            a->Free();
        tables.weights.Free();
        return false;
    }
    const double scale = static_cast<double>(sourceWidth) / targetWidth;
    for (UINT i = 0; i < targetWidth; ++i) {
        double w[4];
        UINT column[4];
        ISBicubicColumn(i, scale, sourceWidth, w, column);
        for (int k = 0; k < 4; ++k)
            tables.weights[i].w[k] = static_cast<float>(w[k]);
        for (int t = 0; t < 4; ++t)
            (*taps[t])[i] = column[t] * channels;
    }
    return true;
}

bool ISBicubicSIMDUsable(const CISImgBufBase<BYTE>& source)
{
    const UINT channels = source.samplesPerPixel;
    return (channels == 1 || channels == 3 || channels == 4) && ISHasFeatures(kKernelFeatures);
}

BOOL CISBicubicSIMDOp::ISBicubicSIMDResize(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target, UINT flags)
{
    if (source.samplesPerPixel != target.samplesPerPixel || !source.ConstData() || !target.Data()) {
        error = ISErrBadParam;
        return FALSE;
    }
    if (!ISBicubicSIMDUsable(source)) {
        error = ISErrNoSIMD;
        return FALSE;
    }
    bicubicSSETables tables;
    if (!ISBicubicColumnTable(source.width, target.width, source.samplesPerPixel, tables)) {
        // A zero width is the kernel's to refuse; otherwise there is no memory.
        if (source.width && target.width) {
            error = ISErrNoMemory;
            return FALSE;
        }
    }
    error = ISErrNone;
    // The pool is asked about the width while the cut is by rows. Equal geometries are
    // one copy on this thread: bands would copy the same rows.
    if (ISSameGeometry(source, target) || !ISCutIntoBands(flags, target.width))
        return ISBicubicSIMDKernel(source, target, &tables, nullptr);
    error = ISRunBands<bicubicSSEThreadData>(&ISBicubicSIMDThreadProc, true, target.width, target.height,
                                             [&](bicubicSSEThreadData& job, const RECT* band) {
                                                 job.source = &source;
                                                 job.target = &target;
                                                 job.flags = flags;
                                                 job.band = band;
                                                 job.tables = &tables;
                                             });
    return error == ISErrNone;
}

int CISBicubicSIMDOp::ISBicubicSIMDThreadProc(CISThreadData* data)
{
    if (!data)
        return 0;
    auto* job = static_cast<bicubicSSEThreadData*>(data);
    if (job->hasProgress)
        ISSetProgressCallback(&ISJobProgressHook, job);
    CISBicubicSIMDOp op;
    op.ISBicubicSIMDKernel(*job->source, *job->target, job->tables, job->band);
    job->jobError = op.error;
    ISSetProgressCallback(nullptr, nullptr);
    return 0;
}

BOOL CISBicubicSIMDOp::ISBicubicSIMDKernel(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                                           const bicubicSSETables* tables, const RECT* band)
{
    if (!ISHasFeatures(kKernelFeatures)) {
        error = ISErrBadParam;
        return FALSE;
    }
    switch (source.samplesPerPixel) {
    case 1:
        return ISBicubicSSE3Rows1(source, target, tables, band);
    case 3:
        return ISBicubicSSE3Rows3(source, target, tables, band);
    case 4:
        return ISBicubicSSE3Rows4(source, target, tables, band);
    default:
        error = ISErrBadParam;
        return FALSE;
    }
}

bool CISBicubicSIMDOp::KernelMayRun(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                                    const bicubicSSETables* tables, const RECT* band, UINT channels)
{
    error = ISErrNone;
    if (!source.ConstData() || !target.Data() || !tables || tables->weights.Count() < target.width ||
        !source.width || !source.height || !target.width || !target.height || source.samplesPerPixel != channels ||
        target.samplesPerPixel != channels || source.ConstData() == target.ConstData() || !ISViewFits(source) ||
        !ISViewFits(target)) {
        error = ISErrBadParam;
        return false;
    }
    if (!band && ISSameGeometry(source, target)) {
        ISCopyImage(source, target);
        return false;
    }
    if (!ISHasFeatures(kKernelFeatures)) {
        error = ISErrNoSIMD;
        return false;
    }
    return true;
}

BOOL CISBicubicSIMDOp::ISBicubicSSE3Rows1(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                                          const bicubicSSETables* tables, const RECT* band)
{
    if (KernelMayRun(source, target, tables, band, 1))
        Rows1(source, target, *tables, band);
    return error == ISErrNone;
}

BOOL CISBicubicSIMDOp::ISBicubicSSE3Rows3(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                                          const bicubicSSETables* tables, const RECT* band)
{
    if (KernelMayRun(source, target, tables, band, 3))
        RowsN<3>(source, target, *tables, band);
    return error == ISErrNone;
}

BOOL CISBicubicSIMDOp::ISBicubicSSE3Rows4(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                                          const bicubicSSETables* tables, const RECT* band)
{
    if (KernelMayRun(source, target, tables, band, 4))
        RowsN<4>(source, target, *tables, band);
    return error == ISErrNone;
}

} // namespace VevArevoz
