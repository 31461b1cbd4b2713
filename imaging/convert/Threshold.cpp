// Gray to 1-bit thresholding: one global cut chosen by a histogram rule
// (ThresholdRules.cpp) or by the neighbour co-occurrence of gray values, or a cut per
// pixel against a moving average.
#include "imaging/base/ImgOp.h"

#include "imaging/Errors.h"
#include "imaging/base/Array.h"
#include "imaging/base/ImgBuf.h"
#include "imaging/base/ThreadState.h"
#include "imaging/convert/ImgUtil.h"
#include "imaging/convert/ThresholdRules.h"

#include <algorithm>
#include <cstring>

namespace VevArevoz {

namespace {

// The co-occurrence threshold: the split t of the gray values that leaves the fewest
// neighbouring pixel pairs across it, relative to each class. Pairs are a pixel with
// its left, right and upper neighbours. 64-bit counters (512 KB, from the heap rather
// than the stack) hold any image the library can hold. The first smallest measure wins,
// also one of 0 (no pair across the split). T = 0 when no split has pixels with
// neighbours on both sides. False without memory.
bool CooccurrenceThreshold(const BYTE* source, UINT width, UINT height, UINT stride, int& threshold)
{
    CISArray<uint64_t> pairs(256 * 256);
    if (pairs.IsEmpty())
        return false;
    pairs.Fill(0);
    for (UINT y = 0; y < height; ++y) {
        const BYTE* row = source + static_cast<size_t>(y) * stride;
        const BYTE* above = y ? row - stride : nullptr;
        for (UINT x = 0; x < width; ++x) {
            uint64_t* counts = pairs.Data() + 256 * row[x];
            if (x + 1 < width)
                ++counts[row[x + 1]];
            if (x >= 1)
                ++counts[row[x - 1]];
            if (above)
                ++counts[above[x]];
        }
    }
    uint64_t rowSums[256] = {}, columnSums[256] = {}, total = 0;
    for (UINT i = 0; i < 256; ++i)
        for (UINT j = 0; j < 256; ++j) {
            rowSums[i] += pairs[256 * i + j];
            columnSums[j] += pairs[256 * i + j];
        }
    for (UINT i = 0; i < 256; ++i)
        total += rowSums[i];

    // For the split t: LL pairs with both values below t, rowsBelow all pairs whose
    // first value is below t, columnsBelow all whose second is; each step adds row and
    // column t of the square below t + 1.
    uint64_t lowLow = 0, rowsBelow = 0, columnsBelow = 0;
    double best = 0;
    bool found = false;
    threshold = 0;
    for (UINT t = 0; t < 256; ++t) {
        const uint64_t lowHigh = rowsBelow - lowLow, highLow = columnsBelow - lowLow;
        const uint64_t highHigh = total - lowLow - lowHigh - highLow;
        if (rowsBelow > 0 && total - rowsBelow > 0) {
            const double measure = static_cast<double>(highLow) / static_cast<double>(highHigh + highLow) +
                                   static_cast<double>(lowHigh) / static_cast<double>(lowLow + lowHigh);
            if (!found || measure < best) {
                best = measure;
                threshold = static_cast<int>(t);
                found = true;
            }
        }
        for (UINT k = 0; k < t; ++k)
            lowLow += pairs[256 * t + k] + pairs[256 * k + t];
        lowLow += pairs[256 * t + t];
        rowsBelow += rowSums[t];
        columnsBelow += columnSums[t];
    }
    return true;
}

// Every pixel against the moving average of the pixels before it, visited in a
// serpentine (even rows left to right, odd rows right to left) so that the average
// carries on from row to row. The window is an eighth of the width; narrower than one
// pixel, it makes every pixel 1. The row buffer is had before any row is written.
int AdaptiveThreshold(const BYTE* source, BYTE* target, UINT width, UINT height, UINT sourceStride,
                      UINT targetStride, int parameter)
{
    CISArray<BYTE> row(width);
    if (row.IsEmpty())
        return ISErrNoMemory;
    const double percent = static_cast<double>(static_cast<UINT>(parameter)) / 100;
    const double factor = (100 - percent) / 100;
    const UINT window = static_cast<UINT>(width * 0.125);
    double sum = window * 127.0;
    CISImgOp pack;
    for (UINT y = 0; y < height; ++y) {
        BYTE* line = row.Data();
        std::memcpy(line, source + static_cast<size_t>(y) * sourceStride, width);
        for (UINT i = 0; i < width; ++i) {
            const UINT x = y % 2 ? width - 1 - i : i;
            if (window == 0) {
                line[x] = 255;
                continue;
            }
            const BYTE value = line[x];
            sum = sum - sum / window + value;
            line[x] = value >= factor * (sum / window) ? 255 : 0;
        }
        pack.ISPackBitsRows(line, width, 1, width, target + static_cast<size_t>(y) * targetStride, 1, TRUE,
                            targetStride);
    }
    return ISErrNone;
}

} // namespace

BOOL CISImgOp::ISThresholdTo1Bit(const BYTE* source, BYTE* target, UINT width, UINT height, UINT sourceStride,
                                 UINT targetStride, int mode, int parameter, DWORD, BYTE thresholdOnly,
                                 BYTE* result)
{
    error = ISErrNone;
    CISCallScope scope;
    if (result)
        *result = 0;
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (!source || width == 0 || height == 0 || sourceStride < width ||
        (!thresholdOnly && (!target || targetStride < (width + 7ull) / 8)) ||
        (thresholdOnly && mode == kISThresholdAdaptive)) {
        error = ISErrBadParam;
        return FALSE;
    }
    if (mode == kISThresholdAdaptive) {
        error = AdaptiveThreshold(source, target, width, height, sourceStride, targetStride, parameter);
        return error == ISErrNone;
    }

    int threshold = -1;
    if (mode == kISThresholdCooccurrence) {
        if (!CooccurrenceThreshold(source, width, height, sourceStride, threshold)) {
            error = ISErrNoMemory;
            return FALSE;
        }
    } else {
        DWORD histogram[256];
        DWORD* channels[1] = {histogram};
        CISImgChannelOp counter;
        counter.ISChannelHistograms(source, width, height, 1, sourceStride, channels);
        threshold = ISHistogramThreshold(mode, parameter, histogram, pixels);
    }
    // A pixel is 1 from the cut up; the cut never passes 255, so white stays 1.
    const int64_t cut = std::min<int64_t>(static_cast<int64_t>(threshold) + 1, 255);
    if (thresholdOnly) {
        if (result)
            *result = static_cast<BYTE>(cut & 0xFF);
        return TRUE;
    }

    CISArray<BYTE> work;
    if (pixels > kISMaxOutputBytes || !work.Resize(static_cast<UINT>(pixels))) {
        error = ISErrNoMemory;
        return FALSE;
    }
    BYTE table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = v >= cut ? 1 : 0;
    CISImgOp step;
    step.ISCopyRows(source, sourceStride, height, width, work.Data());
    CISImgChannelOp map;
    map.ISApplyChannelLUT(work.Data(), width, height, 1, width, table, 0);
    step.ISPackBitsRows(work.Data(), width, height, width, target, 1, TRUE, targetStride);
    return TRUE;
}

} // namespace VevArevoz
