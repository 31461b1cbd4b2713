// The document's command entries, with the dialogs answered through the DoModal seam:
// what each dialog is pre-filled with, what is taken back, which job starts, and what
// is refused before any dialog. The entries are called directly, without the view.
#include "app/jobs/PasswordLock.h"
#include "app/jobs/PasswordSet.h"
#include "app/jobs/PasswordUnlock.h"
#include "core/FileKeys.h"
#include "core/FileUtility.h"
#include "framework/base/MessageBox.h"
#include "tests/app/JobTest.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class JobEntries : public JobTest {
protected:
    void SetUp() override
    {
        JobTest::SetUp();
        RecordMessageBoxes();
        AfxSetDoModalHandler([this](CDialog& dialog) {
            ++m_dialogs;
            return m_answer ? m_answer(dialog) : static_cast<INT_PTR>(IDCANCEL);
        });
    }

    // Waits for a job an entry started; false when none ran.
    bool WaitForJob()
    {
        DWORD start = GetTickCount();
        while (doc->IsRunning() && GetTickCount() - start < 60000)
            doc->WaitForThread(100);
        return !recorder.m_notes.empty() && !doc->IsRunning();
    }

    std::function<INT_PTR(CDialog&)> m_answer;
    int m_dialogs = 0;
};

// The ten encryption options of the document and of the dialog, in the same order.
int CParvettoDoc::*const kDocOptions[] = {
    &CParvettoDoc::m_bRecursive, &CParvettoDoc::m_bRememberPassword, &CParvettoDoc::m_bVerifyEncryption,
    &CParvettoDoc::m_bSecureDelete, &CParvettoDoc::m_bLogOnErrors, &CParvettoDoc::m_bLogOnWarnings,
    &CParvettoDoc::m_bAddRecovery, &CParvettoDoc::m_bKeepDates, &CParvettoDoc::m_bRandomNames,
    &CParvettoDoc::m_bEncryptFolderNames};
int PasswordLock::*const kLockOptions[] = {
    &PasswordLock::m_bRecursive, &PasswordLock::m_bRememberPassword, &PasswordLock::m_bVerifyEncryption,
    &PasswordLock::m_bSecureDelete, &PasswordLock::m_bLogOnErrors, &PasswordLock::m_bLogOnWarnings,
    &PasswordLock::m_bAddRecovery, &PasswordLock::m_bKeepDates, &PasswordLock::m_bRandomNames,
    &PasswordLock::m_bEncryptFolderNames};

TEST_F(JobEntries, EncryptionEntriesFillTheDialogTakeItBackAndStartTheirJob)
{
    struct Case {
        const char* title;
        std::function<bool(CParvettoDoc&, const std::wstring&)> entry;
        const char* source;   // "folder" or ""
    } cases[] = {
        {"Encrypting", [](CParvettoDoc& d, const std::wstring& f) { return d.EncryptCurrentFolder(f.c_str()); }, "folder"},
        {"Encrypting Selected Files", [](CParvettoDoc& d, const std::wstring&) { return d.EncryptSelected(); }, ""},
    };
    for (const Case& c : cases) {
        MakeTree(m_root, {{L"a.txt", "a"}});
        doc->m_selectedPaths.RemoveAll();
        doc->m_selectedPaths.Add((m_root + L"\\a.txt").c_str());
        doc->m_password = L"old pass";
        // Every option the other way round in the dialog; "remember" ends up on.
        for (size_t i = 0; i < std::size(kDocOptions); ++i)
            (*doc).*kDocOptions[i] = static_cast<int>((i + 1) % 2);
        recorder.m_notes.clear();
        m_answer = [&](CDialog& dialog) {
            auto* lock = dynamic_cast<PasswordLock*>(&dialog);
            EXPECT_NE(nullptr, lock);
            if (!lock)
                return static_cast<INT_PTR>(IDCANCEL);
            EXPECT_EQ(CString(L"old pass"), lock->m_password);
            EXPECT_TRUE(lock->m_repeat.IsEmpty()) << "never pre-filled";
            EXPECT_EQ(1, lock->m_bRecursiveEnabled);
            for (size_t i = 0; i < std::size(kLockOptions); ++i) {
                EXPECT_EQ((*doc).*kDocOptions[i], lock->*kLockOptions[i]) << i;
                lock->*kLockOptions[i] = 1 - lock->*kLockOptions[i];
            }
            lock->m_password = lock->m_repeat = L"new pass";
            return static_cast<INT_PTR>(IDOK);
        };
        EXPECT_FALSE(c.entry(*doc, m_root)) << c.title;
        ASSERT_TRUE(WaitForJob()) << c.title;
        EXPECT_EQ(CString(c.title), recorder.m_notes.front().text) << c.title;
        EXPECT_EQ(CString(*c.source ? m_root.c_str() : L""), doc->m_sourcePath);
        EXPECT_EQ(CString(L"new pass"), doc->m_password) << "remembered";
        EXPECT_TRUE(KeysAreFrom("new pass"));
        for (size_t i = 0; i < std::size(kDocOptions); ++i)
            EXPECT_EQ(static_cast<int>(i % 2), (*doc).*kDocOptions[i]) << c.title << " option " << i;
        CFileUtility().RemovePath(m_root.c_str());
        CreateDirectoryW(m_root.c_str(), nullptr);
    }
}

// Cancel keeps everything as it was; OK with an empty password clears the keys and starts
// nothing; a folder that must not be encrypted is refused before the dialog.
TEST_F(JobEntries, CancelEmptyPasswordAndRefusalsStartNothing)
{
    UsePassword(L"old pass");
    doc->m_bSecureDelete = 0;
    m_answer = [](CDialog& dialog) {
        static_cast<PasswordLock&>(dialog).m_bSecureDelete = 1;
        return static_cast<INT_PTR>(IDCANCEL);
    };
    EXPECT_FALSE(doc->EncryptCurrentFolder(m_root.c_str()));
    EXPECT_EQ(0, doc->m_bSecureDelete);
    EXPECT_TRUE(KeysAreFrom("old pass"));

    m_answer = [](CDialog& dialog) {
        auto& lock = static_cast<PasswordLock&>(dialog);
        lock.m_password.Empty();
        return static_cast<INT_PTR>(IDOK);
    };
    EXPECT_TRUE(doc->EncryptCurrentFolder(m_root.c_str()));
    EXPECT_TRUE(doc->m_password.IsEmpty());
    EXPECT_FALSE(IsFileKeySet());
    EXPECT_EQ(2, m_dialogs);

    doc->m_bAllowRoot = 1;
    EXPECT_FALSE(doc->EncryptCurrentFolder(L"C:\\"));
    EXPECT_FALSE(doc->EncryptCurrentFolder(L""));
    EXPECT_FALSE(doc->DecryptCurrentFolder(L""));
    EXPECT_FALSE(doc->DecryptSelectedTo(L"C:\\Data", L"c:\\data\\"));
    EXPECT_EQ(2, m_dialogs) << "refused before any dialog";
    EXPECT_EQ((std::vector<std::string>{"Encrypting the root of C:\\ disk is disabled",
                                        "Souce and Destination folders are same, use Decrypt Folder or Decrypt "
                                        "Selected if you want to decrypt in place"}),
              m_messages);
    EXPECT_TRUE(recorder.m_notes.empty());
    EXPECT_FALSE(doc->IsRunning());
}

TEST_F(JobEntries, DecryptionEntriesFillTheDialogTakeItBackAndStartTheirJob)
{
    const std::wstring destination = m_base + L"\\dst";
    CreateDirectoryW(destination.c_str(), nullptr);
    struct Case {
        const char* title;
        std::function<bool(CParvettoDoc&)> entry;
        bool sourceIsFolder;
        bool copies;
    } cases[] = {
        {"Decrypting", [&](CParvettoDoc& d) { return d.DecryptCurrentFolder(m_root.c_str()); }, true, false},
        {"DeCrypting Selected Files", [](CParvettoDoc& d) { return d.DecryptSelected(); }, false, false},
        {"DeCrypting Selected Files",
         [&](CParvettoDoc& d) { return d.DecryptSelectedTo(destination.c_str(), m_root.c_str()); }, false, true},
    };
    for (const Case& c : cases) {
        doc->m_password = L"old pass";
        doc->m_bCrcCheck = 0;
        doc->m_bRecursive = doc->m_bRememberPassword = doc->m_bLogOnErrors = doc->m_bLogOnWarnings =
            doc->m_bKeepDates = 1;
        doc->m_toPath = L"left over";
        recorder.m_notes.clear();
        CString pathsDuringDialog;
        m_answer = [&](CDialog& dialog) {
            auto* unlock = dynamic_cast<PasswordUnlock*>(&dialog);
            EXPECT_NE(nullptr, unlock);
            if (!unlock)
                return static_cast<INT_PTR>(IDCANCEL);
            pathsDuringDialog = doc->m_fromPath + L"|" + doc->m_toPath;
            EXPECT_EQ(CString(L"old pass"), unlock->m_password);
            EXPECT_EQ(0, unlock->m_bDisableCrc) << "always unchecked";
            for (int* option : {&unlock->m_bRecursive, &unlock->m_bRememberPassword, &unlock->m_bLogOnErrors,
                                &unlock->m_bLogOnWarnings, &unlock->m_bKeepDates}) {
                EXPECT_EQ(1, *option);
                *option = 0;
            }
            unlock->m_bDisableCrc = 1;
            unlock->m_password = L"new pass";
            return static_cast<INT_PTR>(IDOK);
        };
        EXPECT_FALSE(c.entry(*doc)) << c.title;
        ASSERT_TRUE(WaitForJob()) << c.title;
        EXPECT_EQ(CString(c.title), recorder.m_notes.front().text);
        EXPECT_EQ(c.copies ? CString((m_root + L"\\|" + destination + L"\\").c_str()) : CString(L"|"), pathsDuringDialog);
        EXPECT_EQ(CString(c.sourceIsFolder ? m_root.c_str() : L""), doc->m_sourcePath);
        EXPECT_EQ(0, doc->m_bCrcCheck);
        EXPECT_EQ(0, doc->m_bKeepDates);
        EXPECT_EQ(0, doc->m_bRememberPassword);
        EXPECT_TRUE(doc->m_password.IsEmpty()) << "not remembered: forgotten after the job";
        EXPECT_FALSE(IsFileKeySet());
        EXPECT_TRUE(doc->m_toPath.IsEmpty());
    }
}

TEST_F(JobEntries, EnterPasswordKeepsResetsOrLeavesThePassword)
{
    UsePassword(L"old pass");
    struct Case {
        INT_PTR answer;
        const wchar_t* typed;
        bool result;
        const char* password;   // the password in effect afterwards
    } cases[] = {
        {IDOK, L"new pass", true, "new pass"},
        {IDCANCEL, L"ignored", false, "new pass"},
        {IDOK, L"", true, ""},   // Reset
    };
    for (const Case& c : cases) {
        CString prefilled;
        m_answer = [&](CDialog& dialog) {
            auto& set = dynamic_cast<PasswordSet&>(dialog);
            prefilled = set.m_password;
            set.m_password = c.typed;
            return c.answer;
        };
        CString before = doc->m_password;
        EXPECT_EQ(c.result, doc->EnterPassword(L"C:\\any"));
        EXPECT_EQ(before, prefilled);
        EXPECT_EQ(CString(Wide(c.password).c_str()), doc->m_password);
        EXPECT_EQ(*c.password != 0, IsFileKeySet());
        if (*c.password) {
            EXPECT_TRUE(KeysAreFrom(c.password));
        }
    }
}

} // namespace
