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
#include "framework/MessageBox.h"
#include "framework/WinApp.h"

namespace {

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
    // The preview's loaders belong to the secure viewers; the frame hides the pane.
    if (auto* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        pFrame->ShowPreview(L"");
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
    dialog.m_bRecursive = m_bRecursive;
    dialog.m_bRememberPassword = m_bRememberPassword;
    dialog.m_bVerifyEncryption = m_bVerifyEncryption;
    dialog.m_bSecureDelete = m_bSecureDelete;
    dialog.m_bLogOnErrors = m_bLogOnErrors;
    dialog.m_bLogOnWarnings = m_bLogOnWarnings;
    dialog.m_bAddRecovery = m_bAddRecovery;
    dialog.m_bKeepDates = m_bKeepDates;
    dialog.m_bRandomNames = m_bRandomNames;
    dialog.m_bEncryptFolderNames = m_bEncryptFolderNames;
    if (dialog.DoModal() != IDOK)
        return false;
    m_password = dialog.m_password;
    m_bRecursive = dialog.m_bRecursive;
    m_bRememberPassword = dialog.m_bRememberPassword;
    m_bVerifyEncryption = dialog.m_bVerifyEncryption;
    m_bSecureDelete = dialog.m_bSecureDelete;
    m_bLogOnErrors = dialog.m_bLogOnErrors;
    m_bLogOnWarnings = dialog.m_bLogOnWarnings;
    m_bAddRecovery = dialog.m_bAddRecovery;
    m_bKeepDates = dialog.m_bKeepDates;
    m_bRandomNames = dialog.m_bRandomNames;
    m_bEncryptFolderNames = dialog.m_bEncryptFolderNames;
    SetPassword(m_password);
    return true;
}

bool CParvettoDoc::AskDecryptionOptions()
{
    PasswordUnlock dialog;
    dialog.m_password = m_password;
    dialog.m_bRecursive = m_bRecursive;
    dialog.m_bRememberPassword = m_bRememberPassword;
    dialog.m_bLogOnErrors = m_bLogOnErrors;
    dialog.m_bLogOnWarnings = m_bLogOnWarnings;
    dialog.m_bKeepDates = m_bKeepDates;
    dialog.m_bDisableCrc = 0;
    if (dialog.DoModal() != IDOK)
        return false;
    m_bCrcCheck = dialog.m_bDisableCrc ? 0 : 1;
    m_password = dialog.m_password;
    m_bRecursive = dialog.m_bRecursive;
    m_bRememberPassword = dialog.m_bRememberPassword;
    m_bLogOnErrors = dialog.m_bLogOnErrors;
    m_bLogOnWarnings = dialog.m_bLogOnWarnings;
    m_bKeepDates = dialog.m_bKeepDates;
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
