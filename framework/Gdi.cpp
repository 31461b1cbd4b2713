#include "framework/Gdi.h"

#include "framework/Wnd.h"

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

int CDC::DrawText(const CString& text, LPRECT rect, UINT format)
{
    return ::DrawTextW(m_hDC, text, text.GetLength(), rect, format);
}

CSize CDC::GetTextExtent(const CString& text) const
{
    SIZE size{};
    ::GetTextExtentPoint32W(m_hDC, text, text.GetLength(), &size);
    return CSize(size.cx, size.cy);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd)
{
    m_hDC = ::BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd)
{
    m_hDC = ::GetDC(m_hWnd);
}

CClientDC::~CClientDC()
{
    if (m_hDC)
        ::ReleaseDC(m_hWnd, m_hDC);
}

CWindowDC::CWindowDC(CWnd* pWnd) : CClientDC(pWnd->m_hWnd, ::GetWindowDC(pWnd->m_hWnd)) {}
