// CBitmap: an owned GDI bitmap.
#pragma once

#include "framework/gdi/GdiObject.h"

class CDC;

class CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    // A bitmap in the format of the device context's own surface.
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
};
