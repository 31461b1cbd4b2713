// The SSE3 and AVX2 bicubic kernels. Each target pixel loads its 4 x 4 neighbourhood as bytes
// (4 bytes of 1-channel samples, or 4 pixels, per source row), widens them to floats
// and weights them with packed multiplies: the 1-channel kernel sums each row's four
// products and then the four rows with horizontal adds, the 3- and 4-channel kernels
// weight whole pixels, all channels at once. No byte outside the source rows is read:
// a 3-channel pixel is loaded as 4 bytes (the fourth, the next pixel's first sample,
// weighted into a lane that is never stored) except at the end of the row, where it is
// loaded 3 bytes at a time.
#include "imaging/resample/BicubicSIMD.h"

#include "imaging/base/CpuFeatures.h"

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
__attribute__((target("sse2,sse3"), always_inline)) inline __m128i LoadPixels(const BYTE* r, DWORD o0, DWORD o1,
                                                                              DWORD o2, DWORD o3, bool wide)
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

// LoadPixels on a processor with AVX2 (and so SSSE3): four neighbouring 3-channel
// pixels with 16 bytes of row from the first on are one load, spread into the lanes.
template <UINT Channels>
__attribute__((target("avx2"), always_inline)) inline __m128i LoadPixelsAVX2(const BYTE* r, const DWORD o[4],
                                                                             bool wide, DWORD rowBytes)
{
    if (Channels == 3 && o[1] == o[0] + 3 && o[2] == o[0] + 6 && o[3] == o[0] + 9 && o[0] + 16 <= rowBytes) {
        const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + o[0])), spread);
    }
    return LoadPixels<Channels>(r, o[0], o[1], o[2], o[3], wide);
}

// The 3- and 4-channel kernel on AVX2: two target pixels at once, the first in the low
// 128-bit half and the second in the high one, each half formed exactly as RowsN forms
// its pixel, so that both give the same bytes. An odd last pixel is computed twice.
template <UINT Channels>
__attribute__((target("avx2"))) void RowsAVX2(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                                              const bicubicSSETables& tables, const RECT* band)
{
    const double ry = static_cast<double>(source.height) / target.height;
    const auto [first, end] = ISBandRows(band, target.height);
    const auto [left, right] = ISBandColumns(band, target.width);
    const __m256i zero = _mm256_setzero_si256();
    const DWORD lastPixel = (source.width - 1) * Channels, rowBytes = source.width * Channels;
    for (UINT y = first; y < end; ++y) {
        const RowTaps row = TapsOfRow(source, ry, y);
        __m256 wy[4];
        for (int m = 0; m < 4; ++m)
            wy[m] = _mm256_set1_ps(row.weights[m]);
        BYTE* out = target.Data() + static_cast<size_t>(y) * target.stride;
        for (UINT x = left; x < right; x += 2) {
            const UINT xs[2] = {x, x + 1 < right ? x + 1 : x};
            DWORD o[2][4];
            bool wide[2];
            for (int k = 0; k < 2; ++k) {
                o[k][0] = tables.tap0[xs[k]];
                o[k][1] = tables.tap1[xs[k]];
                o[k][2] = tables.tap2[xs[k]];
                o[k][3] = tables.tap3[xs[k]];
                wide[k] = o[k][3] < lastPixel;
            }
            const float* wa = tables.weights[xs[0]].w;
            const float* wb = tables.weights[xs[1]].w;
            __m256 wx[4];
            for (int i = 0; i < 4; ++i)
                wx[i] = _mm256_set_m128(_mm_set1_ps(wb[i]), _mm_set1_ps(wa[i]));
            __m256 h[4];
            for (int j = 0; j < 4; ++j) {
                const BYTE* r = row.rows[j];
                const __m256i pixels = _mm256_set_m128i(LoadPixelsAVX2<Channels>(r, o[1], wide[1], rowBytes),
                                                        LoadPixelsAVX2<Channels>(r, o[0], wide[0], rowBytes));
                const __m256i low = _mm256_unpacklo_epi8(pixels, zero), high = _mm256_unpackhi_epi8(pixels, zero);
                const __m256 p0 = _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(low, zero));
                const __m256 p1 = _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(low, zero));
                const __m256 p2 = _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(high, zero));
                const __m256 p3 = _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(high, zero));
                h[j] = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(p0, wx[0]), _mm256_mul_ps(p1, wx[1])),
                                     _mm256_add_ps(_mm256_mul_ps(p2, wx[2]), _mm256_mul_ps(p3, wx[3])));
            }
            const __m256 v = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(h[0], wy[0]), _mm256_mul_ps(h[1], wy[1])),
                                           _mm256_add_ps(_mm256_mul_ps(h[2], wy[2]), _mm256_mul_ps(h[3], wy[3])));
            // Truncated toward zero, then limited to 0..255 by the saturating packs,
            // which work within each half.
            const __m256i words = _mm256_packs_epi32(_mm256_cvttps_epi32(v), zero);
            const __m256i bytes = _mm256_packus_epi16(words, zero);
            const uint32_t pixel[2] = {static_cast<uint32_t>(_mm256_cvtsi256_si32(bytes)),
                                       static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)))};
            std::memcpy(out + static_cast<size_t>(x) * Channels, &pixel[0], Channels);
            if (xs[1] != x)
                std::memcpy(out + static_cast<size_t>(xs[1]) * Channels, &pixel[1], Channels);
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
    if (channels == 1)
        return ISHasFeatures(kKernelFeatures);
    return (channels == 3 || channels == 4) && (ISHasFeatures(kKernelFeatures) || ISHasFeatures(ISCpuAVX2));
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
    // 3 and 4 channels prefer AVX2; no kernel for the channel count, or none the
    // processor can run, is 5.
    const UINT channels = source.samplesPerPixel;
    const bool avx2 = ISHasFeatures(ISCpuAVX2), sse3 = ISHasFeatures(kKernelFeatures);
    if (channels == 1 && sse3)
        return ISBicubicSSE3Rows1(source, target, tables, band);
    if (channels == 3 && (avx2 || sse3))
        return avx2 ? ISBicubicAVX2Rows3(source, target, tables, band)
                    : ISBicubicSSE3Rows3(source, target, tables, band);
    if (channels == 4 && (avx2 || sse3))
        return avx2 ? ISBicubicAVX2Rows4(source, target, tables, band)
                    : ISBicubicSSE3Rows4(source, target, tables, band);
    error = ISErrBadParam;
    return FALSE;
}

bool CISBicubicSIMDOp::KernelMayRun(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                                    const bicubicSSETables* tables, const RECT* band, UINT channels,
                                    DWORD features)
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
    if (!ISHasFeatures(features)) {
        error = ISErrNoSIMD;
        return false;
    }
    return true;
}

BOOL CISBicubicSIMDOp::ISBicubicSSE3Rows1(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                                          const bicubicSSETables* tables, const RECT* band)
{
    if (KernelMayRun(source, target, tables, band, 1, kKernelFeatures))
        Rows1(source, target, *tables, band);
    return error == ISErrNone;
}

BOOL CISBicubicSIMDOp::ISBicubicSSE3Rows3(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                                          const bicubicSSETables* tables, const RECT* band)
{
    if (KernelMayRun(source, target, tables, band, 3, kKernelFeatures))
        RowsN<3>(source, target, *tables, band);
    return error == ISErrNone;
}

BOOL CISBicubicSIMDOp::ISBicubicSSE3Rows4(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                                          const bicubicSSETables* tables, const RECT* band)
{
    if (KernelMayRun(source, target, tables, band, 4, kKernelFeatures))
        RowsN<4>(source, target, *tables, band);
    return error == ISErrNone;
}

BOOL CISBicubicSIMDOp::ISBicubicAVX2Rows3(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                                          const bicubicSSETables* tables, const RECT* band)
{
    if (KernelMayRun(source, target, tables, band, 3, ISCpuAVX2))
        RowsAVX2<3>(source, target, *tables, band);
    return error == ISErrNone;
}

BOOL CISBicubicSIMDOp::ISBicubicAVX2Rows4(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                                          const bicubicSSETables* tables, const RECT* band)
{
    if (KernelMayRun(source, target, tables, band, 4, ISCpuAVX2))
        RowsAVX2<4>(source, target, *tables, band);
    return error == ISErrNone;
}

} // namespace VevArevoz
