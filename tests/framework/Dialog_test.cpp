// Dialogs: DoModal disables and re-enables only what it disabled, data exchange in both
// directions with its failures, and modeless dialogs reached through IsDialogMessage,
// including one that deletes itself from inside its own handler.
#include "framework/DataExchange.h"
#include "framework/Dialog.h"
#include "framework/base/MessageBox.h"
#include "framework/WinApp.h"
#include "tests/framework/WindowTestIds.h"
#include "tests/support/WindowTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

class COwnerWnd : public CWnd {
public:
    BOOL CreateTop() { return CreateEx(0, nullptr, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr); }
};

// Ends itself once it has run, recording whether its owner was enabled meanwhile.
class CClosingDialog : public CDialog {
public:
    explicit CClosingDialog(CWnd* owner) : CDialog(IDD_TEST_DIALOG, owner) {}
    BOOL ownerEnabledWhileOpen = TRUE;

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        ownerEnabledWhileOpen = ::IsWindowEnabled(m_pParentWnd->m_hWnd);
        PostMessage(WM_COMMAND, IDCANCEL);
        return TRUE;
    }
};

TEST(Dialog, DoModalDisablesAnEnabledOwnerAndEnablesItAgain)
{
    COwnerWnd owner;
    ASSERT_TRUE(owner.CreateTop());
    CClosingDialog dialog(&owner);
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_FALSE(dialog.ownerEnabledWhileOpen);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(nullptr, dialog.m_hWnd);
    owner.DestroyWindow();
}

TEST(Dialog, DoModalLeavesAnOwnerSomeoneElseDisabledDisabled)
{
    COwnerWnd owner;
    ASSERT_TRUE(owner.CreateTop());
    owner.EnableWindow(FALSE);
    CClosingDialog dialog(&owner);
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    EXPECT_FALSE(owner.IsWindowEnabled());
    owner.DestroyWindow();
}

class CDataDialog : public CDialog {
public:
    explicit CDataDialog(CWnd* owner = nullptr) : CDialog(IDD_TEST_DIALOG, owner) {}
    CString text = L"abc";
    int number = 42;
    int check = 1;
    int radio = 2;
    std::vector<int> results;   // what each step of a modal run left

    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_TEST_TEXT, text);
        DDV_MaxChars(pDX, text, 8);
        DDX_Text(pDX, IDC_TEST_NUMBER, number);
        DDX_Check(pDX, IDC_TEST_CHECK, check);
        DDX_Radio(pDX, IDC_TEST_RADIO1, radio);
    }
};

// The test seam: the handler gets the dialog, may fill it, and its answer is DoModal's;
// no window is made and the owner stays as it was.
TEST(Dialog, AnInstalledHandlerAnswersDoModalWithoutAWindow)
{
    COwnerWnd owner;
    ASSERT_TRUE(owner.CreateTop());
    CDataDialog dialog(&owner);
    BOOL ownerEnabled = FALSE;
    AfxSetDoModalHandler([&](CDialog& shown) {
        ownerEnabled = owner.IsWindowEnabled();
        EXPECT_EQ(nullptr, shown.m_hWnd);
        static_cast<CDataDialog&>(shown).text = L"typed";
        return static_cast<INT_PTR>(IDOK);
    });
    EXPECT_EQ(IDOK, dialog.DoModal());
    AfxSetDoModalHandler({});
    EXPECT_EQ(CString(L"typed"), dialog.text);
    EXPECT_TRUE(ownerEnabled);

    CClosingDialog real(&owner);
    EXPECT_EQ(IDCANCEL, real.DoModal()) << "the real dialog runs again once the handler is gone";
    EXPECT_FALSE(real.ownerEnabledWhileOpen);
    owner.DestroyWindow();
}

// Pumps through the application's PreTranslateMessage walk, as its message loop does.
bool PumpThroughApp(const std::function<bool()>& done, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    MSG msg;
    while (!done() && GetTickCount() - start < timeoutMs) {
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE))
            AfxPumpMessage();
        else
            Sleep(5);
    }
    return done();
}

CString ItemText(CWnd& dialog, int id)
{
    wchar_t text[64] = {};
    GetDlgItemTextW(dialog.m_hWnd, id, text, 64);
    return text;
}

TEST(Dialog, DataExchangeLoadsTheControlsAndStoresThemBack)
{
    CDataDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_TEST_DIALOG));
    EXPECT_EQ(CString(L"abc"), ItemText(dialog, IDC_TEST_TEXT));
    EXPECT_EQ(CString(L"42"), ItemText(dialog, IDC_TEST_NUMBER));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog.m_hWnd, IDC_TEST_CHECK));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(dialog.m_hWnd, IDC_TEST_RADIO3));

    SetDlgItemTextW(dialog.m_hWnd, IDC_TEST_TEXT, L"xyz");
    SetDlgItemTextW(dialog.m_hWnd, IDC_TEST_NUMBER, L" -17 ");
    CheckDlgButton(dialog.m_hWnd, IDC_TEST_CHECK, BST_UNCHECKED);
    CheckRadioButton(dialog.m_hWnd, IDC_TEST_RADIO1, IDC_TEST_RADIO3, IDC_TEST_RADIO1);
    ASSERT_TRUE(dialog.UpdateData(TRUE));
    EXPECT_EQ(CString(L"xyz"), dialog.text);
    EXPECT_EQ(-17, dialog.number);
    EXPECT_EQ(0, dialog.check);
    EXPECT_EQ(0, dialog.radio);
    dialog.DestroyWindow();
}

TEST(Dialog, AFailedExchangeStopsAtItsControlWithAMessage)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* number;
        const wchar_t* message;
        int failingControl;
    } cases[] = {
        {L"ok", L"12a", L"Please enter an integer.", IDC_TEST_NUMBER},
        {L"ok", L"99999999999", L"Please enter an integer.", IDC_TEST_NUMBER},
        {L"far too long", L"1", L"Enter no more than 8 characters.", IDC_TEST_TEXT},
    };
    for (const Case& c : cases) {
        std::vector<CString> shown;
        AfxSetMessageBoxHandler([&](HWND, const CString& text, const CString&, UINT) {
            shown.push_back(text);
            return IDOK;
        });
        CDataDialog dialog;
        ASSERT_TRUE(dialog.Create(IDD_TEST_DIALOG));
        SetDlgItemTextW(dialog.m_hWnd, IDC_TEST_TEXT, c.text);
        SetDlgItemTextW(dialog.m_hWnd, IDC_TEST_NUMBER, c.number);
        EXPECT_FALSE(dialog.UpdateData(TRUE)) << c.number;
        AfxSetMessageBoxHandler(nullptr);
        ASSERT_EQ(1u, shown.size());
        EXPECT_EQ(CString(c.message), shown[0]);
        EXPECT_EQ(GetDlgItem(dialog.m_hWnd, c.failingControl), GetFocus());
        EXPECT_EQ(42, dialog.number) << "the failing value is not stored";
        dialog.DestroyWindow();
    }
}

// OK with a value that does not convert keeps the dialog open; Cancel then ends it.
class CRetryDialog : public CDataDialog {
public:
    explicit CRetryDialog(CWnd* owner) : CDataDialog(owner) {}
    BOOL OnInitDialog() override
    {
        CDataDialog::OnInitDialog();
        SetDlgItemTextW(m_hWnd, IDC_TEST_NUMBER, L"none");
        PostMessage(WM_COMMAND, IDOK);
        PostMessage(WM_COMMAND, IDCANCEL);
        return TRUE;
    }
};

TEST(Dialog, OkStaysOpenWhenTheDataDoNotConvert)
{
    int boxes = 0;
    AfxSetMessageBoxHandler([&](HWND, const CString&, const CString&, UINT) {
        ++boxes;
        return IDOK;
    });
    COwnerWnd owner;
    ASSERT_TRUE(owner.CreateTop());
    CRetryDialog dialog(&owner);
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    AfxSetMessageBoxHandler(nullptr);
    EXPECT_EQ(1, boxes);
    owner.DestroyWindow();
}

// A modeless dialog that destroys and deletes itself on Cancel; its memory faults when
// touched afterwards.
class CSelfDeletingDialog : public CDialog {
public:
    CSelfDeletingDialog() : CDialog(IDD_TEST_DIALOG) {}
    static void* operator new(size_t size) { return GuardedAlloc(size); }
    static void operator delete(void* block) { GuardedFree(block); }
    static int deleted;

    void OnCancel() override { DestroyWindow(); }
    void PostNcDestroy() override
    {
        ++deleted;
        delete this;
    }
};

int CSelfDeletingDialog::deleted = 0;

TEST(Dialog, ModelessKeysGoThroughIsDialogMessageAndASelfDeletingDialogIsNotTouchedAfterwards)
{
    CWinApp app(L"DialogTest");
    auto* dialog = new CSelfDeletingDialog;
    ASSERT_TRUE(dialog->Create(IDD_TEST_DIALOG));
    HWND hWnd = dialog->m_hWnd;
    HWND text = GetDlgItem(hWnd, IDC_TEST_TEXT);
    HWND number = GetDlgItem(hWnd, IDC_TEST_NUMBER);
    SetFocus(text);

    // Tab moves to the next control only through IsDialogMessage in the walk.
    PostMessageW(text, WM_KEYDOWN, VK_TAB, 0);
    ASSERT_TRUE(PumpThroughApp([&] { return GetFocus() == number; }, 2000));

    // Escape becomes Cancel, which destroys and deletes the dialog inside the walk.
    PostMessageW(number, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(PumpThroughApp([&] { return CSelfDeletingDialog::deleted == 1; }, 2000));
    PumpPending();
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hWnd));
}

} // namespace
