// The secure image viewing of the running program, in-process: the list's selection
// reaching the Image Preview pane, every job entry stopping the pane's loader before
// its dialog, and the secure image viewer opened from the list and closed with the
// program.
#include "app/jobs/ParvettoDoc.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ParvettoView.h"
#include "framework/Dialog.h"
#include "framework/base/MessageBox.h"
#include "res/Resource.h"
#include "tests/app/ProgramTest.h"
#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowTest.h"
#include "viewers/FullImgView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

// A JPEG photograph of one colour, written by Pillow on the host.
void WriteJpeg(const std::wstring& path, int width, int height)
{
    const HostToolResult result = RunHostPython(
        "import sys\nfrom PIL import Image\nImage.new('RGB', (int(sys.argv[2]), int(sys.argv[3])), (200, 40, 90))"
        ".save(sys.argv[1], quality=80)\n",
        {HostPath(path), std::to_string(width), std::to_string(height)});
    ASSERT_EQ(0, result.exitCode) << result.err;
}

std::atomic<bool> g_inLoad{false};

// Keeps the pane's loader inside the image library until it is asked to stop.
void HoldUntilStopped(CPreviewWnd* window)
{
    g_inLoad = true;
    while (!window->m_bStop)
        Sleep(1);
}

class ImagePreview : public ProgramTest {
protected:
    void SetUp() override
    {
        // A program that could not start (no window) stops the test here.
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        m_folder = TestFolder();
        m_picture = m_folder + L"\\picture.jpg";
        WriteJpeg(m_picture, 400, 300);
        view = static_cast<CParvettoView*>(frame->GetActiveView());
        doc = view->GetDocument();
        AfxSetMessageBoxHandler([](HWND, const CString&, const CString&, UINT) { return IDOK; });
    }
    void TearDown() override
    {
        CPreviewWnd::SetProgressHook(nullptr);
        AfxSetDoModalHandler(nullptr);
        AfxSetMessageBoxHandler(nullptr);
        ProgramTest::TearDown();
    }
    CPreviewWnd& Preview() { return frame->GetPreviewPane().m_preview; }
    // The list reports a selection as it does when the user clicks an item.
    void Select(const std::wstring& path, const wchar_t* shown)
    {
        view->GetFileList().m_selectedPath = path.c_str();
        view->GetFileList().m_selectedName = shown;
        view->SendMessage(WM_LIST_SELCHANGE);
    }

    std::wstring m_folder, m_picture;
    CParvettoView* view = nullptr;
    CParvettoDoc* doc = nullptr;
};

TEST_F(ImagePreview, SelectedPictureShowsInThePane)
{
    Select(m_picture, L"picture.jpg");
    EXPECT_TRUE(frame->GetPreviewPane().IsVisible());
    ASSERT_TRUE(PumpUntil([&] { return Preview().m_image.IsValid() && !Preview().IsRunning(); }, 10000));

    // Not a picture: cleared and hidden.
    const std::wstring text = m_folder + L"\\notes.txt";
    WriteFileBytes(text, Bytes(10, 'a'));
    Select(text, L"notes.txt");
    EXPECT_FALSE(frame->GetPreviewPane().IsVisible());
    EXPECT_FALSE(Preview().m_image.IsValid());

    // With "Autopreview" off nothing is previewed.
    frame->SendMessage(WM_COMMAND, ID_AUTOPREVIEW);
    Select(m_picture, L"picture.jpg");
    EXPECT_FALSE(frame->GetPreviewPane().IsVisible());
}

// Every entry that starts a job (or asks for the password) stops the pane's loader
// before its dialog shows: no loader reads a file the job is about to change.
TEST_F(ImagePreview, JobEntriesStopTheLoaderFirst)
{
    const std::wstring& folder = m_folder;
    doc->m_selectedPaths.Add(m_picture.c_str());
    const std::function<void()> entries[] = {
        [&] { doc->EncryptCurrentFolder(folder.c_str()); },
        [&] { doc->EncryptSelected(); },
        [&] { doc->DecryptCurrentFolder(folder.c_str()); },
        [&] { doc->DecryptSelected(); },
        [&] { doc->DecryptSelectedTo((folder + L"\\elsewhere").c_str(), folder.c_str()); },
        [&] { doc->IntegrityTest(folder.c_str()); },
        [&] { doc->EnterPassword(folder.c_str()); },
    };
    CPreviewWnd::SetProgressHook(HoldUntilStopped);
    // At full size the decoder reports its progress row by row.
    Preview().SetFitToWindow(FALSE);
    int index = 0;
    for (const auto& entry : entries) {
        SCOPED_TRACE(index++);
        doc->m_lastPreviewPath.Empty();
        g_inLoad = false;
        Select(m_picture, L"picture.jpg");
        ASSERT_TRUE(PumpUntil([&] { return g_inLoad.load(); }, 10000));
        int dialogs = 0;
        bool loading = true;
        AfxSetDoModalHandler([&](CDialog&) {
            ++dialogs;
            loading = Preview().IsRunning();
            return static_cast<INT_PTR>(IDCANCEL);
        });
        entry();
        EXPECT_EQ(1, dialogs);
        EXPECT_FALSE(loading);
        EXPECT_FALSE(frame->GetPreviewPane().IsVisible());
    }
}

TEST_F(ImagePreview, DoubleClickOpensTheViewerThatClosesWithTheProgram)
{
    view->GetFileList().m_selectedPath = m_picture.c_str();
    view->SendMessage(WM_OPEN_SECURE, 1);
    CFullImgView* first = doc->m_pImageViewer;
    ASSERT_NE(nullptr, first);
    const HWND firstWindow = first->m_hWnd;
    wchar_t title[200] = {};
    GetWindowTextW(firstWindow, title, 200);
    EXPECT_STREQ(L"Secure Viewer: picture.jpg", title);
    ASSERT_TRUE(PumpUntil([&] { return first->m_preview.m_image.IsValid(); }, 10000));
    EXPECT_EQ(400u, first->m_preview.m_image.GetWidth());

    // The next picture replaces the open viewer.
    view->SendMessage(WM_OPEN_SECURE, 1);
    ASSERT_NE(nullptr, doc->m_pImageViewer);
    EXPECT_FALSE(IsWindow(firstWindow));
    const HWND second = doc->m_pImageViewer->m_hWnd;
    EXPECT_TRUE(IsWindow(second));

    Stop();
    EXPECT_FALSE(IsWindow(second));
    Start();
}

} // namespace
