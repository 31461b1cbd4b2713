// The preview window: pictures loaded on its worker thread from plain and encrypted
// files (the latter only through memory), the latest request winning, the previous
// picture kept when a file does not decrypt, painting checked by pixel, and the
// window closed while it loads.
#include "viewers/PreviewWnd.h"

#include "core/FileCipher.h"
#include "framework/gdi/DC.h"
#include "tests/support/WindowTest.h"
#include "tests/viewers/ImageTestSupport.h"
#include "viewers/PreviewBar.h"

#include <gtest/gtest.h>

namespace {

size_t g_unwiped = 0, g_wiped = 0;

void CountFree(const BYTE* pixels, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (pixels[i]) {
            ++g_unwiped;
            return;
        }
    ++g_wiped;
}

class PreviewTest : public testing::Test {
protected:
    void SetUp() override
    {
        UseKey(L"preview password");
        g_unwiped = g_wiped = 0;
        SetImageFreeHook(CountFree);
        m_host = CreateWindowW(L"STATIC", L"host", WS_POPUP, 0, 0, 60, 40, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(m_host);
        m_preview = std::make_unique<CPreviewWnd>();
        ASSERT_TRUE(m_preview->Create(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 60, 40),
                                      CWnd::FromHandle(m_host), 1234567));
    }
    void TearDown() override
    {
        if (m_preview && m_preview->m_hWnd)
            m_preview->DestroyWindow();
        m_preview.reset();
        DestroyWindow(m_host);
        CWnd::DeleteTempMap();
        SetImageFreeHook(nullptr);
        UseKey(L"");
    }
    // An encrypted copy of a sample, under an encrypted file's name.
    std::wstring Encrypt(const wchar_t* sample)
    {
        const std::wstring path = m_dir + L"\\" + std::wstring(CFileCipher::MakeRandomName());
        CString name;
        EXPECT_EQ(0, CFileCipher().ProcessFile(Sample(sample).c_str(), path.c_str(), 0, name, nullptr, TRUE));
        return path;
    }
    std::wstring m_dir = TestFolder();
    HWND m_host = nullptr;
    std::unique_ptr<CPreviewWnd> m_preview;
};

TEST_F(PreviewTest, EncryptedPictureOnlyThroughMemory)
{
    const std::wstring encrypted = Encrypt(L"rgb.png");
    const PrivateTempFolder privateTemp(m_dir);
    const std::wstring temp = privateTemp.Path();
    const std::set<std::wstring> before = FilesUnder(temp), beside = FilesUnder(m_dir);

    m_preview->m_bFitToWindow = FALSE;
    m_preview->ShowEncryptedFile(encrypted.c_str(), L"preview password");
    ASSERT_TRUE(PumpUntil([&] { return m_preview->m_image.IsValid() && !m_preview->IsRunning(); }, 10000));
    EXPECT_EQ(1, m_preview->m_bDecrypted);
    EXPECT_EQ(24u, m_preview->m_image.GetBitsPerPixel());
    EXPECT_EQ(PillowRgb(L"rgb.png"), RgbOf(m_preview->m_image));
    EXPECT_EQ(before, FilesUnder(temp));
    EXPECT_EQ(beside, FilesUnder(m_dir));

    m_preview->ReleaseImageIfIdle();
    EXPECT_FALSE(m_preview->m_image.IsValid());
    EXPECT_GT(g_wiped, 0u);
    EXPECT_EQ(0u, g_unwiped);
}

TEST_F(PreviewTest, FailuresKeepOrClearThePicture)
{
    const std::wstring first = Encrypt(L"solid.png");
    const std::wstring second = Encrypt(L"rgb.png");
    m_preview->ShowEncryptedFile(first.c_str(), L"");
    ASSERT_TRUE(PumpUntil([&] { return m_preview->m_image.IsValid() && !m_preview->IsRunning(); }, 10000));
    EXPECT_EQ(8u, m_preview->m_image.GetWidth());

    // Another key: the file does not decrypt and the picture stays.
    UseKey(L"another password");
    m_preview->ShowEncryptedFile(second.c_str(), L"");
    ASSERT_TRUE(PumpUntil([&] { return m_preview->m_strPath == second.c_str() && !m_preview->IsRunning(); }, 10000));
    PumpPending();
    EXPECT_EQ(8u, m_preview->m_image.GetWidth());

    // A plain file that is no picture leaves the preview empty.
    m_preview->ShowFile(Sample(L"unknown.bin").c_str());
    ASSERT_TRUE(PumpUntil([&] { return !m_preview->m_image.IsValid(); }, 10000));
    EXPECT_EQ(0, m_preview->m_bDecrypted);
    EXPECT_EQ(0u, g_unwiped);
}

// Requests made while a load runs wait for it; only the last one is loaded.
TEST_F(PreviewTest, LatestRequestWins)
{
    m_preview->m_bFitToWindow = FALSE;
    m_preview->ShowFile(Sample(L"box1600x1200.jpg").c_str());
    ASSERT_TRUE(PumpUntil([&] { return m_preview->IsRunning() || m_preview->m_image.IsValid(); }, 10000));
    m_preview->ShowFile(Sample(L"rgb.png").c_str());
    m_preview->ShowFile(Sample(L"solid.png").c_str());
    ASSERT_TRUE(PumpUntil(
        [&] { return m_preview->m_strPath == Sample(L"solid.png").c_str() && !m_preview->IsRunning(); }, 10000));
    PumpPending();
    EXPECT_EQ(8u, m_preview->m_image.GetWidth());
    EXPECT_EQ(4u, m_preview->m_image.GetHeight());
}

// A plain JPEG fitted to the window decodes scaled; painted, it is centred with the
// aspect kept and the rest is background.
TEST_F(PreviewTest, FitsAndPaints)
{
    m_preview->ShowFile(Sample(L"solid.png").c_str());
    ASSERT_TRUE(PumpUntil([&] { return m_preview->m_image.IsValid() && !m_preview->IsRunning(); }, 10000));

    CDC memory;
    memory.CreateCompatibleDC(nullptr);
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 60, -40, 1, 32, BI_RGB};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    m_preview->PaintTo(&memory, CRect(0, 0, 60, 40));
    GdiFlush();
    auto at = [&](int x, int y) {
        const DWORD v = static_cast<DWORD*>(bits)[y * 60 + x];
        return RGB(v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF);
    };
    // 8 by 4 fitted into 60 by 40: 60 by 30, from row 5 to row 34.
    EXPECT_EQ(CPreviewWnd::kBackground, at(30, 4));
    EXPECT_EQ(RGB(10, 200, 30), at(30, 5));
    EXPECT_EQ(RGB(10, 200, 30), at(0, 20));
    EXPECT_EQ(RGB(10, 200, 30), at(59, 34));
    EXPECT_EQ(CPreviewWnd::kBackground, at(30, 35));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    memory.DeleteDC();

    m_preview->ShowFile(Sample(L"box1000x750.jpg").c_str());
    ASSERT_TRUE(PumpUntil([&] { return m_preview->m_image.GetWidth() != 8 && !m_preview->IsRunning(); }, 10000));
    EXPECT_EQ(125u, m_preview->m_image.GetWidth()); // 1/8 still covers the 60 by 40 window
}

TEST_F(PreviewTest, ClosedWhileLoading)
{
    m_preview->m_bFitToWindow = FALSE;
    m_preview->ShowFile(Sample(L"box1600x1200.jpg").c_str());
    ASSERT_TRUE(PumpUntil([&] { return m_preview->IsRunning() || m_preview->m_image.IsValid(); }, 10000));
    EXPECT_TRUE(m_preview->DestroyWindow());
    EXPECT_FALSE(m_preview->IsRunning());
    m_preview.reset();
    EXPECT_EQ(0u, g_unwiped);
}

} // namespace

namespace {

// The pane hosts the preview over its whole client area and passes requests on.
TEST(PreviewBar, HostsThePreview)
{
    HWND host = CreateWindowW(L"STATIC", L"frame", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(host);
    {
        CPreviewBar bar;
        ASSERT_TRUE(bar.Create(L"Image Preview", CWnd::FromHandle(host), CRect(0, 0, 200, 150), TRUE,
                               CPreviewBar::kPaneId, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN));
        HWND preview = GetDlgItem(bar.m_hWnd, CPreviewBar::kPreviewId);
        ASSERT_EQ(bar.m_preview.m_hWnd, preview);
        bar.SetWindowPos(nullptr, 0, 0, 180, 120, SWP_NOZORDER | SWP_NOACTIVATE);
        CRect client, child;
        GetClientRect(bar.m_hWnd, &client);
        GetClientRect(preview, &child);
        EXPECT_EQ(client.Width(), child.Width());
        EXPECT_EQ(client.Height(), child.Height());

        bar.ShowFile(Sample(L"solid.png").c_str());
        ASSERT_TRUE(PumpUntil([&] { return bar.m_preview.m_image.IsValid() && !bar.m_preview.IsRunning(); }));
        bar.StopLoading();
        bar.ClearPreview();
        EXPECT_FALSE(bar.m_preview.m_image.IsValid());
        bar.DestroyWindow();
    }
    DestroyWindow(host);
    CWnd::DeleteTempMap();
}

} // namespace
