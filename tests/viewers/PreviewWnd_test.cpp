// The preview window: pictures loaded on its worker thread from plain and encrypted
// files (the latter only through memory), the latest request winning, the preview
// cleared when a file does not decrypt, pictures handed to the window only by message,
// loads cancelled inside the image library, GIFs played by its child window, painting
// checked by pixel, and the window closed while it loads.
#include "viewers/PreviewWnd.h"

#include "core/FileCipher.h"
#include "framework/gdi/DC.h"
#include "tests/support/WindowTest.h"
#include "tests/viewers/ImageTestSupport.h"
#include "viewers/PreviewBar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

namespace {

// The GIF player frees its own buffers on its thread.
std::atomic<size_t> g_unwiped{0}, g_wiped{0};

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
        CPreviewWnd::SetProgressHook(nullptr);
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

    m_preview->SetFitToWindow(FALSE);
    m_preview->ShowEncryptedFile(encrypted.c_str());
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

// TGA files without the optional footer, as ImageMagick and netpbm write them, show from
// encrypted files (so from memory, where no extension tells the format) as the bitmap
// of the same picture does.
TEST_F(PreviewTest, EncryptedTgaWithoutFooterShowsAsItsBitmap)
{
    m_preview->SetFitToWindow(FALSE);
    for (const wchar_t* name : {L"magick-raw24", L"magick-rle24", L"magick-raw32", L"magick-rle32", L"netpbm-raw24",
                                L"netpbm-rle24", L"netpbm-map8"}) {
        SCOPED_TRACE(Utf8(name));
        const std::wstring encrypted = Encrypt((std::wstring(name) + L".tga").c_str());
        m_preview->ShowEncryptedFile(encrypted.c_str());
        ASSERT_TRUE(PumpUntil([&] { return m_preview->m_strPath == encrypted.c_str() && !m_preview->IsRunning(); },
                              10000));
        PumpPending();
        EXPECT_EQ(PillowRgb((std::wstring(name) + L".bmp").c_str()), RgbOf(m_preview->m_image));
    }
}

TEST_F(PreviewTest, FailuresClearThePicture)
{
    const std::wstring first = Encrypt(L"solid.png");
    const std::wstring second = Encrypt(L"rgb.png");
    m_preview->ShowEncryptedFile(first.c_str());
    ASSERT_TRUE(PumpUntil([&] { return m_preview->m_image.IsValid() && !m_preview->IsRunning(); }, 10000));
    EXPECT_EQ(8u, m_preview->m_image.GetWidth());

    // Another key: the file does not decrypt, and the picture of the file before does
    // not stand in for it.
    UseKey(L"another password");
    m_preview->ShowEncryptedFile(second.c_str());
    ASSERT_TRUE(PumpUntil([&] { return m_preview->m_strPath == second.c_str() && !m_preview->IsRunning(); }, 10000));
    PumpPending();
    EXPECT_FALSE(m_preview->m_image.IsValid());

    // A plain file that is no picture leaves the preview empty too.
    UseKey(L"preview password");
    m_preview->ShowEncryptedFile(first.c_str());
    ASSERT_TRUE(PumpUntil([&] { return m_preview->m_image.IsValid() && !m_preview->IsRunning(); }, 10000));
    m_preview->ShowFile(Sample(L"unknown.bin").c_str());
    ASSERT_TRUE(PumpUntil([&] { return !m_preview->m_image.IsValid(); }, 10000));
    EXPECT_EQ(0, m_preview->m_bDecrypted);
    EXPECT_EQ(0u, g_unwiped);
}

// The loader holds inside the image library until the test lets it go.
std::atomic<bool> g_inLoad{false}, g_letGo{false};

void HoldUntilLetGo(CPreviewWnd* window)
{
    g_inLoad = true;
    while (!g_letGo && !window->m_bStop)
        Sleep(1);
}

// A load in progress leaves the picture shown alone: the new one arrives with the
// loader's message, so a paint in between still draws the old one whole.
TEST_F(PreviewTest, NewPictureArrivesOnlyByMessage)
{
    m_preview->ShowFile(Sample(L"solid.png").c_str());
    ASSERT_TRUE(PumpUntil([&] { return m_preview->m_image.IsValid() && !m_preview->IsRunning(); }, 10000));
    g_inLoad = g_letGo = false;
    CPreviewWnd::SetProgressHook(HoldUntilLetGo);
    m_preview->ShowFile(Sample(L"rgb.png").c_str());
    ASSERT_TRUE(PumpUntil([&] { return g_inLoad.load(); }, 10000));

    // No message is handled from here on: the loader finishes and waits for the window.
    g_letGo = true;
    const DWORD start = GetTickCount();
    while (!(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) && GetTickCount() - start < 10000)
        Sleep(5);
    ASSERT_TRUE(HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE);
    EXPECT_EQ(8u, m_preview->m_image.GetWidth());

    ASSERT_TRUE(PumpUntil([&] { return !m_preview->IsRunning(); }, 10000));
    EXPECT_EQ(13u, m_preview->m_image.GetWidth());
}

// Stopping the loader cancels the decoding at the image library's next progress report:
// the thread ends by itself, with no picture.
TEST_F(PreviewTest, StopCancelsTheLoadInsideTheLibrary)
{
    g_inLoad = g_letGo = false;
    CPreviewWnd::SetProgressHook(HoldUntilLetGo);
    m_preview->SetFitToWindow(FALSE);
    m_preview->ShowFile(Sample(L"box1600x1200.jpg").c_str());
    ASSERT_TRUE(PumpUntil([&] { return g_inLoad.load(); }, 10000));
    m_preview->StopLoaders();
    EXPECT_FALSE(m_preview->IsRunning());
    PumpPending();
    EXPECT_FALSE(m_preview->m_image.IsValid());
    EXPECT_EQ(0u, g_unwiped);
}

// Requests made while a load runs wait for it; only the last one is loaded.
TEST_F(PreviewTest, LatestRequestWins)
{
    m_preview->SetFitToWindow(FALSE);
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

// A 60 by 40 surface painted by `paint`; At gives a pixel's colour.
class Painted {
public:
    template <class Paint>
    explicit Painted(Paint paint)
    {
        m_memory.CreateCompatibleDC(nullptr);
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 60, -40, 1, 32, BI_RGB};
        m_bitmap = CreateDIBSection(m_memory, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        m_old = SelectObject(m_memory, m_bitmap);
        paint(&m_memory, CRect(0, 0, 60, 40));
        GdiFlush();
    }
    ~Painted()
    {
        SelectObject(m_memory, m_old);
        DeleteObject(m_bitmap);
        m_memory.DeleteDC();
    }
    COLORREF At(int x, int y) const
    {
        const DWORD v = static_cast<DWORD*>(m_bits)[y * 60 + x];
        return RGB(v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF);
    }

private:
    CDC m_memory;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    void* m_bits = nullptr;
};

// A plain JPEG fitted to the window decodes scaled; painted, it is centred with the
// aspect kept and the rest is background.
TEST_F(PreviewTest, FitsAndPaints)
{
    m_preview->ShowFile(Sample(L"solid.png").c_str());
    ASSERT_TRUE(PumpUntil([&] { return m_preview->m_image.IsValid() && !m_preview->IsRunning(); }, 10000));

    {
        const Painted painted([&](CDC* dc, const CRect& client) { m_preview->PaintTo(dc, client); });
        // 8 by 4 fitted into 60 by 40: 60 by 30, from row 5 to row 34.
        EXPECT_EQ(CPreviewWnd::kBackground, painted.At(30, 4));
        EXPECT_EQ(RGB(10, 200, 30), painted.At(30, 5));
        EXPECT_EQ(RGB(10, 200, 30), painted.At(0, 20));
        EXPECT_EQ(RGB(10, 200, 30), painted.At(59, 34));
        EXPECT_EQ(CPreviewWnd::kBackground, painted.At(30, 35));
    }

    m_preview->ShowFile(Sample(L"box1000x750.jpg").c_str());
    ASSERT_TRUE(PumpUntil([&] { return m_preview->m_image.GetWidth() != 8 && !m_preview->IsRunning(); }, 10000));
    EXPECT_EQ(125u, m_preview->m_image.GetWidth()); // 1/8 still covers the 60 by 40 window
}

// Pictures with transparent pixels (16 by 8: black, a middle band, transparent), in the
// pane (fitted) and in the viewer (full size): opaque pixels keep their colour,
// half-transparent ones are blended over the window's background and transparent ones
// show it, whatever the picture's depth and whether an alpha channel, a transparent
// colour or a palette makes them so. A GIF's transparent index does the same in the
// player, also in the frames after one disposed to the background. A TIFF whose fourth
// sample is padding of 0 has no transparent pixels: it is drawn as the picture, its last
// band blue.
TEST_F(PreviewTest, TransparentPixelsShowTheBackground)
{
    const COLORREF halfRed = RGB(252, 111, 111);   // red at alpha 128 over the background
    const COLORREF halfWhite = RGB(252, 239, 239); // white at alpha 128 over the background
    const struct {
        const wchar_t* name;
        COLORREF middle;
        UINT frames; // frames to wait for in the player; 0 for a still picture
        COLORREF last = CPreviewWnd::kBackground; // what the last band shows
    } pictures[] = {
        {L"outline.png", halfRed, 0},
        {L"outline16.png", halfRed, 0},
        {L"outline-gray.png", halfWhite, 0},
        {L"outline-key.png", RGB(255, 0, 0), 0},
        {L"outline-graykey.png", RGB(255, 255, 255), 0},
        {L"outline-pal.png", halfRed, 0},
        {L"outline-pal1.png", CPreviewWnd::kBackground, 0},
        {L"outline.tga", halfRed, 0},
        // TIFF: the premultiplied middle band of an associated alpha is not multiplied again.
        {L"outline-unassociated8.tif", halfRed, 0},
        {L"outline-associated8.tif", halfRed, 0},
        {L"outline-unassociated16.tif", halfRed, 0},
        {L"outline-associated16.tif", halfRed, 0},
        {L"outline-gray8.tif", halfWhite, 0},
        {L"outline-gray16.tif", halfWhite, 0},
        {L"outline-padding.tif", RGB(255, 0, 0), 0, RGB(0, 0, 255)},
        {L"outline.gif", RGB(255, 0, 0), 1},
        {L"outline-anim.gif", RGB(255, 0, 0), 2},
    };
    // Where each band lands in the 60 by 40 window, on row 20.
    const struct {
        BOOL fit;
        int black, middle, clear;
    } placements[] = {{TRUE, 15, 37, 55}, {FALSE, 25, 31, 36}};
    for (const auto& picture : pictures) {
        for (const auto& at : placements) {
            SCOPED_TRACE(Utf8(picture.name) + (at.fit ? " fitted" : " full size"));
            const UINT frames = m_preview->m_gif.m_nFramesShown;
            m_preview->SetFitToWindow(at.fit);
            m_preview->ShowFile(Sample(picture.name).c_str());
            if (picture.frames) {
                ASSERT_TRUE(PumpUntil([&] { return m_preview->m_gif.m_nFramesShown >= frames + picture.frames; },
                                      10000));
            } else {
                ASSERT_TRUE(PumpUntil(
                    [&] {
                        return m_preview->m_strPath == Sample(picture.name).c_str() && m_preview->m_image.IsValid() &&
                               !m_preview->IsRunning();
                    },
                    10000));
            }
            const Painted painted([&](CDC* dc, const CRect& client) {
                if (picture.frames)
                    m_preview->m_gif.PaintTo(dc, client);
                else
                    m_preview->PaintTo(dc, client);
            });
            EXPECT_EQ(RGB(0, 0, 0), painted.At(at.black, 20));
            EXPECT_EQ(picture.middle, painted.At(at.middle, 20));
            EXPECT_EQ(picture.last, painted.At(at.clear, 20));
            m_preview->ReleaseImageIfIdle();
        }
    }
}

TEST_F(PreviewTest, ClosedWhileLoading)
{
    m_preview->SetFitToWindow(FALSE);
    m_preview->ShowFile(Sample(L"box1600x1200.jpg").c_str());
    ASSERT_TRUE(PumpUntil([&] { return m_preview->IsRunning() || m_preview->m_image.IsValid(); }, 10000));
    EXPECT_TRUE(m_preview->DestroyWindow());
    EXPECT_FALSE(m_preview->IsRunning());
    m_preview.reset();
    EXPECT_EQ(0u, g_unwiped);
}

// The window's own visible style (the test's host window itself is never shown).
bool Shown(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

// The colour of the frame the player shows, at its first pixel.
COLORREF ShownColour(const CPreviewAniGifWnd& gif)
{
    const BYTE* rgb = gif.m_pFrameRGB;
    return rgb ? RGB(rgb[0], rgb[1], rgb[2]) : CLR_INVALID;
}

// A GIF goes to the player, plain or encrypted (then through memory only); its frames
// alternate, each reaches the window by message, and every frame buffer is wiped when
// it goes.
TEST_F(PreviewTest, GifsPlayPlainAndEncrypted)
{
    const std::wstring encrypted = Encrypt(L"anim.gif");
    const PrivateTempFolder privateTemp(m_dir);
    const std::set<std::wstring> before = FilesUnder(privateTemp.Path()), beside = FilesUnder(m_dir);
    CPreviewAniGifWnd& gif = m_preview->m_gif;
    ASSERT_TRUE(gif.m_hWnd);
    for (const std::wstring& path : {Sample(L"anim.gif"), encrypted}) {
        SCOPED_TRACE(CStringA(path.c_str()).GetString());
        m_preview->ShowFile(Sample(L"solid.png").c_str());
        ASSERT_TRUE(PumpUntil([&] { return m_preview->m_image.IsValid() && !m_preview->IsRunning(); }, 10000));
        EXPECT_FALSE(Shown(gif.m_hWnd));

        m_preview->ShowFile(path.c_str());
        std::set<COLORREF> seen;
        ASSERT_TRUE(PumpUntil(
            [&] {
                seen.insert(ShownColour(gif));
                return seen.count(RGB(255, 0, 0)) && seen.count(RGB(0, 0, 255));
            },
            10000));
        EXPECT_TRUE(Shown(gif.m_hWnd));
        EXPECT_FALSE(m_preview->m_image.IsValid());
        EXPECT_EQ(6, gif.m_nFrameWidth);

        // Without messages handled the frame shown stays as it is while the player goes on.
        const UINT frames = gif.m_nFramesShown;
        const COLORREF shown = ShownColour(gif);
        Sleep(300);
        EXPECT_EQ(frames, gif.m_nFramesShown);
        EXPECT_EQ(shown, ShownColour(gif));
        EXPECT_TRUE(PumpUntil([&] { return gif.m_nFramesShown > frames; }, 5000));

        // Painted: the 6 by 4 frame fitted into 60 by 40, from row 0 to row 39.
        const Painted painted([&](CDC* dc, const CRect& client) { gif.PaintTo(dc, client); });
        EXPECT_EQ(ShownColour(gif), painted.At(30, 0));
        EXPECT_EQ(ShownColour(gif), painted.At(0, 39));
    }
    EXPECT_EQ(1, m_preview->m_bDecrypted);
    EXPECT_EQ(before, FilesUnder(privateTemp.Path()));
    EXPECT_EQ(beside, FilesUnder(m_dir));

    const size_t wiped = g_wiped;
    m_preview->ReleaseImageIfIdle();
    EXPECT_FALSE(Shown(gif.m_hWnd));
    EXPECT_FALSE(gif.IsRunning());
    EXPECT_EQ(nullptr, gif.m_pFrameRGB);
    EXPECT_GT(g_wiped.load(), wiped);
    EXPECT_EQ(0u, g_unwiped);
}

TEST_F(PreviewTest, ClosedWhilePlaying)
{
    m_preview->ShowFile(Sample(L"anim.gif").c_str());
    ASSERT_TRUE(PumpUntil([&] { return m_preview->m_gif.m_nFramesShown > 2; }, 10000));
    EXPECT_TRUE(m_preview->DestroyWindow());
    EXPECT_FALSE(m_preview->m_gif.IsRunning());
    m_preview.reset();
    EXPECT_EQ(0u, g_unwiped);
}

// A frame stays for its delay; a delay of 0 shows it for 50 ms, not for no time at all.
TEST(PreviewAniGifWnd, FrameDurations)
{
    const struct {
        int delay;
        DWORD ms;
    } cases[] = {{0, 50}, {-1, 50}, {1, 10}, {7, 70}, {100, 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(c.ms, CPreviewAniGifWnd::FrameDuration(c.delay)) << c.delay;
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
        HWND player = GetDlgItem(preview, CPreviewWnd::kPlayerId);
        ASSERT_EQ(bar.m_preview.m_gif.m_hWnd, player);
        bar.SetWindowPos(nullptr, 0, 0, 180, 120, SWP_NOZORDER | SWP_NOACTIVATE);
        CRect client, child;
        GetClientRect(bar.m_hWnd, &client);
        for (HWND inside : {preview, player}) {
            GetClientRect(inside, &child);
            EXPECT_EQ(client.Width(), child.Width());
            EXPECT_EQ(client.Height(), child.Height());
        }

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
