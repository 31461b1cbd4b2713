// The SIMD path of bicubic resizing for 8-bit images of 1, 3 or 4 channels, on SSE3
// (and on AVX2 for 3 and 4 channels): the same kernel and edge taps as
// CISBicubicResizeT, in single precision, with the columns' taps and weights made once
// per resize, each source row weighted horizontally once per band, and the target cut
// into row bands on the pool.
//
// Every target sample is ((wy0 h0 + wy1 h1) + (wy2 h2 + wy3 h3)) with h_j = ((wx0 s0 +
// wx1 s1) + (wx2 s2 + wx3 s3)) over the 4 x 4 neighbourhood, each product and sum in
// single precision with the weights rounded to float; 1-channel results are rounded to
// nearest (ties to even), 3- and 4-channel results truncated, both limited to 0..255.
#pragma once

#include "imaging/base/Array.h"
#include "imaging/resample/ResizeBase.h"

namespace VevArevoz {

// The four horizontal weights of one target column.
struct ISWeightSet {
    float w[4];
};

// Per target column: the offsets of its four source pixels within a row (column x
// channels) and their weights.
struct bicubicSSETables {
    CISArray<DWORD> tap0, tap1, tap2, tap3;
    CISArray<ISWeightSet> weights;
};

// Fills the tables; false, with them empty, when they cannot be had.
bool ISBicubicColumnTable(UINT sourceWidth, UINT targetWidth, UINT channels, bicubicSSETables& tables);

// Whether the processor can run a kernel of the source's channel count: SSE2 and SSE3
// for 1 channel, those or AVX2 for 3 and 4.
bool ISBicubicSIMDUsable(const CISImgBufBase<BYTE>& source);

// A calculator of single bicubic samples: the horizontal and vertical kernel weights
// of a position's fractions, applied to a 4 x 4 neighbourhood (rows of 4 samples, top
// row first) with the kernels' single-precision sums. The kernels form the same sums
// inline.
class CISBiCubicCalcBase {
public:
    CISBiCubicCalcBase() = default;
    virtual ~CISBiCubicCalcBase() = default;
    CISBiCubicCalcBase(const CISBiCubicCalcBase&) = delete;
    CISBiCubicCalcBase& operator=(const CISBiCubicCalcBase&) = delete;

    // Both weight sets from the fractional parts of x and y.
    virtual void SetFractions(float x, float y) = 0;
    virtual void SetXFraction(float x) = 0;
    virtual void SetYFraction(float y) = 0;
    // The sum over rows j of vertical weight j times the sum over columns i of
    // horizontal weight i times sample (i, j).
    virtual float ApplyFloat(const float samples[16]) = 0;
    // Takes the four horizontal weights given, then as Apply8.
    virtual BYTE SetXWeightsAndApply8(const BYTE samples[16], const float weights[4]) = 0;
    // The same sum over bytes, rounded to nearest (ties to even) and limited to 0..255.
    virtual BYTE Apply8(const BYTE samples[16]) = 0;

protected:
    alignas(16) float m_xWeights[4] = {0, 1, 0, 0};
    alignas(16) float m_yWeights[4] = {0, 1, 0, 0};
};

// The calculator on SSE3; its caller checks ISBicubicSIMDUsable first.
class CISBiCubicCalcSSE : public CISBiCubicCalcBase {
public:
    void SetFractions(float x, float y) override;
    void SetXFraction(float x) override;
    void SetYFraction(float y) override;
    float ApplyFloat(const float samples[16]) override;
    BYTE SetXWeightsAndApply8(const BYTE samples[16], const float weights[4]) override;
    BYTE Apply8(const BYTE samples[16]) override;
};

// Error-first (see ImgOp.h): 5 for mismatched or empty views, the same buffer as source
// and target or another channel count, 71 without the processor support, 1 without
// memory for the tables or a kernel's four weighted rows, and the pool's codes. The
// target is unchanged on 5 and 71.
class CISBicubicSIMDOp {
public:
    int error = 0;

    BOOL ISBicubicSIMDResize(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target, UINT flags);
    // The kernel for the views' channel count, over a band of target rows and columns
    // (all of them without a band).
    BOOL ISBicubicSIMDKernel(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                             const bicubicSSETables* tables, const RECT* band);
    BOOL ISBicubicSSE3Rows1(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                            const bicubicSSETables* tables, const RECT* band);
    BOOL ISBicubicSSE3Rows3(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                            const bicubicSSETables* tables, const RECT* band);
    BOOL ISBicubicSSE3Rows4(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                            const bicubicSSETables* tables, const RECT* band);
    // The same bytes as the SSE3 kernels, two target pixels at a time.
    BOOL ISBicubicAVX2Rows3(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                            const bicubicSSETables* tables, const RECT* band);
    BOOL ISBicubicAVX2Rows4(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target,
                            const bicubicSSETables* tables, const RECT* band);

    struct bicubicSSEThreadData : CISThreadData {
        const ISSourceView<BYTE>* source = nullptr;
        ISTargetView<BYTE>* target = nullptr;
        UINT flags = 0;
        const RECT* band = nullptr;
        const bicubicSSETables* tables = nullptr;
    };
    static int ISBicubicSIMDThreadProc(CISThreadData* data);

private:
    // The checks every kernel makes, the copy of equal geometries, and the test for
    // the kernel's processor features; true when the kernel has to run.
    bool KernelMayRun(const ISSourceView<BYTE>& source, ISTargetView<BYTE>& target, const bicubicSSETables* tables,
                      const RECT* band, UINT channels, DWORD features);
};

} // namespace VevArevoz
