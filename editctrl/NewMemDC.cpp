#include "editctrl/NewMemDC.h"

#include "framework/Wnd.h"

BOOL NewMemDC::s_bMemDrawAllowed = TRUE;

namespace {

// The memory bitmap of the last paint on this thread, kept for the next paint of the
// same size and format: a new bitmap of a window's size costs more (its memory is
// mapped page by page as the background is filled) than repainting a row. Only what a
// paint draws is copied to the screen, so what the bitmap held before never shows.
struct CachedBitmap {
    HBITMAP bitmap = nullptr;
    int width = 0, height = 0, bitsPerPixel = 0, planes = 0;
    ~CachedBitmap() { Drop(); }
    void Drop()
    {
        if (bitmap)
            ::DeleteObject(bitmap);
        bitmap = nullptr;
    }
};
thread_local CachedBitmap t_cachedBitmap;

} // namespace

NewMemDC::NewMemDC(CDC* pDC, CWnd* pWnd, int nUnused, double dZoom)
    : m_pDC(pDC), m_nUnused(nUnused), m_dZoom(dZoom > 0 ? dZoom : 1.0)
{
    // Widened by the window's own scroll-bar positions (pixels for a window that scrolls
    // its picture), not by child bars such as the edit control's, which count rows.
    pWnd->GetClientRect(&m_rect);
    m_rect.right += ::GetScrollPos(pWnd->GetSafeHwnd(), SB_HORZ);
    m_rect.bottom += ::GetScrollPos(pWnd->GetSafeHwnd(), SB_VERT);
    if (!s_bMemDrawAllowed || !m_memDC.CreateCompatibleDC(pDC))
        return;
    const int bitsPerPixel = ::GetDeviceCaps(pDC->GetSafeHdc(), BITSPIXEL);
    const int planes = ::GetDeviceCaps(pDC->GetSafeHdc(), PLANES);
    CachedBitmap& cached = t_cachedBitmap;
    if (cached.bitmap && cached.width == m_rect.Width() && cached.height == m_rect.Height() &&
        cached.bitsPerPixel == bitsPerPixel && cached.planes == planes) {
        m_bitmap.Attach(cached.bitmap);
        cached.bitmap = nullptr;
    } else if (!m_bitmap.CreateCompatibleBitmap(pDC, m_rect.Width(), m_rect.Height())) {
        m_memDC.DeleteDC();
        return;
    }
    m_nBitsPerPixel = bitsPerPixel;
    m_nPlanes = planes;
    m_hOldBitmap = m_memDC.SelectObject(m_bitmap);
    m_bMemDraw = TRUE;
}

NewMemDC::~NewMemDC()
{
    if (!m_bMemDraw)
        return;
    CRect clip;
    int region = m_pDC->GetClipBox(&clip);
    if (region != NULLREGION) {
        CRect source = region == SIMPLEREGION ? clip : m_rect;
        if (m_dZoom == 1.0) {
            m_pDC->BitBlt(source.left, source.top, source.Width(), source.Height(), &m_memDC, source.left, source.top,
                          SRCCOPY);
        } else {
            int width = static_cast<int>(m_rect.Width() * m_dZoom + 0.5);
            int height = static_cast<int>(m_rect.Height() * m_dZoom + 0.5);
            m_pDC->SetStretchBltMode(HALFTONE);
            if (m_dZoom < 1.0) {
                COLORREF window = ::GetSysColor(COLOR_WINDOW);
                CRect right(m_rect.left + width, m_rect.top, m_rect.right, m_rect.bottom);
                CRect below(m_rect.left, m_rect.top + height, m_rect.left + width, m_rect.bottom);
                m_pDC->FillSolidRect(right, window);
                m_pDC->FillSolidRect(below, window);
            }
            m_pDC->StretchBlt(m_rect.left, m_rect.top, width, height, &m_memDC, m_rect.left, m_rect.top,
                              m_rect.Width(), m_rect.Height(), SRCCOPY);
        }
    }
    m_memDC.SelectObject(m_hOldBitmap);
    m_memDC.DeleteDC();
    CachedBitmap& cached = t_cachedBitmap;
    cached.Drop();
    cached.bitmap = static_cast<HBITMAP>(m_bitmap.Detach());
    cached.width = m_rect.Width();
    cached.height = m_rect.Height();
    cached.bitsPerPixel = m_nBitsPerPixel;
    cached.planes = m_nPlanes;
}
