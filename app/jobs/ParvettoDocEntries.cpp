// The document's command entries on the UI thread: the password, and the encryption and
// decryption commands, which ask for the password and options in their dialogs, keep
// the answers and start the job on the worker.
#include "app/jobs/ParvettoDoc.h"

#include "app/jobs/PasswordLock.h"
#include "app/jobs/PasswordSet.h"
#include "app/jobs/PasswordUnlock.h"
#include "app/jobs/SecretText.h"
#include "app/shell/MainFrame.h"
#include "core/FileKeys.h"
#include "framework/base/MessageBox.h"
#include "framework/WinApp.h"

namespace {

// The options each dialog shows, with the document's member it fills and sets.
template <typename Dialog>
struct DialogOption {
    int CParvettoDoc::*document;
    int Dialog::*dialog;
};

const DialogOption<PasswordLock> kLockOptions[] = {
    {&CParvettoDoc::m_bRecursive, &PasswordLock::m_bRecursive},
    {&CParvettoDoc::m_bRememberPassword, &PasswordLock::m_bRememberPassword},
    {&CParvettoDoc::m_bVerifyEncryption, &PasswordLock::m_bVerifyEncryption},
    {&CParvettoDoc::m_bSecureDelete, &PasswordLock::m_bSecureDelete},
    {&CParvettoDoc::m_bLogOnErrors, &PasswordLock::m_bLogOnErrors},
    {&CParvettoDoc::m_bLogOnWarnings, &PasswordLock::m_bLogOnWarnings},
    {&CParvettoDoc::m_bAddRecovery, &PasswordLock::m_bAddRecovery},
    {&CParvettoDoc::m_bKeepDates, &PasswordLock::m_bKeepDates},
    {&CParvettoDoc::m_bRandomNames, &PasswordLock::m_bRandomNames},
    {&CParvettoDoc::m_bEncryptFolderNames, &PasswordLock::m_bEncryptFolderNames},
};

const DialogOption<PasswordUnlock> kUnlockOptions[] = {
    {&CParvettoDoc::m_bRecursive, &PasswordUnlock::m_bRecursive},
    {&CParvettoDoc::m_bRememberPassword, &PasswordUnlock::m_bRememberPassword},
    {&CParvettoDoc::m_bLogOnErrors, &PasswordUnlock::m_bLogOnErrors},
    {&CParvettoDoc::m_bLogOnWarnings, &PasswordUnlock::m_bLogOnWarnings},
    {&CParvettoDoc::m_bKeepDates, &PasswordUnlock::m_bKeepDates},
};

CString WithTrailingBackslash(CString path)
{
    if (path.IsEmpty() || path[path.GetLength() - 1] != L'\\')
        path += L'\\';
    return path;
}

} // namespace

void CParvettoDoc::SetPassword(LPCWSTR password)
{
    SetNameKeyFromPassword(password);
    if (!password || !*password)
        ClearFileKey();
    else
        SetFileKeyFromHash(g_nameKey);
}

void CParvettoDoc::ForgetPassword()
{
    WipeText(m_password);
    SetPassword(L"");
}

void CParvettoDoc::ClearPreview()
{
    // No loader reads a file the job or the dialog is about to change.
    if (auto* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) {
        pFrame->StopPreview();
        pFrame->ShowPreview(L"");
    }
}

bool CParvettoDoc::EnterPassword(LPCWSTR)
{
    ClearPreview();
    PasswordSet dialog;
    dialog.m_password = m_password;
    if (dialog.DoModal() != IDOK)
        return false;
    m_password = dialog.m_password;
    SetPassword(m_password);
    return true;
}

bool CParvettoDoc::AskEncryptionOptions()
{
    PasswordLock dialog;
    // The repeat entry stays empty: the password is typed twice for every encryption.
    dialog.m_password = m_password;
    for (const auto& option : kLockOptions)
        dialog.*option.dialog = this->*option.document;
    if (dialog.DoModal() != IDOK)
        return false;
    m_password = dialog.m_password;
    for (const auto& option : kLockOptions)
        this->*option.document = dialog.*option.dialog;
    SetPassword(m_password);
    return true;
}

bool CParvettoDoc::AskDecryptionOptions()
{
    PasswordUnlock dialog;
    dialog.m_password = m_password;
    for (const auto& option : kUnlockOptions)
        dialog.*option.dialog = this->*option.document;
    dialog.m_bDisableCrc = 0;
    if (dialog.DoModal() != IDOK)
        return false;
    m_password = dialog.m_password;
    for (const auto& option : kUnlockOptions)
        this->*option.document = dialog.*option.dialog;
    m_bCrcCheck = dialog.m_bDisableCrc ? 0 : 1;
    SetPassword(m_password);
    return true;
}

bool CParvettoDoc::StartJob(int job)
{
    if (m_password.IsEmpty())
        return true;
    g_jobCode = job;
    Start();
    return false;
}

bool CParvettoDoc::EncryptCurrentFolder(LPCWSTR folder)
{
    // Without a folder nothing is encrypted: an empty path would list the root of the
    // current drive.
    if (!folder || !*folder || !CheckFolderSafety(folder))
        return false;
    ClearPreview();
    if (!AskEncryptionOptions())
        return false;
    m_sourcePath = folder;
    return StartJob(OP_ENCRYPT_FOLDER);
}

bool CParvettoDoc::EncryptSelected()
{
    ClearPreview();
    if (!AskEncryptionOptions())
        return false;
    m_sourcePath.Empty();
    return StartJob(OP_ENCRYPT_SELECTED);
}

bool CParvettoDoc::DecryptCurrentFolder(LPCWSTR folder)
{
    if (!folder || !*folder)
        return false;
    m_toPath.Empty();
    m_fromPath.Empty();
    ClearPreview();
    if (!AskDecryptionOptions())
        return false;
    m_sourcePath = folder;
    return StartJob(OP_DECRYPT_FOLDER);
}

bool CParvettoDoc::DecryptSelected()
{
    ClearPreview();
    m_toPath.Empty();
    m_fromPath.Empty();
    if (!AskDecryptionOptions())
        return false;
    m_sourcePath.Empty();
    return StartJob(OP_DECRYPT_SELECTED);
}

bool CParvettoDoc::DecryptSelectedTo(LPCWSTR destination, LPCWSTR source)
{
    ClearPreview();
    if (!destination || !*destination || !source || !*source)
        return false;
    m_toPath = WithTrailingBackslash(destination);
    m_fromPath = WithTrailingBackslash(source);
    // One folder in two spellings is still one folder: the copies would be the
    // source items themselves.
    if (m_toPath.CompareNoCase(m_fromPath) == 0) {
        AfxMessageBox(L"Souce and Destination folders are same, use Decrypt Folder or Decrypt Selected if you want to "
                      L"decrypt in place",
                      MB_OK);
        return false;
    }
    if (!AskDecryptionOptions())
        return false;
    m_sourcePath.Empty();
    return StartJob(OP_DECRYPT_SELECTED);
}
