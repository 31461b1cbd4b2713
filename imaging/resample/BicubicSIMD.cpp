// The SSE3 and AVX2 bicubic kernels, in two passes over a band of target rows. The
// horizontal pass weights each source row the band needs once: for every target column
// of the band, the four source pixels of its taps are loaded as bytes, widened to floats
// and weighted, giving one float per target sample. The vertical pass weights four such
// rows into a target row, 8 or 16 samples at a time, and rounds (1 channel) or truncates
// (3 and 4) into bytes. A ring of four rows keeps each weighted source row for every
// target row that reads it, so that an enlarged image weights each source row once.
//
// Both passes form the sums in the order the header gives, in single precision with
// products and sums rounded separately (no fused multiply-add), so that every kernel
// gives the same bytes as the single-sample sum. No byte outside the source rows is
// read: a 3-channel pixel is loaded as 4 bytes (the fourth, the next pixel's first
// sample, weighted into a lane that is never stored) except at the end of the row,
// where it is loaded 3 bytes at a time.
#include "imaging/resample/BicubicSIMD.h"

#include "imaging/base/CpuFeatures.h"
#include "imaging/base/LibraryGlobals.h"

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
    UINT rows[4];
    float weights[4];
};

RowTaps TapsOfRow(const ISSourceView<BYTE>& source, double ry, UINT y)
{
    const double v = y * ry;
    double w[4];
    ISCubicWeights(v - static_cast<UINT>(v), w);
    RowTaps result;
    ISBicubicTaps(v, source.height, result.rows);
    for (int m = 0; m < 4; ++m)
        result.weights[m] = static_cast<float>(w[m]);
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

// ---- Horizontal passes: one source row into floats, Channels per band column --------
// Each writes up to 8 floats past the band's last sample; the rows have room for them.

// 1 channel, four columns at a time: each column's four samples times its weights,
// summed pairwise by the horizontal adds. Columns past the band repeat its last one.
__attribute__((target("sse2,sse3"))) void Horizontal1(const BYTE* r, const bicubicSSETables& tables, UINT left,
                                                      UINT right, float* out)
{
    for (UINT x = left; x < right; x += 4) {
        __m128 products[4];
        for (UINT k = 0; k < 4; ++k) {
            const UINT c = std::min(x + k, right - 1);
            const DWORD o0 = tables.tap0[c], o1 = tables.tap1[c], o2 = tables.tap2[c], o3 = tables.tap3[c];
            const uint32_t bytes = o1 == o0 + 1 && o2 == o0 + 2 && o3 == o0 + 3
                                       ? Load32(r + o0)
                                       : r[o0] | static_cast<uint32_t>(r[o1]) << 8 |
                                             static_cast<uint32_t>(r[o2]) << 16 | static_cast<uint32_t>(r[o3]) << 24;
            products[k] = _mm_mul_ps(BytesToFloats(bytes), _mm_loadu_ps(tables.weights[c].w));
        }
        _mm_storeu_ps(out + (x - left), _mm_hadd_ps(_mm_hadd_ps(products[0], products[1]),
                                                    _mm_hadd_ps(products[2], products[3])));
    }
}

// 3 or 4 channels, one column at a time, all channels in the lanes of one register. A
// 3-channel column's fourth lane lands on the next column's first sample, which the next
// store overwrites.
template <UINT Channels>
__attribute__((target("sse2,sse3"))) void HorizontalN(const BYTE* r, const bicubicSSETables& tables, UINT left,
                                                      UINT right, DWORD lastPixel, float* out)
{
    const __m128i zero = _mm_setzero_si128();
    for (UINT x = left; x < right; ++x) {
        const DWORD o0 = tables.tap0[x], o1 = tables.tap1[x], o2 = tables.tap2[x], o3 = tables.tap3[x];
        const bool wide = o3 < lastPixel; // taps never decrease
        const __m128 w = _mm_loadu_ps(tables.weights[x].w);
        const __m128 wx0 = _mm_shuffle_ps(w, w, 0x00), wx1 = _mm_shuffle_ps(w, w, 0x55),
                     wx2 = _mm_shuffle_ps(w, w, 0xAA), wx3 = _mm_shuffle_ps(w, w, 0xFF);
        const __m128i pixels = LoadPixels<Channels>(r, o0, o1, o2, o3, wide);
        const __m128i low = _mm_unpacklo_epi8(pixels, zero), high = _mm_unpackhi_epi8(pixels, zero);
        const __m128 p0 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero));
        const __m128 p1 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero));
        const __m128 p2 = _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero));
        const __m128 p3 = _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero));
        _mm_storeu_ps(out + static_cast<size_t>(x - left) * Channels,
                      _mm_add_ps(_mm_add_ps(_mm_mul_ps(p0, wx0), _mm_mul_ps(p1, wx1)),
                                 _mm_add_ps(_mm_mul_ps(p2, wx2), _mm_mul_ps(p3, wx3))));
    }
}

// 3 or 4 channels on AVX2, two columns at a time: the first column in the low 128-bit
// half, the second in the high one, each half formed as HorizontalN forms its column.
template <UINT Channels>
__attribute__((target("avx2"))) void HorizontalAVX2(const BYTE* r, const bicubicSSETables& tables, UINT left,
                                                    UINT right, DWORD lastPixel, DWORD rowBytes, float* out)
{
    // Broadcasts of weight i of either column into its half.
    const __m256i spread[4] = {_mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4), _mm256_setr_epi32(1, 1, 1, 1, 5, 5, 5, 5),
                               _mm256_setr_epi32(2, 2, 2, 2, 6, 6, 6, 6), _mm256_setr_epi32(3, 3, 3, 3, 7, 7, 7, 7)};
    for (UINT x = left; x < right; x += 2) {
        // An odd last column is computed twice; its copy lands past the band.
        const UINT xs[2] = {x, x + 1 < right ? x + 1 : x};
        __m128i pixels[2];
        for (int k = 0; k < 2; ++k) {
            const DWORD o[4] = {tables.tap0[xs[k]], tables.tap1[xs[k]], tables.tap2[xs[k]], tables.tap3[xs[k]]};
            pixels[k] = LoadPixelsAVX2<Channels>(r, o, o[3] < lastPixel, rowBytes);
        }
        // Pixel i of both columns side by side: [a_i, b_i] as 32-bit samples.
        const __m128i p01 = _mm_unpacklo_epi32(pixels[0], pixels[1]), p23 = _mm_unpackhi_epi32(pixels[0], pixels[1]);
        const __m256 p0 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(p01));
        const __m256 p1 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(p01, 8)));
        const __m256 p2 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(p23));
        const __m256 p3 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(p23, 8)));
        const __m256 w =
            _mm256_set_m128(_mm_loadu_ps(tables.weights[xs[1]].w), _mm_loadu_ps(tables.weights[xs[0]].w));
        const __m256 h =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(p0, _mm256_permutevar8x32_ps(w, spread[0])),
                                        _mm256_mul_ps(p1, _mm256_permutevar8x32_ps(w, spread[1]))),
                          _mm256_add_ps(_mm256_mul_ps(p2, _mm256_permutevar8x32_ps(w, spread[2])),
                                        _mm256_mul_ps(p3, _mm256_permutevar8x32_ps(w, spread[3]))));
        float* at = out + static_cast<size_t>(x - left) * Channels;
        _mm_storeu_ps(at, _mm256_castps256_ps128(h));
        _mm_storeu_ps(at + Channels, _mm256_extractf128_ps(h, 1));
    }
}

// ---- Vertical passes: four weighted rows into target bytes --------------------------
// They read up to 31 floats past `count`; the rows have room for them.

// Sixteen samples of (wy0 h0 + wy1 h1) + (wy2 h2 + wy3 h3), rounded (Round) or truncated
// and limited to 0..255 by the saturating packs.
template <bool Round>
__attribute__((target("sse2,sse3"))) void Vertical(const float* const h[4], const float weights[4], UINT count,
                                                   BYTE* out)
{
    const __m128 wy0 = _mm_set1_ps(weights[0]), wy1 = _mm_set1_ps(weights[1]), wy2 = _mm_set1_ps(weights[2]),
                 wy3 = _mm_set1_ps(weights[3]);
    for (UINT i = 0; i < count; i += 16) {
        __m128i words[4];
        for (UINT g = 0; g < 4; ++g) {
            const UINT k = i + 4 * g;
            const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(h[0] + k), wy0),
                                                   _mm_mul_ps(_mm_loadu_ps(h[1] + k), wy1)),
                                        _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(h[2] + k), wy2),
                                                   _mm_mul_ps(_mm_loadu_ps(h[3] + k), wy3)));
            words[g] = Round ? _mm_cvtps_epi32(v) : _mm_cvttps_epi32(v);
        }
        const __m128i bytes =
            _mm_packus_epi16(_mm_packs_epi32(words[0], words[1]), _mm_packs_epi32(words[2], words[3]));
        if (count - i >= 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
        } else {
            alignas(16) BYTE last[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(last), bytes);
            std::memcpy(out + i, last, count - i);
        }
    }
}

// The same, truncating, 32 samples at a time on AVX2.
__attribute__((target("avx2"))) void VerticalAVX2(const float* const h[4], const float weights[4], UINT count,
                                                  BYTE* out)
{
    const __m256 wy0 = _mm256_set1_ps(weights[0]), wy1 = _mm256_set1_ps(weights[1]),
                 wy2 = _mm256_set1_ps(weights[2]), wy3 = _mm256_set1_ps(weights[3]);
    // The packs work within each 128-bit half: this puts the four groups back in order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (UINT i = 0; i < count; i += 32) {
        __m256i words[4];
        for (UINT g = 0; g < 4; ++g) {
            const UINT k = i + 8 * g;
            const __m256 v = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(h[0] + k), wy0),
                                                         _mm256_mul_ps(_mm256_loadu_ps(h[1] + k), wy1)),
                                           _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(h[2] + k), wy2),
                                                         _mm256_mul_ps(_mm256_loadu_ps(h[3] + k), wy3)));
            words[g] = _mm256_cvttps_epi32(v);
        }
        const __m256i bytes = _mm256_permutevar8x32_epi32(
            _mm256_packus_epi16(_mm256_packs_epi32(words[0], words[1]), _mm256_packs_epi32(words[2], words[3])),
            order);
        if (count - i >= 32) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), bytes);
        } else {
            alignas(32) BYTE last[32];
            _mm256_store_si256(reinterpret_cast<__m256i*>(last), bytes);
            std::memcpy(out + i, last, count - i);
        }
    }
}

// The band's target rows: each from four weighted source rows kept in a ring, a source
// row weighted (horizontal(row pointer, out)) only when no slot holds it; then
// vertical(four rows, weights, samples, out). False when the ring cannot be had.
template <typename HorizontalPass, typename VerticalPass>
bool TwoPasses(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target, const RECT* band, UINT channels,
               HorizontalPass&& horizontal, VerticalPass&& vertical)
{
    const double ry = static_cast<double>(source.height) / target.height;
    const auto [first, end] = ISBandRows(band, target.height);
    const auto [left, right] = ISBandColumns(band, target.width);
    const UINT count = (right - left) * channels;
    // Room for the passes' reach past the band's samples.
    const UINT stride = (count + 32 + 7) & ~7u;
    // On a pool worker the ring is the worker's kept scratch block (see CISJobScratch).
    if (static_cast<uint64_t>(stride) * 4 * sizeof(float) > 0xFFFFFFFFull)
        return false;
    CISJobScratch scratch;
    auto* ring = reinterpret_cast<float*>(scratch.Take(static_cast<UINT>(4 * stride * sizeof(float))));
    if (!ring)
        return false;
    std::fill(ring, ring + 4 * stride, 0.0f);
    float* slots[4];
    UINT held[4];
    bool used[4] = {};
    for (int s = 0; s < 4; ++s)
        slots[s] = ring + static_cast<size_t>(s) * stride;
    for (UINT y = first; y < end; ++y) {
        const RowTaps row = TapsOfRow(source, ry, y);
        const float* h[4];
        for (int m = 0; m < 4; ++m) {
            int slot = -1;
            for (int s = 0; s < 4 && slot < 0; ++s)
                if (used[s] && held[s] == row.rows[m])
                    slot = s;
            if (slot < 0) {
                // A slot whose row this target row does not read: one exists, as it
                // reads at most four rows and not all of them are held.
                for (int s = 0; s < 4 && slot < 0; ++s)
                    if (!used[s] || std::find(row.rows, row.rows + 4, held[s]) == row.rows + 4)
                        slot = s;
                horizontal(source.ConstData() + static_cast<size_t>(row.rows[m]) * source.stride, slots[slot]);
                held[slot] = row.rows[m];
                used[slot] = true;
            }
            h[m] = slots[slot];
        }
        vertical(h, row.weights, count, target.Data() + static_cast<size_t>(y) * target.stride + left * channels);
    }
    return true;
}

bool Rows1(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target, const bicubicSSETables& tables,
           const RECT* band)
{
    const std::pair<UINT, UINT> columns = ISBandColumns(band, target.width);
    const UINT left = columns.first, right = columns.second;
    return TwoPasses(
        source, target, band, 1, [&](const BYTE* r, float* out) { Horizontal1(r, tables, left, right, out); },
        [](const float* const h[4], const float w[4], UINT count, BYTE* out) { Vertical<true>(h, w, count, out); });
}

template <UINT Channels>
bool RowsN(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target, const bicubicSSETables& tables,
           const RECT* band)
{
    const std::pair<UINT, UINT> columns = ISBandColumns(band, target.width);
    const UINT left = columns.first, right = columns.second;
    // Pixels before the row's last one are followed by at least 3 more bytes.
    const DWORD lastPixel = (source.width - 1) * Channels;
    return TwoPasses(
        source, target, band, Channels,
        [&](const BYTE* r, float* out) { HorizontalN<Channels>(r, tables, left, right, lastPixel, out); },
        [](const float* const h[4], const float w[4], UINT count, BYTE* out) { Vertical<false>(h, w, count, out); });
}

template <UINT Channels>
bool RowsAVX2(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target, const bicubicSSETables& tables,
              const RECT* band)
{
    const std::pair<UINT, UINT> columns = ISBandColumns(band, target.width);
    const UINT left = columns.first, right = columns.second;
    const DWORD lastPixel = (source.width - 1) * Channels, rowBytes = source.width * Channels;
    return TwoPasses(
        source, target, band, Channels,
        [&](const BYTE* r, float* out) {
            HorizontalAVX2<Channels>(r, tables, left, right, lastPixel, rowBytes, out);
        },
        [](const float* const h[4], const float w[4], UINT count, BYTE* out) { VerticalAVX2(h, w, count, out); });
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
    // Four bands for each worker, of at least 8 rows: the pool's threads take them one
    // after another, so a worker that the system lets wait for a core, which happens
    // within milliseconds of a wake-up, takes fewer bands instead of holding the batch
    // up with its one band.
    const UINT workers = ISLibraryGlobals().pool.WorkerCount();
    const UINT slices = std::max(ISGetSliceCount(), std::min(4 * workers, target.height / 8));
    error = ISRunBands<bicubicSSEThreadData>(
        &ISBicubicSIMDThreadProc, true, target.width, target.height,
        [&](bicubicSSEThreadData& job, const RECT* band) {
            job.source = &source;
            job.target = &target;
            job.flags = flags;
            job.band = band;
            job.tables = &tables;
        },
        slices);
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
    if (KernelMayRun(source, target, tables, band, 1, kKernelFeatures) && !Rows1(source, target, *tables, band))
        error = ISErrNoMemory;
    return error == ISErrNone;
}

BOOL CISBicubicSIMDOp::ISBicubicSSE3Rows3(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                                          const bicubicSSETables* tables, const RECT* band)
{
    if (KernelMayRun(source, target, tables, band, 3, kKernelFeatures) && !RowsN<3>(source, target, *tables, band))
        error = ISErrNoMemory;
    return error == ISErrNone;
}

BOOL CISBicubicSIMDOp::ISBicubicSSE3Rows4(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                                          const bicubicSSETables* tables, const RECT* band)
{
    if (KernelMayRun(source, target, tables, band, 4, kKernelFeatures) && !RowsN<4>(source, target, *tables, band))
        error = ISErrNoMemory;
    return error == ISErrNone;
}

BOOL CISBicubicSIMDOp::ISBicubicAVX2Rows3(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                                          const bicubicSSETables* tables, const RECT* band)
{
    if (KernelMayRun(source, target, tables, band, 3, ISCpuAVX2) && !RowsAVX2<3>(source, target, *tables, band))
        error = ISErrNoMemory;
    return error == ISErrNone;
}

BOOL CISBicubicSIMDOp::ISBicubicAVX2Rows4(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                                          const bicubicSSETables* tables, const RECT* band)
{
    if (KernelMayRun(source, target, tables, band, 4, ISCpuAVX2) && !RowsAVX2<4>(source, target, *tables, band))
        error = ISErrNoMemory;
    return error == ISErrNone;
}

} // namespace VevArevoz
