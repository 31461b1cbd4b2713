// NewMemDC: off-screen drawing for one paint. Drawing goes to a memory bitmap of the
// window's client area (widened by its scroll positions); the destructor copies the
// picture to the target, only the clip box when the clip region is one rectangle, and
// scaled by the zoom factor when that is not 1. When no memory bitmap can be made,
// drawing goes straight to the target. The bitmap is kept for the thread's next paint
// of the same size.
#pragma once

#include "framework/gdi/Bitmap.h"
#include "framework/gdi/DC.h"

class CWnd;

class NewMemDC {
public:
    // nUnused is kept for callers that pass one; a zoom of 0 or less is 1.
    NewMemDC(CDC* pDC, CWnd* pWnd, int nUnused, double dZoom);
    virtual ~NewMemDC();
    NewMemDC(const NewMemDC&) = delete;
    NewMemDC& operator=(const NewMemDC&) = delete;

    CDC* GetDC() { return m_bMemDraw ? &m_memDC : m_pDC; }

    // Whether any NewMemDC draws through memory; on from start-up.
    static BOOL s_bMemDrawAllowed;

private:
    CDC* m_pDC;
    BOOL m_bMemDraw = FALSE;
    CDC m_memDC;
    CBitmap m_bitmap;
    HGDIOBJ m_hOldBitmap = nullptr;
    CRect m_rect;
    int m_nBitsPerPixel = 0, m_nPlanes = 0; // the target's format, which the bitmap matches
    int m_nUnused;
    double m_dZoom;
};
