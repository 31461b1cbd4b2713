// The JPEG reader's EXIF orientation: the orientation tag (274) of the first image
// directory of the file's EXIF segment, found by the EXIF reader, and the turns and
// flips that show the decoded pixels upright.
#include "imaging/readers/JpegReader.h"

#include "imaging/base/ImgOp.h"
#include "imaging/io/DataSource.h"
#include "imaging/convert/ImgRotate.h"
#include "imaging/convert/ImgUtil.h"
#include "imaging/metadata/EXIFReader.h"

#include <cstdlib>
#include <string>

namespace VevArevoz {

namespace {

constexpr WORD kOrientationTag = 274;

} // namespace

ISOrientationSteps ISOrientationToTransforms(int orientation)
{
    switch (orientation) {
    case 2:
        return {kISTurnNone, false, true};
    case 3:
        return {kISTurnNone, true, true};
    case 4:
        return {kISTurnNone, true, false};
    case 5:
        return {kISTurnClockwise, false, true};
    case 6:
        return {kISTurnCounterClockwise, true, true};
    case 7:
        return {kISTurnCounterClockwise, false, true};
    case 8:
        return {kISTurnCounterClockwise, false, false};
    default:
        return {kISTurnNone, false, false};
    }
}

int ISJPEGReadEXIFOrientation(CISIO* source)
{
    if (!source || !source->Seek(0, kISSeekStart))
        return -1;
    CISEXIFReader exif;
    exif.SetOnlyTag(kOrientationTag);
    std::string text;
    if (!exif.ReadFromSource(source, 0, 0) || !exif.Lookup(kOrientationTag, 1 << kISEXIFDirIFD0, text, false))
        return -1;
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

void ISApplyOrientation(BYTE* pixels, UINT& width, UINT& height, UINT bytesPerPixel, int orientation)
{
    const ISOrientationSteps steps = ISOrientationToTransforms(orientation);
    if (steps.turn != kISTurnNone) {
        // The turned image has the same number of bytes: packed rows of the other length.
        CISImgRotate rotate;
        if (!rotate.RotateInPlace8(pixels, width, height,
                                   steps.turn == kISTurnClockwise ? kISRotateClockwise : kISRotateCounterClockwise,
                                   bytesPerPixel))
            return;
        std::swap(width, height);
    }
    const UINT stride = width * bytesPerPixel;
    if (steps.upsideDown) {
        CISImgOp flip;
        flip.ISFlipVertical(pixels, stride, height);
    }
    if (steps.mirror) {
        CISImgUtilT<unsigned char> mirror;
        mirror.FlipHorizontal(pixels, width, height, bytesPerPixel, stride);
    }
}

} // namespace VevArevoz
