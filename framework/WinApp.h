// CWinApp: the one application object. Its constructor registers it (AfxGetApp); the
// framework's wWinMain calls InitInstance, runs the message loop (Run) until the main
// window is destroyed, then calls ExitInstance. The loop offers each message to
// PreTranslateMessage (the walk from the target window up to the main window) and, when
// the queue is empty, runs OnIdle: WM_IDLEUPDATECMDUI to the main window and all its
// descendants, so that bars update their buttons, then the release of temporary objects.
//
// Profile functions keep settings under the key
// HKEY_CURRENT_USER\Software\<registry key>\<profile name>\<section> once SetRegistryKey
// has been called; without a registry key they read defaults and write nothing.
#pragma once

#include "framework/CmdTarget.h"
#include "framework/base/String.h"

class CWnd;
class CDocTemplate;
class CDocument;
class CCommandLineInfo;

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    ~CWinApp() override;

    // Start and end
    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();

    // Message loop
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL PumpMessage();
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL IsIdleMessage(MSG* pMsg);
    virtual CWnd* GetMainWnd() { return m_pMainWnd; }

    // Documents
    void AddDocTemplate(CDocTemplate* pTemplate);
    virtual CDocument* OpenDocumentFile(LPCWSTR lpszFileName);
    void CloseAllDocuments(BOOL bEndSession);
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    BOOL ProcessShellCommand(CCommandLineInfo& rCmdInfo);
    void OnFileNew();

    // Profile settings
    void SetRegistryKey(LPCWSTR lpszRegistryKey);
    // The program opens no document files, so its recent-file list stays empty: only the
    // size is kept.
    void LoadStdProfileSettings(UINT nMaxMRU = 4) { m_nMaxMRU = nMaxMRU; }
    UINT GetProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nValue);
    CString GetProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszDefault = nullptr);
    // A null entry deletes the whole section, a null value deletes the entry.
    BOOL WriteProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszValue);
    // The caller frees *ppData with delete[].
    BOOL GetProfileBinary(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPBYTE* ppData, UINT* pBytes);
    BOOL WriteProfileBinary(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPBYTE pData, UINT nBytes);
    // HKCU\Software\<key>\<profile> (created when missing); the caller closes it.
    HKEY GetAppRegistryKey();
    // A section of the application key, opened for reading or created for writing.
    HKEY GetSectionKey(LPCWSTR lpszSection, BOOL bCreate = TRUE);

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPWSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    // Heap strings (malloc'd): a program may replace them, freeing the old value.
    LPCWSTR m_pszAppName = nullptr;
    LPCWSTR m_pszRegistryKey = nullptr;
    LPCWSTR m_pszProfileName = nullptr;

protected:
    CDocTemplate* m_pTemplate = nullptr;   // the single document template
    UINT m_nMaxMRU = 0;

    DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
// Sets the application's instance, command line and show state, and its name from string
// AFX_IDS_APP_TITLE (else the program file's name); wWinMain calls it before InitInstance.
void AfxWinInit(CWinApp* pApp, HINSTANCE hInstance, LPWSTR lpCmdLine, int nCmdShow);
CWnd* AfxGetMainWnd();
// The message the application's loop is handling.
const MSG& AfxGetCurrentMessage();
