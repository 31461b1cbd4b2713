// CMemDC2: an off-screen drawing surface over a target device context. Drawing goes to
// a bitmap in the target's coordinates (the window origin is moved to the rectangle's
// top-left) and is copied to the target in one step when the object goes, so a window
// that paints through it never flickers. On a printer DC it draws directly.
#pragma once

#include "framework/gdi/Bitmap.h"
#include "framework/gdi/DC.h"

class CMemDC2 : public CDC {
public:
    CMemDC2(CDC* target, const CRect& rect);
    ~CMemDC2() override;
    CMemDC2(const CMemDC2&) = delete;
    CMemDC2& operator=(const CMemDC2&) = delete;

    // The copy to the target is scaled by this factor (1.0: an unscaled BitBlt).
    double m_zoom = 1.0;

private:
    CBitmap m_bitmap;
    HGDIOBJ m_oldBitmap = nullptr;
    CDC* m_target;
    CRect m_rect;
    BOOL m_bMemory;
};
