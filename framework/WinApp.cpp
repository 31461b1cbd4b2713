#include "framework/WinApp.h"

#include "framework/CommandLine.h"
#include "framework/DocTemplate.h"
#include "framework/gdi/DC.h"
#include "framework/base/MessageBox.h"
#include "framework/base/Module.h"
#include "framework/Wnd.h"

#include <cstdlib>

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {

CWinApp* g_pApp = nullptr;
thread_local MSG t_msgCur{};

} // namespace

CWinApp* AfxGetApp()
{
    return g_pApp;
}

CWnd* AfxGetMainWnd()
{
    return g_pApp ? g_pApp->GetMainWnd() : nullptr;
}

const MSG& AfxGetCurrentMessage()
{
    return t_msgCur;
}

BOOL AfxPumpMessage()
{
    if (CWinApp* pApp = AfxGetApp())
        return pApp->PumpMessage();
    MSG& msg = t_msgCur;
    if (!::GetMessageW(&msg, nullptr, 0, 0))
        return FALSE;
    if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return TRUE;
}

BOOL AfxIsIdleMessage(const MSG* pMsg)
{
    // Mouse moves that did not move, paints and the caret's timer do not restart idle work.
    thread_local POINT lastPoint{-1, -1};
    thread_local UINT lastMessage = 0;
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        bool same = pMsg->message == lastMessage && pMsg->pt.x == lastPoint.x && pMsg->pt.y == lastPoint.y;
        lastPoint = pMsg->pt;
        lastMessage = pMsg->message;
        return !same;
    }
    return pMsg->message != WM_PAINT && pMsg->message != 0x0118;   // 0x0118: the caret's timer
}

void AfxWinInit(CWinApp* pApp, HINSTANCE hInstance, LPWSTR lpCmdLine, int nCmdShow)
{
    pApp->m_hInstance = hInstance;
    pApp->m_lpCmdLine = lpCmdLine;
    pApp->m_nCmdShow = nCmdShow;
    if (!pApp->m_pszAppName) {
        CString title;
        if (!title.LoadString(AFX_IDS_APP_TITLE)) {
            wchar_t path[MAX_PATH] = {};
            ::GetModuleFileNameW(hInstance, path, MAX_PATH);
            title = path;
            title = title.Mid(title.ReverseFind(L'\\') + 1);
            int dot = title.ReverseFind(L'.');
            if (dot > 0)
                title.Truncate(dot);
        }
        pApp->m_pszAppName = _wcsdup(title);
    }
    AfxSetAppName(pApp->m_pszAppName);
}

CWinApp::CWinApp(LPCWSTR lpszAppName)
{
    if (lpszAppName)
        m_pszAppName = _wcsdup(lpszAppName);
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    delete m_pTemplate;
    free(const_cast<LPWSTR>(m_pszAppName));
    free(const_cast<LPWSTR>(m_pszRegistryKey));
    free(const_cast<LPWSTR>(m_pszProfileName));
    if (g_pApp == this)
        g_pApp = nullptr;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return static_cast<int>(t_msgCur.wParam);
}

int CWinApp::Run()
{
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    MSG peek;
    for (;;) {
        while (bIdle && !::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(lIdleCount++))
                bIdle = FALSE;
        }
        do {
            if (!PumpMessage())
                return ExitInstance();
            if (IsIdleMessage(&t_msgCur)) {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinApp::PumpMessage()
{
    MSG& msg = t_msgCur;
    if (!::GetMessageW(&msg, nullptr, 0, 0))
        return FALSE;
    if (!PreTranslateMessage(&msg)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return TRUE;
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    CWnd* pMainWnd = GetMainWnd();
    if (CWnd::WalkPreTranslateTree(pMainWnd ? pMainWnd->m_hWnd : nullptr, pMsg))
        return TRUE;
    // A window outside the main window (a modeless dialog of its own): the main window's
    // accelerators still apply.
    if (pMainWnd && pMsg->hwnd) {
        CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
        if (pWnd->GetTopLevelParent() != pMainWnd)
            return pMainWnd->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    if (lCount <= 0) {
        CWnd* pMainWnd = GetMainWnd();
        if (pMainWnd && pMainWnd->m_hWnd && pMainWnd->IsWindowVisible()) {
            AfxCallWndProc(pMainWnd, pMainWnd->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
            pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
        return TRUE;
    }
    CWnd::DeleteTempMap();
    CMenu::DeleteTempMap();
    CDC::DeleteTempMap();
    return FALSE;
}

BOOL CWinApp::IsIdleMessage(MSG* pMsg)
{
    return AfxIsIdleMessage(pMsg);
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    delete m_pTemplate;
    m_pTemplate = pTemplate;
}

CDocument* CWinApp::OpenDocumentFile(LPCWSTR lpszFileName)
{
    return m_pTemplate ? m_pTemplate->OpenDocumentFile(lpszFileName) : nullptr;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    if (m_pTemplate)
        m_pTemplate->CloseAllDocuments(bEndSession);
}

void CWinApp::OnFileNew()
{
    if (m_pTemplate)
        m_pTemplate->OpenDocumentFile(nullptr);
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo)
{
    for (int i = 1; i < __argc; ++i) {
        const wchar_t* param = __wargv[i];
        BOOL bFlag = param[0] == L'-' || param[0] == L'/';
        if (bFlag)
            ++param;
        rCmdInfo.ParseParam(param, bFlag, i == __argc - 1);
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo)
{
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr))
            OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    default:
        return TRUE;
    }
}
