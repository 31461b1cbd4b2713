// The toolbar resources both toolbar classes read: the layout (RT_TOOLBAR_LAYOUT: WORD
// version 1, image width, image height, count, then the command ids, 0 for a separator)
// and the image strips (a bitmap, magenta transparent).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <vector>

// FALSE when the resource is missing or malformed.
bool AfxReadToolBarLayout(UINT resId, std::vector<UINT>& items, SIZE& imageSize);
// The bitmap cut into images of that size; null when it cannot be loaded.
HIMAGELIST AfxLoadImageStrip(UINT bitmapId, SIZE imageSize);
