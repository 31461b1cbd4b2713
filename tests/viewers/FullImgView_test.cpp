// The secure image viewer: opened in-process on an encrypted picture, it shows it at
// full size under its own title, closing it destroys it, clears the opener's pointer
// and stores its place, where the next viewer opens.
#include "viewers/FullImgView.h"

#include "core/FileCipher.h"
#include "framework/WinApp.h"
#include "tests/support/WindowTest.h"
#include "tests/viewers/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The viewer is handed a path, never a password: it decrypts with the key in effect.
template <class Viewer>
concept TakesAPassword = requires(Viewer viewer) { viewer.m_strPassword; } ||
                         requires(Viewer viewer) { viewer.ShowEncryptedFile(L"", L""); };
static_assert(!TakesAPassword<CFullImgView>);

class FullImgViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QuorvelTests");
        m_app.SetRegistryKey(L"QuorvelTests");
        free(const_cast<LPWSTR>(m_app.m_pszProfileName));
        m_app.m_pszProfileName = _wcsdup(L"Viewer");
    }
    void TearDown() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QuorvelTests");
        CWnd::DeleteTempMap();
        UseKey(L"");
    }
    // Opens a viewer on `path`; it clears `slot` when it goes.
    HWND Open(const std::wstring& path, CFullImgView*& slot)
    {
        slot = new CFullImgView;
        slot->m_ppOwnerSlot = &slot;
        slot->m_strPath = path.c_str();
        RequireWindow(slot->CreateModeless(nullptr), "The image viewer");
        return slot->m_hWnd;
    }
    CString Stored() { return m_app.GetProfileString(L"ImageViewSize", L"WindowPlacement", L""); }

    CWinApp m_app{L"ViewerTest"};
};

TEST_F(FullImgViewTest, OpensShowsAndCloses)
{
    UseKey(L"viewer password");
    const std::wstring encrypted = TestFolder() + L"\\" + std::wstring(CFileCipher::MakeRandomName());
    CString stored;
    ASSERT_EQ(0, CFileCipher().ProcessFile(Sample(L"box1000x750.jpg").c_str(), encrypted.c_str(), 0, stored,
                                           nullptr, TRUE));

    CFullImgView* opened = new CFullImgView;
    opened->m_ppOwnerSlot = &opened;
    opened->m_bEncrypted = TRUE;
    opened->m_strPath = encrypted.c_str();
    ASSERT_TRUE(opened->CreateModeless(nullptr));
    HWND window = opened->m_hWnd;
    EXPECT_TRUE(IsWindowVisible(window));

    wchar_t title[200] = {};
    GetWindowTextW(window, title, 200);
    const std::wstring name = encrypted.substr(encrypted.rfind(L'\\') + 1);
    EXPECT_EQ(L"Secure Viewer: " + name, std::wstring(title));

    CPreviewWnd& preview = opened->m_preview;
    ASSERT_TRUE(PumpUntil([&] { return preview.m_image.IsValid() && !preview.IsRunning(); }, 10000));
    EXPECT_EQ(1000u, preview.m_image.GetWidth()); // full size: no scaling towards the window
    EXPECT_EQ(1, preview.m_bDecrypted);
    EXPECT_FALSE(preview.m_gif.m_bFitToWindow);
    CRect client, child;
    GetClientRect(window, &client);
    GetClientRect(preview.m_hWnd, &child);
    EXPECT_EQ(client.Size().cx, child.Size().cx);
    EXPECT_EQ(client.Size().cy, child.Size().cy);

    // The close box.
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return opened == nullptr; }, 5000));
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(FullImgViewTest, DisplayNameTitlesTheWindow)
{
    CFullImgView* opened = new CFullImgView;
    opened->m_ppOwnerSlot = &opened;
    opened->m_strPath = Sample(L"solid.png").c_str();
    opened->m_strDisplayName = L"holiday.png";
    ASSERT_TRUE(opened->CreateModeless(nullptr));
    wchar_t title[200] = {};
    GetWindowTextW(opened->m_hWnd, title, 200);
    EXPECT_STREQ(L"Secure Viewer: holiday.png", title);
    opened->Close();
    EXPECT_EQ(nullptr, opened);
}

// Closed, the viewer stores its window rectangle; the next one opens there.
TEST_F(FullImgViewTest, NextViewerOpensWhereTheLastWasClosed)
{
    CFullImgView* viewer = nullptr;
    HWND first = Open(Sample(L"solid.png"), viewer);
    CRect opened;
    GetWindowRect(first, &opened);
    SetWindowPos(first, nullptr, 70, 90, 420, 310, SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(first, WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return viewer == nullptr; }, 5000));
    EXPECT_EQ(CString(L"70,90,490,400,1,0"), Stored());

    HWND second = Open(Sample(L"rgb.png"), viewer);
    CRect placed;
    GetWindowRect(second, &placed);
    EXPECT_EQ(CRect(70, 90, 490, 400), placed);
    viewer->Close();

    // A stored value that is not a sensible place on a monitor is not taken.
    for (const wchar_t* bad : {L"70,90,490", L"70,90,60,400,1,0", L"50000,50000,50400,50300,1,0",
                               L"x,90,490,400,1,0", L"-2147483647,0,2147483647,300,1,0", L"70,90,490,400,1,0,9"}) {
        m_app.WriteProfileString(L"ImageViewSize", L"WindowPlacement", bad);
        HWND window = Open(Sample(L"rgb.png"), viewer);
        GetWindowRect(window, &placed);
        EXPECT_EQ(opened.Width(), placed.Width()) << CStringA(bad).GetString();
        EXPECT_EQ(opened.Height(), placed.Height()) << CStringA(bad).GetString();
        DestroyWindow(window);
        PumpPending();
        EXPECT_EQ(nullptr, viewer);
    }
}

// A viewer closed maximised (or minimised) stores its normal rectangle; closed maximised,
// the next one opens maximised and Restore gives it that rectangle.
TEST_F(FullImgViewTest, MaximisedViewerReopensMaximisedWithItsNormalSize)
{
    const struct {
        int show;
        const wchar_t* stored;
        bool zoomed;
    } cases[] = {
        {SW_SHOWNORMAL, L"70,90,490,400,1,0", false},
        {SW_MAXIMIZE, L"70,90,490,400,3,0", true},
        {SW_MINIMIZE, L"70,90,490,400,1,0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CStringA(c.stored).GetString());
        CFullImgView* viewer = nullptr;
        HWND first = Open(Sample(L"solid.png"), viewer);
        SetWindowPos(first, nullptr, 70, 90, 420, 310, SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(first, c.show);
        PumpPending();
        SendMessageW(first, WM_CLOSE, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return viewer == nullptr; }, 5000));
        EXPECT_EQ(CString(c.stored), Stored());

        HWND second = Open(Sample(L"rgb.png"), viewer);
        EXPECT_EQ(c.zoomed, IsZoomed(second) != FALSE);
        EXPECT_TRUE(IsWindowVisible(second));
        CRect placed;
        GetWindowRect(second, &placed);
        if (c.zoomed) {
            EXPECT_LT(CRect(70, 90, 490, 400).Width(), placed.Width());
            ShowWindow(second, SW_RESTORE);
            PumpPending();
            GetWindowRect(second, &placed);
        }
        EXPECT_EQ(CRect(70, 90, 490, 400), placed);
        viewer->Close();
    }
}

} // namespace
