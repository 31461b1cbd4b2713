// The secure image viewer: opened in-process on an encrypted picture, it shows it at
// full size under its own title, and closing it destroys it and clears the opener's
// pointer.
#include "viewers/FullImgView.h"

#include "core/FileCipher.h"
#include "tests/support/WindowTest.h"
#include "tests/viewers/ImageTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(FullImgView, OpensShowsAndCloses)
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
    CRect client, child;
    GetClientRect(window, &client);
    GetClientRect(preview.m_hWnd, &child);
    EXPECT_EQ(client.Size().cx, child.Size().cx);
    EXPECT_EQ(client.Size().cy, child.Size().cy);

    // The close box.
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(PumpUntil([&] { return opened == nullptr; }, 5000));
    EXPECT_FALSE(IsWindow(window));

    UseKey(L"");
}

} // namespace
