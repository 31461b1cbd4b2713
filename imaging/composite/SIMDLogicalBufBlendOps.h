// What the SSE and AVX buffer operations share (private to their two sources): the
// one-element form of every operation, which finishes a run after its whole vector
// blocks, the byte alpha blend's weight and the extension test.
#pragma once

#include "imaging/BaseTypes.h"
#include "imaging/Errors.h"
#include "imaging/base/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VevArevoz::BufBlend {

// Byte operations; the logical ones also work on 4-byte words.
struct AndOne {
    static constexpr bool kLogical = true;
    static uint32_t One(uint32_t d, uint32_t s) { return d & s; }
};
struct OrOne {
    static constexpr bool kLogical = true;
    static uint32_t One(uint32_t d, uint32_t s) { return d | s; }
};
struct XorOne {
    static constexpr bool kLogical = true;
    static uint32_t One(uint32_t d, uint32_t s) { return d ^ s; }
};
struct NandOne {
    static constexpr bool kLogical = true;
    static uint32_t One(uint32_t d, uint32_t s) { return ~(d & s); }
};
struct NorOne {
    static constexpr bool kLogical = true;
    static uint32_t One(uint32_t d, uint32_t s) { return ~(d | s); }
};
struct XnorOne {
    static constexpr bool kLogical = true;
    static uint32_t One(uint32_t d, uint32_t s) { return ~(d ^ s); }
};
struct MaxOne {
    static constexpr bool kLogical = false;
    static uint32_t One(uint32_t d, uint32_t s) { return std::max(d, s); }
};
struct MinOne {
    static constexpr bool kLogical = false;
    static uint32_t One(uint32_t d, uint32_t s) { return std::min(d, s); }
};
struct AddOne {
    static constexpr bool kLogical = false;
    static uint32_t One(uint32_t d, uint32_t s) { return std::min(d + s, 255u); }
};
struct SubtractOne {
    static constexpr bool kLogical = false;
    static uint32_t One(uint32_t d, uint32_t s) { return d > s ? d - s : 0; }
};
struct ReverseSubtractOne {
    static constexpr bool kLogical = false;
    static uint32_t One(uint32_t d, uint32_t s) { return s > d ? s - d : 0; }
};
struct DifferenceOne {
    static constexpr bool kLogical = false;
    static uint32_t One(uint32_t d, uint32_t s) { return std::max(d, s) - std::min(d, s); }
};

// The bytes after the whole blocks: the logical operations a word at a time while 4
// bytes remain, then every operation one byte at a time.
template <typename Op>
void ByteTail(BYTE* d, const BYTE* s, UINT n)
{
    UINT i = 0;
    if constexpr (Op::kLogical) {
        for (; n - i >= 4; i += 4) {
            uint32_t a, b;
            std::memcpy(&a, d + i, 4);
            std::memcpy(&b, s + i, 4);
            a = Op::One(a, b);
            std::memcpy(d + i, &a, 4);
        }
    }
    for (; i < n; ++i)
        d[i] = static_cast<BYTE>(Op::One(d[i], s[i]));
}

inline BYTE ScreenOne(UINT d, UINT s)
{
    return static_cast<BYTE>(255 - (((255 - d) * (255 - s)) >> 8));
}

// The source weight a = trunc(opacity x 256) of the byte alpha blend, clamped to
// 0..256 so that the 16-bit products cannot overflow (a NaN counts as 0).
inline UINT AlphaWeight(double opacity)
{
    const double weight = std::trunc(opacity * 256);
    return weight >= 256 ? 256 : weight > 0 ? static_cast<UINT>(weight) : 0;
}

// Float results before the opacity mix.
struct MaxFloatOne {
    static float One(float d, float s) { return d > s ? d : s; }
};
struct MinFloatOne {
    static float One(float d, float s) { return d < s ? d : s; }
};
struct AddFloatOne {
    static float One(float d, float s) { return d + s; }
};
struct SubtractFloatOne {
    static float One(float d, float s) { return d - s; }
};
struct ReverseSubtractFloatOne {
    static float One(float d, float s) { return s - d; }
};
struct DifferenceFloatOne {
    static float One(float d, float s) { return std::fabs(s - d); }
};
// The alpha blend's result is the source, mixed like every other result.
struct AlphaBlendFloatOne {
    static float One(float, float s) { return s; }
};

// Sets error 71 unless the processor has every one of `features`.
inline bool Supported(int& error, DWORD features)
{
    if (ISHasFeatures(features))
        return true;
    error = ISErrNoSIMD;
    return false;
}

} // namespace VevArevoz::BufBlend
