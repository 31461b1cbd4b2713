// Bilinear resizes of images whose samples cannot be mixed directly: palette indices,
// whose palette colours are mixed and matched back to the palette, and 1-bit rows,
// whose bits are mixed as black and white into gray. Both run on the calling thread.
#include "imaging/resample/Resize.h"

#include "imaging/Errors.h"
#include "imaging/base/Array.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ThreadState.h"
#include "imaging/palette/ColorMatch.h"
#include "imaging/resample/ResizeBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VevArevoz {

namespace {

// Per target index along one axis: the two source taps around its position and the
// fraction between them.
class CAxisMap {
public:
    bool Build(UINT target, UINT source)
    {
        if (!m_whole.Resize(target) || !m_fraction.Resize(target))
            return false;
        const double step = ISBilinearRatio(source, target);
        for (UINT i = 0; i < target; ++i) {
            const double p = i * step;
            m_whole[i] = static_cast<DWORD>(p);
            m_fraction[i] = p - m_whole[i];
        }
        m_last = source - 1;
        return true;
    }
    UINT First(UINT i) const { return std::min<UINT>(m_whole[i], m_last); }
    UINT Second(UINT i) const { return std::min<UINT>(m_whole[i] + 1, m_last); }
    double Fraction(UINT i) const { return m_fraction[i]; }

private:
    CISArray<DWORD> m_whole;
    CISArray<double> m_fraction;
    UINT m_last = 0;
};

// The mix of four neighbours, a and b on the upper row, c and d below them.
double Mix(double fx, double fy, double a, double b, double c, double d)
{
    return (1 - fy) * (1 - fx) * a + (1 - fy) * fx * b + fy * fx * d + fy * (1 - fx) * c;
}

bool RowsFit(UINT width, UINT height, UINT stride, uint64_t rowBytes)
{
    return width && height && rowBytes <= stride && static_cast<uint64_t>(stride) * height <= kISMaxOutputBytes;
}

} // namespace

BOOL CISResizeOp::ISResizePalettisedBilinear(UINT targetWidth, UINT targetHeight, UINT sourceWidth,
                                             UINT sourceHeight, const BYTE* source, UINT colourCount,
                                             const RGBQUAD* palette, BYTE* target, UINT sourceStride,
                                             UINT targetStride)
{
    if (!source || !target || !palette || source == target ||
        !RowsFit(sourceWidth, sourceHeight, sourceStride, sourceWidth) ||
        !RowsFit(targetWidth, targetHeight, targetStride, targetWidth)) {
        error = ISErrBadParam;
        return FALSE;
    }
    error = ISErrNone;
    if (sourceWidth == targetWidth && sourceHeight == targetHeight && sourceStride == targetStride) {
        std::memcpy(target, source, static_cast<size_t>(sourceStride) * sourceHeight);
        return TRUE;
    }
    CISCallScope depth;
    const bool progress = ISHasProgressCallback();
    // Indices beyond the palette read black, as the entries of a palette zero-extended
    // to 256.
    const UINT entries = std::min(colourCount, 256u);
    RGBQUAD colours[256] = {};
    std::memcpy(colours, palette, entries * sizeof(RGBQUAD));
    CISImgColorMatch matcher;
    matcher.SetPalette(colours, entries);
    CAxisMap columns;
    if (!columns.Build(targetWidth, sourceWidth)) {
        error = ISErrNoMemory;
        return FALSE;
    }
    const double ry = ISBilinearRatio(sourceHeight, targetHeight);
    for (UINT y = 0; y < targetHeight; ++y) {
        const double p = y * ry;
        const UINT k = static_cast<UINT>(p);
        const double fy = p - k;
        const BYTE* upper = source + static_cast<size_t>(std::min(k, sourceHeight - 1)) * sourceStride;
        const BYTE* lower = source + static_cast<size_t>(std::min(k + 1, sourceHeight - 1)) * sourceStride;
        BYTE* out = target + static_cast<size_t>(y) * targetStride;
        for (UINT x = 0; x < targetWidth; ++x) {
            const UINT c0 = columns.First(x), c1 = columns.Second(x);
            const double fx = columns.Fraction(x);
            const RGBQUAD &a = colours[upper[c0]], &b = colours[upper[c1]], &c = colours[lower[c0]],
                          &d = colours[lower[c1]];
            const auto red = static_cast<BYTE>(Mix(fx, fy, a.rgbRed, b.rgbRed, c.rgbRed, d.rgbRed));
            const auto green = static_cast<BYTE>(Mix(fx, fy, a.rgbGreen, b.rgbGreen, c.rgbGreen, d.rgbGreen));
            const auto blue = static_cast<BYTE>(Mix(fx, fy, a.rgbBlue, b.rgbBlue, c.rgbBlue, d.rgbBlue));
            out[x] = matcher.FindClosestColor(red, green, blue);
        }
        if (!ISReportProgress(progress, y, targetHeight)) {
            error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CISResizeOp::ISResize1BitToGrayBilinear(const BYTE* source, UINT sourceWidth, UINT sourceHeight,
                                             UINT sourceStride, BYTE* target, UINT targetWidth, UINT targetHeight,
                                             UINT targetStride, UINT flags)
{
    if (!source || !target || source == target ||
        !RowsFit(sourceWidth, sourceHeight, sourceStride, (static_cast<uint64_t>(sourceWidth) + 7) / 8) ||
        !RowsFit(targetWidth, targetHeight, targetStride, targetWidth)) {
        error = ISErrBadParam;
        return FALSE;
    }
    error = ISErrNone;
    CISCallScope depth;
    const bool progress = ISHasProgressCallback();
    CAxisMap columns;
    if (!columns.Build(targetWidth, sourceWidth)) {
        error = ISErrNoMemory;
        return FALSE;
    }
    // A 0 bit is white and a 1 bit black, or the other way round with flags bit 0.
    const double gray[2] = {flags & 1 ? 0.0 : 255.0, flags & 1 ? 255.0 : 0.0};
    auto at = [&](const BYTE* row, UINT x) { return gray[(row[x / 8] >> (7 - x % 8)) & 1]; };
    const double ry = ISBilinearRatio(sourceHeight, targetHeight);
    for (UINT y = 0; y < targetHeight; ++y) {
        const double p = y * ry;
        const UINT k = static_cast<UINT>(p);
        const double fy = p - k;
        const BYTE* upper = source + static_cast<size_t>(std::min(k, sourceHeight - 1)) * sourceStride;
        const BYTE* lower = source + static_cast<size_t>(std::min(k + 1, sourceHeight - 1)) * sourceStride;
        BYTE* out = target + static_cast<size_t>(y) * targetStride;
        for (UINT x = 0; x < targetWidth; ++x) {
            const UINT c0 = columns.First(x), c1 = columns.Second(x);
            out[x] = static_cast<BYTE>(
                Mix(columns.Fraction(x), fy, at(upper, c0), at(upper, c1), at(lower, c0), at(lower, c1)));
        }
        if (!ISReportProgress(progress, y, targetHeight)) {
            error = ISErrCancelled;
            return FALSE;
        }
    }
    return TRUE;
}

} // namespace VevArevoz
