// Element-wise combination of a source run into a target run of the same length, in
// place in the target: logical operations, maximum, minimum, sums and differences,
// screen and alpha blending, over bytes or 32-bit floats. CISSIMDLogicalBufBlend is the
// interface the overlay code calls row by row; CISSIMDLogicalBufBlendSSE implements it
// with SSE2 (the byte difference with SSE3). An operation answers FALSE with error 71
// and leaves the target untouched when the processor lacks its extension; it checks
// nothing else: both runs hold at least `count` elements.
//
// Float operations mix their result r with the opacity o: r when o is exactly 1, else
// r x o + d x (1 - o) in single precision (d: the target element).
#pragma once

#include "imaging/BaseTypes.h"

namespace VevArevoz {

class CISSIMDLogicalBufBlend {
public:
    virtual ~CISSIMDLogicalBufBlend() = default;

    virtual BOOL And(BYTE* target, const BYTE* source, UINT count) = 0;
    virtual BOOL Or(BYTE* target, const BYTE* source, UINT count) = 0;
    virtual BOOL Xor(BYTE* target, const BYTE* source, UINT count) = 0;
    virtual BOOL Nand(BYTE* target, const BYTE* source, UINT count) = 0;
    virtual BOOL Nor(BYTE* target, const BYTE* source, UINT count) = 0;
    virtual BOOL Xnor(BYTE* target, const BYTE* source, UINT count) = 0;
    virtual BOOL MaxFloat(float* target, const float* source, UINT count, double opacity) = 0;
    virtual BOOL MaxByte(BYTE* target, const BYTE* source, UINT count) = 0;
    virtual BOOL MinFloat(float* target, const float* source, UINT count, double opacity) = 0;
    virtual BOOL MinByte(BYTE* target, const BYTE* source, UINT count) = 0;
    virtual BOOL AddFloat(float* target, const float* source, UINT count, double opacity) = 0;
    // min(d + s, 255)
    virtual BOOL AddByte(BYTE* target, const BYTE* source, UINT count) = 0;
    virtual BOOL SubtractFloat(float* target, const float* source, UINT count, double opacity) = 0;
    // max(d - s, 0)
    virtual BOOL SubtractByte(BYTE* target, const BYTE* source, UINT count) = 0;
    virtual BOOL ReverseSubtractFloat(float* target, const float* source, UINT count, double opacity) = 0;
    // max(s - d, 0)
    virtual BOOL ReverseSubtractByte(BYTE* target, const BYTE* source, UINT count) = 0;
    virtual BOOL DifferenceFloat(float* target, const float* source, UINT count, double opacity) = 0;
    virtual BOOL DifferenceByte(BYTE* target, const BYTE* source, UINT count) = 0;
    // 255 - ((255 - d)(255 - s) >> 8)
    virtual BOOL ScreenByte(BYTE* target, const BYTE* source, UINT count) = 0;
    // o = 1 copies the source, o = 0 leaves the target, else s x o + d x (1 - o).
    virtual BOOL AlphaBlendFloat(float* target, const float* source, UINT count, double opacity) = 0;
    // o = 1 copies the source, o = 0 leaves the target, else (s x a + d x (256 - a)) >> 8
    // with a = trunc(o x 256); opacities outside [0, 1] count as the nearer end.
    virtual BOOL AlphaBlendByte(BYTE* target, const BYTE* source, UINT count, double opacity) = 0;

    int error = 0;
};

class CISSIMDLogicalBufBlendSSE final : public CISSIMDLogicalBufBlend {
public:
    BOOL And(BYTE* target, const BYTE* source, UINT count) override;
    BOOL Or(BYTE* target, const BYTE* source, UINT count) override;
    BOOL Xor(BYTE* target, const BYTE* source, UINT count) override;
    BOOL Nand(BYTE* target, const BYTE* source, UINT count) override;
    BOOL Nor(BYTE* target, const BYTE* source, UINT count) override;
    BOOL Xnor(BYTE* target, const BYTE* source, UINT count) override;
    BOOL MaxFloat(float* target, const float* source, UINT count, double opacity) override;
    BOOL MaxByte(BYTE* target, const BYTE* source, UINT count) override;
    BOOL MinFloat(float* target, const float* source, UINT count, double opacity) override;
    BOOL MinByte(BYTE* target, const BYTE* source, UINT count) override;
    BOOL AddFloat(float* target, const float* source, UINT count, double opacity) override;
    BOOL AddByte(BYTE* target, const BYTE* source, UINT count) override;
    BOOL SubtractFloat(float* target, const float* source, UINT count, double opacity) override;
    BOOL SubtractByte(BYTE* target, const BYTE* source, UINT count) override;
    BOOL ReverseSubtractFloat(float* target, const float* source, UINT count, double opacity) override;
    BOOL ReverseSubtractByte(BYTE* target, const BYTE* source, UINT count) override;
    BOOL DifferenceFloat(float* target, const float* source, UINT count, double opacity) override;
    BOOL DifferenceByte(BYTE* target, const BYTE* source, UINT count) override;
    BOOL ScreenByte(BYTE* target, const BYTE* source, UINT count) override;
    BOOL AlphaBlendFloat(float* target, const float* source, UINT count, double opacity) override;
    BOOL AlphaBlendByte(BYTE* target, const BYTE* source, UINT count, double opacity) override;
};

// Whether the overlay code may run a blend mode on the AVX or the SSE object at this
// opacity, for 8-bit (sample kind 0) or float (kind 2) samples. The two middle values
// are not consulted.
bool ISBlendModeAVXUsable(int mode, double opacity, int unused1, int unused2, int sampleKind);
bool ISBlendModeSSEUsable(int mode, double opacity, int unused1, int unused2, int sampleKind);

} // namespace VevArevoz
