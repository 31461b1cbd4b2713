// The TIFF reader's orientation step: the Orientation tag's turn, flip and mirror
// applied to the decoded rows.
#include "imaging/readers/TiffInternal.h"

#include "imaging/Errors.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/ThreadState.h"
#include "imaging/base/Wipe.h"
#include "imaging/io/OutBufAllocator.h"
#include "imaging/io/ReaderLayout.h"
#include "imaging/convert/ImgRotate.h"
#include "imaging/convert/ImgUtil.h"

#include <cstring>

namespace VevArevoz {

namespace {

struct Steps {
    bool flip;
    bool mirror;
    int rotation; // ISRotation, or -1 for none
};

// The steps for rows decoded upside down (bottom-up for a top-down result).
Steps StepsOf(int orientation)
{
    switch (orientation) {
    case 2:
        return {true, true, -1};
    case 3:
        return {false, true, -1};
    case 4:
        return {false, false, -1};
    case 5:
        return {false, false, kISRotateClockwise};
    case 6:
        return {true, false, kISRotateCounterClockwise};
    case 7:
        return {false, false, kISRotateCounterClockwise};
    case 8:
        return {false, true, kISRotateCounterClockwise};
    default:
        return {true, false, -1};
    }
}

int Turn(BYTE* pixels, UINT width, UINT height, uint64_t stride, uint64_t turnedStride, ISTIFFPixelKind kind,
         UINT samples, int rotation)
{
    const uint64_t bytes = turnedStride * width;
    if (bytes > 0xFFFFFFFFull || turnedStride > 0xFFFFFFFFull || stride > 0xFFFFFFFFull)
        return ISErrNoMemory;
    CISScratchBytes turned(static_cast<UINT>(bytes));
    if (!turned.Data())
        return ISErrNoMemory;
    std::memset(turned.Data(), 0, static_cast<size_t>(bytes));
    CISImgRotate rotate;
    const auto from = static_cast<UINT>(stride), to = static_cast<UINT>(turnedStride);
    switch (kind) {
    case kISTIFFPixels1Bit:
        rotate.Rotate1Bit(pixels, turned.Data(), width, height, static_cast<DWORD>(rotation), from, to);
        break;
    case kISTIFFPixels8Bit:
        rotate.Rotate8(pixels, width, height, from, turned.Data(), to, rotation, samples);
        break;
    case kISTIFFPixels16Bit:
        rotate.Rotate16(reinterpret_cast<const WORD*>(pixels), width, height, from / 2,
                        reinterpret_cast<WORD*>(turned.Data()), to / 2, rotation, samples);
        break;
    case kISTIFFPixelsFloat:
        rotate.RotateFloat(reinterpret_cast<const float*>(pixels), width, height, from / 4,
                           reinterpret_cast<float*>(turned.Data()), to / 4, rotation, samples);
        break;
    }
    if (rotate.error != ISErrNone)
        return rotate.error;
    std::memcpy(pixels, turned.Data(), static_cast<size_t>(bytes));
    return ISErrNone;
}

} // namespace

void ISTIFFDiscard(CISOutBufAllocator& block, uint64_t bytes)
{
    ISWipe(block.Data(), bytes);
    block.Free();
}

bool ISTIFFTurns(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

int ISTIFFOrient(BYTE* pixels, UINT& width, UINT& height, uint64_t& stride, ISTIFFPixelKind kind, UINT samples,
                 int orientation, bool bottomUpLayout, const std::function<uint64_t(UINT)>& strideFor)
{
    CISCallScope inner; // the steps report no progress of their own
    Steps steps = StepsOf(orientation);
    steps.flip = steps.flip != bottomUpLayout;
    if (steps.rotation >= 0) {
        const uint64_t turnedStride = strideFor(height);
        if (const int result = Turn(pixels, width, height, stride, turnedStride, kind, samples, steps.rotation))
            return result;
        std::swap(width, height);
        stride = turnedStride;
    }
    if (stride > 0xFFFFFFFFull)
        return ISErrNoMemory;
    const auto rowBytes = static_cast<UINT>(stride);
    if (steps.flip) {
        CISImgOp flip;
        if (!flip.ISFlipVertical(pixels, rowBytes, height))
            return flip.error;
    }
    if (!steps.mirror)
        return ISErrNone;
    switch (kind) {
    case kISTIFFPixels1Bit: {
        CISImgOp mirror;
        return mirror.ISMirror1Bit(pixels, width, height, rowBytes) ? ISErrNone : mirror.error;
    }
    case kISTIFFPixels8Bit: {
        CISImgUtilT<unsigned char> mirror;
        return mirror.FlipHorizontal(pixels, width, height, samples, rowBytes) ? ISErrNone : mirror.error;
    }
    case kISTIFFPixels16Bit: {
        CISImgUtilT<unsigned short> mirror;
        return mirror.FlipHorizontal(reinterpret_cast<WORD*>(pixels), width, height, samples, rowBytes / 2)
                   ? ISErrNone
                   : mirror.error;
    }
    case kISTIFFPixelsFloat: {
        CISImgUtilT<float> mirror;
        return mirror.FlipHorizontal(reinterpret_cast<float*>(pixels), width, height, samples, rowBytes / 4)
                   ? ISErrNone
                   : mirror.error;
    }
    }
    return ISErrNone;
}

} // namespace VevArevoz
