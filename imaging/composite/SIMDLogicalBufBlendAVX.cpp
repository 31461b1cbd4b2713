// The AVX implementation of the buffer operations: twice the SSE vector width. Byte
// operations run 128 bytes (four 32-byte vectors) a step and finish the rest one byte
// at a time (the logical ones a 4-byte word at a time first); the screen and the byte
// alpha blend widen 32 bytes a step to 16-bit values; float operations run 8 floats a
// step in single precision and mix the remaining ones in double precision, rounded
// once. The vector and one-by-one parts compute the same formula.
#include "imaging/composite/SIMDLogicalBufBlendAVX.h"

#include "imaging/composite/SIMDLogicalBufBlendOps.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#define IS_AVX2 __attribute__((target("avx2")))
#define IS_AVX __attribute__((target("avx")))

namespace VevArevoz {

namespace {

using namespace BufBlend;

IS_AVX2 __m256i Load(const BYTE* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

IS_AVX2 void Store(BYTE* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

IS_AVX2 __m256i Not(__m256i v)
{
    return _mm256_xor_si256(v, _mm256_set1_epi32(-1));
}

// ---- Byte operations: the vector form beside the shared one-byte form ----

struct AndOp : AndOne {
    IS_AVX2 static __m256i Vec(__m256i d, __m256i s) { return _mm256_and_si256(d, s); }
};
struct OrOp : OrOne {
    IS_AVX2 static __m256i Vec(__m256i d, __m256i s) { return _mm256_or_si256(d, s); }
};
struct XorOp : XorOne {
    IS_AVX2 static __m256i Vec(__m256i d, __m256i s) { return _mm256_xor_si256(d, s); }
};
struct NandOp : NandOne {
    IS_AVX2 static __m256i Vec(__m256i d, __m256i s) { return Not(_mm256_and_si256(d, s)); }
};
struct NorOp : NorOne {
    IS_AVX2 static __m256i Vec(__m256i d, __m256i s) { return Not(_mm256_or_si256(d, s)); }
};
struct XnorOp : XnorOne {
    IS_AVX2 static __m256i Vec(__m256i d, __m256i s) { return Not(_mm256_xor_si256(d, s)); }
};
struct MaxOp : MaxOne {
    IS_AVX2 static __m256i Vec(__m256i d, __m256i s) { return _mm256_max_epu8(d, s); }
};
struct MinOp : MinOne {
    IS_AVX2 static __m256i Vec(__m256i d, __m256i s) { return _mm256_min_epu8(d, s); }
};
struct AddOp : AddOne {
    IS_AVX2 static __m256i Vec(__m256i d, __m256i s) { return _mm256_adds_epu8(d, s); }
};
struct SubtractOp : SubtractOne {
    IS_AVX2 static __m256i Vec(__m256i d, __m256i s) { return _mm256_subs_epu8(d, s); }
};
struct ReverseSubtractOp : ReverseSubtractOne {
    IS_AVX2 static __m256i Vec(__m256i d, __m256i s) { return _mm256_subs_epu8(s, d); }
};
struct DifferenceOp : DifferenceOne {
    IS_AVX2 static __m256i Vec(__m256i d, __m256i s)
    {
        return _mm256_sub_epi8(_mm256_max_epu8(d, s), _mm256_min_epu8(d, s));
    }
};

template <typename Op>
IS_AVX2 void ByteRun(BYTE* d, const BYTE* s, UINT n)
{
    UINT i = 0;
    for (; n - i >= 128; i += 128)
        for (UINT k = 0; k < 128; k += 32)
            Store(d + i + k, Op::Vec(Load(d + i + k), Load(s + i + k)));
    ByteTail<Op>(d + i, s + i, n - i);
}

// ---- Byte operations on 16-bit intermediates, 32 bytes a step ----

// 32 bytes as two vectors of sixteen 16-bit values.
IS_AVX2 void Widen(const BYTE* p, __m256i& low, __m256i& high)
{
    low = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    high = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
}

// The inverse of Widen for values 0 to 255. The pack works within 128-bit lanes, so
// its 64-bit quarters come out as low 0-7, high 0-7, low 8-15, high 8-15.
IS_AVX2 void Narrow(BYTE* p, __m256i low, __m256i high)
{
    Store(p, _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8));
}

// 255 - ((255 - d)(255 - s) >> 8) of 16-bit values.
IS_AVX2 __m256i ScreenLanes(__m256i d, __m256i s)
{
    const __m256i max = _mm256_set1_epi16(255);
    return _mm256_sub_epi16(
        max, _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(max, d), _mm256_sub_epi16(max, s)), 8));
}

IS_AVX2 void ScreenRun(BYTE* d, const BYTE* s, UINT n)
{
    UINT i = 0;
    for (; n - i >= 32; i += 32) {
        __m256i dl, dh, sl, sh;
        Widen(d + i, dl, dh);
        Widen(s + i, sl, sh);
        Narrow(d + i, ScreenLanes(dl, sl), ScreenLanes(dh, sh));
    }
    for (; i < n; ++i)
        d[i] = ScreenOne(d[i], s[i]);
}

// (s x a + d x (256 - a)) >> 8 for a in 0..256; the sum stays below 65281.
IS_AVX2 __m256i BlendLanes(__m256i d, __m256i s, __m256i weightD, __m256i weightS)
{
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(s, weightS), _mm256_mullo_epi16(d, weightD)), 8);
}

IS_AVX2 void AlphaBlendRun(BYTE* d, const BYTE* s, UINT n, UINT a)
{
    const __m256i weightS = _mm256_set1_epi16(static_cast<short>(a));
    const __m256i weightD = _mm256_set1_epi16(static_cast<short>(256 - a));
    UINT i = 0;
    for (; n - i >= 32; i += 32) {
        __m256i dl, dh, sl, sh;
        Widen(d + i, dl, dh);
        Widen(s + i, sl, sh);
        Narrow(d + i, BlendLanes(dl, sl, weightD, weightS), BlendLanes(dh, sh, weightD, weightS));
    }
    for (; i < n; ++i)
        d[i] = static_cast<BYTE>((s[i] * a + d[i] * (256 - a)) / 256);
}

// ---- Float operations ----

struct MaxFloatOp : MaxFloatOne {
    IS_AVX static __m256 Vec(__m256 d, __m256 s) { return _mm256_max_ps(d, s); }
};
struct MinFloatOp : MinFloatOne {
    IS_AVX static __m256 Vec(__m256 d, __m256 s) { return _mm256_min_ps(d, s); }
};
struct AddFloatOp : AddFloatOne {
    IS_AVX static __m256 Vec(__m256 d, __m256 s) { return _mm256_add_ps(d, s); }
};
struct SubtractFloatOp : SubtractFloatOne {
    IS_AVX static __m256 Vec(__m256 d, __m256 s) { return _mm256_sub_ps(d, s); }
};
struct ReverseSubtractFloatOp : ReverseSubtractFloatOne {
    IS_AVX static __m256 Vec(__m256 d, __m256 s) { return _mm256_sub_ps(s, d); }
};
struct DifferenceFloatOp : DifferenceFloatOne {
    IS_AVX static __m256 Vec(__m256 d, __m256 s) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), _mm256_sub_ps(s, d)); }
};
struct AlphaBlendFloatOp : AlphaBlendFloatOne {
    IS_AVX static __m256 Vec(__m256, __m256 s) { return s; }
};

template <typename Op>
IS_AVX void FloatRun(float* d, const float* s, UINT n, double opacity)
{
    UINT i = 0;
    if (opacity == 1.0) {
        for (; n - i >= 8; i += 8)
            _mm256_storeu_ps(d + i, Op::Vec(_mm256_loadu_ps(d + i), _mm256_loadu_ps(s + i)));
        for (; i < n; ++i)
            d[i] = Op::One(d[i], s[i]);
        return;
    }
    // The same single-precision weights as the SSE blocks.
    const float o = static_cast<float>(opacity);
    const __m256 vo = _mm256_set1_ps(o);
    const __m256 vrest = _mm256_set1_ps(1.0f - o);
    for (; n - i >= 8; i += 8) {
        __m256 vd = _mm256_loadu_ps(d + i);
        __m256 r = Op::Vec(vd, _mm256_loadu_ps(s + i));
        _mm256_storeu_ps(d + i, _mm256_add_ps(_mm256_mul_ps(r, vo), _mm256_mul_ps(vd, vrest)));
    }
    for (; i < n; ++i)
        d[i] = static_cast<float>(static_cast<double>(Op::One(d[i], s[i])) * opacity +
                                  static_cast<double>(d[i]) * (1.0 - opacity));
}

} // namespace

#define IS_BYTE_OPERATION(name, op)                                                     \
    BOOL CISSIMDLogicalBufBlendAVX::name(BYTE* target, const BYTE* source, UINT count) \
    {                                                                                   \
        if (!Supported(error, ISCpuAVX | ISCpuAVX2))                                    \
            return FALSE;                                                               \
        ByteRun<op>(target, source, count);                                             \
        return TRUE;                                                                    \
    }

#define IS_FLOAT_OPERATION(name, op)                                                                    \
    BOOL CISSIMDLogicalBufBlendAVX::name(float* target, const float* source, UINT count, double opacity) \
    {                                                                                                   \
        if (!Supported(error, ISCpuAVX))                                                                \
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
IS_BYTE_OPERATION(DifferenceByte, DifferenceOp)
IS_FLOAT_OPERATION(MaxFloat, MaxFloatOp)
IS_FLOAT_OPERATION(MinFloat, MinFloatOp)
IS_FLOAT_OPERATION(AddFloat, AddFloatOp)
IS_FLOAT_OPERATION(SubtractFloat, SubtractFloatOp)
IS_FLOAT_OPERATION(ReverseSubtractFloat, ReverseSubtractFloatOp)
IS_FLOAT_OPERATION(DifferenceFloat, DifferenceFloatOp)

#undef IS_BYTE_OPERATION
#undef IS_FLOAT_OPERATION

BOOL CISSIMDLogicalBufBlendAVX::ScreenByte(BYTE* target, const BYTE* source, UINT count)
{
    if (!Supported(error, ISCpuAVX | ISCpuAVX2))
        return FALSE;
    ScreenRun(target, source, count);
    return TRUE;
}

BOOL CISSIMDLogicalBufBlendAVX::AlphaBlendFloat(float* target, const float* source, UINT count, double opacity)
{
    if (!Supported(error, ISCpuAVX))
        return FALSE;
    if (opacity == 1.0)
        std::memmove(target, source, static_cast<size_t>(count) * sizeof(float));
    else if (opacity != 0.0)
        FloatRun<AlphaBlendFloatOp>(target, source, count, opacity);
    return TRUE;
}

BOOL CISSIMDLogicalBufBlendAVX::AlphaBlendByte(BYTE* target, const BYTE* source, UINT count, double opacity)
{
    if (!Supported(error, ISCpuAVX | ISCpuAVX2))
        return FALSE;
    if (opacity == 1.0) {
        std::memmove(target, source, count);
    } else if (opacity != 0.0) {
        AlphaBlendRun(target, source, count, AlphaWeight(opacity));
    }
    return TRUE;
}

} // namespace VevArevoz
