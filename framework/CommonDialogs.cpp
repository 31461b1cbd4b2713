#include "framework/CommonDialogs.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)
IMPLEMENT_DYNAMIC(CPrintDialog, CDialog)

namespace {

HWND OwnerOf(CWnd* pParentWnd)
{
    return pParentWnd ? pParentWnd->m_hWnd : nullptr;
}

} // namespace

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCWSTR lpszDefExt, LPCWSTR lpszFileName, DWORD dwFlags,
                         LPCWSTR lpszFilter, CWnd* pParentWnd)
    : CDialog(0, pParentWnd), m_bOpenFileDialog(bOpenFileDialog), m_fileBuffer(32768, L'\0')
{
    m_strDefExt = lpszDefExt ? lpszDefExt : L"";
    // The system's default extension has no "*." or ".".
    m_strDefExt.TrimLeft(L"*.");
    m_strFilter = lpszFilter ? lpszFilter : L"";
    for (int i = 0; i < m_strFilter.GetLength(); ++i)
        if (m_strFilter[i] == L'|')
            m_strFilter.SetAt(i, L'\0');
    if (lpszFileName)
        lstrcpynW(m_fileBuffer.data(), lpszFileName, static_cast<int>(m_fileBuffer.size()));
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
}

INT_PTR CFileDialog::DoModal()
{
    m_ofn.hwndOwner = OwnerOf(m_pParentWnd);
    m_ofn.lpstrFilter = m_strFilter.IsEmpty() ? nullptr : m_strFilter.GetString();
    m_ofn.lpstrDefExt = m_strDefExt.IsEmpty() ? nullptr : m_strDefExt.GetString();
    m_ofn.lpstrFile = m_fileBuffer.data();
    m_ofn.nMaxFile = static_cast<DWORD>(m_fileBuffer.size());
    INT_PTR handled = CDialog::DoModalHandled();
    if (handled != kNoHandler)
        return handled;
    BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameW(&m_ofn) : ::GetSaveFileNameW(&m_ofn);
    if (!ok)
        return IDCANCEL;
    m_strPathName = m_fileBuffer.data();
    return IDOK;
}

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd) : CDialog(0, pParentWnd)
{
    m_pd.lStructSize = sizeof m_pd;
    m_pd.Flags = dwFlags | PD_RETURNDC | (bPrintSetupOnly ? PD_PRINTSETUP : 0);
    m_pd.nCopies = 1;
}

CPrintDialog::~CPrintDialog()
{
    if (m_pd.hDevMode)
        ::GlobalFree(m_pd.hDevMode);
    if (m_pd.hDevNames)
        ::GlobalFree(m_pd.hDevNames);
    if (m_pd.hDC)
        ::DeleteDC(m_pd.hDC);
}

INT_PTR CPrintDialog::DoModal()
{
    m_pd.hwndOwner = OwnerOf(m_pParentWnd);
    INT_PTR handled = CDialog::DoModalHandled();
    if (handled != kNoHandler)
        return handled;
    return ::PrintDlgW(&m_pd) ? IDOK : IDCANCEL;
}

HDC CPrintDialog::GetPrinterDC()
{
    HDC hDC = m_pd.hDC;
    m_pd.hDC = nullptr;
    return hDC;
}
