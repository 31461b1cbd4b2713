#include "viewers/MemDC2.h"

CMemDC2::CMemDC2(CDC* target, const CRect& rect) : m_pDC(target), m_rect(rect), m_bMemDC(!target->IsPrinting())
{
    if (m_bMemDC && CreateCompatibleDC(target) &&
        m_bitmap.CreateCompatibleBitmap(target, m_rect.Width(), m_rect.Height())) {
        m_oldBitmap = SelectObject(m_bitmap);
        ::SetWindowOrgEx(m_hDC, m_rect.left, m_rect.top, nullptr);
        return;
    }
    // A printer, or no memory for the surface: drawing goes to the target itself.
    if (m_bMemDC)
        DeleteDC();
    m_bMemDC = FALSE;
    m_hDC = target->m_hDC;
    m_bPrinting = target->m_bPrinting;
}

CMemDC2::~CMemDC2()
{
    if (!m_bMemDC) {
        m_hDC = nullptr; // borrowed from the target
        return;
    }
    if (m_zoom == 1.0) {
        ::BitBlt(*m_pDC, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), m_hDC, m_rect.left, m_rect.top,
                 SRCCOPY);
    } else {
        const int mode = ::SetStretchBltMode(*m_pDC, COLORONCOLOR);
        ::StretchBlt(*m_pDC, m_rect.left, m_rect.top, static_cast<int>(m_rect.Width() * m_zoom),
                     static_cast<int>(m_rect.Height() * m_zoom), m_hDC, m_rect.left, m_rect.top, m_rect.Width(),
                     m_rect.Height(), SRCCOPY);
        ::SetStretchBltMode(*m_pDC, mode);
    }
    SelectObject(m_oldBitmap);
    m_bitmap.DeleteObject();
    DeleteDC();
}
