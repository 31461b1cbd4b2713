// Document, view and frame: creation through the single-document template, command
// routing view -> document -> frame -> application, CCmdUI updates of menus (on
// WM_INITMENUPOPUP) and toolbars (at idle), and the order of destruction on close.
#include "framework/CmdUI.h"
#include "framework/DocTemplate.h"
#include "framework/Document.h"
#include "framework/FrameWnd.h"
#include "framework/ToolBar.h"
#include "framework/View.h"
#include "framework/WinApp.h"
#include "tests/framework/WindowTestIds.h"
#include "tests/support/WindowTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_log;

class CRoutingApp : public CWinApp {
public:
    CRoutingApp() : CWinApp(L"RoutingTest") {}

protected:
    void OnApp() { g_log.push_back("app"); }
    void OnFrameCmd() { g_log.push_back("app frame"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRoutingApp, CWinApp)
    ON_COMMAND(ID_CMD_APP, &CRoutingApp::OnApp)
    ON_COMMAND(ID_CMD_FRAME, &CRoutingApp::OnFrameCmd)
END_MESSAGE_MAP()

class CTestDoc : public CDocument {
    DECLARE_DYNCREATE(CTestDoc)
public:
    CTestDoc() { g_log.push_back("doc created"); }
    ~CTestDoc() override { g_log.push_back("doc destroyed"); }

protected:
    void OnDoc() { g_log.push_back("doc"); }
    void OnView() { g_log.push_back("doc view"); }
    void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
BEGIN_MESSAGE_MAP(CTestDoc, CDocument)
    ON_COMMAND(ID_CMD_DOC, &CTestDoc::OnDoc)
    ON_COMMAND(ID_CMD_VIEW, &CTestDoc::OnView)
    ON_COMMAND(ID_CMD_DISABLED, &CTestDoc::OnDoc)
    ON_UPDATE_COMMAND_UI(ID_CMD_DISABLED, &CTestDoc::OnUpdateDisabled)
END_MESSAGE_MAP()

class CTestView : public CView {
    DECLARE_DYNCREATE(CTestView)
public:
    ~CTestView() override { g_log.push_back("view destroyed"); }
    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override { g_log.push_back("view initial update"); }

protected:
    int OnCreate(LPCREATESTRUCT cs)
    {
        g_log.push_back("view window created");
        return CView::OnCreate(cs);
    }
    void OnView() { g_log.push_back("view"); }
    void OnUpdateContinue(CCmdUI* pCmdUI) { pCmdUI->ContinueRouting(); }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CTestView, CView)
BEGIN_MESSAGE_MAP(CTestView, CView)
    ON_WM_CREATE()
    ON_COMMAND(ID_CMD_VIEW, &CTestView::OnView)
    ON_UPDATE_COMMAND_UI(ID_CMD_CONTINUE, &CTestView::OnUpdateContinue)
END_MESSAGE_MAP()

class CTestFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CTestFrame)
public:
    ~CTestFrame() override { g_log.push_back("frame destroyed"); }
    CMFCToolBar m_toolBar;

protected:
    int OnCreate(LPCREATESTRUCT cs)
    {
        if (CFrameWnd::OnCreate(cs) == -1)
            return -1;
        g_log.push_back(GetDlgItem(AFX_IDW_PANE_FIRST) ? "frame created after its view" : "frame created");
        CMFCToolBar::SetSizes(CSize(24, 24), CSize(16, 16));
        if (!m_toolBar.CreateEx(this) || !m_toolBar.LoadToolBar(IDR_TEST_TOOLBAR))
            return -1;
        return 0;
    }
    void OnFrame() { g_log.push_back("frame"); }
    void OnDoc() { g_log.push_back("frame doc"); }
    void OnUpdateContinue(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    void OnContinue() {}
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CTestFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_CMD_FRAME, &CTestFrame::OnFrame)
    ON_COMMAND(ID_CMD_DOC, &CTestFrame::OnDoc)
    ON_COMMAND(ID_CMD_CONTINUE, &CTestFrame::OnContinue)
    ON_UPDATE_COMMAND_UI(ID_CMD_CONTINUE, &CTestFrame::OnUpdateContinue)
END_MESSAGE_MAP()

class CommandRouting : public testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        AfxWinInit(&app, GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_HIDE);
        app.AddDocTemplate(new CSingleDocTemplate(IDR_TEST_FRAME, RUNTIME_CLASS(CTestDoc), RUNTIME_CLASS(CTestFrame),
                                                  RUNTIME_CLASS(CTestView)));
        app.OnFileNew();
        frame = dynamic_cast<CTestFrame*>(app.m_pMainWnd);
        ASSERT_NE(nullptr, frame);
    }
    void TearDown() override
    {
        if (app.m_pMainWnd)
            app.m_pMainWnd->SendMessage(WM_CLOSE);
        PumpPending();
    }

    void Command(UINT id) { frame->SendMessage(WM_COMMAND, id); }

    CRoutingApp app;
    CTestFrame* frame = nullptr;
};

TEST_F(CommandRouting, TemplateMakesTheDocumentThenTheFrameWhoseCreationMakesTheView)
{
    std::vector<std::string> expected{"doc created", "view window created", "frame created after its view",
                                      "view initial update"};
    EXPECT_EQ(expected, g_log);
    EXPECT_EQ(CString(L"Test Frame"), frame->m_strTitle);
    ASSERT_NE(nullptr, frame->GetActiveView());
    EXPECT_NE(nullptr, dynamic_cast<CTestDoc*>(frame->GetActiveDocument()));
}

TEST_F(CommandRouting, CommandsGoToViewThenDocumentThenFrameThenApplication)
{
    g_log.clear();
    Command(ID_CMD_VIEW);     // view and document handle it: the view wins
    Command(ID_CMD_DOC);      // document and frame: the document
    Command(ID_CMD_FRAME);    // frame and application: the frame
    Command(ID_CMD_APP);      // only the application
    Command(ID_CMD_NOBODY);
    Command(ID_CMD_DISABLED); // handled, but its update handler disables it: not run
    EXPECT_EQ((std::vector<std::string>{"view", "doc", "frame", "app"}), g_log);
}

TEST_F(CommandRouting, MenuItemsAreUpdatedWhenTheirPopupOpens)
{
    HMENU popup = GetSubMenu(GetMenu(frame->m_hWnd), 0);
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
    auto state = [&](UINT id) { return GetMenuState(popup, id, MF_BYCOMMAND); };
    EXPECT_FALSE(state(ID_CMD_VIEW) & MF_GRAYED);
    EXPECT_FALSE(state(ID_CMD_APP) & MF_GRAYED);
    EXPECT_TRUE(state(ID_CMD_NOBODY) & MF_GRAYED) << "nobody handles it";
    EXPECT_TRUE(state(ID_CMD_DISABLED) & MF_GRAYED) << "its update handler disables it";
    EXPECT_TRUE(state(ID_CMD_CONTINUE) & MF_CHECKED) << "the view routed the update on to the frame";
}

TEST_F(CommandRouting, ToolbarButtonsAreUpdatedAtIdleTime)
{
    HWND toolbar = frame->m_toolBar.m_hWnd;
    frame->ShowWindow(SW_SHOWNA);
    app.OnIdle(0);
    EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONENABLED, ID_CMD_FRAME, 0));
    EXPECT_FALSE(SendMessageW(toolbar, TB_ISBUTTONENABLED, ID_CMD_NOBODY, 0));
    EXPECT_EQ(3, frame->m_toolBar.GetCount());
}

TEST_F(CommandRouting, ClosingTheFrameDestroysViewFrameAndThenTheDocument)
{
    g_log.clear();
    frame->SendMessage(WM_CLOSE);
    EXPECT_EQ((std::vector<std::string>{"view destroyed", "frame destroyed", "doc destroyed"}), g_log);
    EXPECT_EQ(nullptr, app.m_pMainWnd);
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the message loop is told to end";
}

} // namespace
