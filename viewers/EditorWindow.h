// CEditorWindow: the secure text editor, a modeless top-level window (dialog 328) that
// shows one text in the program's edit control, coloured and outlined by the syntax
// scheme of its file name's extension, with a toolbar, a find box, the editor menu and
// its keys. It remembers its size and place under "EditorSize".
//
// The text comes in memory (SetTextBuffer; the copy is wiped once loaded) or, without a
// buffer and with m_bNoFileLoad clear, from the plain file m_strFileName. Save writes it
// back where it came from (m_strSourcePath, encrypted again when m_bSourceEncrypted). A
// text from a damaged file (m_bSourceDamaged: its data failed its check) is shown
// read-only and Save never writes it over the file, which its recovery record may still
// restore.
// Save keeps the line ends the text was read with and writes nothing for an unchanged
// text. Closing (the close box, Exit, Escape wherever the focus is) asks before
// discarding changes; everything decrypted the window holds (the control's text, its undo
// history, clipboard data it put there) is wiped on close, and the find texts the windows
// share (taken from the text) with the last window.
// The window deletes itself when destroyed; the opener keeps no pointer.
#pragma once

#include "framework/Button.h"
#include "framework/ClassicToolBar.h"
#include "framework/Dialog.h"
#include "framework/Edit.h"
#include "framework/gdi/Font.h"
#include "viewers/SecureTextSave.h"

class CCmdTarget;
class CCmdUI;
class CCustomEditCtrl;

// Shared by every editor window (UI thread only).
extern CString g_editorFindText;      // written from the find box before each search
extern CString g_editorReplaceText;   // for the replace modes of FindInText; nothing fills it
extern int g_editorFindOptions;       // 1: forward, any case, any part of a word
extern int g_editorFindSeedOn;        // 0: GetFindSeed leaves the find text alone

// Option bits of FindInText.
enum : int {
    EDITOR_FIND_FORWARD = 0x1,
    EDITOR_FIND_WHOLE_WORD = 0x2,
    EDITOR_FIND_MATCH_CASE = 0x4,
    EDITOR_FIND_REPLACE_NEXT = 0x10,
    EDITOR_FIND_REPLACE_ALL = 0x20,
};

class CEditorWindow : public CDialogEx {
    DECLARE_DYNAMIC(CEditorWindow)
public:
    explicit CEditorWindow(CWnd* pParent = nullptr);
    ~CEditorWindow() override;
    CEditorWindow(const CEditorWindow&) = delete;
    CEditorWindow& operator=(const CEditorWindow&) = delete;

    // Copies the text's bytes (UTF-16 LE with or without byte-order mark, or ANSI).
    void SetTextBuffer(const BYTE* pData, int nSize);
    // Creates the window (the desktop as parent when none is given) and shows it.
    BOOL CreateModeless(CWnd* pParent = nullptr);
    // Closes every open editor window as its close box does (a changed text is asked
    // about first); FALSE when the user kept one open.
    static BOOL CloseAll();

    // Search (bits above): a replace mode or a search that selects the match.
    virtual BOOL FindInText(LPCWSTR lpszText, int nOptions);
    virtual void OnFindOption(int /*nValue*/) {}
    // The selection on one line (tabs as spaces) or the word at the caret, into text.
    virtual void GetFindSeed(CString& text);

    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    CCustomEditCtrl* GetEditCtrl() const { return m_pEditCtrl; }
    // Whether a handed-over text is still held (it is wiped and dropped once loaded).
    BOOL HasTextBuffer() const { return m_pTextBuffer != nullptr; }
    BOOL IsModified() const { return m_bModified; }
    // The scheme resource the window loaded (0: none).
    UINT GetSchemeId() const { return m_nSchemeId; }
    int GetToolBarHeight() const { return m_nToolBarHeight; }
    CToolBar& GetToolBar() { return m_wndToolBar; }
    CEdit& GetFindEdit() { return m_wndFindEdit; }

    // Save writes the text back (nothing when it is as loaded or last saved); FALSE (the
    // user told why, the window still modified) when it cannot.
    BOOL SaveText();

    int m_bNoFileLoad = 0;
    CString m_strFileName;        // display name: title, scheme, Save As and print names
    CString m_strSourcePath;      // the file the text came from; empty: none to save to
    BOOL m_bSourceEncrypted = FALSE;
    BOOL m_bSourceDamaged = FALSE;    // set by the opener: the text does not match its CRC
    CCmdTarget* m_pOwner = nullptr;   // the document that opened the window (not owned)

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void PostNcDestroy() override;

    void OnSize(UINT nType, int cx, int cy);
    BOOL OnEraseBkgnd(CDC* pDC);
    void OnTimer(UINT_PTR nIDEvent);
    void OnDestroy();
    void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    LRESULT OnEditChange(WPARAM, LPARAM);
    void OnFindButton();
    void OnFileSave();
    void OnFileSaveDecryptedAs();
    void OnFilePrint();
    // Closes the window as its close box does (asking first when the text was changed).
    void OnFileExit() { OnCancel(); }
    void OnEditUndo();
    void OnEditRedo();
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnEditFind();
    void OnEditSelectAll();
    void OnUpdateEditCut(CCmdUI* pCmdUI);
    void OnUpdateEditCopy(CCmdUI* pCmdUI);
    void OnUpdateEditPaste(CCmdUI* pCmdUI);
    void OnUpdateEditUndo(CCmdUI* pCmdUI);
    void OnUpdateEditRedo(CCmdUI* pCmdUI);

private:
    // Steps of OnInitDialog.
    void CreateToolBar();
    void PlaceFindRow(int cx, int nButtonRight);
    void SetEditorFont();
    void LoadText();
    void ApplyScheme();
    // Remembers (a digest of) the text as it stands, the state Save compares with.
    void RememberSavedText();
    // Wipes what the window holds of the text before it goes.
    void WipeDecryptedData();
    void ReleaseTextBuffer();
    // The "do you want to save" question of a modified window; FALSE: stay open.
    BOOL AskToSaveChanges();

    CCustomEditCtrl* m_pEditCtrl = nullptr;
    CToolBar m_wndToolBar;
    int m_nToolBarHeight = 0;
    CFont m_font;
    BYTE* m_pTextBuffer = nullptr;
    int m_nTextSize = 0;
    int m_bModified = 0;
    CEdit m_wndFindEdit;
    CButton m_wndFindButton;
    UINT m_nSchemeId = 0;
    BOOL m_bLargeText = FALSE;
    BOOL m_bPrintConfirmed = FALSE;   // the user accepted printing decrypted text once
    BYTE m_savedDigest[32] = {};      // SHA-256 of the text as loaded or last saved
    FileKeyPrint m_openedKeyPrint{};  // (a digest of) the file key the text was read under

    DECLARE_MESSAGE_MAP()
};
