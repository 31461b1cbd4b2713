// Quarter and half turns of interleaved samples (8-bit, 16-bit, float).
#include "imaging/convert/ImgRotate.h"

#include "imaging/Errors.h"
#include "imaging/base/Array.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/ThreadState.h"
#include "imaging/convert/ImgUtil.h"

#include <cstring>

namespace VevArevoz {

namespace {

// The temporary of an in-place turn holds the image itself: it is cleared before it
// goes back to the heap.
template <typename T>
void Wipe(CISArray<T>& buffer)
{
    volatile BYTE* p = reinterpret_cast<volatile BYTE*>(buffer.Data());
    for (size_t i = 0, n = static_cast<size_t>(buffer.Count()) * sizeof(T); i < n; ++i)
        p[i] = 0;
}

// Checks and runs one new-buffer turn; the result is the error code.
template <typename T>
int ISRotateSamples(const T* source, UINT width, UINT height, UINT sourceStride, T* target, UINT targetStride,
                    int type, UINT samplesPerPixel)
{
    if (!source || !target || type < 0 || type > 2 || samplesPerPixel == 0)
        return ISErrBadParam;
    const uint64_t targetWidth = type == kISRotateHalf ? width : height;
    if (static_cast<uint64_t>(width) * samplesPerPixel > sourceStride ||
        targetWidth * samplesPerPixel > targetStride)
        return ISErrBadParam;

    const bool progress = ISHasProgressCallback();
    const size_t pixelBytes = static_cast<size_t>(samplesPerPixel) * sizeof(T);
    for (UINT y = 0; y < height; ++y) {
        const T* in = source + static_cast<size_t>(y) * sourceStride;
        for (UINT x = 0; x < width; ++x, in += samplesPerPixel) {
            UINT row, column;
            if (type == kISRotateClockwise) {
                row = x;
                column = height - 1 - y;
            } else if (type == kISRotateHalf) {
                row = height - 1 - y;
                column = width - 1 - x;
            } else {
                row = width - 1 - x;
                column = y;
            }
            std::memcpy(target + static_cast<size_t>(row) * targetStride + static_cast<size_t>(column) * samplesPerPixel,
                        in, pixelBytes);
        }
        if (!ISReportProgress(progress, y, height))
            return ISErrCancelled;
    }
    return ISErrNone;
}

template <typename T>
int ISRotateSamplesInPlace(T* data, UINT width, UINT height, int type, UINT samplesPerPixel)
{
    if (!data || type < 0 || type > 2 || samplesPerPixel == 0)
        return ISErrBadParam;
    const uint64_t rowSamples = static_cast<uint64_t>(width) * samplesPerPixel;
    const uint64_t samples = rowSamples * height;
    if (type == kISRotateHalf) {
        if (rowSamples * sizeof(T) > 0xFFFFFFFFull)
            return ISErrBadParam;
        CISImgOp flip;
        if (!flip.ISFlipVertical(reinterpret_cast<BYTE*>(data), static_cast<UINT>(rowSamples * sizeof(T)), height))
            return flip.error;
        CISImgUtilT<T> mirror;
        mirror.FlipHorizontal(data, width, height, samplesPerPixel, static_cast<UINT>(rowSamples));
        return mirror.error;
    }
    CISArray<T> turned;
    if (samples == 0 || samples > 0xFFFFFFFFull || !turned.Resize(static_cast<UINT>(samples)))
        return ISErrNoMemory;
    int code = ISRotateSamples<T>(data, width, height, static_cast<UINT>(rowSamples), turned.Data(),
                                  height * samplesPerPixel, type, samplesPerPixel);
    if (code == ISErrNone)
        std::memcpy(data, turned.Data(), static_cast<size_t>(samples) * sizeof(T));
    Wipe(turned);
    return code;
}

} // namespace

CISImgRotate::CISImgRotate()
{
    ISEnterCall();
}

CISImgRotate::~CISImgRotate()
{
    ISLeaveCall();
}

bool CISImgRotate::Rotate8(const BYTE* source, UINT width, UINT height, UINT sourceStride, BYTE* target,
                           UINT targetStride, int type, UINT bytesPerPixel)
{
    error = ISRotateSamples<BYTE>(source, width, height, sourceStride, target, targetStride, type, bytesPerPixel);
    return error == ISErrNone;
}

bool CISImgRotate::Rotate16(const WORD* source, UINT width, UINT height, UINT sourceStride, WORD* target,
                            UINT targetStride, int type, UINT samplesPerPixel)
{
    error = ISRotateSamples<WORD>(source, width, height, sourceStride, target, targetStride, type, samplesPerPixel);
    return error == ISErrNone;
}

bool CISImgRotate::RotateFloat(const float* source, UINT width, UINT height, UINT sourceStride, float* target,
                               UINT targetStride, int type, UINT samplesPerPixel)
{
    error = ISRotateSamples<float>(source, width, height, sourceStride, target, targetStride, type, samplesPerPixel);
    return error == ISErrNone;
}

bool CISImgRotate::RotateInPlace8(BYTE* data, UINT width, UINT height, int type, UINT bytesPerPixel)
{
    error = ISRotateSamplesInPlace<BYTE>(data, width, height, type, bytesPerPixel);
    return error == ISErrNone;
}

bool CISImgRotate::RotateInPlace16(WORD* data, UINT width, UINT height, int type, UINT samplesPerPixel)
{
    error = ISRotateSamplesInPlace<WORD>(data, width, height, type, samplesPerPixel);
    return error == ISErrNone;
}

bool CISImgRotate::RotateInPlaceFloat(float* data, UINT width, UINT height, int type, UINT samplesPerPixel)
{
    error = ISRotateSamplesInPlace<float>(data, width, height, type, samplesPerPixel);
    return error == ISErrNone;
}

} // namespace VevArevoz
