// CISImgColorMatch: the palette entry closest to a colour, asked once per pixel by
// the palettised resizers, fills and text drawing. A linear search by squared RGB
// distance behind a cache of recent answers. Not shared between threads: every miss
// changes the cache.
#pragma once

#include "imaging/BaseTypes.h"

#include <utility>
#include <vector>

namespace VevArevoz {

class CISImgColorMatch {
public:
    CISImgColorMatch();
    virtual ~CISImgColorMatch() = default;
    CISImgColorMatch(const CISImgColorMatch&) = delete; // m_squares points into the object
    CISImgColorMatch& operator=(const CISImgColorMatch&) = delete;

    // Takes `count` entries (blue, green, red, reserved; at most 256, the rest of the
    // palette black) when `palette` is not null; always empties the cache.
    void SetPalette(const RGBQUAD* palette, UINT count);
    // The index of the closest entry, the first of equally close ones; 0 while no
    // palette was set.
    BYTE FindClosestColor(BYTE red, BYTE green, BYTE blue);
    // How many answers the cache holds (at most kCacheLimit).
    UINT CachedCount() const { return static_cast<UINT>(m_cache.size()); }

    static constexpr UINT kCacheLimit = 255;

private:
    const int* m_squares;   // m_squareTable[255]: indexed from -255 to 255
    int m_paletteSet = 0;
    RGBQUAD m_palette[256] = {};
    UINT m_count = 0;
    int m_squareTable[511];
    std::vector<std::pair<int, int>> m_cache; // {blue << 16 | green << 8 | red, index}, oldest first
};

} // namespace VevArevoz
