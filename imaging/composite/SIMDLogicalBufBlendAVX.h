// CISSIMDLogicalBufBlendAVX: the AVX implementation of the buffer operations of
// SIMDLogicalBufBlend.h, with the same element results as the SSE one. The byte
// operations need AVX2, the float operations AVX; without them an operation answers
// FALSE with error 71 and leaves the target untouched. The object keeps no state but
// its error code, so one object may serve several threads working on disjoint runs.
#pragma once

#include "imaging/composite/SIMDLogicalBufBlend.h"

namespace VevArevoz {

class CISSIMDLogicalBufBlendAVX final : public CISSIMDLogicalBufBlend {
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

} // namespace VevArevoz
