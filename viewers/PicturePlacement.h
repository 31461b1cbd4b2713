// Where the preview windows draw a picture in their client area.
#pragma once

#include "framework/base/Geometry.h"

// The rectangle of a width x height picture in `client`, centred: scaled to fit with its
// aspect kept when it does not fit (or reaches an edge) or when `fit` is set, else at
// its own size.
inline CRect PlacePicture(int width, int height, const CRect& client, bool fit)
{
    const int clientWidth = client.Width(), clientHeight = client.Height();
    int targetWidth = width, targetHeight = height;
    if (width >= clientWidth || height >= clientHeight || fit) {
        const double aspect = static_cast<double>(height) / width;
        targetWidth = clientWidth;
        targetHeight = static_cast<int>(clientWidth * aspect);
        if (targetHeight > clientHeight) {
            targetHeight = clientHeight;
            targetWidth = static_cast<int>(clientHeight / aspect);
        }
    }
    const int left = client.left + clientWidth / 2 - targetWidth / 2;
    const int top = client.top + clientHeight / 2 - targetHeight / 2;
    return CRect(left, top, left + targetWidth, top + targetHeight);
}
