// Area averaging: shrinking 1-bit images into 1-bit or 8-bit gray images, and palette
// images into palette images, so that every target pixel is the coverage-weighted mean
// of the source pixels under its footprint. Runs on the calling thread.
#include "imaging/base/ImgOp.h"

#include "imaging/Errors.h"
#include "imaging/base/ThreadState.h"
#include "imaging/palette/ColorMatch.h"
#include "imaging/resample/ResizeBase.h"

#include <cmath>

namespace VevArevoz {

namespace {

// The spans of one axis: target i covers source samples first[i] .. end[i] - 1, the
// first and last of them partly.
struct ISAreaSpans {
    CISArray<DWORD> first, end;
    CISArray<double> firstWeight, lastWeight, total;

    bool Build(UINT targetLength, UINT sourceLength)
    {
        if (!first.Resize(targetLength) || !end.Resize(targetLength) || !firstWeight.Resize(targetLength) ||
            !lastWeight.Resize(targetLength) || !total.Resize(targetLength))
            return false;
        ISBuildAreaSpans(targetLength, static_cast<double>(sourceLength) / targetLength, sourceLength, first, end,
                         firstWeight, lastWeight, total);
        return true;
    }

    // The covered part of source sample s of target i: the last sample (also of a span
    // of one sample) takes the last weight, the first the first weight, the rest 1.
    double Weight(UINT i, DWORD s) const
    {
        if (s + 1 == end[i])
            return lastWeight[i];
        return s == first[i] ? firstWeight[i] : 1.0;
    }
};

// The mean truncated to a whole level. Means that come out a rounding error away from a
// whole level (a fully covered flat area gives 254.99999...) are that level.
double Level(double sum, double divisor)
{
    const double mean = sum / divisor;
    const double whole = std::round(mean);
    return std::fabs(mean - whole) < 1e-9 ? whole : std::trunc(mean);
}

bool ShrinkArgs(const BYTE* source, const BYTE* target, UINT sourceWidth, UINT sourceHeight, UINT targetWidth,
                UINT targetHeight, uint64_t sourceRow, UINT sourceStride, uint64_t targetRow, UINT targetStride)
{
    return source && target && targetWidth && targetHeight && sourceWidth >= targetWidth &&
           sourceHeight >= targetHeight && sourceRow <= sourceStride && targetRow <= targetStride;
}

uint64_t BitRow(UINT width)
{
    return (static_cast<uint64_t>(width) + 7) / 8;
}

// The general area average: for every target pixel the sums over its footprint of
// row weight x column weight x the source pixel's levels (`Channels` of them, from
// `level`), handed to `store` with the divisor. Progress after every target row.
template <int Channels, typename Level, typename Store>
int AreaAverage(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride, UINT targetWidth,
                UINT targetHeight, Level level, Store store)
{
    const bool progress = ISHasProgressCallback();
    ISAreaSpans columns, rows;
    if (!columns.Build(targetWidth, sourceWidth) || !rows.Build(targetHeight, sourceHeight))
        return ISErrNoMemory;
    for (UINT y = 0; y < targetHeight; ++y) {
        double rowTotal = 0;
        for (DWORD r = rows.first[y]; r < rows.end[y]; ++r)
            rowTotal += rows.Weight(y, r);
        for (UINT x = 0; x < targetWidth; ++x) {
            double sums[Channels] = {};
            for (DWORD r = rows.first[y]; r < rows.end[y]; ++r) {
                const BYTE* row = source + static_cast<size_t>(r) * sourceStride;
                double line[Channels] = {};
                for (DWORD c = columns.first[x]; c < columns.end[x]; ++c) {
                    double levels[Channels];
                    if (!level(row, c, levels))
                        continue; // contributes nothing
                    const double wc = columns.Weight(x, c);
                    for (int k = 0; k < Channels; ++k)
                        line[k] += wc * levels[k];
                }
                const double wr = rows.Weight(y, r);
                for (int k = 0; k < Channels; ++k)
                    sums[k] += wr * line[k];
            }
            store(x, y, sums, columns.total[x] * rowTotal);
        }
        if (!ISReportProgress(progress, y, targetHeight))
            return ISErrCancelled;
    }
    return ISErrNone;
}

// Level 255 for a set bit; false (nothing to add) for a clear one.
bool SetBitLevel(const BYTE* row, DWORD c, double* level)
{
    if (!(row[c >> 3] & (0x80 >> (c & 7))))
        return false;
    *level = 255;
    return true;
}

} // namespace

BOOL CISImgOp::ISAreaAverage1Bit(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                 BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride, UINT threshold,
                                 DWORD)
{
    CISCallScope scope;
    error = ISErrNone;
    if (!ShrinkArgs(source, target, sourceWidth, sourceHeight, targetWidth, targetHeight, BitRow(sourceWidth),
                    sourceStride, BitRow(targetWidth), targetStride)) {
        error = ISErrBadParam;
        return FALSE;
    }
    error = AreaAverage<1>(source, sourceWidth, sourceHeight, sourceStride, targetWidth, targetHeight, SetBitLevel,
                           [&](UINT x, UINT y, const double* sums, double divisor) {
                               BYTE& byte = target[static_cast<size_t>(y) * targetStride + (x >> 3)];
                               const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
                               if (Level(sums[0], divisor) > threshold)
                                   byte |= bit;
                               else
                                   byte &= static_cast<BYTE>(~bit);
                           });
    return error == ISErrNone;
}

BOOL CISImgOp::ISAreaAverage1BitToGrayGeneral(const BYTE* source, UINT sourceWidth, UINT sourceHeight,
                                              UINT sourceStride, BYTE* target, UINT targetWidth, UINT targetHeight,
                                              UINT targetStride, DWORD flags)
{
    CISCallScope scope;
    const bool setIsLight = (flags & 1) != 0;
    error = AreaAverage<1>(source, sourceWidth, sourceHeight, sourceStride, targetWidth, targetHeight, SetBitLevel,
                           [&](UINT x, UINT y, const double* sums, double divisor) {
                               target[static_cast<size_t>(y) * targetStride + x] = static_cast<BYTE>(
                                   setIsLight ? Level(sums[0], divisor) : Level(255 * divisor - sums[0], divisor));
                           });
    return error == ISErrNone;
}

BOOL CISImgOp::ISAreaAveragePalettised(const BYTE* source, UINT sourceWidth, UINT sourceHeight, UINT sourceStride,
                                       BYTE* target, UINT targetWidth, UINT targetHeight, UINT targetStride,
                                       const RGBQUAD* palette, UINT colourCount, DWORD)
{
    CISCallScope scope;
    error = ISErrNone;
    if (!palette || !ShrinkArgs(source, target, sourceWidth, sourceHeight, targetWidth, targetHeight, sourceWidth,
                                sourceStride, targetWidth, targetStride)) {
        error = ISErrBadParam;
        return FALSE;
    }
    // Indices past the palette read black, and the matcher takes at most 256 entries.
    RGBQUAD entries[256] = {};
    const UINT count = colourCount < 256 ? colourCount : 256;
    for (UINT i = 0; i < count; ++i)
        entries[i] = palette[i];
    CISImgColorMatch matcher;
    matcher.SetPalette(entries, count);
    error = AreaAverage<3>(
        source, sourceWidth, sourceHeight, sourceStride, targetWidth, targetHeight,
        [&](const BYTE* row, DWORD c, double* levels) {
            const RGBQUAD& entry = entries[row[c]];
            levels[0] = entry.rgbRed;
            levels[1] = entry.rgbGreen;
            levels[2] = entry.rgbBlue;
            return true;
        },
        [&](UINT x, UINT y, const double* sums, double divisor) {
            target[static_cast<size_t>(y) * targetStride + x] =
                matcher.FindClosestColor(static_cast<BYTE>(Level(sums[0], divisor)),
                                         static_cast<BYTE>(Level(sums[1], divisor)),
                                         static_cast<BYTE>(Level(sums[2], divisor)));
        });
    return error == ISErrNone;
}

} // namespace VevArevoz
