// The colour-tree palette builder of CISImgQuantize: every pixel counted in the leaf
// of its top five bits per channel, the lightest nodes merged into their parents
// through a min-heap until the wanted number of colours is left, the survivors
// numbered depth first.
#include "imaging/palette/Quantize.h"

#include "imaging/Errors.h"
#include "imaging/base/ThreadState.h"

#include <cstring>
#include <new>

namespace VevArevoz {

namespace {

constexpr UINT kLevelSize[CISImgQuantize::kLevels] = {1, 8, 64, 512, 4096, 32768};
constexpr UINT kLeafCount = 32768;

} // namespace

CISImgQuantize::CISImgQuantize() : m_squares(m_squareTable + 255)
{
    ISEnterCall();
    for (int i = -255; i <= 255; ++i)
        m_squareTable[i + 255] = i * i;
}

CISImgQuantize::~CISImgQuantize()
{
    ISLeaveCall();
}

void CISImgQuantize::ResetTables()
{
    // Channel 0 is worth 4 in each 3-bit digit, channel 1 is worth 2, channel 2 is
    // worth 1; the digit of bit 7 is the most significant.
    for (UINT v = 0; v < 256; ++v) {
        uint16_t spread = 0;
        for (int k = 7; k >= 3; --k)
            if (v & (1u << k))
                spread |= static_cast<uint16_t>(1u << (3 * (k - 3)));
        m_spread[0][v] = static_cast<uint16_t>(spread << 2);
        m_spread[1][v] = static_cast<uint16_t>(spread << 1);
        m_spread[2][v] = spread;
    }
    std::memset(m_channel, 0, sizeof m_channel);
    m_numbered = 0;
    m_heapSize = 0;
}

bool CISImgQuantize::AllocLevels()
{
    for (int level = 0; level < kLevels; ++level) {
        m_levels[level].reset(new (std::nothrow) ISQuantNode[kLevelSize[level]]);
        if (!m_levels[level])
            return false;
        std::memset(m_levels[level].get(), 0, sizeof(ISQuantNode) * kLevelSize[level]);
    }
    return true;
}

void CISImgQuantize::FreeLevels()
{
    for (auto& level : m_levels)
        level.reset();
    m_heap.reset();
}

bool CISImgQuantize::CountColours(const BYTE* pixels, UINT width, UINT height, UINT stride, DWORD flags)
{
    m_heap.reset(new (std::nothrow) HeapEntry[kLeafCount + 1]);
    if (!m_heap)
        return false;
    ISQuantNode* leaves = m_levels[kLevels - 1].get();
    const UINT pixelSize = (flags & 6) ? 4 : 3;
    const bool skipClear = (flags & 4) != 0;
    for (UINT y = 0; y < height; ++y) {
        const BYTE* p = pixels + static_cast<size_t>(y) * stride;
        for (UINT x = 0; x < width; ++x, p += pixelSize) {
            if (skipClear && p[3] < 8)
                continue;
            ISQuantNode& leaf = leaves[m_spread[0][p[0]] | m_spread[1][p[1]] | m_spread[2][p[2]]];
            leaf.sum[0] += p[0];
            leaf.sum[1] += p[1];
            leaf.sum[2] += p[2];
            ++leaf.count;
        }
    }
    for (UINT index = 0; index < kLeafCount; ++index) {
        ISQuantNode& leaf = leaves[index];
        if (leaf.count == 0)
            continue;
        m_heap[++m_heapSize] = {static_cast<BYTE>(kLevels - 1), static_cast<uint16_t>(index)};
        leaf.weight = leaf.count;
        for (int level = kLevels - 2; level >= 0; --level) {
            const int up = kLevels - 1 - level; // levels between the leaf and this ancestor
            ISQuantNode& ancestor = m_levels[level][index >> (3 * up)];
            ancestor.weight += leaf.count;
            ancestor.childMask |= static_cast<BYTE>(1u << ((index >> (3 * (up - 1))) & 7));
        }
    }
    for (UINT position = m_heapSize; position >= 1; --position)
        SiftDown(position);
    return true;
}

void CISImgQuantize::SiftDown(UINT position)
{
    for (;;) {
        UINT child = position * 2;
        if (child > m_heapSize)
            return;
        if (child + 1 <= m_heapSize && Weight(child + 1) < Weight(child))
            ++child;
        if (!(Weight(child) < Weight(position)))
            return;
        const HeapEntry moved = m_heap[position];
        m_heap[position] = m_heap[child];
        m_heap[child] = moved;
        position = child;
    }
}

void CISImgQuantize::MergeLightest(UINT wanted)
{
    while (m_heapSize > wanted) {
        const HeapEntry top = m_heap[1];
        if (top.level == 0)
            return; // the root alone: nothing to merge it into
        ISQuantNode& node = m_levels[top.level][top.index];
        const HeapEntry up = {static_cast<BYTE>(top.level - 1), static_cast<uint16_t>(top.index >> 3)};
        ISQuantNode& parent = m_levels[up.level][up.index];
        if (parent.count > 0)
            m_heap[1] = m_heap[m_heapSize--]; // the parent is already an entry of its own
        else
            m_heap[1] = up;
        for (int c = 0; c < 3; ++c)
            parent.sum[c] += node.sum[c];
        parent.count += node.count;
        parent.childMask &= static_cast<BYTE>(~(1u << (top.index & 7)));
        SiftDown(1);
    }
}

void CISImgQuantize::NumberColours(int level, UINT index)
{
    ISQuantNode& node = m_levels[level][index];
    if (level + 1 < kLevels)
        for (int child = 7; child >= 0; --child)
            if (node.childMask & (1u << child))
                NumberColours(level + 1, index * 8 + child);
    if (node.count > 0 && m_numbered < 256) {
        const uint64_t count = static_cast<uint64_t>(node.count);
        node.paletteIndex = static_cast<BYTE>(m_numbered);
        for (int c = 0; c < 3; ++c)
            m_channel[c][m_numbered] = static_cast<BYTE>((node.sum[c] + count / 2) / count);
        ++m_numbered;
    }
}

UINT CISImgQuantize::BuildPalette(const BYTE* pixels, UINT width, UINT height, UINT stride, UINT wanted,
                                  RGBQUAD* palette, DWORD flags)
{
    error = ISErrNone;
    const bool progress = ISHasProgressCallback();
    const UINT pixelSize = (flags & 6) ? 4 : 3;
    if (!pixels || !palette || width == 0 || height == 0 || wanted == 0 ||
        static_cast<uint64_t>(width) * pixelSize > stride) {
        error = ISErrBadParam;
        return 0;
    }
    ResetTables();
    if (!ISReportProgress(progress, 0, 4)) {
        error = ISErrCancelled;
        return 0;
    }
    if (!AllocLevels()) {
        FreeLevels();
        error = ISErrNoMemory;
        return 0;
    }
    if (!ISReportProgress(progress, 1, 4)) {
        FreeLevels();
        error = ISErrCancelled;
        return 0;
    }
    if (wanted > 256)
        wanted = 256;
    if (!CountColours(pixels, width, height, stride, flags)) {
        FreeLevels();
        error = ISErrNoMemory;
        return 0;
    }
    if (!ISReportProgress(progress, 2, 4)) {
        FreeLevels();
        error = ISErrCancelled;
        return 0;
    }
    MergeLightest(wanted);
    NumberColours(0, 0);
    const UINT colours = m_heapSize;
    if (!ISReportProgress(progress, 3, 4)) {
        FreeLevels();
        error = ISErrCancelled;
        return 0;
    }
    FreeLevels();
    const bool blueFirst = (flags & 1) != 0;
    for (UINT i = 0; i < wanted; ++i) {
        BYTE* entry = reinterpret_cast<BYTE*>(&palette[i]);
        for (int c = 0; c < 3; ++c)
            entry[blueFirst ? c : 2 - c] = m_channel[c][i];
    }
    return colours;
}

} // namespace VevArevoz
