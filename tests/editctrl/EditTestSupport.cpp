#include "tests/editctrl/EditTestSupport.h"

#include "tests/support/WindowTest.h"

#include <gtest/gtest.h>

BEGIN_MESSAGE_MAP(CEditHostWnd, CWnd)
    ON_REGISTERED_MESSAGE(g_editChangeMsg, &CEditHostWnd::OnEditChange)
END_MESSAGE_MAP()

BOOL CEditHostWnd::CreateHost(int width, int height)
{
    return CreateEx(0, AfxRegisterWndClass(0), L"edit host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, width,
                    height, nullptr, nullptr);
}

LRESULT CEditHostWnd::OnEditChange(WPARAM, LPARAM)
{
    ++m_nChanges;
    return 0;
}

EditFixture::EditFixture(int width, int height, DWORD style)
{
    EXPECT_TRUE(host.CreateHost(width + 100, height + 100));
    LOGFONTW logFont{};
    logFont.lfHeight = -16;
    logFont.lfQuality = NONANTIALIASED_QUALITY;
    lstrcpyW(logFont.lfFaceName, L"Tahoma");
    font.CreateFontIndirect(&logFont);
    EXPECT_TRUE(edit.CreateEditWindow(WS_CHILD | WS_VISIBLE | style, CRect(0, 0, width, height), &host, 100));
    edit.SetFont(font);
    PumpPending();
}

void EditFixture::SetText(const std::wstring& text)
{
    edit.SetWindowText(text.c_str());
}

CPainted::CPainted(CWnd& wnd)
{
    CRect client;
    wnd.GetClientRect(&client);
    m_width = client.Width();
    m_height = client.Height();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = m_width;
    info.bmiHeader.biHeight = -m_height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    wnd.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    ::GdiFlush();
    auto pixels = static_cast<const DWORD*>(bits);
    m_pixels.assign(pixels, pixels + m_width * m_height);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
}

COLORREF CPainted::At(int x, int y) const
{
    DWORD p = m_pixels[y * m_width + x] & 0xFFFFFF;
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

int CPainted::Count(const RECT& rect, COLORREF color) const
{
    int count = 0;
    for (int y = std::max<int>(rect.top, 0); y < std::min<int>(rect.bottom, m_height); ++y)
        for (int x = std::max<int>(rect.left, 0); x < std::min<int>(rect.right, m_width); ++x)
            count += At(x, y) == color;
    return count;
}

std::wstring Repeat(wchar_t ch, int count)
{
    return std::wstring(static_cast<size_t>(count), ch);
}
