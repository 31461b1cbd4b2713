#include "framework/gdi/DC.h"

#include <memory>
#include <unordered_map>

IMPLEMENT_DYNAMIC(CDC, CObject)

namespace {

std::unordered_map<HDC, std::unique_ptr<CDC>>& TempDCs()
{
    thread_local std::unordered_map<HDC, std::unique_ptr<CDC>> map;
    return map;
}

} // namespace

CDC* CDC::FromHandle(HDC hDC)
{
    if (!hDC)
        return nullptr;
    auto& map = TempDCs();
    auto it = map.find(hDC);
    if (it != map.end())
        return it->second.get();
    auto dc = std::make_unique<CDC>();
    dc->m_hDC = hDC;
    return map.emplace(hDC, std::move(dc)).first->second.get();
}

void CDC::DeleteTempMap()
{
    TempDCs().clear();
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color)
{
    COLORREF old = ::SetBkColor(m_hDC, color);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, rect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    DeleteDC();
    m_hDC = ::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr);
    return m_hDC != nullptr;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    BOOL result = ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    return result;
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    int x = rect->left, y = rect->top;
    int cx = rect->right - rect->left, cy = rect->bottom - rect->top;
    CRect edge(x, y, x + cx - 1, y + 1);
    FillSolidRect(edge, clrTopLeft);
    edge.SetRect(x, y, x + 1, y + cy - 1);
    FillSolidRect(edge, clrTopLeft);
    edge.SetRect(x + cx - 1, y, x + cx, y + cy);
    FillSolidRect(edge, clrBottomRight);
    edge.SetRect(x, y + cy - 1, x + cx, y + cy);
    FillSolidRect(edge, clrBottomRight);
}

CSize CDC::TabbedTextOut(int x, int y, LPCWSTR text, int count, int nTabPositions, LPINT lpnTabStopPositions,
                         int nTabOrigin)
{
    LONG extent = ::TabbedTextOutW(m_hDC, x, y, text, count, nTabPositions, lpnTabStopPositions, nTabOrigin);
    return CSize(LOWORD(extent), HIWORD(extent));
}

CSize CDC::GetTabbedTextExtent(LPCWSTR text, int count, int nTabPositions, LPINT lpnTabStopPositions) const
{
    DWORD extent = ::GetTabbedTextExtentW(m_hDC, text, count, nTabPositions, lpnTabStopPositions);
    return CSize(LOWORD(extent), HIWORD(extent));
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
{
    return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, dwRop);
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop)
{
    return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, nSrcWidth,
                        nSrcHeight, dwRop);
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format)
{
    return ::DrawTextW(m_hDC, text, text.GetLength(), rect, format);
}

CSize CDC::GetTextExtent(const CString& text) const
{
    return GetTextExtent(text, text.GetLength());
}

CSize CDC::GetTextExtent(LPCWSTR text, int count) const
{
    SIZE size{};
    ::GetTextExtentPoint32W(m_hDC, text, count, &size);
    return CSize(size.cx, size.cy);
}
