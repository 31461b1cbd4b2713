// The ditherer of CISImgQuantize: serpentine error diffusion (Floyd-Steinberg or a
// two-neighbour variant) onto a given palette. The diffused error is clamped to the
// error limit, and the nearest palette entry is looked up once per 8 x 8 x 8 colour
// cell and cached.
#include "imaging/palette/Quantize.h"

#include "imaging/Errors.h"
#include "imaging/base/ThreadState.h"

#include <cstring>
#include <new>
#include <utility>

namespace VevArevoz {

int CISImgQuantize::NearestIndex(int q0, int q1, int q2, UINT paletteCount) const
{
    int best = 0;
    int bestDistance = 3 * 255 * 255 + 1; // above any possible distance
    for (UINT i = 0; i < paletteCount; ++i) {
        const int distance = m_squares[m_channel[0][i] - q0] + m_squares[m_channel[1][i] - q1] +
                             m_squares[m_channel[2][i] - q2];
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

bool CISImgQuantize::Dither(const BYTE* pixels, BYTE* target, UINT width, UINT height, UINT pixelStride,
                            UINT targetStride, UINT paletteCount, const RGBQUAD* palette, DWORD flags)
{
    error = ISErrNone;
    const UINT pixelSize = (flags & 2) ? 4 : 3;
    if (!pixels || !target || !palette || width == 0 || height == 0 || paletteCount == 0 || paletteCount > 256 ||
        static_cast<uint64_t>(width) * pixelSize > pixelStride || width > targetStride) {
        error = ISErrBadParam;
        return false;
    }
    const bool blueFirst = (flags & 1) != 0;
    for (UINT i = 0; i < paletteCount; ++i) {
        const BYTE* entry = reinterpret_cast<const BYTE*>(&palette[i]);
        for (int c = 0; c < 3; ++c)
            m_channel[c][i] = entry[blueFirst ? c : 2 - c];
    }
    return DiffuseRows(pixels, target, width, height, pixelStride, targetStride, paletteCount, pixelSize);
}

bool CISImgQuantize::DiffuseRows(const BYTE* pixels, BYTE* target, UINT width, UINT height, UINT pixelStride,
                                 UINT targetStride, UINT paletteCount, UINT pixelSize)
{
    const bool progress = ISHasProgressCallback();
    const bool floydSteinberg = ditherKind != 0;

    // Two error rows of (width + 2) pixels: one margin entry on either side. Pixel p
    // in processing order reads entry p + 1 of the read row; the write row is kept
    // in reverse order so that the next row, running the other way, reads it in its
    // own order. The write row starts every row cleared.
    const uint64_t rowEntries = (static_cast<uint64_t>(width) + 2) * 3;
    if (rowEntries * 2 * sizeof(int16_t) > 0x7FFFFFFFull) {
        error = ISErrNoMemory;
        return false;
    }
    std::unique_ptr<int16_t[]> errorRows(new (std::nothrow) int16_t[static_cast<size_t>(rowEntries) * 2]);
    std::unique_ptr<int16_t[]> cache(new (std::nothrow) int16_t[32 * 32 * 32]);
    if (!errorRows || !cache) {
        error = ISErrNoMemory;
        return false;
    }
    std::memset(errorRows.get(), 0, static_cast<size_t>(rowEntries) * 2 * sizeof(int16_t));
    std::memset(cache.get(), 0xFF, 32 * 32 * 32 * sizeof(int16_t)); // -1: empty

    BYTE clampTable[768]; // -256 .. 511
    for (int v = -256; v < 512; ++v)
        clampTable[v + 256] = static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v);
    const BYTE* clamp = clampTable + 256;
    int limitTable[512]; // -256 .. 255
    const int limit = m_errorLimit;
    for (int e = -256; e < 256; ++e)
        limitTable[e + 256] = e < -limit ? -limit : e > limit ? limit : e;
    const int* limited = limitTable + 256;

    int16_t* readRow = errorRows.get();
    int16_t* writeRow = readRow + rowEntries;
    for (UINT y = 0; y < height; ++y) {
        const bool leftToRight = (y & 1) == 0;
        std::memset(writeRow, 0, static_cast<size_t>(rowEntries) * sizeof(int16_t));
        const BYTE* sourceRow = pixels + static_cast<size_t>(y) * pixelStride;
        BYTE* targetRow = target + static_cast<size_t>(y) * targetStride;
        for (UINT p = 0; p < width; ++p) {
            const UINT x = leftToRight ? p : width - 1 - p;
            const BYTE* s = sourceRow + static_cast<size_t>(x) * pixelSize;
            const int16_t* carried = readRow + (p + 1) * 3;
            int q[3];
            for (int c = 0; c < 3; ++c)
                q[c] = clamp[s[c] + (floydSteinberg ? (carried[c] + 8) >> 4 : carried[c] >> 1)];
            int16_t& cell = cache[(q[0] >> 3) * 1024 + (q[1] >> 3) * 32 + (q[2] >> 3)];
            if (cell < 0)
                cell = static_cast<int16_t>(NearestIndex(q[0], q[1], q[2], paletteCount));
            const int index = cell;
            targetRow[x] = static_cast<BYTE>(index);

            int16_t* ahead = readRow + (p + 2) * 3;
            int16_t* below = writeRow + (width - p) * 3; // this pixel's entry in the next row's order
            for (int c = 0; c < 3; ++c) {
                const int e = limited[q[c] - m_channel[c][index]];
                if (floydSteinberg) {
                    ahead[c] = static_cast<int16_t>(ahead[c] + 7 * e);
                    below[c] = static_cast<int16_t>(below[c] + 5 * e);
                    below[c + 3] = static_cast<int16_t>(below[c + 3] + 3 * e); // below and behind
                    below[c - 3] = static_cast<int16_t>(below[c - 3] + e);     // below and ahead
                } else {
                    ahead[c] = static_cast<int16_t>(ahead[c] + e);
                    below[c] = static_cast<int16_t>(e);
                }
            }
        }
        std::swap(readRow, writeRow);
        if (!ISReportProgress(progress, y, height)) {
            error = ISErrCancelled;
            return false;
        }
    }
    return true;
}

} // namespace VevArevoz
