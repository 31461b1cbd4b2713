// CCodeEditCtrl: a window that holds, lays out, edits and paints one Unicode text with its
// own caret, two child scroll bars, line-number margin and syntax colouring.
//
// The text and its row and column arithmetic are the window-free CCodeTextModel it
// derives from; the colour tables (CCodeSyntaxColoring) and the undo history
// (CCodeUndoHistory) are window-free classes it owns. The class adds the geometry
// (offsets to client points and back), the caret, the editing primitives every change
// goes through, and the painting.
//
// Conventions:
// - An operation that refuses calls NotifyOperationFailed with a code and returns FALSE
//   with nothing changed. The code's high bits group it: 0x10000000 line length,
//   0x20000000 nothing to delete, 0x40000000 read-only, 0x80000000 clipboard.
// - Veto hooks (May...) return TRUE here and notification hooks (On...) do nothing;
//   subclasses override them.
// - Every text change ends with OnTextChanged, which sends g_editChangeMsg
//   ("MYMFC_ON_EDITCHANGE", wParam and lParam 0) to the parent window.
// - Colours are COLORREF values; CODE_EDIT_DEFAULT_COLOR (-1) means the default: the
//   system window and window-text colours for the back and text colours.
// - The control repaints only through its redraw operations, and every paint goes
//   through NewMemDC.
// - Mouse handlers take the pointer's place and the Ctrl key from their message (its
//   point and MK_CONTROL); what needs the place between mouse messages (the cursor, the
//   tooltip's text, the autoscroll timer) takes the point of the last one the control
//   received. Key handlers read the keys' state with GetKeyState.
#pragma once

#include "editctrl/CodeOutlineNode.h"
#include "editctrl/CodeSyntaxColoring.h"
#include "editctrl/CodeTextModel.h"
#include "editctrl/CodeUndoHistory.h"
#include "framework/gdi/Font.h"
#include "framework/OleDataObject.h"
#include "framework/ScrollBar.h"
#include "framework/Wnd.h"

#include <commctrl.h>

#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

class CArchive;
class CFile;
struct CPrintInfo;
class CCodeEditCtrlDropTarget;
class CCodeEditMarker;
class CCodeLineColorMarker;
class CCodeOutlineNode;
class CCodeOutlineParser;

// Process-wide state shared by every edit control (UI thread only).
extern const UINT g_editChangeMsg;     // registered "MYMFC_ON_EDITCHANGE"
extern BOOL g_overwriteMode;           // FALSE: insert mode
extern UINT g_editCodeTextFormat;      // registered "CODE_TEXT", 0 until a control is initialised
extern const CString g_editNewLine;    // "\n"
extern const CString g_editCrLf;       // "\r\n"
extern CString g_editToolTipText;      // the text the tooltip shows now

// Refusal codes given to NotifyOperationFailed by the operations of this class.
enum : DWORD {
    EDIT_FAIL_NOTHING_TO_UNDO = 0x1,
    EDIT_FAIL_NOTHING_TO_REDO = 0x2,
    EDIT_FAIL_CARET_AT_START = 0x10,
    EDIT_FAIL_CARET_AT_END = 0x20,
    EDIT_FAIL_NO_ROW_ABOVE = 0x40,
    EDIT_FAIL_NO_ROW_BELOW = 0x80,
    EDIT_FAIL_PAGE_UP = 0x100,
    EDIT_FAIL_PAGE_DOWN = 0x200,
    EDIT_FAIL_HOME_IN_EMPTY_TEXT = 0x400,
    EDIT_FAIL_WORD_RIGHT = 0x800,
    EDIT_FAIL_WORD_LEFT = 0x1000,
    EDIT_FAIL_INDENT_STOP = 0x2000,
    EDIT_FAIL_COPY = 0x40000,
    EDIT_FAIL_NO_SELECTION = 0x100000,
    EDIT_FAIL_SELECT = 0x200000,
    EDIT_FAIL_INDENT = 0x400000,
    EDIT_FAIL_DROP = 0x800000,
    EDIT_FAIL_TAB_LINE_TOO_LONG = 0x10004000,
    EDIT_FAIL_JOINED_LINE_TOO_LONG = 0x10008000,
    EDIT_FAIL_LINE_BROKEN_BEFORE_INSERT = 0x11000000,
    EDIT_FAIL_DELETE_AT_END = 0x20010000,
    EDIT_FAIL_READ_ONLY_OVERWRITE = 0x40000004,
    EDIT_FAIL_READ_ONLY_PASTE = 0x40020000,
    EDIT_FAIL_CLIPBOARD_PASTE = 0x80020000,
    EDIT_FAIL_CLIPBOARD_CUT = 0x80100000,
};

// Selection actions of SelectByAction: the caret movement that extends the selection.
enum : int {
    EDIT_SELECT_WORD_LEFT = 0,
    EDIT_SELECT_WORD_RIGHT = 1,
    EDIT_SELECT_LEFT = 2,
    EDIT_SELECT_RIGHT = 3,
    EDIT_SELECT_UP = 4,
    EDIT_SELECT_DOWN = 5,
    EDIT_SELECT_PAGE_UP = 6,
    EDIT_SELECT_PAGE_DOWN = 7,
    EDIT_SELECT_HOME = 8,
    EDIT_SELECT_END = 9,
    EDIT_SELECT_TEXT_START = 10,
    EDIT_SELECT_TEXT_END = 11,
    EDIT_SELECT_ALL = 12,
};

// Registers (once) the window class of the edit controls and gives its name.
void RegisterEditWindowClass(CString& strClassName, LPCWSTR lpszBaseName);

class CCodeEditCtrl : public CWnd, public CCodeTextModel, protected CCodeUndoTarget {
    DECLARE_DYNAMIC(CCodeEditCtrl)
public:
    CCodeEditCtrl();
    ~CCodeEditCtrl() override;
    CCodeEditCtrl(const CCodeEditCtrl&) = delete;
    CCodeEditCtrl& operator=(const CCodeEditCtrl&) = delete;

    CScrollBar* GetScrollBarCtrl(int nBar) const override;

    // --- Virtual operations, in the order of the class's slots ---
    virtual BOOL IsModified() const { return m_undo.IsModified(); }
    // The word around nOffset: [nStart, nEnd); a delimiter gives nStart = its offset + 1
    // and nEnd = its offset.
    virtual BOOL FindWordBounds(int nOffset, const CString& text, int& nStart, int& nEnd, BOOL bFlag);
    virtual int OnUnusedHook() { return 0; }

    // Caret movement. Each refuses with its code (see the enum above) and leaves the caret.
    virtual void GetCaretSize(CSize& size) const;
    virtual BOOL ToggleOverwriteMode();
    virtual BOOL MoveCaretLeft(BOOL bRedraw);
    virtual BOOL MoveCaretRight(BOOL bRedraw);
    virtual BOOL MoveCaretUp(BOOL bKeepColumn, BOOL bRedraw);
    virtual BOOL MoveCaretDown(BOOL bKeepColumn, BOOL bRedraw);
    virtual BOOL MoveCaretHome(BOOL bRedraw);
    virtual BOOL MoveCaretEnd(BOOL bRedraw);
    virtual BOOL MoveCaretToTextStart(BOOL bRedraw);
    virtual BOOL MoveCaretToTextEnd(BOOL bRedraw);
    virtual BOOL MoveCaretPageUp(BOOL bRedraw);
    virtual BOOL MoveCaretPageDown(BOOL bRedraw);
    virtual BOOL MoveCaretWordRight(BOOL bRedraw);
    virtual BOOL MoveCaretWordLeft(BOOL bRedraw);
    virtual BOOL MoveCaretToPrevIndentStop();
    virtual void OnCaretMoved() {}
    // Scrolls SB_HORZ (columns) or SB_VERT (visible rows) by a scroll-bar code; FALSE
    // when nothing moved.
    virtual BOOL ScrollTo(int nBar, UINT nCode, int nPos);
    virtual BOOL RecalcLayout();
    virtual BOOL LayoutScrollBars(CRect& rectEdit);
    // Moves the caret to nOffset's row keeping the desired column; FALSE when the offset
    // already lies at or past it.
    virtual BOOL MoveCaretToDesiredColumn(int nOffset, BOOL bRedraw);
    // Widens the line-number margin to the line count's digits; TRUE when it changed.
    virtual BOOL UpdateLineNumberMarginWidth(CDC* pDC);

    // Editing primitives. An offset of -1 means the caret.
    virtual BOOL InsertChar(wchar_t ch, BOOL bRedraw);
    virtual BOOL InsertText(LPCWSTR lpszText, int nOffset, BOOL bRedraw, BOOL bWithoutUndo, BOOL bShiftMarkers,
                            BOOL bLink, BOOL bNoAutoLineBreak);
    virtual BOOL InsertColumnText(LPCWSTR lpszText, int nOffset, BOOL bRedraw, BOOL bWithoutUndo,
                                  BOOL bShiftMarkers, BOOL bLink);
    virtual BOOL InsertNewLine(BOOL bRedraw, BOOL bLink, int nOffset, BOOL bMoveCaret);
    virtual BOOL InsertTab(BOOL bRedraw);
    virtual BOOL DeleteChar(BOOL bRedraw, BOOL bLink);
    // `lineEnds`, when given, receives the ends of the text's breaks (CCodeTextModel::NormalizeText).
    virtual BOOL NormalizeInsertedText(CString& text, std::vector<BYTE>* lineEnds);
    virtual BOOL InsertLineBreak(BOOL bLink, int nOffset, BOOL bMoveCaret);
    virtual CString& MakeLineBreakText(CString& text, int nOffset);
    // Row bookkeeping of a deletion about to happen and of an insertion; the row count
    // and the first visible row are kept by the text model itself.
    virtual void OnTextDeleting(int nStart, int nEnd, LPCWSTR lpszText);
    virtual void OnTextInserted(int nOffset, const CString& text, BOOL bShiftMarkers);

    virtual BOOL MayInsertText(const CString& /*text*/, int /*nOffset*/) { return TRUE; }
    virtual BOOL MayDeleteText(int /*nOffset*/, const CString& /*text*/) { return TRUE; }
    virtual void OnTextChanged(int nOffset, const CString& text, BOOL bInserted);
    virtual void SetOverwriteMode(BOOL bOverwrite) { g_overwriteMode = bOverwrite; }
    BOOL IsOverwriteMode() const override { return g_overwriteMode; }

    // Undo and redo, kept by the window-free history (m_undo); the control adds the
    // refusal codes, the caret and the redraw. A step undoes or redoes one action and
    // the actions linked to it.
    virtual BOOL HasUndoStep() const { return m_undo.HasUndoStep(); }
    virtual BOOL HasRedoStep() const { return m_undo.HasRedoStep(); }
    virtual BOOL UndoStep(BOOL bMoveCaret, BOOL bRedraw);
    virtual BOOL RedoStep(BOOL bMoveCaret, BOOL bRedraw);
    // Appends an action the list takes over; FALSE (and the action deleted) when refused.
    virtual BOOL AddUndoAction(CODE_EDIT_UNDO_ACTION* pAction) { return m_undo.Add(pAction); }
    virtual BOOL AddCustomUndoAction(CODE_BASE_UNDO_DATA* pData, int nType, BOOL bOwnsData)
    {
        return m_undo.AddCustom(pData, nType, bOwnsData);
    }
    // A typed character, merged into the last action while a word is typed on.
    virtual BOOL RecordTypedChar(wchar_t ch, int nType, int nOffset, BOOL bInserted)
    {
        return m_undo.RecordTypedChar(ch, nType, nOffset, bInserted, m_nPrevKey);
    }
    virtual BOOL RecordTextChange(const CString& text, int nType, int nOffset, BOOL bInserted, BOOL bLink)
    {
        return m_undo.RecordTextChange(text, nType, nOffset, bInserted, bLink);
    }
    virtual BOOL UndoHookReturnsTrue() { return TRUE; }
    virtual void UndoHookEmpty() {}
    BOOL MayAddUndoAction(CODE_EDIT_UNDO_ACTION* /*pAction*/) override { return TRUE; }
    void OnUndoActionRemoved(CODE_EDIT_UNDO_ACTION* /*pAction*/) override {}
    BOOL ApplyUndoAction(CODE_EDIT_UNDO_ACTION* pAction, BOOL bUndo, BOOL bMoveCaret) override;
    virtual void ClearUndoList() { m_undo.Clear(); }

    virtual void SetCurrentOperation(int nCode) { m_undo.SetCurrentOperation(nCode); }
    virtual int GetCurrentOperation() const { return m_undo.GetCurrentOperation(); }

    // Extends the selection by one of the EDIT_SELECT_ movements.
    virtual BOOL SelectByAction(int nAction);
    // Removes the selection; with bCaretToLowerEnd (and not bKeepCaret) the caret goes to
    // the selection's lower end. FALSE when there was none.
    virtual BOOL ClearSelection(BOOL bCaretToLowerEnd, BOOL bKeepCaret, BOOL bRedraw);
    // Block indent (TRUE) or unindent of the selected lines, one undo action.
    virtual BOOL IndentSelection(BOOL bIndent);

    // Selection. nStart -1 removes it; nEnd -1 is the text end.
    virtual BOOL SetSelectionAndRedraw(int nStart, int nEnd, BOOL bKeepCaret);
    virtual BOOL SetSelection(int nStart, int nEnd, BOOL bKeepCaret, BOOL bRedraw);
    virtual BOOL CopySelection();
    virtual BOOL CutSelection();
    // Pastes at nOffset (-1: the caret), replacing the selection.
    virtual BOOL PasteFromClipboard(int nOffset);
    virtual BOOL DeleteSelectionText();
    virtual BOOL IsPasteAllowed() const;
    virtual BOOL IsCopyAllowed() const;
    virtual BOOL IsCutAllowed() const;
    virtual BOOL CanIndentSelection(BOOL bIndent);

    // Painting
    virtual void DrawContent(CDC* pDC, LPCRECT lpClip);
    // Rows of absolute indexes nFirst to nLast; nLast 0 is one row, -1 the whole window.
    virtual void RedrawRows(int nFirst, int nLast);
    virtual void RedrawRange(int nOffset1, int nOffset2);
    virtual void ComputeTabWidth(CDC* pDC);
    virtual void DrawBackground(CDC* pDC);
    virtual void DrawText(CDC* pDC);
    virtual void DrawSidebar(CDC* pDC, const CRect& rect);
    virtual void DrawLineNumberMargin(CDC* pDC, const CRect& rect);
    virtual void FillOutlineMargin(CDC* pDC, const CRect& rect);
    virtual void DrawLineNumber(CDC* pDC, const CRect& rect, int nRow);
    virtual void DrawBorder(CDC* pDC, const CRect& rect);

    // Printing: BeginPrintJob, RenderPrintPage for pages 1, 2, ... while
    // pInfo->m_bContinuePrinting, then EndPrintJob. pDC->IsPrinting() must be set.
    virtual BOOL BeginPrintJob(CDC* pDC, CPrintInfo* pInfo);
    virtual void EndPrintJob(CDC* pDC, CPrintInfo* pInfo);
    virtual void RenderPrintPage(CDC* pDC, CPrintInfo* pInfo);
    virtual void OnPrintPageHookA(CDC* /*pDC*/, CPrintInfo* /*pInfo*/) {}
    virtual void OnPrintPageHookB(CDC* /*pDC*/, CPrintInfo* /*pInfo*/) {}

    // Colours of text
    virtual BOOL GetWordColors(const CString& word, COLORREF& clrText, COLORREF& clrBack, int nOffset);
    virtual void AdjustCharColor(wchar_t /*ch*/, int /*nOffset*/, COLORREF& /*clrText*/, COLORREF& /*clrBack*/) {}
    virtual BOOL GetCustomTextColors(int /*nOffset*/, int /*nWordEnd*/, COLORREF& /*clrText*/, COLORREF& /*clrBack*/,
                                     BOOL /*bColored*/)
    {
        return FALSE;
    }
    virtual void ClearSyntaxColoring() { m_syntax.ClearSyntaxColoring(); }

    // Symbols: texts drawn as images of the symbol image list.
    virtual BOOL DrawCustomRun(CDC* /*pDC*/, const CRect& /*rect*/, const CODE_EDIT_SYM_DEF& /*symbol*/) { return FALSE; }
    virtual BOOL FindSymbolAt(const CString& text, int nOffset, int nEnd, wchar_t ch, CODE_EDIT_SYM_DEF& symbol,
                              int& nExtraLength, BOOL bForward);
    // Characters beyond the first of the symbol at (bForward) or before nOffset; 0 when none.
    virtual int GetSymbolLengthAt(const CString& text, int nOffset, BOOL bForward);

    virtual BOOL MayMoveMarker(CCodeEditMarker* /*pMarker*/) { return TRUE; }
    virtual BOOL MayDeleteMarker(CCodeEditMarker* /*pMarker*/) { return TRUE; }
    virtual BOOL MarkerHookReturnsTrue() { return TRUE; }
    virtual BOOL MayRemoveMarker(CCodeEditMarker* /*pMarker*/) { return TRUE; }
    virtual void OutlineHookA(CCodeOutlineNode* /*pNode*/) {}
    virtual void OutlineHookB(CCodeOutlineNode* /*pNode*/) {}

    // Outline: foldable blocks found by the parser, collapsed and expanded by the user.
    virtual CCodeOutlineParser* MakeOutlineParser();
    virtual void ApplyOutlineChanges(CODE_EDIT_OUTLINE_CHANGES* pChanges, BOOL bRedraw);
    // Re-parses after an edit of [nStart, nStart + nLength) (nLength 0: a deletion at nStart).
    virtual void ReparseOutlineRange(int nStart, int nLength, BOOL bRedraw);
    // The tree follows nEnd - nStart characters inserted at nStart.
    virtual void OnOutlineTextInserted(int nStart, int nEnd);
    // The tree follows [nStart, nEnd) about to be deleted.
    virtual void OnOutlineTextDeleted(int nStart, int nEnd);
    // The label box of a collapsed block drawn at (x, y): its size, kept in the node.
    virtual CSize MeasureCollapsedBlock(CDC* pDC, int x, int y, CCodeOutlineNode* pNode);
    virtual void DrawCollapsedBlock(CDC* pDC, CCodeOutlineNode* pNode, COLORREF clrFrame, COLORREF clrBack);
    virtual BOOL ToggleOutlineNode(CCodeOutlineNode* pNode);
    // Collapses or expands the block on the offset's line (a click in the outline margin).
    virtual BOOL ToggleOutlineAt(int nOffset);
    virtual void DrawOutlineMargin(CDC* pDC, const CRect& rect);
    virtual void DrawOutlineNodeBox(CDC* pDC, const CRect& rect, CCodeOutlineNode* pNode, BOOL bLineAbove,
                                    BOOL bLineBelow, BOOL bEndMark);

    // Hyperlinks: the first URL prefix in text[nStart, nEnd) that starts the token or
    // follows a word delimiter, up to the token's last character that is no delimiter.
    virtual BOOL FindHyperlinkInRange(int nStart, int nEnd, CString& strURL, int& nURLOffset);
    // Hands the URL to the shell's default action once the user agreed; TRUE when it started.
    virtual BOOL OpenHyperlink(int nOffset, const CString& strURL);
    virtual BOOL HyperlinkHookReturnsTrue() { return TRUE; }
    virtual BOOL AcceptHyperlinkToolTip(int /*nOffset*/, CString& /*text*/) { return TRUE; }
    virtual BOOL AcceptToolTipText(CString& /*text*/) { return TRUE; }

    virtual void NotifyOperationFailed(DWORD /*dwCode*/) {}
    virtual BOOL CreateEditWindow(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    virtual void InitializeControl();
    virtual void RecalcFontMetrics(CDC* pDC);
    virtual void InitDefaultColors();
    virtual void CreateHyperlinkFont();
    virtual void DeleteHyperlinkFont();
    // Draws a run of equally coloured text at rect's top-left; returns its width.
    virtual int DrawTextRun(CDC* pDC, const CString& text, const CRect& rect, int nTabOrigin, COLORREF clrDefaultBack);
    virtual CSize GetTextExtent(CDC* pDC, LPCWSTR lpszText, int nCount);

    // --- Text, caret and geometry ---
    int GetCaretRow() const { return m_nCaretRow; }
    int GetCaretColumn() const { return m_nCaretColumn; }
    int GetCaretOffset() const { return m_nCaret; }
    // The client point of an offset's top-left corner; optionally its (column, row) and
    // the horizontal scroll that would bring it into view.
    BOOL OffsetToPoint(int nOffset, CPoint& point, CPoint* pColumnRow = nullptr, int* pWantedScroll = nullptr);
    // The offset under a client point; -1 outside the text area unless bAllowOutside.
    // With bSnap the point moves to the result's top-left corner.
    int PointToOffset(CPoint& point, BOOL bSnap, BOOL bAllowOutside);
    BOOL IsPointInSelection(int x, int y);
    // Places the caret; FALSE while caret updates are suspended.
    BOOL MoveCaretToOffset(int nOffset, BOOL bScroll, BOOL bRedraw);
    void UpdateLayoutAndScrollBars();
    // One scroll-bar step of a bar; with bRedraw the window is repainted after a scroll.
    BOOL ScrollLineDown(int nBar, BOOL bRedraw);
    BOOL ScrollLineUp(int nBar, BOOL bRedraw);
    BOOL ScrollPageDown(int nBar, BOOL bRedraw);
    BOOL ScrollPageUp(int nBar, BOOL bRedraw);
    BOOL ScrollToStart(int nBar, BOOL bRedraw);
    // Ctrl+Down / Ctrl+Up: one row, the caret kept in view.
    BOOL ScrollLineKeepCaret(BOOL bDown);
    int GetFirstVisibleRow() const { return m_nFirstVisibleRow; }
    int GetFirstVisibleColumn() const { return m_nHScroll; }
    void ShowLineNumberMargin(BOOL bShow, int nWidth);
    const CRect& GetTextArea() const { return m_rectTextArea; }
    int GetRowHeight() const { return m_nRowHeight; }
    void SetReadOnly(BOOL bReadOnly) { m_bReadOnly = bReadOnly; }
    BOOL IsReadOnly() const { return m_bReadOnly; }

    // --- Outline ---
    void SetOutliningOn(BOOL bOn);
    BOOL IsOutliningOn() const { return m_bOutliningOn; }
    void SetOutlineParsingOn(BOOL bOn) { m_bOutlineParsingOn = bOn; }
    void SetAutoOutlining(BOOL bOn) { m_bAutoOutlining = bOn; }
    void ShowOutlineMargin(BOOL bShow, int nWidth);
    // Parses [nStart, nEnd] (-1: the text start, -1: its last character).
    void OutlineRange(int nStart, int nEnd);
    // Expands every collapsed block on the line (1-based).
    void ExpandCollapsedOnLine(int nLine);
    CCodeOutlineNode* FindCollapsedNodeAt(int nOffset);
    CCodeOutlineNode* FindCollapsedNodeInRange(int nFirst, int nLast, BOOL bForward);
    CCodeOutlineNode* FindCollapsedNodeAtPoint(int x, int y, int nOffset);
    // From a row start, the next row not hidden in a collapsed block (offset -1 at the end).
    void AdvanceToNextVisibleRow(int& nRow, int& nVisibleRow, int& nOffset) const;
    BOOL GetCollapsedBlockTextAtPoint(CPoint point, CString& text, BOOL bTrim);
    // Recounts the rows hidden in collapsed blocks after a change of the tree.
    void UpdateHiddenRows(const CODE_EDIT_OUTLINE_CHANGES* pChanges);
    COutlineCasheManager& GetOutlineCacheManager() const { return m_outlineCache; }
    CCodeOutlineNode* GetOutlineRoot() { return &m_outlineRoot; }
    CCodeOutlineParser* GetOutlineParser() const { return m_pOutlineParser; }
    CCodeOutlineNode* GetHotOutlineNode() const { return m_pHotOutlineNode; }
    void SetHotOutlineNode(CCodeOutlineNode* pNode) { m_pHotOutlineNode = pNode; }
    int GetHiddenRowCount() const { return m_nHiddenRows; }

    // Collapsed blocks as the row and column arithmetic sees them.
    BOOL GetCollapsedBlockAt(int nOffset, CollapsedBlock& block) const override;
    BOOL FindCollapsedBlockInRange(int nFirst, int nLast, CollapsedBlock& block) const override;
    BOOL HasCollapsedBlocks() const override;

    // --- Selection ---
    void GetSelectionRange(int& nStart, int& nEnd) const { nStart = m_nSelStart; nEnd = m_nSelEnd; }
    // Up to three rectangles covering the selection (first row, rows between, last row).
    BOOL GetSelectionRects(CRect rects[3]);
    // Deletes the selected text and removes the selection; refused without a selection.
    // (Cutting puts the text on the clipboard first; that comes with the clipboard.)
    BOOL DeleteSelection(BOOL bRedraw, BOOL bToClipboard, BOOL bLink);
    // The selected text as the file holds it: a long line shown as several rows goes
    // whole (CCodeTextModel::GetFileText). In column mode, the block row by row.
    BOOL GetSelectedText(CString& text);
    BOOL GetWordAtOffset(int nOffset, CString& text);
    BOOL GetWordAtPoint(CPoint point, CString& text);
    // Removes leading blank lines (up to the last "\n" among the leading blanks).
    void TrimLeadingBlankLines(CString& text) const;
    // The column block in client coordinates, widened to whole rows when it runs upwards.
    CRect GetColumnBlockRect() const;
    CString& MakeTabText(CString& text, int nDistance) const { return text = TabText(nDistance); }

    // Clipboard
    BOOL InsertFromDataObject(COleDataObject* pData, int nOffset, BOOL bRedraw, BOOL bWithoutUndo,
                              BOOL bShiftMarkers, BOOL bForceNewGroup);
    BOOL PutTextOnClipboard(LPCWSTR lpszText, int nLength = -1);
    HGLOBAL SetClipboardText(LPCWSTR lpszText, UINT nFormat, int nLength, BOOL bAnsi);
    // A NUL-terminated global block of the text (GMEM_DDESHARE), "\n" written as CR LF
    // when asked, in the ANSI code page with bAnsi; null on failure.
    static HGLOBAL MakeClipboardBlock(LPCWSTR lpszText, int nLength, BOOL bLfToCrLf, BOOL bAnsi);

    // Undo
    // Run after the text was saved: the current state becomes the unmodified one.
    void MarkSavePoint() { m_undo.MarkSavePoint(); }
    // The worker of block indent, also used to undo and redo it.
    BOOL IndentLines(int nFirst, int nLast, BOOL bIndent, BOOL bColumnMode, BOOL bUpdateSelection,
                     std::vector<CString>& texts, BOOL bFromUndo);
    int GetUndoActionCount() const { return m_undo.GetActionCount(); }
    void SetModified(BOOL bModified) { m_undo.SetModified(bModified); }

    // --- Text files, find and replace ---
    // Text files are UTF-16 (FF FE) or ANSI, read into the control whole (each line end,
    // CR LF, LF or a lone CR, becoming "\n" and remembered in m_lineEnds) and written back
    // in the form last read with CR LF line ends (a line broken on reading because it was
    // too long, or filled by typing, goes back whole). FALSE when the file cannot be opened or
    // created, or after an error the user has been shown.
    BOOL LoadTextFile(LPCWSTR lpszPath);
    BOOL LoadTextFromFile(CFile& file);
    // Writes the text to a new file beside the path, which takes the path's name only once
    // it is on the drive. FALSE, with nothing shown and the system's reason in
    // GetLastError(), when it could not be made, written, flushed or renamed: an older
    // file under the path is then as it was, and nothing new is left under any name.
    BOOL SaveTextFile(LPCWSTR lpszPath);
    BOOL SaveTextToFile(CFile& file);
    // Writes the text as SaveTextToFile does, but each line with the end it was read with
    // (a line split in two: its end for both halves; new lines after the last: the file's
    // most common end), and a line broken on reading because it was too long whole again;
    // leaves the modified state alone.
    BOOL WriteTextWithLineEnds(CFile& file);
    BOOL IsLoadedAsUnicode() const { return m_bLoadedAsUnicode; }
    // The encoding the next save writes: UTF-16 with byte-order mark (TRUE) or ANSI.
    void SetSaveAsUnicode(BOOL bUnicode) { m_bLoadedAsUnicode = bUnicode; }
    // Overwrites the text, the undo history, the hyperlinks and tooltip texts with zeros
    // and leaves the control empty: for decrypted text the user is done with.
    void WipeText();
    virtual void Serialize(CArchive& ar);
    // Finds the text from the selection (or the caret) on, wrapping at the text's end.
    virtual BOOL FindText(int& nOffset, int& nLength, LPCWSTR lpszText, BOOL bForward, BOOL bMatchCase,
                          BOOL bWholeWord);
    virtual BOOL SearchAndSelect(LPCWSTR lpszText, BOOL bForward, BOOL bMatchCase, BOOL bWholeWord);
    // Replaces the selection when it is a match, then selects the next match.
    virtual BOOL ReplaceNextMatch(LPCWSTR lpszFind, LPCWSTR lpszReplacement, BOOL bForward, BOOL bMatchCase,
                                  BOOL bWholeWord);
    // Each replacement is its own undo step; returns their number.
    virtual int ReplaceAllMatches(LPCWSTR lpszFind, LPCWSTR lpszReplacement, BOOL bForward, BOOL bMatchCase,
                                  BOOL bWholeWord);
    // The caret to the start of a line counted from 1; FALSE when there is no such line.
    virtual BOOL GoToLine(int nLine, BOOL bExpand, BOOL bRedraw);

    // --- Markers (see CodeMarkers.h) ---
    // The markers the control owns, in their order.
    using MarkerPosition = std::list<CCodeEditMarker*>::iterator;
    const std::list<CCodeEditMarker*>& GetMarkers() const { return m_lstMarkers; }
    // Removes the markers of those types on the line when one covers it (FALSE), else adds
    // a marker (TRUE). Line -1 is the caret's row.
    BOOL ToggleLineMarker(int nLine, UINT unType, UINT unData, BOOL bRedraw, int nPriority);
    // Colours -1 are the control's colours; the marker's type is unType plus CODE_MARKER_LINE_COLOR.
    CCodeLineColorMarker* AddLineColorMarker(int nLine, COLORREF clrText, COLORREF clrBack, BOOL bFillRow,
                                             int nFurtherRows, UINT unType, int nPriority);
    // Takes over the marker; null (the marker still the caller's) for a reserved type.
    CCodeEditMarker* AddMarker(CCodeEditMarker* pMarker, int nLine, BOOL bRedraw);
    CCodeEditMarker* InsertMarker(CCodeEditMarker* pMarker, BOOL bRedraw);
    BOOL FindMarkerAtLine(int nLine, CCodeEditMarker*& pMarker, UINT unType);
    // Appends the markers of those types covering the lines; nLast -1 is nFirst.
    int GetMarkersInRange(int nFirst, std::vector<CCodeEditMarker*>& markers, UINT unType, int nLast = -1);
    BOOL RemoveLineMarkers(int nLine, UINT unType, BOOL bRedraw);
    // unType -1 removes every marker.
    void RemoveMarkersOfType(UINT unType, BOOL bRedraw);
    MarkerPosition RemoveMarkerAt(MarkerPosition pos);
    void DeleteAllMarkers();
    virtual CCodeEditMarker* FindMarkerByData(UINT unData);
    virtual int GetMarkersByData(std::vector<CCodeEditMarker*>& markers, UINT unData);
    virtual BOOL GoToMarker(CCodeEditMarker* pMarker);
    virtual BOOL HasMarkers(UINT unType);
    // Markers at or below the row move by nCount rows (negative: up).
    void OnLinesInserted(int nFirst, int nCount);
    // The rows nFirst..nLast are about to be deleted.
    void OnLinesDeleted(int nFirst, int nLast);
    // The sidebar strip of a line's row (the row to the text area's edge with
    // bFullWidth), or the whole sidebar for -1.
    void RedrawMarkerArea(int nLine, BOOL bFullWidth);
    virtual void DrawMarker(CDC* pDC, const CRect& rect, CCodeEditMarker* pMarker);
    virtual BOOL GetLineColorMarkerColors(int nRow, COLORREF& clrText, COLORREF& clrBack);
    virtual BOOL GetHiliteMarkerColors(int nOffset, COLORREF& clrText, COLORREF& clrBack);
    // Fills the rest of a row with the back colour of its line-colour markers that ask for it.
    void FillLineColorTail(CDC* pDC, int nRow, const CRect& rect);
    // The second bookmark look: a framed blue cell in place of a round cyan one.
    void SetMarkerDrawingOption(BOOL bOn) { m_bMarkerDrawingOption = bOn; }

    // --- Language settings and export ---
    // Applies a language-settings text: options, colours, keyword groups, words, colour
    // blocks, outline settings and hyperlink options (elements missing from it leave
    // their settings).
    virtual BOOL LoadLanguageSettingsFromText(LPCWSTR lpszText);
    // The same from a file (ANSI, lines joined); a plain name is looked for beside the program.
    virtual BOOL LoadLanguageSettingsFromFile(LPCWSTR lpszFileName);
    virtual BOOL LoadHyperlinkSettings(const CString& value);
    // The outline block types, escape sequences and matching options of "OUTLINE_DATA";
    // every outline node is deleted (the caller outlines the text again).
    virtual BOOL LoadOutlineSettings(const CString& value);
    // " ", "<" and ">" as HTML entities ("&" stays).
    virtual void EscapeHtmlText(CString& text);
    // "\", "{" and "}" escaped, line feeds as RTF line breaks.
    virtual void EscapeRtfText(CString& text);
    // The selection as an RTF document in its painted colours.
    void BuildRtfText(CString& text);
    void BuildRtfBody(CString& body, std::vector<COLORREF>& table);
    // The caret's line without its line feed; FALSE when it is empty.
    BOOL GetCaretLineText(CString& text);
    void SetCopyAsRtf(BOOL bOn) { m_bCopyAsRtf = bOn; }

    // --- Drag and drop ---
    // The drop target's side: the data offers "CODE_TEXT" or CF_UNICODETEXT.
    virtual DROPEFFECT HandleDragEnter(COleDataObject* pData, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT HandleDragOver(COleDataObject* pData, DWORD dwKeyState, CPoint point);
    virtual void HandleDragLeave();
    // Inserts the data at the point; refused (EDIT_FAIL_DROP) onto the selection, the column
    // block, or outside the text.
    virtual BOOL HandleDrop(COleDataObject* pData, DROPEFFECT dropEffect, CPoint point);
    CCodeEditCtrlDropTarget* GetDropTarget() const { return m_pDropTarget.get(); }

    // --- Painting helpers ---
    COLORREF GetEffectiveTextColor() const;
    COLORREF GetEffectiveBackColor() const;
    BOOL IsDarkBack() const { return m_bDarkBack; }
    // Selects the font to draw with (the hyperlink font when asked and made; on a
    // printer the print font); returns the font selected before.
    HFONT SelectDrawFont(CDC* pDC, BOOL bHyperlink);
    void RedrawOffsetRow(int nOffset);
    void RedrawFromOffsetRow(int nOffset);
    void DocToClient(CPoint& point) const;
    void DocToClient(CRect& rect) const;
    CSize GetTabbedExtent(CDC* pDC, LPCWSTR lpszText, int nCount);
    BOOL IsOffsetSelected(int nOffset, CPoint position, const CRect& rectColumn, int nWidth) const;

    // --- Syntax colouring ---
    void SetWordColor(const CString& word, COLORREF clrText, COLORREF clrBack, BOOL bCaseSensitive)
    {
        m_syntax.SetWordColor(word, clrText, clrBack, bCaseSensitive);
    }
    CODE_EDIT_COLOR_BLOCK* AddColorBlock(const CString& open, const CString& close, BOOL bWholeText, COLORREF clrText,
                                         COLORREF clrBack, BOOL bCaseSensitive, BOOL bWholeWord)
    {
        return m_syntax.AddColorBlock(open, close, bWholeText, clrText, clrBack, bCaseSensitive, bWholeWord);
    }
    void AddColorEscapeSequence(const CString& text) { m_syntax.AddColorEscapeSequence(text); }
    BOOL IsNearColorBlockDelimiter(int nOffset) const { return m_syntax.IsNearColorBlockDelimiter(m_strText, nOffset); }
    void BuildColorAreas(CCodeColorAreas& areas, int a, int b, const CODE_EDIT_COLOR_BLOCK* pSkip, BOOL bRedraw);
    BOOL FindOpenWholeTextBlock(int nOffset, CODE_EDIT_COLOR_BLOCK& block) const
    {
        return m_syntax.FindOpenWholeTextBlock(*this, nOffset, block);
    }
    int FindWholeTextBlockEnd(int nOffset, const CODE_EDIT_COLOR_BLOCK& block) const
    {
        return CCodeSyntaxColoring::FindWholeTextBlockEnd(m_strText, nOffset, block);
    }
    BOOL MatchEscapeSequence(const CString& text, int nPos, BOOL bForward) const
    {
        return m_syntax.MatchEscapeSequence(text, nPos, bForward);
    }
    BOOL FindEnclosingPair(int nOffset, wchar_t chOpen, wchar_t chClose, int& nOpenOffset, int& nCloseOffset) const
    {
        return CCodeSyntaxColoring::FindEnclosingPair(m_strText, nOffset, chOpen, chClose, nOpenOffset, nCloseOffset);
    }
    void SetBackColor(COLORREF color) { m_clrBack = color; }
    void SetTextColor(COLORREF color) { m_clrText = color; }
    // One value each for the focused and the unfocused selection.
    void SetSelectionColors(COLORREF clrText, COLORREF clrBack);

    // --- Symbols and hyperlinks ---
    void SetSymbolSubstitution(BOOL bOn) { m_bSymbolSubstitution = bOn; }
    void AddSymbol(const CODE_EDIT_SYM_DEF& symbol) { m_lstSymbols.push_back(symbol); }
    // The image list of the symbols; the caller keeps owning it.
    void SetSymbolImageList(HIMAGELIST hImages) { m_hSymbolImages = hImages; }
    void AddHyperlink(const CString& strURL, int nOffset);
    void RemoveAllHyperlinks() { m_arrHyperlinks.clear(); }
    // The first hyperlink found at the last paint that covers nOffset (its end included); -1 when none.
    int FindHyperlinkAt(int nOffset) const;
    // The hyperlink under a client point of the text area (the nearest character's); -1 when none.
    int FindHyperlinkAtPoint(CPoint point);
    const std::vector<CODE_EDIT_HYPERLINK_DEF>& GetHyperlinks() const { return m_arrHyperlinks; }
    // "URL\nCTRL + click to follow the link" for the hyperlink under the mouse.
    BOOL GetHyperlinkToolTipText(CString& text);

    // --- Tooltips: the hyperlink or the word under the mouse, while switched on ---
    void SetToolTipsOn(BOOL bOn);
    BOOL IsToolTipsOn() const { return m_bToolTipsOn; }
    void HideToolTip();
    HWND GetToolTipWindow() const { return m_hToolTip; }
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnLButtonUp(UINT nFlags, CPoint point);
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnTimer(UINT_PTR nIDEvent);
    void OnKillFocus(CWnd* pNewWnd);
    void OnSetFocus(CWnd* pOldWnd);
    void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    BOOL OnEraseBkgnd(CDC*) { return TRUE; }   // WM_PAINT paints everything
    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    void OnSysColorChange();
    void OnDestroy();
    // TTN_NEEDTEXTW: the tooltip's text, or 0 to show none.
    BOOL HandleToolTipNeedText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);
    UINT OnGetDlgCode();
    void OnNcPaint();
    void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
    LRESULT HandleStyleChanging(WPARAM wParam, LPARAM lParam);
    LRESULT HandleGetTextLength(WPARAM, LPARAM) { return m_strText.GetLength(); }
    LRESULT HandleSetFont(WPARAM wParam, LPARAM lParam);
    LRESULT HandleGetFont(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_hFont); }
    LRESULT HandlePrintClient(WPARAM wParam, LPARAM lParam);
    LRESULT HandleSetText(WPARAM wParam, LPARAM lParam);
    LRESULT HandleGetText(WPARAM wParam, LPARAM lParam);
    // The text of a file, in place: its line ends taken (the buffer changes), then shown.
    void ShowLoadedText(wchar_t* chars);
    // The text in its loaded encoding, with CR LF line ends or each line's own end. A
    // failure is shown to the user, or, with `pFailure`, only given there as a system
    // error code.
    BOOL WriteText(CFile& file, BOOL bOwnLineEnds, DWORD* pFailure = nullptr);

    // Width of one character from the cache, measured on first use.
    int CachedCharWidth(CDC* pDC, wchar_t ch);
    // Width of a text drawn from x with tabs at nTabOrigin + multiples of the tab width.
    int MeasureTabbedRun(CDC* pDC, LPCWSTR lpszText, int nCount, int x, int nTabOrigin);
    void SetSystemCaretPos();
    BOOL RelayoutForLineCount();
    // The row bookkeeping after a line break went in at the row `row` (at its start when
    // `atLineStart`): markers, the modified state, the layout.
    void AfterLineBreak(int row, BOOL atLineStart, BOOL bRedraw);
    // Breaks a row that has reached the longest a row may be at nOffset: a bare "\n", no
    // indentation, and no line end of the text's own (CCodeLineEnds::kNone), so that the
    // line is written whole. The caret is the caller's.
    BOOL InsertRowBreak(BOOL bRedraw, BOOL bLink, int nOffset);
    void SetScrollRangeAndPage(int nBar, int nMax, int nPage);
    void SyncScrollPos(int nBar, int nPos);
    // A bar's range, page or position set without the bar's own immediate repaint; the
    // bar is invalidated only when its thumb or its arrows look different after it.
    BOOL SetScrollBarQuietly(int nBar, SCROLLINFO& info);
    void SetScrollPosQuietly(int nBar, int nPos);
    // The scroll of a bar message: the picture moved (vertical) or redrawn (horizontal)
    // and the system caret placed again.
    void HandleScroll(int nBar, UINT nSBCode, UINT nPos);
    void ClientToDoc(CPoint& point) const;
    BOOL ScrollAndRedraw(int nBar, UINT nCode, BOOL bRedraw);
    // Ctrl+Backspace and Ctrl+Delete: the selection grown to the previous or next word start.
    void SelectToWordBoundary(BOOL bForward);
    BOOL PlaceCaretOnRow(int nOffset, BOOL bKeepColumn, BOOL bRedraw, DWORD dwFailure);
    bool IsWordChar(wchar_t ch) const;
    bool IsPunctuation(wchar_t ch) const;
    void StopDragSelection();
    // Drags the selection from the point where the button went down; FALSE when no drag began.
    BOOL DragSelection(CPoint point);
    BOOL PutRtfOnClipboard(LPCWSTR lpszText);
    void CreateToolTip();
    void DestroyToolTip();
    void UpdateToolTipRect();
    BOOL FindToolTipText(CPoint point, CString& text, BOOL& bMultiLine);
    // After a mouse move: hides a tooltip whose text no longer fits the point.
    void UpdateToolTipForMouse(CPoint point);
    // The colours of the word from nOffset up to a word delimiter (or past nLast), the
    // defaults for no keyword; returns where the next word starts.
    int GetWordColorsFrom(int nOffset, int nLast, COLORREF& clrText, COLORREF& clrBack);
    // Word delimiters (or the text's ends) on both sides of text[nOffset, nOffset + nLength).
    BOOL IsWholeWordAt(int nOffset, int nLength) const;
    // The selection replaced by the text, which becomes the selection (no redraw).
    BOOL ReplaceMatch(LPCWSTR lpszReplacement);
    // The edits of undo and redo, with the bookkeeping of ordinary edits.
    void ReplayInsert(int nOffset, const CString& text, const std::vector<BYTE>& lineEnds) override;
    void ReplayDelete(int nOffset, const CString& text) override;
    void ReplayReplaceChar(int nOffset, wchar_t ch) override;
    void ReplayIndentLines(int nFirst, int nLast, BOOL bIndent, std::vector<CString>& texts) override;
    // After an undo or redo changed the text: no selection, layout, scroll bars.
    void AfterUndoChange();
    // Every change of the text goes through these two: the text, then the outline tree.
    void InsertTextWithOutline(int nOffset, const CString& text, const std::vector<BYTE>& lineEnds = {});
    void DeleteTextWithOutline(int nStart, int nEnd);
    // The hidden-row total counted again and the first visible row placed from its offset.
    void SyncHiddenRows();
    // Every outline node deleted; rows they hid are shown again.
    void DeleteAllOutlineNodes();
    // Width of the text [nFrom, nTo) with collapsed blocks drawn as their labels.
    int MeasureSkippingCollapsed(CDC* pDC, int nFrom, int nTo);
    int MeasureCollapsedLabel(CDC* pDC, const CCodeOutlineNode* pNode);

    // Characters
    CString m_strMemberAccessChars;       // stored only
    CString m_strIndentChars;             // removed by block unindent

    // Colours (CODE_EDIT_DEFAULT_COLOR = not set)
    COLORREF m_clrBack = CODE_EDIT_DEFAULT_COLOR;
    COLORREF m_clrText = CODE_EDIT_DEFAULT_COLOR;
    COLORREF m_clrSelBack = CODE_EDIT_DEFAULT_COLOR;
    COLORREF m_clrSelBackInactive = CODE_EDIT_DEFAULT_COLOR;
    COLORREF m_clrSelText = CODE_EDIT_DEFAULT_COLOR;
    COLORREF m_clrSelTextInactive = CODE_EDIT_DEFAULT_COLOR;
    COLORREF m_clrOutline = CODE_EDIT_DEFAULT_COLOR;
    COLORREF m_clrCollapsedFrame = CODE_EDIT_DEFAULT_COLOR;
    COLORREF m_clrLineNumberBack = CODE_EDIT_DEFAULT_COLOR;
    COLORREF m_clrLineNumberText = CODE_EDIT_DEFAULT_COLOR;
    COLORREF m_clrSidebar = CODE_EDIT_DEFAULT_COLOR;

    // Options
    BOOL m_bCopyWithCrLf = TRUE;
    int m_nLineSpacing = 1;               // pixels added to the font height
    int m_nSidebarWidth = 4;
    int m_nLineNumberWidthConfigured = 40;
    int m_nOutlineMarginWidth = 20;
    int m_nHorzJump = 15;                 // percent of the text width scrolled on the right
    int m_nHorzLead = 2;                  // columns kept left of the caret
    int m_nDragScrollInterval = 100;      // ms
    BOOL m_bCopyWholeText = FALSE;
    BOOL m_bCopyCurrentLine = FALSE;
    int m_nDialogCode = DLGC_WANTALLKEYS; // -1: the default answer
    BOOL m_bLoadedAsUnicode = FALSE;
    BOOL m_bCopyAsRtf = FALSE;
    std::vector<CODE_EDIT_SYM_DEF> m_lstSymbols;
    BOOL m_bSymbolSubstitution = FALSE;
    BOOL m_bHyperlinksColored = TRUE;
    COLORREF m_clrHyperlink = 0xFF0000;
    std::vector<CString> m_arrURLPrefixes;
    BOOL m_bReadOnly = FALSE;
    int m_nLastKey = -1;
    int m_nPrevKey = -1;

    // Font and metrics
    HFONT m_hFont = nullptr;              // from WM_SETFONT; null: DEFAULT_GUI_FONT
    CFont m_fontHyperlink;                // the font underlined
    int m_nRowHeight = 0;
    int m_nMaxCharWidth = 0;              // unit of horizontal scrolling
    int m_nAveCharWidth = 0;
    CRect m_rectEdit;                     // client area less the scroll bars
    CRect m_rectTextArea;                 // the edit rectangle right of the margins

    // Caret and selection
    CPoint m_ptCaret;                     // client top-left of the caret
    BOOL m_bCaretUpdatesSuspended = FALSE;
    CPoint m_ptColumnStart{-1, -1};       // corners of a column block (document coordinates)
    CPoint m_ptColumnEnd{-1, -1};
    BOOL m_bKeyboardState = FALSE;
    BOOL m_bColumnMode = FALSE;
    int m_nCaretRow = 0;
    int m_nCaretColumn = 0;
    int m_nDesiredColumn = 0;             // kept by vertical caret movement

    // Margins and scrolling
    BOOL m_bLineNumbersShown = FALSE;
    BOOL m_bOutlineMarginShown = FALSE;
    int m_nLineNumberWidth = 40;          // grows with the line count
    int m_nHScroll = 0;                   // first visible column, in maximum character widths
    int m_nPrintLastOffset = 0;           // last offset of the page being printed
    CSize m_sizeScrollExtent;             // columns, visible rows
    int m_nRowsPerWheelNotch = 1;
    BOOL m_bScrollPastEnd = TRUE;
    BOOL m_bHorzBarAllowed = TRUE;
    CScrollBar m_wndVScroll;              // id 2
    CScrollBar m_wndHScroll;              // id 3

    // Drag and drop, tooltips
    std::unique_ptr<CCodeEditCtrlDropTarget> m_pDropTarget;
    int m_nDropPosition = -1;             // where this control's last drop inserted
    int m_nDropLength = 0;                // the characters that drop added to the text
    CPoint m_ptCaretOnFocusLoss;
    int m_nLastDragOffset = -1;
    BOOL m_bDragSource = FALSE;
    int m_nAutoScrollTimer = -1;
    CPoint m_ptMouse{-1, -1};             // client point of the last mouse message received
    HWND m_hToolTip = nullptr;            // the tooltip control, owned
    BOOL m_bToolTipsOn = FALSE;
    CString m_strToolTipText;
    BOOL m_bToolTipHidden = FALSE;
    int m_nToolTipMaxWidth = -1;
    int m_nMaxToolTipLength = 512;

    // The undo history with the modified flag and the current operation code; it edits
    // the text through this control's CCodeUndoTarget side.
    CCodeUndoHistory m_undo{*this, *this};

    // Drawing state
    int m_nTabWidth = 0;                  // pixels of one tab stop, set on every paint
    std::unordered_map<wchar_t, int> m_mapCharWidths;
    CCodeSyntaxColoring m_syntax;         // keywords, colour blocks, escape sequences
    HIMAGELIST m_hSymbolImages = nullptr;
    BOOL m_bOutliningOn = FALSE;
    BOOL m_bOutlineParsingOn = FALSE;
    BOOL m_bAutoOutlining = FALSE;
    mutable COutlineCasheManager m_outlineCache;   // before the root: the tree's teardown touches it
    CCodeOutlineNode m_outlineRoot;
    CCodeOutlineNode* m_pHotOutlineNode = nullptr;  // under the mouse in the outline margin
    CCodeOutlineParser* m_pOutlineParser = nullptr;
    BOOL m_bHyperlinksOn = TRUE;
    std::vector<CODE_EDIT_HYPERLINK_DEF> m_arrHyperlinks;   // found at the last paint
    int m_nCaretHyperlink = -1;
    int m_nHotHyperlink = -1;             // under the mouse
    HFONT m_hCurrentPrintFont = nullptr;
    CFont m_fontPrinter;
    BOOL m_bDarkBack = FALSE;             // the back colour's lightness is below 0.7
    COLORREF m_clrHyperlinkPale = CODE_EDIT_DEFAULT_COLOR;
    BOOL m_bOwnBorder = FALSE;            // created with WS_BORDER: the control draws it

    // Markers, owned, sorted by priority (highest first), line, type.
    std::list<CCodeEditMarker*> m_lstMarkers;
    BOOL m_bMarkerDrawingOption = FALSE;

    DECLARE_MESSAGE_MAP()
};
