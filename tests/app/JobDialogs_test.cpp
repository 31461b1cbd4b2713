// The job dialogs as real windows, run modally: a script acts on the open dialog from a
// timer inside the modal loop as a user would (typing, clicking, Caps Lock), then the
// members are read back. The settings dialog runs from the program's own Settings
// command and is checked in the registry.
#include "app/jobs/ParvettoDoc.h"
#include "app/jobs/PasswordLock.h"
#include "app/jobs/PasswordSet.h"
#include "app/jobs/PasswordUnlock.h"
#include "app/jobs/TestIntegrityDlg.h"
#include "app/shell/MainFrame.h"
#include "app/shell/ParvettoApp.h"
#include "app/shell/ParvettoView.h"
#include "core/FileKeys.h"
#include "framework/base/MessageBox.h"
#include "framework/View.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

BOOL CALLBACK FindDialogWindow(HWND hWnd, LPARAM param)
{
    wchar_t cls[16] = {};
    GetClassNameW(hWnd, cls, 16);
    if (wcscmp(cls, L"#32770") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(param) = hWnd;
    return FALSE;
}

// The open dialog of this thread, if any.
HWND FindDialog()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialogWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::function<void(HWND)> g_script;

// Runs the script once the dialog exists; cancels a dialog the script left open.
void CALLBACK ScriptTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND dialog = FindDialog();
    if (!dialog || !IsWindowVisible(dialog))
        return;
    if (g_script) {
        auto script = std::move(g_script);
        g_script = nullptr;
        script(dialog);
    } else {
        KillTimer(nullptr, id);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    }
}

// Runs `run` (which opens a modal dialog) with `script` acting on that dialog.
template <typename Run>
auto WithScript(std::function<void(HWND)> script, Run run)
{
    g_script = std::move(script);
    UINT_PTR timer = SetTimer(nullptr, 0, 20, ScriptTimer);
    auto result = run();
    KillTimer(nullptr, timer);
    EXPECT_FALSE(g_script) << "the dialog never opened";
    g_script = nullptr;
    return result;
}

void SetCapsLock(bool on)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CAPITAL] = on ? 0x01 : 0x00;
    SetKeyboardState(keys);
}

std::wstring Text(HWND dialog, int id)
{
    wchar_t text[256] = {};
    GetDlgItemTextW(dialog, id, text, 256);
    return text;
}

bool Visible(HWND dialog, int id)
{
    return IsWindowVisible(GetDlgItem(dialog, id)) != FALSE;
}

void Type(HWND dialog, int id, const wchar_t* text)
{
    SetDlgItemTextW(dialog, id, text);
}

void Click(HWND dialog, int id)
{
    SendMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

bool Masked(HWND dialog, int id)
{
    return (GetWindowLongW(GetDlgItem(dialog, id), GWL_STYLE) & ES_PASSWORD) != 0;
}

// The check boxes of PasswordLock in member order, with their members.
struct LockOption {
    int id;
    int PasswordLock::*member;
};
const LockOption kLockOptions[] = {
    {IDC_LOCK_RECURSIVE, &PasswordLock::m_bRecursive},      {IDC_LOCK_REMEMBER, &PasswordLock::m_bRememberPassword},
    {IDC_LOCK_VERIFY, &PasswordLock::m_bVerifyEncryption},  {IDC_LOCK_SECURE_DELETE, &PasswordLock::m_bSecureDelete},
    {IDC_LOCK_LOG_ERRORS, &PasswordLock::m_bLogOnErrors},   {IDC_LOCK_LOG_WARNINGS, &PasswordLock::m_bLogOnWarnings},
    {IDC_LOCK_RECOVERY, &PasswordLock::m_bAddRecovery},     {IDC_LOCK_KEEP_DATES, &PasswordLock::m_bKeepDates},
    {IDC_LOCK_RANDOM_NAMES, &PasswordLock::m_bRandomNames}, {IDC_LOCK_FOLDER_NAMES, &PasswordLock::m_bEncryptFolderNames},
};

// The states of check boxes, 1 for ticked.
std::vector<int> Checks(HWND dialog, const std::vector<int>& ids)
{
    std::vector<int> checks;
    for (int id : ids)
        checks.push_back(static_cast<int>(IsDlgButtonChecked(dialog, id)));
    return checks;
}

std::vector<int> LockChecks(HWND dialog)
{
    std::vector<int> ids;
    for (const LockOption& option : kLockOptions)
        ids.push_back(option.id);
    return Checks(dialog, ids);
}

class JobDialogs : public testing::Test {
protected:
    void SetUp() override
    {
        SetCapsLock(false);
        AfxSetMessageBoxHandler([this](HWND, const CString& text, const CString&, UINT type) {
            m_messages.push_back(Utf8(text.GetString()));
            EXPECT_EQ(static_cast<UINT>(MB_OK), type) << "OK only, no icon";
            return IDOK;
        });
    }
    void TearDown() override
    {
        AfxSetMessageBoxHandler({});
        SetCapsLock(false);
    }

    std::vector<std::string> m_messages;
};

// Loaded from the members (the repeat entry always empty), the tick follows the two
// entries, and OK gives back what was typed and ticked.
TEST_F(JobDialogs, PasswordLockShowsItsMembersAndGivesBackTheEntries)
{
    PasswordLock lock;
    lock.m_password = L"remembered";
    lock.m_repeat = L"remembered";
    const std::vector<int> pattern = {1, 0, 1, 1, 0, 1, 0, 0, 1, 1};
    for (size_t i = 0; i < pattern.size(); ++i)
        lock.*kLockOptions[i].member = pattern[i];
    INT_PTR result = WithScript(
        [&](HWND dialog) {
            wchar_t caption[64] = {};
            GetWindowTextW(dialog, caption, 64);
            EXPECT_STREQ(L"Lock and Encrypt Files", caption);
            EXPECT_EQ(L"remembered", Text(dialog, IDC_PASSWORD));
            EXPECT_EQ(L"", Text(dialog, IDC_LOCK_REPEAT)) << "never pre-filled";
            EXPECT_TRUE(Masked(dialog, IDC_PASSWORD) && Masked(dialog, IDC_LOCK_REPEAT));
            EXPECT_EQ(pattern, LockChecks(dialog));
            EXPECT_FALSE(Visible(dialog, IDC_LOCK_MATCH_ICON));
            EXPECT_FALSE(Visible(dialog, IDC_LOCK_CAPS_WARNING));
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_LOCK_RECURSIVE)));
            Type(dialog, IDC_LOCK_REPEAT, L"remembered");
            EXPECT_TRUE(Visible(dialog, IDC_LOCK_MATCH_ICON)) << "equal entries";
            Type(dialog, IDC_PASSWORD, L"new one");
            EXPECT_FALSE(Visible(dialog, IDC_LOCK_MATCH_ICON));
            Type(dialog, IDC_LOCK_REPEAT, L"new one");
            EXPECT_TRUE(Visible(dialog, IDC_LOCK_MATCH_ICON));
            Click(dialog, IDC_LOCK_SECURE_DELETE);
            Click(dialog, IDOK);
        },
        [&] { return lock.DoModal(); });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(CString(L"new one"), lock.m_password);
    EXPECT_EQ(CString(L"new one"), lock.m_repeat);
    std::vector<int> expected = pattern;
    expected[3] = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], lock.*kLockOptions[i].member) << i;
    EXPECT_TRUE(m_messages.empty());

    PasswordLock disabled;
    disabled.m_bRecursiveEnabled = 0;
    WithScript([](HWND dialog) { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_LOCK_RECURSIVE))); },
               [&] { return disabled.DoModal(); });
}

// Different entries: the message, the repeat entry emptied, the password kept, the
// dialog still open. Default Settings sets the options and leaves both entries; the
// random-names box explains the state it has after the click.
TEST_F(JobDialogs, PasswordLockRefusesAMismatchAndSetsDefaultsWithoutTouchingThePasswords)
{
    PasswordLock lock;
    INT_PTR result = WithScript(
        [&](HWND dialog) {
            Type(dialog, IDC_PASSWORD, L"first");
            Type(dialog, IDC_LOCK_REPEAT, L"First");
            Click(dialog, IDOK);
            EXPECT_TRUE(IsWindowVisible(dialog)) << "still open";
            EXPECT_EQ(L"first", Text(dialog, IDC_PASSWORD));
            EXPECT_EQ(L"", Text(dialog, IDC_LOCK_REPEAT));

            Type(dialog, IDC_LOCK_REPEAT, L"typed again");
            Click(dialog, IDC_LOCK_DEFAULTS);
            EXPECT_EQ((std::vector<int>{1, 1, 1, 0, 1, 0, 0, 1, 1, 1}), LockChecks(dialog));
            EXPECT_EQ(L"first", Text(dialog, IDC_PASSWORD));
            EXPECT_EQ(L"typed again", Text(dialog, IDC_LOCK_REPEAT));

            Click(dialog, IDC_LOCK_RANDOM_NAMES);   // now off
            Click(dialog, IDC_LOCK_RANDOM_NAMES);   // on again
            Click(dialog, IDCANCEL);
        },
        [&] { return lock.DoModal(); });
    EXPECT_EQ(IDCANCEL, result);
    ASSERT_EQ(3u, m_messages.size());
    EXPECT_EQ("Passwords do not match", m_messages[0]);
    EXPECT_EQ("Static Encrypted File-Names\nEach file will be encrypted with a static (non-changing) encrypted file "
              "name.\nThis is a good option if you want to keep only one version of each encrypted file in a single "
              "folder",
              m_messages[1]);
    EXPECT_EQ("Random Encrypted File-Names\nEach time you encrypt a file, it will generate a NEW RANDOM encrypted file "
              "name.\nThis will allow you to backup multiple versions of the same encrypted file in a single folder",
              m_messages[2]);

    // Both entries empty are equal: accepted.
    PasswordLock empty;
    EXPECT_EQ(IDOK, WithScript([](HWND dialog) { Click(dialog, IDOK); }, [&] { return empty.DoModal(); }));
}

// The warning shows when the dialog opens with Caps Lock on, and follows the key at the
// next change of either entry.
TEST_F(JobDialogs, PasswordLockWarnsWhileCapsLockIsOn)
{
    SetCapsLock(true);
    PasswordLock lock;
    int shownAtOpen = -1;
    WithScript(
        [&](HWND dialog) {
            shownAtOpen = lock.m_bCapsWarningShown;
            EXPECT_TRUE(Visible(dialog, IDC_LOCK_CAPS_WARNING));
            EXPECT_EQ(L"You have CAPS LOCK !", Text(dialog, IDC_LOCK_CAPS_WARNING));
            SetCapsLock(false);
            Type(dialog, IDC_PASSWORD, L"a");
            EXPECT_FALSE(Visible(dialog, IDC_LOCK_CAPS_WARNING));
            EXPECT_EQ(0, lock.m_bCapsWarningShown);
            SetCapsLock(true);
            Type(dialog, IDC_LOCK_REPEAT, L"A");
            EXPECT_TRUE(Visible(dialog, IDC_LOCK_CAPS_WARNING));
            EXPECT_EQ(1, lock.m_bCapsWarningShown);
            Click(dialog, IDCANCEL);
        },
        [&] { return lock.DoModal(); });
    EXPECT_EQ(1, shownAtOpen);
}

TEST_F(JobDialogs, PasswordUnlockShowsItsMembersAndExplainsDisablingTheCrc)
{
    PasswordUnlock unlock;
    unlock.m_password = L"secret";
    unlock.m_bRecursive = 1;
    unlock.m_bRememberPassword = 0;
    unlock.m_bLogOnErrors = 1;
    unlock.m_bLogOnWarnings = 0;
    unlock.m_bKeepDates = 1;
    INT_PTR result = WithScript(
        [&](HWND dialog) {
            wchar_t caption[64] = {};
            GetWindowTextW(dialog, caption, 64);
            EXPECT_STREQ(L"Unlock and De-Crypt Files", caption);
            EXPECT_EQ(L"secret", Text(dialog, IDC_PASSWORD));
            EXPECT_TRUE(Masked(dialog, IDC_PASSWORD));
            EXPECT_EQ((std::vector<int>{1, 0, 1, 0, 0, 1}),
                      Checks(dialog, {IDC_UNLOCK_RECURSIVE, IDC_UNLOCK_REMEMBER, IDC_UNLOCK_LOG_ERRORS,
                                      IDC_UNLOCK_LOG_WARNINGS, IDC_UNLOCK_DISABLE_CRC, IDC_UNLOCK_KEEP_DATES}));
            Click(dialog, IDC_UNLOCK_DISABLE_CRC);   // on: explained
            Click(dialog, IDC_UNLOCK_DISABLE_CRC);   // off: nothing
            Click(dialog, IDC_UNLOCK_DISABLE_CRC);
            Click(dialog, IDC_UNLOCK_KEEP_DATES);
            Type(dialog, IDC_PASSWORD, L"other");
            Click(dialog, IDOK);
        },
        [&] { return unlock.DoModal(); });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(CString(L"other"), unlock.m_password);
    EXPECT_EQ(1, unlock.m_bDisableCrc);
    EXPECT_EQ(0, unlock.m_bKeepDates);
    const std::string explanation =
        "If you disable CRC checking then there is no knowing if the encrypted file was not damaged or tampered "
        "with.\nA single byte change in Encrypted file can result in a large error in the decrypted file.\nUse only "
        "in special circumstances when no recovery record is available.";
    EXPECT_EQ((std::vector<std::string>{explanation, explanation}), m_messages);

    PasswordUnlock disabled;
    disabled.m_bRecursiveEnabled = 0;
    WithScript([](HWND dialog) { EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_UNLOCK_RECURSIVE))); },
               [&] { return disabled.DoModal(); });
}

// Reset ends the dialog with OK and no password; the integrity test's password is in
// clear text.
TEST_F(JobDialogs, PasswordSetResetsAndTheIntegrityPasswordShowsInClear)
{
    PasswordSet set;
    set.m_password = L"current";
    std::wstring shown;
    INT_PTR result = WithScript(
        [&](HWND dialog) {
            shown = Text(dialog, IDC_PASSWORD);
            EXPECT_TRUE(Masked(dialog, IDC_PASSWORD));
            Click(dialog, IDC_SET_RESET);
        },
        [&] { return set.DoModal(); });
    EXPECT_EQ(L"current", shown);
    EXPECT_EQ(IDOK, result);
    EXPECT_TRUE(set.m_password.IsEmpty());

    CTestIntegrityDlg integrity;
    integrity.m_password = L"Xk3-proposed";
    result = WithScript(
        [&](HWND dialog) {
            EXPECT_EQ(L"Xk3-proposed", Text(dialog, IDC_PASSWORD));
            EXPECT_FALSE(Masked(dialog, IDC_PASSWORD));
            Type(dialog, IDC_PASSWORD, L"my own");
            Click(dialog, IDOK);
        },
        [&] { return integrity.DoModal(); });
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(CString(L"my own"), integrity.m_password);
}

const wchar_t kSettings[] = L"Software\\Brightwold\\Quorvel\\Settings";

// The program itself, started with two stored settings that differ from the defaults.
class ProgramDialogs : public JobDialogs {
protected:
    void SetUp() override
    {
        JobDialogs::SetUp();
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Brightwold");
        DWORD value = 0;
        RegSetKeyValueW(HKEY_CURRENT_USER, kSettings, L"ImageView", REG_DWORD, &value, sizeof value);
        AfxWinInit(&g_app, GetModuleHandleW(nullptr), const_cast<LPWSTR>(L""), SW_SHOWNORMAL);
        ASSERT_TRUE(g_app.InitInstance());
        frame = dynamic_cast<CMainFrame*>(g_app.m_pMainWnd);
        ASSERT_NE(nullptr, frame);
        doc = dynamic_cast<CParvettoDoc*>(frame->GetActiveDocument());
        ASSERT_NE(nullptr, doc);
    }
    void TearDown() override
    {
        if (g_app.m_pMainWnd)
            g_app.m_pMainWnd->SendMessage(WM_CLOSE);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        g_app.ExitInstance();
        SetNameKeyFromPassword(L"");
        ClearFileKey();
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Brightwold");
        JobDialogs::TearDown();
    }

    static int Stored(const wchar_t* name)
    {
        DWORD v = 99, size = sizeof v;
        RegGetValueW(HKEY_CURRENT_USER, kSettings, name, RRF_RT_REG_DWORD, nullptr, &v, &size);
        return static_cast<int>(v);
    }

    CMainFrame* frame = nullptr;
    CParvettoDoc* doc = nullptr;
};

// "Settings...": the dialog shows the stored settings and the document's allow-root
// flag; OK writes the five settings and keeps allow-root in the document only.
TEST_F(ProgramDialogs, TheSettingsCommandShowsAndStoresTheSettings)
{
    std::vector<int> shown;
    WithScript(
        [&](HWND dialog) {
            shown = Checks(dialog, {IDC_SETTINGS_ALLOW_ROOT, IDC_SETTINGS_DOUBLE_CLICK, IDC_SETTINGS_ASYNC_VIDEO,
                                    IDC_SETTINGS_PREVIEW, IDC_SETTINGS_IMAGE_VIEWER, IDC_SETTINGS_TEXT_EDITOR});
            for (int id : {IDC_SETTINGS_ALLOW_ROOT, IDC_SETTINGS_DOUBLE_CLICK, IDC_SETTINGS_PREVIEW,
                           IDC_SETTINGS_TEXT_EDITOR})
                Click(dialog, id);
            Click(dialog, IDOK);
        },
        [&] { return frame->SendMessage(WM_COMMAND, ID_SETTINGS); });
    EXPECT_EQ((std::vector<int>{0, 1, 1, 1, 0, 1}), shown);
    EXPECT_EQ(1, doc->m_bAllowRoot);
    EXPECT_EQ(0, Stored(L"allowdoubleclick"));
    EXPECT_EQ(1, Stored(L"AsyncVideo"));
    EXPECT_EQ(0, Stored(L"Autopreview"));
    EXPECT_EQ(0, Stored(L"ImageView"));
    EXPECT_EQ(0, Stored(L"TextView"));
    EXPECT_EQ(99, Stored(L"AllowRoot")) << "allow-root is never stored";
    const CMyMFCShellListCtrl& list = static_cast<CParvettoView*>(frame->GetActiveView())->GetFileList();
    EXPECT_EQ(0, list.m_bAllowDoubleClick) << "the file list follows";
    EXPECT_EQ(0, list.m_bImageView);
    EXPECT_EQ(0, list.m_bTextView);
}

// "Enter Password...": the password typed in the dialog becomes the document's, and the
// menu item is ticked while one is held.
TEST_F(ProgramDialogs, TheEnterPasswordCommandSetsThePassword)
{
    WithScript(
        [&](HWND dialog) {
            Type(dialog, IDC_PASSWORD, L"typed");
            Click(dialog, IDOK);
        },
        [&] { return frame->SendMessage(WM_COMMAND, ID_ENTER_PASSWORD); });
    EXPECT_EQ(CString(L"typed"), doc->m_password);
    EXPECT_TRUE(IsFileKeySet());
    HMENU tools = GetSubMenu(GetMenu(frame->m_hWnd), 2);
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(tools), 2);
    EXPECT_EQ(static_cast<UINT>(MF_CHECKED), GetMenuState(tools, ID_ENTER_PASSWORD, MF_BYCOMMAND) & MF_CHECKED);
}

} // namespace
