// The typed overlays of 16-bit and float samples: a row copy for plain placement and
// 43 blend modes mixed with the target by the opacity.
//
// Per sample, s is the source and d the target sample, M the largest sample value and
// H = (M >> 1) + (M & 1) its middle, P the blend parameter (truncated to an integer
// for the 16-bit modes 9, 10, 15 and 16). 16-bit arithmetic is exact in 64 bits with
// divisions truncating; float arithmetic is single precision. The float kernel has the
// arithmetic modes only (0, 1, 5 to 13, 15, 16, 39 to 42).
//
// Opacity x (clamped to [0, 1]): 16-bit results r become tS[r] + tD[d] with
// tS[i] = trunc(x i) and tD[i] = trunc((1 - x) i) unless the opacity given is exactly
// 1; mode 1 mixes in double precision instead. Float results become d (1 - x) + x r
// unless x is 1. Modes 9 and 10 change only the samples whose condition holds.
#include "imaging/composite/ImgOverlay.h"

#include "imaging/composite/OverlayCommon.h"
#include "imaging/composite/SIMDLogicalBufBlendAVX.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace VevArevoz {

namespace {

bool IsCopyMode(int mode, double x)
{
    return mode == kISBlendCopy || (x == 1.0 && (mode == kISBlendAlpha || mode == kISBlendAlphaPrecise));
}

bool IsKnownMode(const CISImgOverlayT<unsigned short>&, int mode)
{
    return mode >= 0 && mode <= kISBlendReverseDivide;
}

bool IsKnownMode(const CISImgOverlayT<float>&, int mode)
{
    switch (mode) {
    case kISBlendAlpha:
    case kISBlendAlphaPrecise:
    case kISBlendLighten:
    case kISBlendDarken:
    case kISBlendAdd:
    case kISBlendSubtract:
    case kISBlendReplaceAbove:
    case kISBlendReplaceBelow:
    case kISBlendDifference:
    case kISBlendMultiply:
    case kISBlendMultiplyParameter:
    case kISBlendAddOffset:
    case kISBlendSubtractOffset:
    case kISBlendReverseSubtract:
    case kISBlendCopy:
    case kISBlendDivide:
    case kISBlendReverseDivide:
        return true;
    default:
        return false;
    }
}

// The 16-bit result of a mode, in [0, M]. Modes 9 and 10 are decided by the caller.
int64_t Blend16(int mode, int64_t d, int64_t s, int64_t P, double parameter)
{
    constexpr int64_t M = 65535;
    constexpr int64_t H = (M >> 1) + (M & 1);
    auto clamp = [](int64_t v) { return std::min<int64_t>(std::max<int64_t>(v, 0), 65535); };
    switch (mode) {
    case kISBlendAnd:
        return s & d;
    case kISBlendOr:
        return s | d;
    case kISBlendXor:
        return s ^ d;
    case kISBlendLighten:
        return std::max(d, s);
    case kISBlendDarken:
        return std::min(d, s);
    case kISBlendAdd:
        return std::min(d + s, M);
    case kISBlendSubtract:
        return std::max<int64_t>(d - s, 0);
    case kISBlendDifference:
        return std::llabs(d - s);
    case kISBlendMultiply:
        return d * s / M;
    case kISBlendMultiplyParameter: {
        const double v = static_cast<double>(s) * parameter * (static_cast<double>(d) / M);
        return v > 0.0 ? static_cast<int64_t>(std::min(v, static_cast<double>(M))) : 0;
    }
    case kISBlendScreen:
        return M - (M - d) * (M - s) / M;
    case kISBlendAddOffset:
        return clamp(d + s - P);
    case kISBlendSubtractOffset:
        return clamp(d - s + P);
    case kISBlendNand:
        return ~(s & d) & M;
    case kISBlendNor:
        return ~(s | d) & M;
    case kISBlendXnor:
        return ~(s ^ d) & M;
    case kISBlendColorDodge:
        return s == M ? M : std::min(M * d / (M - s), M);
    case kISBlendColorBurn:
        return s == 0 ? 0 : std::max<int64_t>(M - (M - d) * M / s, 0);
    case kISBlendSoftDodge:
        if (d + s <= M)
            return s == M ? M : std::min(d * H / (M - s), M);
        return std::max<int64_t>(M - (M - s) * H / d, 0);
    case kISBlendSoftBurn:
        if (d + s <= M)
            return d == M ? M : std::min(s * H / (M - d), M);
        return std::max<int64_t>(M - (M - d) * H / s, 0);
    case kISBlendOverlay:
        return d < H ? 2 * d * s / M : M + 2 * (M - s) * (d - M) / M;
    case kISBlendSoftLight: {
        const int64_t t = d * s / M;
        return t + d * ((M - (M - d) * (M - s) / M) - t) / M;
    }
    case kISBlendHardLight:
        return s < H ? d * s / H : M - (M - d) * (M - s) / H;
    case kISBlendReflect:
        return s == M ? M : std::min(d * d / (M - s), M);
    case kISBlendGlow:
        return d == M ? M : std::min(s * s / (M - d), M);
    case kISBlendFreeze:
        return s == 0 ? 0 : std::max<int64_t>(M - (M - d) * (M - d) / s, 0);
    case kISBlendHeat:
        return d == 0 ? 0 : std::max<int64_t>(M - (M - s) * (M - s) / d, 0);
    case kISBlendVividLight:
        if (s < H)
            return s == 0 ? 0 : std::max<int64_t>(M - (M - d) * M / (2 * s), 0);
        else {
            const int64_t u = 2 * (s - H);
            return u == M ? M : std::min(M * d / (M - u), M);
        }
    case kISBlendLinearLight:
        if (s < H)
            return d + 2 * s < M ? 0 : d + 2 * s - M;
        return std::min(d + 2 * (s - H), M);
    case kISBlendPinLight:
        return s < H ? std::min(d, 2 * s) : std::max(d, 2 * (s - H));
    case kISBlendInvertedDifference:
        return M - std::llabs(d - s);
    case kISBlendSubtractMiddle:
        return clamp(d - s + H);
    case kISBlendAddMiddle:
        return clamp(d + s - H);
    case kISBlendExclusion:
        return clamp(d + s - 2 * d * s / M);
    case kISBlendLinearBurn:
        return d + s < M ? 0 : d + s - M;
    case kISBlendReverseSubtract:
        return std::max<int64_t>(s - d, 0);
    case kISBlendDivide:
        return s == 0 ? 0 : d / s;
    case kISBlendReverseDivide:
        return d == 0 ? 0 : s / d;
    default: // 0 and 1: the source
        return s;
    }
}

float BlendFloat(int mode, float d, float s, float P)
{
    switch (mode) {
    case kISBlendLighten:
        return std::max(d, s);
    case kISBlendDarken:
        return std::min(d, s);
    case kISBlendAdd:
        return d + s;
    case kISBlendSubtract:
        return d - s;
    case kISBlendDifference:
        return std::fabs(d - s);
    case kISBlendMultiply:
        return d * s;
    case kISBlendMultiplyParameter:
        return d * s * P;
    case kISBlendAddOffset:
        return d + (s - P);
    case kISBlendSubtractOffset:
        return d - (s - P);
    case kISBlendReverseSubtract:
        return s - d;
    case kISBlendDivide:
        return s == 0.0f ? 0.0f : d / s;
    case kISBlendReverseDivide:
        return d == 0.0f ? 0.0f : s / d;
    default: // 0, 1, 9 and 10: the source
        return s;
    }
}

// The buffer operation of a bitwise mode, null for the other modes.
using ByteRunOp = BOOL (CISSIMDLogicalBufBlend::*)(BYTE*, const BYTE*, UINT);
ByteRunOp BitwiseOperation(int mode)
{
    switch (mode) {
    case kISBlendAnd:
        return &CISSIMDLogicalBufBlend::And;
    case kISBlendOr:
        return &CISSIMDLogicalBufBlend::Or;
    case kISBlendXor:
        return &CISSIMDLogicalBufBlend::Xor;
    case kISBlendNand:
        return &CISSIMDLogicalBufBlend::Nand;
    case kISBlendNor:
        return &CISSIMDLogicalBufBlend::Nor;
    case kISBlendXnor:
        return &CISSIMDLogicalBufBlend::Xnor;
    default:
        return nullptr;
    }
}

// The per-sample work of one call of the blend paths.
class CBlend16 {
public:
    bool Prepare(double opacity, double x, double parameter, int mode)
    {
        m_mode = mode;
        m_x = x;
        m_parameter = parameter;
        // Beyond twice the range every offset mode saturates the same way.
        m_P = static_cast<int64_t>(ISClamp(parameter, -262144.0, 262144.0));
        m_mixed = opacity != 1.0;
        if (!m_mixed) {
            // A bitwise mode at full opacity works on the row's bytes alike, many at a
            // time on the buffer operations.
            m_bytes = BitwiseOperation(mode);
            if (m_bytes && ISBlendModeAVXUsable(mode, 1.0, 0, 0, 0))
                m_engine = &m_avx;
            else if (m_bytes && ISBlendModeSSEUsable(mode, 1.0, 0, 0, 0))
                m_engine = &m_sse;
            return true;
        }
        if (!m_source.Resize(65536) || !m_target.Resize(65536))
            return false;
        for (UINT i = 0; i < 65536; ++i) {
            m_source[i] = static_cast<WORD>(x * i);
            m_target[i] = static_cast<WORD>((1.0 - x) * i);
        }
        return true;
    }

    void Row(WORD* d, const WORD* s, UINT n)
    {
        if (m_engine && (m_engine->*m_bytes)(reinterpret_cast<BYTE*>(d), reinterpret_cast<const BYTE*>(s), 2 * n))
            return;
        if (m_mixed && m_mode == kISBlendAlpha) { // the usual partial opacity: two lookups a sample
            for (UINT i = 0; i < n; ++i)
                d[i] = static_cast<WORD>(m_source[s[i]] + m_target[d[i]]);
            return;
        }
        for (UINT i = 0; i < n; ++i) {
            const int64_t dv = d[i], sv = s[i];
            if ((m_mode == kISBlendReplaceAbove && !(sv > m_P)) || (m_mode == kISBlendReplaceBelow && !(sv < m_P)))
                continue;
            if (!m_mixed)
                d[i] = static_cast<WORD>(Blend16(m_mode, dv, sv, m_P, m_parameter));
            else if (m_mode == kISBlendAlphaPrecise)
                d[i] = static_cast<WORD>((1.0 - m_x) * dv + m_x * sv);
            else
                d[i] = static_cast<WORD>(m_source[static_cast<UINT>(Blend16(m_mode, dv, sv, m_P, m_parameter))] +
                                         m_target[static_cast<UINT>(dv)]);
        }
    }

private:
    int m_mode = 0;
    double m_x = 1.0;
    double m_parameter = 0.0;
    int64_t m_P = 0;
    bool m_mixed = false;
    ByteRunOp m_bytes = nullptr;
    CISSIMDLogicalBufBlend* m_engine = nullptr;
    CISSIMDLogicalBufBlendAVX m_avx;
    CISSIMDLogicalBufBlendSSE m_sse;
    CISArray<WORD> m_source; // trunc(x i)
    CISArray<WORD> m_target; // trunc((1 - x) i)
};

class CBlendFloat {
public:
    bool Prepare(double, double x, double parameter, int mode)
    {
        m_mode = mode;
        m_x = static_cast<float>(x);
        m_P = static_cast<float>(parameter);
        return true;
    }

    void Row(float* d, const float* s, UINT n)
    {
        for (UINT i = 0; i < n; ++i) {
            if ((m_mode == kISBlendReplaceAbove && !(s[i] > m_P)) || (m_mode == kISBlendReplaceBelow && !(s[i] < m_P)))
                continue;
            const float r = BlendFloat(m_mode, d[i], s[i], m_P);
            d[i] = m_x == 1.0f ? r : d[i] * (1.0f - m_x) + m_x * r;
        }
    }

private:
    int m_mode = 0;
    float m_x = 1.0f;
    float m_P = 0.0f;
};

// The maximum a band job's overlay object gets.
template <typename T>
T LargestSample()
{
    if constexpr (std::is_same_v<T, float>)
        return FLT_MAX;
    else
        return 65535;
}

template <typename T>
using BlendOf = std::conditional_t<std::is_same_v<T, float>, CBlendFloat, CBlend16>;

} // namespace

template <typename T>
BOOL CISImgOverlayT<T>::Overlay(CISImgBufExtern<T>& target, const CISImgBufExternConst<T>& source, int x, int y,
                                double opacity, double parameter, int mode, DWORD flags)
{
    return ISDriveOverlay<overlayCoreThreadData>(
        error, ISOverlapRect(target.width, target.height, source.width, source.height, x, y), flags, &ThreadProc,
        [&] { return OverlayCore(target, source, x, y, opacity, parameter, mode, flags, nullptr); },
        [&](overlayCoreThreadData& r, const RECT* band) {
            r.Set(&target, &source, x, y, opacity, parameter, mode, flags, band);
        });
}

template <typename T>
int CISImgOverlayT<T>::ThreadProc(CISThreadData* data)
{
    return ISRunOverlayJob<overlayCoreThreadData>(data, [](overlayCoreThreadData& r) {
        CISImgOverlayT<T> overlay(LargestSample<T>());
        overlay.OverlayCore(*r.target, *r.source, r.x, r.y, r.opacity, r.parameter, r.mode, r.flags, r.band);
        return overlay.error;
    });
}

template <typename T>
BOOL CISImgOverlayT<T>::OverlayCore(CISImgBufExtern<T>& target, const CISImgBufExternConst<T>& source, int x, int y,
                                    double opacity, double parameter, int mode, DWORD flags, const RECT* clip)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (std::is_same_v<T, float> && maxValue < FLT_MAX) {
        error = ISErrUnsupported;
        return FALSE;
    }
    RECT region;
    if (!ISTypedRegion(target, source, x, y, clip, region) || !std::isfinite(parameter) || std::isnan(opacity)) {
        error = ISErrBadParam;
        return FALSE;
    }
    if (opacity == 0.0 && (mode == kISBlendAlpha || mode == kISBlendAlphaPrecise))
        return TRUE;
    if (!IsKnownMode(*this, mode)) {
        error = ISErrBadParam;
        return FALSE;
    }
    const double xo = ISClamp(opacity, 0.0, 1.0);
    const bool copy = IsCopyMode(mode, xo);
    BlendOf<T> blend;
    if (!copy && !blend.Prepare(opacity, xo, parameter, mode)) {
        error = ISErrNoMemory;
        return FALSE;
    }

    const UINT rows = static_cast<UINT>(region.bottom - region.top);
    const UINT n = static_cast<UINT>(region.right - region.left) * target.samplesPerPixel;
    for (LONG r = region.top; r < region.bottom; ++r) {
        T* d = ISPixelAt(target, region.left, r);
        const T* s = ISPixelAt(source, region.left - x, ISSourceRow(source, r, y, flags));
        if (copy)
            std::memcpy(d, s, static_cast<size_t>(n) * sizeof(T));
        else
            blend.Row(d, s, n);
        if (!ISReportProgress(progress, static_cast<UINT>(r - region.top), rows)) {
            error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

template class CISImgOverlayT<unsigned short>;
template class CISImgOverlayT<float>;

} // namespace VevArevoz
