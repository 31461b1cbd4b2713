#include "app/jobs/ParvettoDoc.h"

#include "core/FileCipher.h"
#include "framework/CmdUI.h"
#include "framework/base/MessageBox.h"
#include "framework/MessageMap.h"
#include "framework/base/Trace.h"
#include "framework/WinApp.h"
#include "res/Resource.h"

IMPLEMENT_DYNCREATE(CParvettoDoc, CDocument)

BEGIN_MESSAGE_MAP(CParvettoDoc, CDocument)
    ON_UPDATE_COMMAND_UI(ID_ENTER_PASSWORD, &CParvettoDoc::OnUpdateEnterPassword)
    ON_COMMAND(ID_ALLOW_ROOT, &CParvettoDoc::OnAllowEncryptRoot)
    ON_UPDATE_COMMAND_UI(ID_ALLOW_ROOT, &CParvettoDoc::OnUpdateAllowEncryptRoot)
    ON_COMMAND(ID_RESERVED, &CParvettoDoc::OnReservedCommand)
END_MESSAGE_MAP()

namespace {

const wchar_t kSettings[] = L"Settings";

int ReadOption(LPCWSTR name, int fallback)
{
    CWinApp* pApp = AfxGetApp();
    return pApp ? static_cast<int>(pApp->GetProfileInt(kSettings, name, fallback)) : fallback;
}

void WriteOption(LPCWSTR name, int value)
{
    if (CWinApp* pApp = AfxGetApp())
        pApp->WriteProfileInt(kSettings, name, value);
}

} // namespace

CParvettoDoc::CParvettoDoc()
{
    m_bVerifyEncryption = ReadOption(L"VerifyEnc", 1);
    m_bSecureDelete = ReadOption(L"SecureDelete", 0);
    m_bAddRecovery = ReadOption(L"AddRecovery", 0);
    m_bKeepDates = ReadOption(L"KeepDates", 1);
    m_bRandomNames = ReadOption(L"RandomFileNames", 1);
    m_bEncryptFolderNames = ReadOption(L"EncryptFolderNames", 1);

    CWinApp* pApp = AfxGetApp();
    m_staticNameKey = pApp ? pApp->GetProfileString(kSettings, L"StaticNameKey", CFileCipher::kDefaultStaticNameKey)
                           : CString(CFileCipher::kDefaultStaticNameKey);
    if (!CFileCipher::SetStaticNameKey(m_staticNameKey)) {
        // The value itself stays out of the trace: it is a key.
        TRACE(L"settings: StaticNameKey is not 16 printable ASCII characters; the default key is used");
        m_staticNameKey = CFileCipher::kDefaultStaticNameKey;
        CFileCipher::SetStaticNameKey(m_staticNameKey);
    }
}

CParvettoDoc::~CParvettoDoc()
{
    // The viewer would clear a pointer in a document that has gone.
    CloseImageViewer();
    SaveSettings();
    if (IsRunning()) {
        g_stopRequest = 1;
        g_cipherStop = 1;
        while (IsRunning())
            WaitForThread(100);
    }
    if (!m_password.IsEmpty())
        SecureZeroMemory(m_password.GetBuffer(), static_cast<size_t>(m_password.GetLength()) * sizeof(wchar_t));
    TRACE(L"exit: document destroyed");
}

void CParvettoDoc::SaveSettings()
{
    WriteOption(L"AddRecovery", m_bAddRecovery);
    WriteOption(L"SecureDelete", m_bSecureDelete);
    WriteOption(L"VerifyEnc", m_bVerifyEncryption);
    WriteOption(L"KeepDates", m_bKeepDates);
    WriteOption(L"RandomFileNames", m_bRandomNames);
    WriteOption(L"EncryptFolderNames", m_bEncryptFolderNames);
    if (CWinApp* pApp = AfxGetApp())
        pApp->WriteProfileString(kSettings, L"StaticNameKey", m_staticNameKey);
}

void CParvettoDoc::OnUpdateEnterPassword(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_password.IsEmpty() ? 0 : 1);
}

void CParvettoDoc::OnAllowEncryptRoot()
{
    m_bAllowRoot = m_bAllowRoot ? 0 : 1;
    if (m_bAllowRoot)
        AfxMessageBox(L"Encrypting a whole disk from the Root Folder is normally not a good idea, unless you are "
                      L"certain you want all the data encrypted on entire disk.",
                      MB_OK);
}

void CParvettoDoc::OnUpdateAllowEncryptRoot(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bAllowRoot ? 1 : 0);
}

void CParvettoDoc::OnReservedCommand()
{
}

CString CParvettoDoc::MakeTempFileName()
{
    wchar_t folder[MAX_PATH];
    DWORD length = ::GetTempPathW(MAX_PATH, folder);
    if (length == 0 || length > MAX_PATH)
        return CString();
    // A name on the wipe list is removed whenever a file is there: a copy handed to a
    // program keeps its name listed after the copy is gone. Names passed over keep their
    // empty files until a free one is found, so that the system does not give them again.
    constexpr int kAttempts = 64;
    CStringArray passed;
    CString made;
    for (int attempt = 0; attempt < kAttempts && made.IsEmpty(); ++attempt) {
        wchar_t name[MAX_PATH];
        if (!::GetTempFileNameW(folder, L"ENC", 0, name))
            break;
        if (m_tempWipes.Contains(name))
            passed.Add(name);
        else
            made = name;
    }
    for (INT_PTR i = 0; i < passed.GetSize(); ++i)
        ::DeleteFileW(passed[i]);
    return made;
}
