// CMemDC2: an off-screen drawing surface over a rectangle of a target device context.
// Drawing goes into a compatible bitmap that uses the target's coordinates; when the
// object goes, the bitmap is copied to the target (scaled by the zoom when it is not 1).
// On a printer's device context it draws straight into the target instead.
#pragma once

#include "framework/gdi/Bitmap.h"
#include "framework/gdi/DC.h"

class CMemDC2 : public CDC {
public:
    CMemDC2(CDC* target, const CRect& rect);
    ~CMemDC2() override;
    CMemDC2(const CMemDC2&) = delete;
    CMemDC2& operator=(const CMemDC2&) = delete;

    // True while drawing goes off screen (false on a printer, or when the surface could
    // not be made and drawing goes straight to the target).
    bool IsOffScreen() const { return m_bMemDC != FALSE; }

    CBitmap m_bitmap;
    HGDIOBJ m_oldBitmap = nullptr;
    CDC* m_pDC;
    CRect m_rect;
    BOOL m_bMemDC;
    double m_zoom = 1.0;
};
