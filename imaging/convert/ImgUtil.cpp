#include "imaging/convert/ImgUtil.h"

#include "imaging/Errors.h"
#include "imaging/base/Array.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/Platform.h"
#include "imaging/base/ThreadState.h"
#include "imaging/convert/RowUtils.h"

#include <cstring>
#include <utility>

namespace VevArevoz {

namespace {

template <typename T>
T LargestSample()
{
    if constexpr (sizeof(T) == 1)
        return 255;
    else if constexpr (sizeof(T) == 2)
        return 0xFFFF;
    else
        return 1;
}

} // namespace

template <typename T>
CISImgUtilT<T>::CISImgUtilT() : maxValue(LargestSample<T>())
{
}

template <typename T>
BOOL CISImgUtilT<T>::FlipHorizontal(T* data, UINT width, UINT height, UINT samplesPerPixel, UINT stride)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (!data) {
        error = ISErrBadParam;
        return FALSE;
    }
    // A stride shorter than the row would make rows overlap and the copy overrun.
    const uint64_t rowSamples = static_cast<uint64_t>(width) * samplesPerPixel;
    if (rowSamples > stride) {
        error = ISErrBadParam;
        return FALSE;
    }
    CISArray<T> row(stride);
    if (stride && row.IsEmpty()) {
        error = ISErrNoMemory;
        return FALSE;
    }
    for (UINT y = 0; y < height; ++y) {
        T* line = data + static_cast<size_t>(y) * stride;
        std::memcpy(row.Data(), line, static_cast<size_t>(stride) * sizeof(T));
        for (UINT i = 0; i < width; ++i)
            std::memcpy(line + static_cast<size_t>(i) * samplesPerPixel,
                        row.Data() + static_cast<size_t>(width - 1 - i) * samplesPerPixel, samplesPerPixel * sizeof(T));
        if (!ISReportProgress(progress, y, height)) {
            error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

namespace {

// Exchanges samples 0 and 2 of every `size`-sample pixel; the rows must hold their
// pixels.
template <typename T>
int SwapRedBlue(T* data, UINT width, UINT height, UINT stride, UINT size)
{
    if (!data || static_cast<uint64_t>(width) * size > stride)
        return ISErrBadParam;
    for (UINT y = 0; y < height; ++y) {
        T* pixel = data + static_cast<size_t>(y) * stride;
        for (UINT x = 0; x < width; ++x, pixel += size)
            std::swap(pixel[0], pixel[2]);
    }
    return ISErrNone;
}

} // namespace

template <typename T>
BOOL CISImgUtilT<T>::SwapRedBlueRGBA(T* data, UINT width, UINT height, UINT stride)
{
    error = SwapRedBlue(data, width, height, stride, 4);
    return error == ISErrNone;
}

template <typename T>
BOOL CISImgUtilT<T>::SwapRedBlueRGB(T* data, UINT width, UINT height, UINT stride)
{
    error = SwapRedBlue(data, width, height, stride, 3);
    return error == ISErrNone;
}

template class CISImgUtilT<unsigned char>;
template class CISImgUtilT<unsigned short>;
template class CISImgUtilT<float>;

BOOL CISImgChannelOp::ISApplyChannelLUT(BYTE* data, UINT width, UINT height, UINT channels, UINT stride,
                                        const BYTE* table, UINT channel)
{
    error = ISErrNone;
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (!data || !table) {
        error = ISErrBadParam;
        return FALSE;
    }
    if (channel >= channels)
        return TRUE;
    for (UINT y = 0; y < height; ++y) {
        BYTE* sample = data + static_cast<size_t>(y) * stride + channel;
        for (UINT x = 0; x < width; ++x, sample += channels)
            *sample = table[*sample];
        if (!ISReportProgress(progress, y, height)) {
            error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CISImgChannelOp::ISChannelHistograms(const BYTE* data, UINT width, UINT height, UINT channels, UINT stride,
                                          DWORD* const* counts)
{
    CISCallScope scope;
    const bool progress = ISHasProgressCallback();
    if (!data || !counts) {
        error = ISErrBadParam;
        return FALSE;
    }
    for (UINT c = 0; c < channels; ++c) {
        if (!counts[c]) {
            error = ISErrBadParam;
            return FALSE;
        }
        std::memset(counts[c], 0, (static_cast<size_t>(maxValue) + 1) * sizeof(DWORD));
    }
    for (UINT c = 0; c < channels; ++c) {
        for (UINT y = 0; y < height; ++y) {
            const BYTE* sample = data + static_cast<size_t>(y) * stride + c;
            for (UINT x = 0; x < width; ++x, sample += channels)
                ++counts[c][*sample];
        }
        if (!ISReportProgress(progress, c, channels)) {
            error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

namespace {

// RGBA rows (8- or 16-bit samples, strides in samples) into RGB rows and alpha rows;
// 8-bit rows go through the SIMD split when the processor has it.
template <typename T>
BOOL SplitRGBA(CISImgOp& op, const T* source, UINT width, UINT height, UINT sourceStride, T* rgb, UINT rgbStride,
               T* alpha, UINT alphaStride)
{
    if (!source || (!rgb && !alpha)) {
        op.error = ISErrBadParam;
        return FALSE;
    }
    bool simd = false;
    if constexpr (sizeof(T) == 1)
        simd = ISSIMDLevelAvailable(1);
    for (UINT y = 0; y < height; ++y) {
        const T* in = source + static_cast<size_t>(y) * sourceStride;
        T* rgbRow = rgb ? rgb + static_cast<size_t>(y) * rgbStride : nullptr;
        T* alphaRow = alpha ? alpha + static_cast<size_t>(y) * alphaStride : nullptr;
        if constexpr (sizeof(T) == 1) {
            if (simd) {
                op.ISSplitRGBASSSE3(in, rgbRow, alphaRow, width, FALSE);
                continue;
            }
        }
        for (UINT i = 0; i < width; ++i, in += 4) {
            if (rgbRow) {
                rgbRow[3 * i] = in[0];
                rgbRow[3 * i + 1] = in[1];
                rgbRow[3 * i + 2] = in[2];
            }
            if (alphaRow)
                alphaRow[i] = in[3];
        }
    }
    return TRUE;
}

} // namespace

BOOL CISImgOp::ISSplitRGBA8(const BYTE* source, UINT width, UINT height, UINT sourceStride, BYTE* rgb,
                            UINT rgbStride, BYTE* alpha, UINT alphaStride)
{
    return SplitRGBA(*this, source, width, height, sourceStride, rgb, rgbStride, alpha, alphaStride);
}

BOOL CISImgOp::ISSplitRGBA16(const WORD* source, UINT width, UINT height, UINT sourceStride, WORD* rgb,
                             UINT rgbStride, WORD* alpha, UINT alphaStride)
{
    return SplitRGBA(*this, source, width, height, sourceStride, rgb, rgbStride, alpha, alphaStride);
}

HGLOBAL ISGlobalReAlloc(HGLOBAL block, uint64_t bytes)
{
    if (bytes > kISMaxOutputBytes)
        return nullptr;
    return ISGlobalReAllocMoveable(block, static_cast<size_t>(bytes));
}

} // namespace VevArevoz
