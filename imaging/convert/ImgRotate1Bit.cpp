// Quarter and half turns of 1-bit images (8 pixels a byte, most significant bit first).
// Quarter turns transpose whole 8 x 8 blocks a byte at a time and place the pixels of
// the partial blocks at the right and bottom edges bit by bit.
#include "imaging/convert/ImgRotate.h"

#include "imaging/Errors.h"
#include "imaging/base/ImgOp.h"
#include "imaging/base/LookupTables.h"
#include "imaging/base/ThreadState.h"
#include "imaging/convert/RowUtils.h"

namespace VevArevoz {

namespace {

bool Pixel(const BYTE* image, UINT stride, UINT x, UINT y)
{
    return image[static_cast<size_t>(y) * stride + x / 8] & g_isLookup.bitMsbFirst[x % 8];
}

void PutPixel(BYTE* image, UINT stride, UINT x, UINT y, bool on)
{
    BYTE& b = image[static_cast<size_t>(y) * stride + x / 8];
    if (on)
        b |= g_isLookup.bitMsbFirst[x % 8];
    else
        b &= static_cast<BYTE>(~g_isLookup.bitMsbFirst[x % 8]);
}

// out[j] holds column j of the 8 rows: bit 0x80 >> k is pixel j of row k.
void Transpose8(const BYTE rows[8], BYTE out[8])
{
    for (int j = 0; j < 8; ++j) {
        BYTE b = 0;
        for (int k = 0; k < 8; ++k)
            b |= ((rows[k] >> (7 - j)) & 1) << (7 - k);
        out[j] = b;
    }
}

int ISRotate1Bit180(const BYTE* source, BYTE* target, UINT width, UINT height, UINT sourceStride, UINT targetStride)
{
    const bool progress = ISHasProgressCallback();
    const UINT bytes = (width + 7) / 8;
    for (UINT y = 0; y < height; ++y) {
        const BYTE* in = source + static_cast<size_t>(y) * sourceStride;
        BYTE* out = target + static_cast<size_t>(height - 1 - y) * targetStride;
        for (UINT i = 0; i < bytes; ++i)
            out[i] = g_isLookup.reversed[in[bytes - 1 - i]];
        // The reversed row starts with the source row's padding bits: move pixel 0 up
        // to the first bit.
        if (width % 8)
            ISShiftRowLeft(out, bytes, 8 - width % 8);
        if (!ISReportProgress(progress, y, height))
            return ISErrCancelled;
    }
    return ISErrNone;
}

// Source pixel (x, y) to target row x, column H - 1 - y (clockwise) or target row
// W - 1 - x, column y (counter-clockwise).
int ISRotate1BitQuarter(const BYTE* source, BYTE* target, UINT width, UINT height, UINT sourceStride,
                        UINT targetStride, bool clockwise)
{
    const bool progress = ISHasProgressCallback();
    const UINT bands = height / 8;
    const UINT blocks = width / 8;
    // Clockwise, the blocks go where they would if the height were a multiple of 8;
    // every target row is shifted into place afterwards.
    const UINT roundedBytes = (height + 7) / 8;
    for (UINT band = 0; band < bands; ++band) {
        const UINT y0 = 8 * band;
        const UINT targetByte = clockwise ? roundedBytes - 1 - band : band;
        for (UINT block = 0; block < blocks; ++block) {
            BYTE rows[8], columns[8];
            for (int k = 0; k < 8; ++k)
                rows[k] = source[static_cast<size_t>(y0 + k) * sourceStride + block];
            Transpose8(rows, columns);
            for (UINT j = 0; j < 8; ++j) {
                const UINT x = 8 * block + j;
                if (clockwise)
                    target[static_cast<size_t>(x) * targetStride + targetByte] = g_isLookup.reversed[columns[j]];
                else
                    target[static_cast<size_t>(width - 1 - x) * targetStride + targetByte] = columns[j];
            }
        }
        if (!ISReportProgress(progress, band, bands))
            return ISErrCancelled;
    }
    if (clockwise && height % 8)
        for (UINT row = 0; row < width; ++row)
            ISShiftRowLeft(target + static_cast<size_t>(row) * targetStride, targetStride, 8 - height % 8);

    auto place = [&](UINT x, UINT y) {
        const bool on = Pixel(source, sourceStride, x, y);
        if (clockwise)
            PutPixel(target, targetStride, height - 1 - y, x, on);
        else
            PutPixel(target, targetStride, y, width - 1 - x, on);
    };
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 8 * blocks; x < width; ++x)
            place(x, y);
    for (UINT y = 8 * bands; y < height; ++y)
        for (UINT x = 0; x < 8 * blocks; ++x)
            place(x, y);
    return ISErrNone;
}

} // namespace

bool CISImgRotate::Rotate1Bit(const BYTE* source, BYTE* target, UINT width, UINT height, DWORD flags,
                              UINT sourceStride, UINT targetStride)
{
    error = ISErrNone;
    const int type = static_cast<int>(flags & 3);
    if (type == 3)
        return false;
    if (!source || !target || source == target) {
        error = ISErrBadParam;
        return false;
    }
    const UINT targetWidth = type == kISRotateHalf ? width : height;
    if ((width + 7ull) / 8 > sourceStride || (targetWidth + 7ull) / 8 > targetStride) {
        error = ISErrBadParam;
        return false;
    }
    if (type == kISRotateHalf)
        error = ISRotate1Bit180(source, target, width, height, sourceStride, targetStride);
    else
        error = ISRotate1BitQuarter(source, target, width, height, sourceStride, targetStride,
                                    type == kISRotateClockwise);
    return error == ISErrNone;
}

} // namespace VevArevoz
