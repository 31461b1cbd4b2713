// CISImgQuantize and CISImgOctree: turn 24-bit colour pixels into 8-bit palette images.
// Two palette builders (a fixed colour tree over the top five bits of each channel,
// reduced by merging its lightest subtrees, and a full-depth octree reduced while it
// is filled) and one ditherer (serpentine error diffusion with a clamp on the diffused
// error and a cache of nearest-colour answers). Both are error-first operation
// objects: `error` is 0 or the failure code (1 no memory, 5 bad argument, 14
// cancelled, 17 the octree could not reach the colour count).
//
// Flags: bit 0 pixels (and palettes) in blue-green-red order; bit 1 pixels of four
// bytes, the fourth skipped; bit 2, for the colour tree only, leaves out four-byte
// pixels whose fourth byte is below 8. Palettes are RGBQUAD arrays; byte 3 is never
// written.
#pragma once

#include "imaging/BaseTypes.h"

#include <cstdint>
#include <memory>

namespace VevArevoz {

// A node of the colour tree. The sums are 64-bit so that images of more than 16
// million pixels still get the right mean colours.
struct ISQuantNode {
    uint64_t sum[3];
    int count;       // pixels of this node itself
    int weight;      // pixels of the node and all its descendants
    BYTE childMask;  // bit n: child n present
    BYTE paletteIndex;
};

class CISImgQuantize {
public:
    int error = 0;
    int ditherKind = 1; // 0: halves to the right and below; anything else Floyd-Steinberg

    // Raises the calling thread's nesting depth for the object's lifetime.
    CISImgQuantize();
    ~CISImgQuantize();
    CISImgQuantize(const CISImgQuantize&) = delete;
    CISImgQuantize& operator=(const CISImgQuantize&) = delete;

    // Writes `wanted` palette entries (at most 256; entries past the colours found are
    // black) and answers the number of colours, 0 on failure.
    UINT BuildPalette(const BYTE* pixels, UINT width, UINT height, UINT stride, UINT wanted, RGBQUAD* palette,
                      DWORD flags);
    void SetErrorLimit(int limit) { m_errorLimit = static_cast<signed char>(limit); }
    // Maps every pixel (three bytes, four with flags bit 1) to the index of a palette
    // of `paletteCount` (1 to 256) entries, diffusing the error.
    bool Dither(const BYTE* pixels, BYTE* target, UINT width, UINT height, UINT pixelStride, UINT targetStride,
                UINT paletteCount, const RGBQUAD* palette, DWORD flags);

    static constexpr int kLevels = 6;

private:
    struct HeapEntry {
        BYTE level;
        uint16_t index;
    };

    void ResetTables();
    bool AllocLevels();
    bool CountColours(const BYTE* pixels, UINT width, UINT height, UINT stride, DWORD flags);
    void SiftDown(UINT position);
    void MergeLightest(UINT wanted);
    void NumberColours(int level, UINT index);
    void FreeLevels();
    bool DiffuseRows(const BYTE* pixels, BYTE* target, UINT width, UINT height, UINT pixelStride, UINT targetStride,
                     UINT paletteCount, UINT pixelSize);
    int NearestIndex(int q0, int q1, int q2, UINT paletteCount) const;

    int Weight(UINT position) const { return m_levels[m_heap[position].level][m_heap[position].index].weight; }

    std::unique_ptr<ISQuantNode[]> m_levels[kLevels];
    uint16_t m_spread[3][256];   // a channel's top five bits spread to its places in the leaf index
    BYTE m_channel[3][256];      // palette colours, channel by channel
    UINT m_numbered = 0;
    int m_squareTable[511];
    const int* m_squares;        // m_squareTable + 255: indexed from -255 to 255
    std::unique_ptr<HeapEntry[]> m_heap; // 1-based min-heap on weight
    UINT m_heapSize = 0;
    signed char m_errorLimit = 20;
};

// A node of the octree; leaves sit at level 8.
struct ISOctreeNode {
    int leaf;
    UINT count;
    uint64_t sumA, sumB, sumC;
    ISOctreeNode* child[8];
    ISOctreeNode* next; // the next node of the same level's reducible list
};

class CISImgOctree {
public:
    int error = 0;

    CISImgOctree() = default;
    ~CISImgOctree() { FreeNodes(m_root); }
    CISImgOctree(const CISImgOctree&) = delete;
    CISImgOctree& operator=(const CISImgOctree&) = delete;

    // Writes one palette entry per colour and answers their number, 0 on failure;
    // entries past them keep their values.
    UINT Build(const BYTE* pixels, UINT width, UINT height, UINT stride, UINT wanted, RGBQUAD* palette, DWORD flags);

private:
    bool InsertPixel(BYTE a, BYTE b, BYTE c);
    ISOctreeNode* NewNode(int level);
    bool MergeDeepest();
    void EmitPalette(const ISOctreeNode* node, RGBQUAD* palette, UINT& index) const;
    static void FreeNodes(ISOctreeNode* node);

    ISOctreeNode* m_root = nullptr;
    ISOctreeNode* m_reducible[8] = {};
    UINT m_leafCount = 0;
};

} // namespace VevArevoz
