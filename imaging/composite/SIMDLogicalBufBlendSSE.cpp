// The SSE implementation of the buffer operations. Byte operations run 64 bytes (four
// vectors) a step and finish the rest one byte at a time (the logical ones a 4-byte
// word at a time first); the screen and the byte alpha blend widen 16 bytes a step to
// 16-bit values; float operations run 4 floats a step. The vector and the one-by-one
// parts compute the same formula, so every element gets the same result wherever it
// falls in the run.
#include "imaging/composite/SIMDLogicalBufBlend.h"

#include "imaging/composite/SIMDLogicalBufBlendOps.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VevArevoz {

namespace {

using namespace BufBlend;

__m128i Load(const BYTE* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

void Store(BYTE* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

__m128i AllOnes()
{
    return _mm_set1_epi32(-1);
}

// ---- Byte operations: the vector form beside the shared one-byte form ----

struct AndOp : AndOne {
    static __m128i Vec(__m128i d, __m128i s) { return _mm_and_si128(d, s); }
};
struct OrOp : OrOne {
    static __m128i Vec(__m128i d, __m128i s) { return _mm_or_si128(d, s); }
};
struct XorOp : XorOne {
    static __m128i Vec(__m128i d, __m128i s) { return _mm_xor_si128(d, s); }
};
struct NandOp : NandOne {
    static __m128i Vec(__m128i d, __m128i s) { return _mm_xor_si128(_mm_and_si128(d, s), AllOnes()); }
};
struct NorOp : NorOne {
    static __m128i Vec(__m128i d, __m128i s) { return _mm_xor_si128(_mm_or_si128(d, s), AllOnes()); }
};
struct XnorOp : XnorOne {
    static __m128i Vec(__m128i d, __m128i s) { return _mm_xor_si128(_mm_xor_si128(d, s), AllOnes()); }
};
struct MaxOp : MaxOne {
    static __m128i Vec(__m128i d, __m128i s) { return _mm_max_epu8(d, s); }
};
struct MinOp : MinOne {
    static __m128i Vec(__m128i d, __m128i s) { return _mm_min_epu8(d, s); }
};
struct AddOp : AddOne {
    static __m128i Vec(__m128i d, __m128i s) { return _mm_adds_epu8(d, s); }
};
struct SubtractOp : SubtractOne {
    static __m128i Vec(__m128i d, __m128i s) { return _mm_subs_epu8(d, s); }
};
struct ReverseSubtractOp : ReverseSubtractOne {
    static __m128i Vec(__m128i d, __m128i s) { return _mm_subs_epu8(s, d); }
};
struct DifferenceOp : DifferenceOne {
    static __m128i Vec(__m128i d, __m128i s) { return _mm_sub_epi8(_mm_max_epu8(d, s), _mm_min_epu8(d, s)); }
};

template <typename Op>
void ByteRun(BYTE* d, const BYTE* s, UINT n)
{
    UINT i = 0;
    for (; n - i >= 64; i += 64)
        for (UINT k = 0; k < 64; k += 16)
            Store(d + i + k, Op::Vec(Load(d + i + k), Load(s + i + k)));
    ByteTail<Op>(d + i, s + i, n - i);
}

// The byte difference loads with LDDQU, an SSE3 load for unaligned data.
__attribute__((target("sse3"))) void DifferenceRun(BYTE* d, const BYTE* s, UINT n)
{
    UINT i = 0;
    for (; n - i >= 64; i += 64) {
        for (UINT k = 0; k < 64; k += 16) {
            __m128i a = _mm_lddqu_si128(reinterpret_cast<const __m128i*>(d + i + k));
            __m128i b = _mm_lddqu_si128(reinterpret_cast<const __m128i*>(s + i + k));
            Store(d + i + k, DifferenceOp::Vec(a, b));
        }
    }
    ByteTail<DifferenceOp>(d + i, s + i, n - i);
}

// ---- Byte operations on 16-bit intermediates ----

void ScreenRun(BYTE* d, const BYTE* s, UINT n)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i max = _mm_set1_epi16(255);
    UINT i = 0;
    for (; n - i >= 16; i += 16) {
        __m128i a = _mm_xor_si128(Load(d + i), AllOnes()); // 255 - d
        __m128i b = _mm_xor_si128(Load(s + i), AllOnes());
        __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)), 8);
        __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)), 8);
        Store(d + i, _mm_packus_epi16(_mm_sub_epi16(max, low), _mm_sub_epi16(max, high)));
    }
    for (; i < n; ++i)
        d[i] = ScreenOne(d[i], s[i]);
}

// (s x a + d x (256 - a)) >> 8 for a in 0..256; the sum stays below 65281.
void AlphaBlendRun(BYTE* d, const BYTE* s, UINT n, UINT a)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i weightS = _mm_set1_epi16(static_cast<short>(a));
    const __m128i weightD = _mm_set1_epi16(static_cast<short>(256 - a));
    UINT i = 0;
    for (; n - i >= 16; i += 16) {
        __m128i vd = Load(d + i), vs = Load(s + i);
        __m128i low = _mm_adds_epu16(_mm_mullo_epi16(_mm_unpacklo_epi8(vs, zero), weightS),
                                     _mm_mullo_epi16(_mm_unpacklo_epi8(vd, zero), weightD));
        __m128i high = _mm_adds_epu16(_mm_mullo_epi16(_mm_unpackhi_epi8(vs, zero), weightS),
                                      _mm_mullo_epi16(_mm_unpackhi_epi8(vd, zero), weightD));
        Store(d + i, _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8)));
    }
    for (; i < n; ++i)
        d[i] = static_cast<BYTE>((s[i] * a + d[i] * (256 - a)) / 256);
}

// ---- Float operations ----

struct MaxFloatOp : MaxFloatOne {
    static __m128 Vec(__m128 d, __m128 s) { return _mm_max_ps(d, s); }
};
struct MinFloatOp : MinFloatOne {
    static __m128 Vec(__m128 d, __m128 s) { return _mm_min_ps(d, s); }
};
struct AddFloatOp : AddFloatOne {
    static __m128 Vec(__m128 d, __m128 s) { return _mm_add_ps(d, s); }
};
struct SubtractFloatOp : SubtractFloatOne {
    static __m128 Vec(__m128 d, __m128 s) { return _mm_sub_ps(d, s); }
};
struct ReverseSubtractFloatOp : ReverseSubtractFloatOne {
    static __m128 Vec(__m128 d, __m128 s) { return _mm_sub_ps(s, d); }
};
struct DifferenceFloatOp : DifferenceFloatOne {
    static __m128 Vec(__m128 d, __m128 s) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(s, d)); }
};
struct AlphaBlendFloatOp : AlphaBlendFloatOne {
    static __m128 Vec(__m128, __m128 s) { return s; }
};

template <typename Op>
void FloatRun(float* d, const float* s, UINT n, double opacity)
{
    UINT i = 0;
    if (opacity == 1.0) {
        for (; n - i >= 4; i += 4)
            _mm_storeu_ps(d + i, Op::Vec(_mm_loadu_ps(d + i), _mm_loadu_ps(s + i)));
        for (; i < n; ++i)
            d[i] = Op::One(d[i], s[i]);
        return;
    }
    const float o = static_cast<float>(opacity);
    const float rest = 1.0f - o;
    const __m128 vo = _mm_set1_ps(o), vrest = _mm_set1_ps(rest);
    for (; n - i >= 4; i += 4) {
        __m128 vd = _mm_loadu_ps(d + i);
        __m128 r = Op::Vec(vd, _mm_loadu_ps(s + i));
        _mm_storeu_ps(d + i, _mm_add_ps(_mm_mul_ps(r, vo), _mm_mul_ps(vd, vrest)));
    }
    for (; i < n; ++i)
        d[i] = Op::One(d[i], s[i]) * o + d[i] * rest;
}

} // namespace

#define IS_BYTE_OPERATION(name, op)                                                     \
    BOOL CISSIMDLogicalBufBlendSSE::name(BYTE* target, const BYTE* source, UINT count) \
    {                                                                                   \
        if (!Supported(error, ISCpuSSE2))                                               \
            return FALSE;                                                               \
        ByteRun<op>(target, source, count);                                             \
        return TRUE;                                                                    \
    }

#define IS_FLOAT_OPERATION(name, op)                                                                    \
    BOOL CISSIMDLogicalBufBlendSSE::name(float* target, const float* source, UINT count, double opacity) \
    {                                                                                                   \
        if (!Supported(error, ISCpuSSE2))                                                               \
            return FALSE;                                                                               \
        FloatRun<op>(target, source, count, opacity);                                                   \
        return TRUE;                                                                                    \
    }

IS_BYTE_OPERATION(And, AndOp)
IS_BYTE_OPERATION(Or, OrOp)
IS_BYTE_OPERATION(Xor, XorOp)
IS_BYTE_OPERATION(Nand, NandOp)
IS_BYTE_OPERATION(Nor, NorOp)
IS_BYTE_OPERATION(Xnor, XnorOp)
IS_BYTE_OPERATION(MaxByte, MaxOp)
IS_BYTE_OPERATION(MinByte, MinOp)
IS_BYTE_OPERATION(AddByte, AddOp)
IS_BYTE_OPERATION(SubtractByte, SubtractOp)
IS_BYTE_OPERATION(ReverseSubtractByte, ReverseSubtractOp)
IS_FLOAT_OPERATION(MaxFloat, MaxFloatOp)
IS_FLOAT_OPERATION(MinFloat, MinFloatOp)
IS_FLOAT_OPERATION(AddFloat, AddFloatOp)
IS_FLOAT_OPERATION(SubtractFloat, SubtractFloatOp)
IS_FLOAT_OPERATION(ReverseSubtractFloat, ReverseSubtractFloatOp)
IS_FLOAT_OPERATION(DifferenceFloat, DifferenceFloatOp)

#undef IS_BYTE_OPERATION
#undef IS_FLOAT_OPERATION

BOOL CISSIMDLogicalBufBlendSSE::DifferenceByte(BYTE* target, const BYTE* source, UINT count)
{
    if (!Supported(error, ISCpuSSE2 | ISCpuSSE3))
        return FALSE;
    DifferenceRun(target, source, count);
    return TRUE;
}

BOOL CISSIMDLogicalBufBlendSSE::ScreenByte(BYTE* target, const BYTE* source, UINT count)
{
    if (!Supported(error, ISCpuSSE2))
        return FALSE;
    ScreenRun(target, source, count);
    return TRUE;
}

BOOL CISSIMDLogicalBufBlendSSE::AlphaBlendFloat(float* target, const float* source, UINT count, double opacity)
{
    if (!Supported(error, ISCpuSSE2))
        return FALSE;
    if (opacity == 1.0)
        std::memmove(target, source, static_cast<size_t>(count) * sizeof(float));
    else if (opacity != 0.0)
        FloatRun<AlphaBlendFloatOp>(target, source, count, opacity);
    return TRUE;
}

BOOL CISSIMDLogicalBufBlendSSE::AlphaBlendByte(BYTE* target, const BYTE* source, UINT count, double opacity)
{
    if (!Supported(error, ISCpuSSE2))
        return FALSE;
    if (opacity == 1.0) {
        std::memmove(target, source, count);
    } else if (opacity != 0.0) {
        AlphaBlendRun(target, source, count, AlphaWeight(opacity));
    }
    return TRUE;
}

bool ISBlendModeSSEUsable(int mode, double opacity, int, int, int sampleKind)
{
    const bool sse2 = ISHasFeatures(ISCpuSSE2);
    switch (sampleKind) {
    case 0:
        if (mode == 0)
            return sse2;
        if ((mode >= 2 && mode <= 8) || mode == 11 || mode == 14 || (mode >= 17 && mode <= 19) || mode == 39)
            return opacity == 1.0 && sse2;
        return false;
    case 2:
        if (mode == 0 || (mode >= 5 && mode <= 8) || mode == 11 || mode == 39)
            return sse2;
        return false;
    default:
        return false;
    }
}

bool ISBlendModeAVXUsable(int mode, double opacity, int, int, int sampleKind)
{
    switch (sampleKind) {
    case 0:
        if (mode == 0 || mode == 14)
            return ISHasFeatures(ISCpuAVX2);
        if ((mode >= 2 && mode <= 8) || mode == 11 || (mode >= 17 && mode <= 19) || mode == 39)
            return opacity == 1.0 && ISHasFeatures(ISCpuAVX2);
        return false;
    case 2:
        if (mode == 0 || (mode >= 5 && mode <= 8) || mode == 11 || mode == 39)
            return ISHasFeatures(ISCpuAVX);
        return false;
    default:
        return false;
    }
}

} // namespace VevArevoz
