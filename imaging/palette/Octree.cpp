// CISImgOctree: a palette from a full-depth octree that is reduced while it is being
// filled, deepest level first, so that it never holds more than one leaf above the
// wanted number of colours.
#include "imaging/palette/Quantize.h"

#include "imaging/Errors.h"
#include "imaging/base/ThreadState.h"

#include <cstdlib>

namespace VevArevoz {

namespace {

constexpr int kLeafLevel = 8;

} // namespace

ISOctreeNode* CISImgOctree::NewNode(int level)
{
    auto* node = static_cast<ISOctreeNode*>(std::calloc(1, sizeof(ISOctreeNode)));
    if (!node)
        return nullptr;
    if (level == kLeafLevel) {
        node->leaf = 1;
        ++m_leafCount;
    } else {
        node->next = m_reducible[level];
        m_reducible[level] = node;
    }
    return node;
}

void CISImgOctree::FreeNodes(ISOctreeNode* node)
{
    if (!node)
        return;
    for (ISOctreeNode* child : node->child)
        FreeNodes(child);
    std::free(node);
}

bool CISImgOctree::InsertPixel(BYTE a, BYTE b, BYTE c)
{
    ISOctreeNode** slot = &m_root;
    for (int level = 0;; ++level) {
        if (!*slot && !(*slot = NewNode(level)))
            return false;
        ISOctreeNode* node = *slot;
        if (node->leaf) {
            ++node->count;
            node->sumA += a;
            node->sumB += b;
            node->sumC += c;
            return true;
        }
        const int shift = 7 - level;
        slot = &node->child[((a >> shift) & 1) * 4 + ((b >> shift) & 1) * 2 + ((c >> shift) & 1)];
    }
}

bool CISImgOctree::MergeDeepest()
{
    int level = kLeafLevel - 1;
    while (level >= 0 && !m_reducible[level])
        --level;
    if (level < 0)
        return false;
    ISOctreeNode* node = m_reducible[level];
    m_reducible[level] = node->next;
    UINT children = 0;
    for (ISOctreeNode*& child : node->child) {
        if (!child)
            continue;
        node->count += child->count;
        node->sumA += child->sumA;
        node->sumB += child->sumB;
        node->sumC += child->sumC;
        FreeNodes(child);
        child = nullptr;
        ++children;
    }
    node->leaf = 1;
    m_leafCount -= children - 1;
    return true;
}

void CISImgOctree::EmitPalette(const ISOctreeNode* node, RGBQUAD* palette, UINT& index) const
{
    if (!node)
        return;
    if (node->leaf) {
        const uint64_t count = node->count ? node->count : 1;
        palette[index].rgbRed = static_cast<BYTE>(node->sumA / count);
        palette[index].rgbGreen = static_cast<BYTE>(node->sumB / count);
        palette[index].rgbBlue = static_cast<BYTE>(node->sumC / count);
        ++index;
        return;
    }
    for (const ISOctreeNode* child : node->child)
        EmitPalette(child, palette, index);
}

UINT CISImgOctree::Build(const BYTE* pixels, UINT width, UINT height, UINT stride, UINT wanted, RGBQUAD* palette,
                         DWORD flags)
{
    error = ISErrNone;
    const bool progress = ISHasProgressCallback();
    const UINT pixelSize = (flags & 2) ? 4 : 3;
    if (!pixels || !palette || width == 0 || height == 0 || static_cast<uint64_t>(width) * pixelSize > stride) {
        error = ISErrBadParam;
        return 0;
    }
    FreeNodes(m_root);
    m_root = nullptr;
    for (auto& list : m_reducible)
        list = nullptr;
    m_leafCount = 0;

    // Channel a is the red byte: pixel byte 0, or byte 2 in blue-green-red order.
    const int aByte = (flags & 1) ? 2 : 0;
    const int cByte = 2 - aByte;
    for (UINT y = 0; y < height; ++y) {
        const BYTE* p = pixels + static_cast<size_t>(y) * stride;
        for (UINT x = 0; x < width; ++x, p += pixelSize) {
            if (!InsertPixel(p[aByte], p[1], p[cByte])) {
                error = ISErrNoMemory;
                return 0;
            }
            while (m_leafCount > wanted && MergeDeepest()) {
            }
        }
        if (!ISReportProgress(progress, y, height)) {
            error = ISErrCancelled;
            return 0;
        }
    }
    if (m_leafCount > wanted) {
        error = ISErrUnsupported;
        return 0;
    }
    UINT index = 0;
    EmitPalette(m_root, palette, index);
    FreeNodes(m_root);
    m_root = nullptr;
    return m_leafCount;
}

} // namespace VevArevoz
