#include "imaging/palette/ColorMatch.h"

#include <algorithm>
#include <cstring>

namespace VevArevoz {

CISImgColorMatch::CISImgColorMatch() : m_squares(m_squareTable + 255)
{
    for (int i = -255; i <= 255; ++i)
        m_squareTable[i + 255] = i * i;
}

void CISImgColorMatch::SetPalette(const RGBQUAD* palette, UINT count)
{
    if (palette) {
        m_count = std::min(count, 256u);
        std::memset(m_palette, 0, sizeof m_palette);
        std::memcpy(m_palette, palette, m_count * sizeof(RGBQUAD));
        m_paletteSet = 1;
    }
    m_cache.clear();
    try {
        m_cache.reserve(kCacheLimit + 1);
    } catch (...) {
        // Without the storage every colour is searched; FindClosestColor caches nothing.
    }
}

BYTE CISImgColorMatch::FindClosestColor(BYTE red, BYTE green, BYTE blue)
{
    if (!m_paletteSet)
        return 0;
    const int key = blue << 16 | green << 8 | red;
    for (const auto& [cached, index] : m_cache)
        if (cached == key)
            return static_cast<BYTE>(index);

    // Above the largest distance, 3 x 255^2.
    int best = 0x30000;
    int answer = 0;
    for (UINT i = 0; i < m_count; ++i) {
        const RGBQUAD& entry = m_palette[i];
        const int distance = m_squares[entry.rgbRed - red] + m_squares[entry.rgbGreen - green] +
                             m_squares[entry.rgbBlue - blue];
        if (distance < best) {
            best = distance;
            answer = static_cast<int>(i);
            if (distance == 0)
                break;
        }
    }
    // The cache stays within the storage SetPalette reserved, so appending never
    // allocates.
    if (m_cache.capacity() > kCacheLimit) {
        if (m_cache.size() >= kCacheLimit)
            m_cache.clear();
        m_cache.emplace_back(key, answer);
    }
    return static_cast<BYTE>(answer);
}

} // namespace VevArevoz
