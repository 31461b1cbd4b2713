#include "tests/editctrl/EditTestSupport.h"

#include "framework/base/MemFile.h"
#include "tests/support/WindowTest.h"

#include <gtest/gtest.h>

#include <ole2.h>

namespace {

// Paste reads the clipboard through OLE, which the program starts at start-up.
class OleEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr))); }
    void TearDown() override { ::OleUninitialize(); }
};

[[maybe_unused]] testing::Environment* const g_oleEnvironment = testing::AddGlobalTestEnvironment(new OleEnvironment);

} // namespace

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
    RequireWindow(host.CreateHost(width + 100, height + 100), "The edit control's host window");
    LOGFONTW logFont{};
    logFont.lfHeight = -16;
    logFont.lfQuality = NONANTIALIASED_QUALITY;
    lstrcpyW(logFont.lfFaceName, L"Tahoma");
    font.CreateFontIndirect(&logFont);
    RequireWindow(edit.CreateEditWindow(WS_CHILD | WS_VISIBLE | style, CRect(0, 0, width, height), &host, 100),
                  "The edit control");
    edit.SetFont(font);
    PumpPending();
}

void EditFixture::SetText(const std::wstring& text)
{
    edit.SetWindowText(text.c_str());
}

CPainted::CPainted(CWnd& wnd)
{
    Paint(wnd, [&](HDC dc) { wnd.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT); });
}

CPainted::CPainted(CCodeEditCtrl& edit, const RECT& clip)
{
    Paint(edit, [&](HDC dc) {
        ::IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
        edit.DrawContent(CDC::FromHandle(dc), &clip);
    });
}

void CPainted::Paint(CWnd& wnd, const std::function<void(HDC)>& draw)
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
    draw(dc);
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

BOOL LoadTextBytes(CCodeEditCtrl& edit, const Bytes& bytes)
{
    CMemFile file;
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    return edit.LoadTextFromFile(file);
}

Bytes WrittenWithLineEnds(CCodeEditCtrl& edit)
{
    CMemFile file;
    EXPECT_TRUE(edit.WriteTextWithLineEnds(file));
    Bytes written(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!written.empty())
        file.Read(written.data(), static_cast<UINT>(written.size()));
    return written;
}

std::wstring NumberedLines(int count)
{
    std::wstring text;
    for (int i = 0; i < count; ++i)
        text += L"line " + std::to_wstring(i) + L"\n";
    return text;
}

std::string WrittenLines(CCodeEditCtrl& edit)
{
    const Bytes bytes = WrittenWithLineEnds(edit);
    return std::string(bytes.begin(), bytes.end());
}

std::string FileOfLines(const std::vector<std::string>& lines, const std::string& eol)
{
    std::string bytes;
    for (const std::string& line : lines)
        bytes += line + eol;
    return bytes;
}

std::string LongIndentedLine()
{
    std::string line = "\t";
    for (int i = 0; line.size() < 3000; ++i)
        line += std::to_string(i) + (i % 2 ? "x" : "y");
    line.resize(3000);
    line.replace(2047, 4, "    ");
    return line;
}

CPoint PointAt(CCodeEditCtrl& edit, int offset)
{
    CPoint point;
    edit.OffsetToPoint(offset, point);
    return CPoint(point.x + 1, point.y + edit.GetRowHeight() / 2);
}

LPARAM At(CPoint point)
{
    return MAKELPARAM(point.x, point.y);
}

void SendKey(CWnd& wnd, UINT vk)
{
    wnd.SendMessage(WM_KEYDOWN, vk, 1);
}

void TypeKeys(CWnd& wnd, const std::wstring& text)
{
    for (wchar_t ch : text) {
        wnd.SendMessage(WM_KEYDOWN, static_cast<WPARAM>(::VkKeyScanW(ch) & 0xFF), 1);
        wnd.SendMessage(WM_CHAR, ch, 1);
    }
}

void PutOnClipboard(UINT format, const std::wstring& text)
{
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    auto target = static_cast<wchar_t*>(::GlobalLock(block));
    std::copy(text.begin(), text.end(), target);
    target[text.size()] = 0;
    ::GlobalUnlock(block);
    EXPECT_TRUE(::SetClipboardData(format, block));
    ::CloseClipboard();
}

void EmptyTheClipboard()
{
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    ::CloseClipboard();
}

bool ClipboardHas(UINT format)
{
    return ::IsClipboardFormatAvailable(format) != FALSE;
}

std::wstring ClipboardText(UINT format)
{
    std::wstring text;
    if (!::OpenClipboard(nullptr))
        return text;
    if (HANDLE block = ::GetClipboardData(format)) {
        if (auto chars = static_cast<const wchar_t*>(::GlobalLock(block))) {
            text = chars;
            ::GlobalUnlock(block);
        }
    }
    ::CloseClipboard();
    return text;
}

std::string ClipboardBytes(UINT format)
{
    std::string bytes;
    if (!::OpenClipboard(nullptr))
        return bytes;
    if (HANDLE block = ::GetClipboardData(format)) {
        if (auto chars = static_cast<const char*>(::GlobalLock(block))) {
            bytes = chars;
            ::GlobalUnlock(block);
        }
    }
    ::CloseClipboard();
    return bytes;
}
