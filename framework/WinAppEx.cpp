#include "framework/WinAppEx.h"

#include "framework/ShellManager.h"

#include <shobjidl.h>

IMPLEMENT_DYNAMIC(CWinAppEx, CWinApp)

CWinAppEx::CWinAppEx(BOOL) {}

BOOL CWinAppEx::InitInstance()
{
    if (!m_strAppID.IsEmpty())
        ::SetCurrentProcessExplicitAppUserModelID(m_strAppID);
    return CWinApp::InitInstance();
}

int CWinAppEx::ExitInstance()
{
    delete afxShellManager;
    afxShellManager = nullptr;
    return CWinApp::ExitInstance();
}

BOOL CWinAppEx::InitShellManager()
{
    if (!afxShellManager)
        afxShellManager = new CShellManager;
    return TRUE;
}

BOOL CWinAppEx::CleanState(LPCWSTR lpszSectionName)
{
    return WriteProfileString(lpszSectionName ? lpszSectionName : m_strRegSection.GetString(), nullptr, nullptr);
}

CString CWinAppEx::GetRegSectionPath(LPCWSTR lpszSectionAdd) const
{
    CString path = m_strRegSection;
    if (lpszSectionAdd && *lpszSectionAdd)
        path += CString(L"\\") + lpszSectionAdd;
    return path;
}
