#include "viewers/MemDC2.h"

CMemDC2::CMemDC2(CDC* target, const CRect& rect) : m_target(target), m_rect(rect), m_bMemory(!target->IsPrinting())
{
    if (!m_bMemory) {
        // Printing: the object borrows the target's handle and draws on it directly.
        m_hDC = target->m_hDC;
        m_bPrinting = TRUE;
        return;
    }
    CreateCompatibleDC(target);
    m_bitmap.CreateCompatibleBitmap(target, rect.Width(), rect.Height());
    m_oldBitmap = ::SelectObject(m_hDC, m_bitmap);
    SetWindowOrgEx(m_hDC, rect.left, rect.top, nullptr);
}

CMemDC2::~CMemDC2()
{
    if (!m_bMemory) {
        m_hDC = nullptr;   // borrowed: the target releases it
        return;
    }
    if (m_zoom == 1.0) {
        ::BitBlt(*m_target, m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), m_hDC, m_rect.left, m_rect.top,
                 SRCCOPY);
    } else {
        const int oldMode = ::SetStretchBltMode(*m_target, COLORONCOLOR);
        ::StretchBlt(*m_target, static_cast<int>(m_rect.left * m_zoom), static_cast<int>(m_rect.top * m_zoom),
                     static_cast<int>(m_rect.Width() * m_zoom), static_cast<int>(m_rect.Height() * m_zoom), m_hDC,
                     m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), SRCCOPY);
        ::SetStretchBltMode(*m_target, oldMode);
    }
    ::SelectObject(m_hDC, m_oldBitmap);
    m_bitmap.DeleteObject();
    DeleteDC();
}
