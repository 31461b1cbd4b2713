// The SIMD row routines of the pixel code: the red-blue exchanges of 24-bit pixels and
// the RGBA split (SSSE3 byte shuffles), and the mask and alpha blends (SSSE3 shuffles
// with SSE4.1 widening). Each routine needs the extensions whose instructions it
// uses. A step handles 16 pixels (48 bytes of RGB, 64 of RGBA, 16 of mask); the
// remaining pixels go one by one through the same formula.
#include "imaging/base/ImgOp.h"

#include "imaging/Errors.h"
#include "imaging/base/CpuFeatures.h"
#include "imaging/convert/RowUtils.h"

#include <immintrin.h>

#include <array>

namespace VevArevoz {

namespace {

// SSSE3 and SSE4.1 instructions come with the SSE2 ones they build on.
constexpr DWORD kShuffleFeatures = ISCpuSSE2 | ISCpuSSSE3;
constexpr DWORD kBlendFeatures = ISCpuSSE2 | ISCpuSSSE3 | ISCpuSSE41;

// A PSHUFB control: the input byte each output byte takes, or 0x80 for zero.
struct Shuffle {
    signed char index[16];
};

// The controls that gather output vector o of a step from each of the step's input
// vectors: output byte j of vector o is byte source(16 o + j) of the step's input.
template <size_t Inputs, size_t Outputs, typename Source>
constexpr std::array<std::array<Shuffle, Inputs>, Outputs> MakeGather(Source source)
{
    std::array<std::array<Shuffle, Inputs>, Outputs> controls{};
    for (size_t o = 0; o < Outputs; ++o)
        for (size_t v = 0; v < Inputs; ++v)
            for (int j = 0; j < 16; ++j) {
                const int from = source(static_cast<int>(16 * o) + j);
                controls[o][v].index[j] = static_cast<signed char>(from / 16 == static_cast<int>(v) ? from % 16 : 0x80);
            }
    return controls;
}

// RGB byte J: red and blue of its pixel exchanged.
constexpr auto kSwap = MakeGather<3, 3>([](int J) { return J % 3 == 1 ? J : J % 3 == 0 ? J + 2 : J - 2; });
// RGB byte J from the RGBA pixels, as they are or with red and blue exchanged.
constexpr auto kRgbFromRgba = MakeGather<4, 3>([](int J) { return 4 * (J / 3) + J % 3; });
constexpr auto kBgrFromRgba = MakeGather<4, 3>([](int J) { return 4 * (J / 3) + 2 - J % 3; });
// Alpha byte j from the RGBA pixels; the alpha of RGB byte J's pixel.
constexpr auto kAlpha = MakeGather<4, 1>([](int j) { return 4 * j + 3; });
constexpr auto kAlphaPerRgbByte = MakeGather<4, 3>([](int J) { return 4 * (J / 3) + 3; });
// The mask byte of RGB byte J's pixel.
constexpr auto kMaskPerRgbByte = MakeGather<1, 3>([](int J) { return J / 3; });

__m128i Load(const BYTE* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

void Store(BYTE* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

template <size_t N>
__attribute__((target("ssse3"))) __m128i Gather(const __m128i (&in)[N], const std::array<Shuffle, N>& controls)
{
    __m128i result = _mm_shuffle_epi8(in[0], _mm_loadu_si128(reinterpret_cast<const __m128i*>(controls[0].index)));
    for (size_t v = 1; v < N; ++v)
        result = _mm_or_si128(result,
                              _mm_shuffle_epi8(in[v], _mm_loadu_si128(reinterpret_cast<const __m128i*>(controls[v].index))));
    return result;
}

// (c x m + p x (255 - m)) / 255 rounded down, for 16-bit lanes of bytes: the division
// is (x + 1 + (x >> 8)) >> 8, exact for every x up to 255 x 255.
__attribute__((target("sse4.1"))) __m128i BlendLanes(__m128i p, __m128i c, __m128i m)
{
    const __m128i x = _mm_add_epi16(_mm_mullo_epi16(c, m), _mm_mullo_epi16(p, _mm_sub_epi16(_mm_set1_epi16(255), m)));
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

__attribute__((target("sse4.1"))) __m128i Blend(__m128i p, __m128i c, __m128i m)
{
    const __m128i low = BlendLanes(_mm_cvtepu8_epi16(p), _mm_cvtepu8_epi16(c), _mm_cvtepu8_epi16(m));
    const __m128i high = BlendLanes(_mm_cvtepu8_epi16(_mm_srli_si128(p, 8)), _mm_cvtepu8_epi16(_mm_srli_si128(c, 8)),
                                    _mm_cvtepu8_epi16(_mm_srli_si128(m, 8)));
    return _mm_packus_epi16(low, high);
}

BYTE BlendOne(UINT p, UINT c, UINT m)
{
    return static_cast<BYTE>((c * m + p * (255 - m)) / 255);
}

__attribute__((target("ssse3"))) void SwapRun(const BYTE* in, BYTE* out, UINT count)
{
    UINT i = 0;
    for (; count - i >= 16; i += 16) {
        const BYTE* from = in + 3 * static_cast<size_t>(i);
        const __m128i v[3] = {Load(from), Load(from + 16), Load(from + 32)};
        __m128i r[3];
        for (size_t o = 0; o < 3; ++o)
            r[o] = Gather(v, kSwap[o]);
        for (size_t o = 0; o < 3; ++o)
            Store(out + 3 * static_cast<size_t>(i) + 16 * o, r[o]);
    }
    for (; i < count; ++i) {
        const BYTE* p = in + 3 * static_cast<size_t>(i);
        BYTE* q = out + 3 * static_cast<size_t>(i);
        const BYTE red = p[0], green = p[1], blue = p[2];
        q[0] = blue;
        q[1] = green;
        q[2] = red;
    }
}

__attribute__((target("ssse3"))) void SplitRun(const BYTE* rgba, BYTE* rgb, BYTE* alpha, UINT count, bool exchange)
{
    const auto& controls = exchange ? kBgrFromRgba : kRgbFromRgba;
    UINT i = 0;
    for (; count - i >= 16; i += 16) {
        const BYTE* from = rgba + 4 * static_cast<size_t>(i);
        const __m128i v[4] = {Load(from), Load(from + 16), Load(from + 32), Load(from + 48)};
        if (rgb)
            for (size_t o = 0; o < 3; ++o)
                Store(rgb + 3 * static_cast<size_t>(i) + 16 * o, Gather(v, controls[o]));
        if (alpha)
            Store(alpha + i, Gather(v, kAlpha[0]));
    }
    for (; i < count; ++i) {
        const BYTE* p = rgba + 4 * static_cast<size_t>(i);
        if (rgb) {
            BYTE* q = rgb + 3 * static_cast<size_t>(i);
            q[0] = p[exchange ? 2 : 0];
            q[1] = p[1];
            q[2] = p[exchange ? 0 : 2];
        }
        if (alpha)
            alpha[i] = p[3];
    }
}

__attribute__((target("sse4.1"))) void BlendColorRun(BYTE* rgb, const BYTE* mask, UINT count, DWORD colour)
{
    const BYTE c[3] = {static_cast<BYTE>(colour), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour >> 16)};
    BYTE pattern[48];
    for (int j = 0; j < 48; ++j)
        pattern[j] = c[j % 3];
    const __m128i colours[3] = {Load(pattern), Load(pattern + 16), Load(pattern + 32)};
    UINT i = 0;
    for (; count - i >= 16; i += 16) {
        BYTE* p = rgb + 3 * static_cast<size_t>(i);
        const __m128i m[1] = {Load(mask + i)};
        for (size_t o = 0; o < 3; ++o)
            Store(p + 16 * o, Blend(Load(p + 16 * o), colours[o], Gather(m, kMaskPerRgbByte[o])));
    }
    for (; i < count; ++i) {
        BYTE* p = rgb + 3 * static_cast<size_t>(i);
        for (int k = 0; k < 3; ++k)
            p[k] = BlendOne(p[k], c[k], mask[i]);
    }
}

__attribute__((target("sse4.1"))) void BlendOverRun(const BYTE* rgba, BYTE* rgb, UINT count)
{
    UINT i = 0;
    for (; count - i >= 16; i += 16) {
        const BYTE* from = rgba + 4 * static_cast<size_t>(i);
        BYTE* p = rgb + 3 * static_cast<size_t>(i);
        const __m128i v[4] = {Load(from), Load(from + 16), Load(from + 32), Load(from + 48)};
        for (size_t o = 0; o < 3; ++o)
            Store(p + 16 * o, Blend(Load(p + 16 * o), Gather(v, kRgbFromRgba[o]), Gather(v, kAlphaPerRgbByte[o])));
    }
    for (; i < count; ++i) {
        const BYTE* s = rgba + 4 * static_cast<size_t>(i);
        BYTE* p = rgb + 3 * static_cast<size_t>(i);
        for (int k = 0; k < 3; ++k)
            p[k] = BlendOne(p[k], s[k], s[3]);
    }
}

} // namespace

bool ISSIMDLevelAvailable(int level)
{
    switch (level) {
    case 0:
    case 2:
        return ISHasFeatures(kBlendFeatures);
    case 1:
    case 3:
        return ISHasFeatures(kShuffleFeatures);
    case 4:
        return ISHasFeatures(ISCpuSSE2);
    default:
        return false;
    }
}

BOOL CISImgOp::ISBlendColorRowRGB(BYTE* rgb, const BYTE* mask, UINT count, DWORD colour)
{
    error = !ISHasFeatures(kBlendFeatures) ? ISErrNoSIMD : !rgb || !mask ? ISErrBadParam : ISErrNone;
    if (error)
        return FALSE;
    BlendColorRun(rgb, mask, count, colour);
    return TRUE;
}

BOOL CISImgOp::ISBlendRGBAOverRGBRow(const BYTE* rgba, BYTE* rgb, UINT count)
{
    error = !ISHasFeatures(kBlendFeatures) ? ISErrNoSIMD : !rgba || !rgb ? ISErrBadParam : ISErrNone;
    if (error)
        return FALSE;
    BlendOverRun(rgba, rgb, count);
    return TRUE;
}

BOOL CISImgOp::ISSplitRGBASSSE3(const BYTE* rgba, BYTE* rgb, BYTE* alpha, UINT count, BOOL exchange)
{
    error = !rgba || (!rgb && !alpha) ? ISErrBadParam : ISErrNone;
    if (error)
        return FALSE;
    SplitRun(rgba, rgb, alpha, count, exchange != FALSE);
    return TRUE;
}

BOOL CISImgOp::ISSwapRedBlueRow24(BYTE* data, UINT count)
{
    error = !ISHasFeatures(kShuffleFeatures) ? ISErrNoSIMD : !data ? ISErrBadParam : ISErrNone;
    if (error)
        return FALSE;
    SwapRun(data, data, count);
    return TRUE;
}

BOOL CISImgOp::ISSwapRedBlueCopyRow24(const BYTE* source, BYTE* target, UINT count)
{
    error = !ISHasFeatures(kShuffleFeatures) ? ISErrNoSIMD : !source || !target ? ISErrBadParam : ISErrNone;
    if (error)
        return FALSE;
    SwapRun(source, target, count);
    return TRUE;
}

} // namespace VevArevoz
