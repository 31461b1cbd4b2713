// CEditorWindow: creation, initialisation, layout, keys, closing and the wiping of the
// decrypted text. Its commands are in EditorWindowCommands.cpp, saving and printing in
// EditorWindowFile.cpp.
#include "viewers/EditorWindow.h"

#include "editctrl/CodeEditUndo.h"
#include "framework/CmdUI.h"
#include "framework/DataExchange.h"
#include "framework/Menu.h"
#include "framework/base/MemFile.h"
#include "framework/gdi/ClientDC.h"
#include "res/Resource.h"
#include "viewers/CustomEditCtrl.h"
#include "viewers/EditorSchemes.h"
#include "viewers/WindowPlacement.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <vector>

IMPLEMENT_DYNAMIC(CEditorWindow, CDialogEx)

CString g_editorFindText;
CString g_editorReplaceText;
int g_editorFindOptions = EDITOR_FIND_FORWARD;
int g_editorFindSeedOn = 1;

namespace {

constexpr UINT kEditCtrlId = 1;
constexpr int kLargeTextBytes = 100000;
constexpr UINT_PTR kToolBarTimer = 1;       // brings the toolbar's buttons up to date
constexpr UINT kToolBarTimerMs = 200;
constexpr const wchar_t* kPlacementSection = L"EditorSize";

// The editor windows that exist, so that the program can close them before it ends.
std::vector<CEditorWindow*>& OpenEditors()
{
    static std::vector<CEditorWindow*> editors;
    return editors;
}

// The find texts all editor windows share come from their texts (the selection or the
// word at the caret seeds them): they are overwritten when the last window goes.
void WipeSharedFindTexts()
{
    WipeEditString(g_editorFindText);
    WipeEditString(g_editorReplaceText);
    for (CString& text : g_EditFindHistory)
        WipeEditString(text);
    g_EditFindHistory.clear();
}

} // namespace

BEGIN_MESSAGE_MAP(CEditorWindow, CDialogEx)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_INITMENUPOPUP()
    ON_REGISTERED_MESSAGE(g_editChangeMsg, &CEditorWindow::OnEditChange)
    ON_BN_CLICKED(IDC_EDITOR_FIND_BUTTON, &CEditorWindow::OnFindButton)
    ON_COMMAND(ID_EDITOR_SAVE, &CEditorWindow::OnFileSave)
    ON_COMMAND(ID_EDITOR_SAVE_DECRYPTED_AS, &CEditorWindow::OnFileSaveDecryptedAs)
    ON_COMMAND(ID_EDITOR_PRINT, &CEditorWindow::OnFilePrint)
    ON_COMMAND(ID_EDITOR_EXIT, &CEditorWindow::OnFileExit)
    ON_COMMAND(ID_EDIT_UNDO, &CEditorWindow::OnEditUndo)
    ON_COMMAND(ID_EDIT_REDO, &CEditorWindow::OnEditRedo)
    ON_COMMAND(ID_EDIT_CUT, &CEditorWindow::OnEditCut)
    ON_COMMAND(ID_EDIT_COPY, &CEditorWindow::OnEditCopy)
    ON_COMMAND(ID_EDIT_PASTE, &CEditorWindow::OnEditPaste)
    ON_COMMAND(ID_EDIT_FIND, &CEditorWindow::OnEditFind)
    ON_COMMAND(ID_EDIT_SELECT_ALL, &CEditorWindow::OnEditSelectAll)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, &CEditorWindow::OnUpdateEditCut)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, &CEditorWindow::OnUpdateEditCopy)
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, &CEditorWindow::OnUpdateEditPaste)
    ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, &CEditorWindow::OnUpdateEditUndo)
    ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, &CEditorWindow::OnUpdateEditRedo)
END_MESSAGE_MAP()

CEditorWindow::CEditorWindow(CWnd* pParent) : CDialogEx(IDD_EDITOR_WINDOW, pParent)
{
}

CEditorWindow::~CEditorWindow()
{
    delete m_pEditCtrl;
    ReleaseTextBuffer();
}

void CEditorWindow::ReleaseTextBuffer()
{
    if (m_pTextBuffer) {
        ::SecureZeroMemory(m_pTextBuffer, static_cast<size_t>(m_nTextSize));
        delete[] m_pTextBuffer;
    }
    m_pTextBuffer = nullptr;
}

void CEditorWindow::SetTextBuffer(const BYTE* pData, int nSize)
{
    ReleaseTextBuffer();
    m_nTextSize = 0;
    if (nSize < 0 || (nSize > 0 && !pData))
        return;
    m_pTextBuffer = new BYTE[static_cast<size_t>(nSize) + 1];
    if (nSize)
        std::memcpy(m_pTextBuffer, pData, static_cast<size_t>(nSize));
    m_nTextSize = nSize;
}

BOOL CEditorWindow::CreateModeless(CWnd* pParent)
{
    if (!pParent)
        pParent = CWnd::FromHandle(::GetDesktopWindow());
    if (!Create(IDD_EDITOR_WINDOW, pParent))
        return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CEditorWindow::CloseAll()
{
    // A copy: each window takes itself out of the list as it goes.
    const std::vector<CEditorWindow*> editors = OpenEditors();
    for (CEditorWindow* pEditor : editors)
        if (std::find(OpenEditors().begin(), OpenEditors().end(), pEditor) != OpenEditors().end())
            pEditor->OnCancel();
    return OpenEditors().empty();
}

void CEditorWindow::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EDITOR_FIND_TEXT, m_wndFindEdit);
    DDX_Control(pDX, IDC_EDITOR_FIND_BUTTON, m_wndFindButton);
}

BOOL CEditorWindow::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    OpenEditors().push_back(this);
    CreateToolBar();
    HCURSOR oldCursor = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    m_bModified = 0;
    RestoreWindowPlacement(this, kPlacementSection, TRUE);

    CRect client;
    GetClientRect(&client);
    m_pEditCtrl = new CCustomEditCtrl;
    if (!m_pEditCtrl->CreateEditWindow(WS_CHILD | WS_VISIBLE,
                                       CRect(0, m_nToolBarHeight, client.Width(), client.Height()), this,
                                       kEditCtrlId)) {
        ::SetCursor(oldCursor);
        return -1;
    }
    PlaceFindRow(client.Width(), 6);
    SetEditorFont();
    m_pEditCtrl->SetToolTipsOn(TRUE);
    m_pEditCtrl->SetOutliningOn(TRUE);
    m_pEditCtrl->SetOutlineParsingOn(TRUE);
    m_pEditCtrl->ShowOutlineMargin(TRUE, 20);
    m_pEditCtrl->ShowLineNumberMargin(TRUE, 30);
    m_pEditCtrl->SetAutoOutlining(FALSE);

    // The opener decrypted the text just now, under the key that is current.
    m_openedKeyPrint = CurrentFileKeyPrint();
    LoadText();
    // A damaged text is for reading (and Save Decrypted As) only; the title says why.
    if (m_bSourceDamaged) {
        m_pEditCtrl->SetReadOnly(TRUE);
        CString title;
        GetWindowText(title);
        SetWindowText(title + L" (damaged, read-only)");
    }
    RememberSavedText();
    m_bModified = 0;
    ApplyScheme();
    // The editor sets no line marks: a double-click in the sidebar only selects, and
    // no marks are left from anything before.
    m_pEditCtrl->SetToggleMarksByDblClick(FALSE);
    m_pEditCtrl->ClearLineMarks();
    if (m_nSchemeId && !m_bLargeText) {
        m_pEditCtrl->SetAutoOutlining(TRUE);
        m_pEditCtrl->OutlineRange(-1, -1);
    } else {
        m_pEditCtrl->ShowOutlineMargin(TRUE, 5);
    }
    m_pEditCtrl->HideCaret();
    SetTimer(kToolBarTimer, kToolBarTimerMs);
    ::SetCursor(oldCursor);
    return TRUE;
}

void CEditorWindow::CreateToolBar()
{
    if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, CRect(0, 0, 0, 0),
                               AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_EDITOR_TOOLBAR))
        return;
    m_wndToolBar.ShowWindow(SW_SHOW);
    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY);
    // The toolbar takes the top row; the rest of the client area is the editor's.
    m_nToolBarHeight = m_wndToolBar.GetBarHeight();
    CRect client;
    GetClientRect(&client);
    m_wndToolBar.MoveWindow(0, 0, client.Width(), m_nToolBarHeight);
}

void CEditorWindow::PlaceFindRow(int cx, int nButtonRight)
{
    if (!m_wndFindEdit.m_hWnd || !m_wndFindButton.m_hWnd)
        return;
    CRect edit, button;
    m_wndFindEdit.GetClientRect(&edit);
    m_wndFindButton.GetClientRect(&button);
    const int height = std::min(m_nToolBarHeight, edit.Height());
    m_wndFindEdit.MoveWindow(cx - button.Width() - edit.Width() - 10, 0, edit.Width(), height);
    m_wndFindButton.MoveWindow(cx - button.Width() - nButtonRight, 0, button.Width(), height);
    if (m_wndToolBar.m_hWnd)
        m_wndToolBar.MoveWindow(0, 0, std::max(0, cx - button.Width() - edit.Width() - 15), m_nToolBarHeight);
}

void CEditorWindow::SetEditorFont()
{
    LOGFONTW logFont{};
    {
        CClientDC dc(this);
        HGDIOBJ current = ::GetCurrentObject(dc.GetSafeHdc(), OBJ_FONT);
        ::GetObjectW(current, sizeof logFont, &logFont);
    }
    lstrcpynW(logFont.lfFaceName, L"Courier New", LF_FACESIZE);
    logFont.lfWidth = 0;
    logFont.lfEscapement = 0;
    logFont.lfOrientation = 0;
    logFont.lfWeight = FW_NORMAL;
    logFont.lfItalic = logFont.lfUnderline = logFont.lfStrikeOut = FALSE;
    if (m_font.CreateFontIndirect(&logFont))
        m_pEditCtrl->SetFont(m_font, TRUE);
}

void CEditorWindow::LoadText()
{
    if (m_pTextBuffer) {
        // The copy goes through a memory file, which wipes its own bytes; the window's
        // copy is wiped and dropped at once.
        CMemFile file;
        try {
            file.Write(m_pTextBuffer, static_cast<UINT>(m_nTextSize));
            file.SeekToBegin();
            m_pEditCtrl->LoadTextFromFile(file);
        } catch (CException* e) {
            e->ReportError();
            e->Delete();
        }
        file.Close();
        m_bLargeText = m_nTextSize > kLargeTextBytes;
        ReleaseTextBuffer();
        SetWindowText(L"Secure File: [" + CString(::PathFindFileNameW(m_strFileName)) + L"]");
    } else if (!m_bNoFileLoad && !m_strFileName.IsEmpty()) {
        m_pEditCtrl->LoadTextFile(m_strFileName);
        SetWindowText(m_strFileName);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (::GetFileAttributesExW(m_strFileName, GetFileExInfoStandard, &data)) {
            ULONGLONG size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            m_bLargeText = size > static_cast<ULONGLONG>(kLargeTextBytes);
        }
    }
    m_pEditCtrl->SetModified(FALSE);
}

void CEditorWindow::ApplyScheme()
{
    m_pEditCtrl->SetTagOutlining(FALSE);
    if (m_strFileName.IsEmpty())
        return;
    EditorScheme scheme = FindEditorScheme(m_strFileName);
    if (!scheme.nResourceId)
        return;
    m_nSchemeId = scheme.nResourceId;
    CString settings = LoadEditorSchemeText(scheme.nResourceId);
    if (!settings.IsEmpty())
        m_pEditCtrl->LoadLanguageSettingsFromText(settings);
    if (scheme.bTags) {
        m_pEditCtrl->m_bTagColoring = TRUE;
        m_pEditCtrl->SetTagOutlining(TRUE);
    }
}

void CEditorWindow::OnSize(UINT nType, int cx, int cy)
{
    CDialogEx::OnSize(nType, cx, cy);
    if (m_pEditCtrl && m_pEditCtrl->m_hWnd)
        m_pEditCtrl->SetWindowPos(nullptr, 0, 0, cx, std::max(0, cy - m_nToolBarHeight),
                                  SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!m_wndFindEdit.m_hWnd || !m_wndFindButton.m_hWnd)
        return;
    CRect edit, button;
    m_wndFindEdit.GetClientRect(&edit);
    m_wndFindButton.GetClientRect(&button);
    if (m_wndToolBar.m_hWnd)
        m_wndToolBar.SetWindowPos(nullptr, 0, 0, std::max(0, cx - button.Width() - edit.Width() - 15),
                                  m_nToolBarHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_wndFindEdit.SetWindowPos(nullptr, cx - button.Width() - edit.Width() - 10, 0, 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_wndFindButton.SetWindowPos(nullptr, cx - button.Width() - 4, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CEditorWindow::OnEraseBkgnd(CDC* pDC)
{
    return CDialogEx::OnEraseBkgnd(pDC);
}

void CEditorWindow::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kToolBarTimer) {
        m_wndToolBar.UpdateButtons(this);
        return;
    }
    CDialogEx::OnTimer(nIDEvent);
}

void CEditorWindow::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu)
{
    if (!bSysMenu)
        AfxUpdateMenuItems(pPopupMenu, this, FALSE);
}

LRESULT CEditorWindow::OnEditChange(WPARAM, LPARAM)
{
    m_bModified = 1;
    return 0;
}

BOOL CEditorWindow::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message != WM_KEYDOWN)
        return CDialogEx::PreTranslateMessage(pMsg);
    const BOOL inFind = m_wndFindEdit.m_hWnd && pMsg->hwnd == m_wndFindEdit.m_hWnd;
    const BOOL ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const WPARAM key = pMsg->wParam;
    // Escape closes the window wherever the focus is (the edit control keeps every key
    // for itself, so the dialog's own Escape reaches only the find box and the button).
    if (key == VK_ESCAPE) {
        OnCancel();
        return TRUE;
    }
    if (key == VK_F3 && (inFind || !ctrl)) {
        OnFindButton();
        return TRUE;
    }
    if (ctrl) {
        // Save and Print work everywhere, as their menu captions promise.
        if (key == 'S') {
            OnFileSave();
            return TRUE;
        }
        if (key == 'P') {
            OnFilePrint();
            return TRUE;
        }
    }
    if (ctrl && !inFind) {
        switch (key) {
        case 'A': OnEditSelectAll(); return TRUE;
        case 'C': OnEditCopy(); return TRUE;
        case 'V': OnEditPaste(); return TRUE;
        case 'X': OnEditCut(); return TRUE;
        case 'Y': OnEditRedo(); return TRUE;
        case 'Z': OnEditUndo(); return TRUE;
        case 'F':
        case VK_F3: OnEditFind(); return TRUE;
        default: break;
        }
    }
    return CDialogEx::PreTranslateMessage(pMsg);
}

void CEditorWindow::OnOK()
{
    // Enter never closes the window: in the find box it searches.
    if (m_wndFindEdit.m_hWnd && ::GetFocus() == m_wndFindEdit.m_hWnd)
        OnFindButton();
}

BOOL CEditorWindow::AskToSaveChanges()
{
    if (!m_bModified)
        return TRUE;
    CString question;
    question.Format(L"The text of %s has been changed.\nSave the changes before closing?",
                    static_cast<LPCWSTR>(CString(::PathFindFileNameW(m_strFileName))));
    switch (MessageBox(question, L"Secure Text Editor", MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return SaveText();
    case IDNO: return TRUE;
    default: return FALSE;
    }
}

void CEditorWindow::OnCancel()
{
    if (!AskToSaveChanges())
        return;
    SaveWindowPlacement(this, kPlacementSection, TRUE);
    DestroyWindow();
}

void CEditorWindow::WipeDecryptedData()
{
    // Clipboard data this window put there (from the editor or the find box) goes too.
    HWND owner = ::GetClipboardOwner();
    if (owner && ((m_pEditCtrl && owner == m_pEditCtrl->m_hWnd) || owner == m_wndFindEdit.m_hWnd ||
                  owner == m_hWnd) &&
        ::OpenClipboard(m_hWnd)) {
        ::EmptyClipboard();
        ::CloseClipboard();
    }
    if (m_pEditCtrl)
        m_pEditCtrl->WipeText();
    if (m_wndFindEdit.m_hWnd) {
        // Blanks over the box's own copy of the text first: emptying it alone leaves the
        // characters in its buffer.
        m_wndFindEdit.SetWindowText(CString(L' ', m_wndFindEdit.GetWindowTextLength()));
        m_wndFindEdit.SetWindowText(L"");
    }
    ReleaseTextBuffer();
    ::SecureZeroMemory(m_savedDigest, sizeof m_savedDigest);
}

void CEditorWindow::OnDestroy()
{
    auto& editors = OpenEditors();
    editors.erase(std::remove(editors.begin(), editors.end(), this), editors.end());
    KillTimer(kToolBarTimer);
    WipeDecryptedData();
    if (editors.empty())
        WipeSharedFindTexts();
    CDialogEx::OnDestroy();
}

void CEditorWindow::PostNcDestroy()
{
    CDialogEx::PostNcDestroy();
    delete this;
}
