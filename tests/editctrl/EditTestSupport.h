// Test support of the edit control: a host window that counts the control's change
// notifications, a control that records its refusals, a fixed non-antialiased font, and
// pictures of the control painted into memory whose pixels tests read back.
#pragma once

#include "editctrl/CodeEditCtrl.h"
#include "framework/gdi/Font.h"
#include "tests/support/TestFiles.h"

#include <functional>
#include <string>
#include <vector>

// A top-level window that counts "MYMFC_ON_EDITCHANGE" from its children.
class CEditHostWnd : public CWnd {
public:
    int m_nChanges = 0;
    BOOL CreateHost(int width = 640, int height = 480);

protected:
    LRESULT OnEditChange(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

// The control with its refusals and the drops it was handed recorded.
class CTestEditCtrl : public CCodeEditCtrl {
public:
    std::vector<DWORD> m_failures;
    std::vector<CPoint> m_drops;   // client points, taken or refused
    void NotifyOperationFailed(DWORD dwCode) override { m_failures.push_back(dwCode); }
    BOOL HandleDrop(COleDataObject* pData, DROPEFFECT dropEffect, CPoint point) override
    {
        m_drops.push_back(point);
        return CCodeEditCtrl::HandleDrop(pData, dropEffect, point);
    }

    // The protected state tests look at or set up.
    using CCodeEditCtrl::m_bAutoIndent;
    using CCodeEditCtrl::m_bColumnMode;
    using CCodeEditCtrl::m_bCopyCurrentLine;
    using CCodeEditCtrl::m_bCopyWholeText;
    using CCodeEditCtrl::m_nLastKey;
    using CCodeEditCtrl::m_nPrevKey;
    using CCodeEditCtrl::m_nRowsPerWheelNotch;
    using CCodeEditCtrl::m_ptColumnEnd;
    using CCodeEditCtrl::m_ptColumnStart;
    using CCodeEditCtrl::m_rectEdit;
    using CCodeEditCtrl::m_clrHyperlink;
    using CCodeEditCtrl::m_nDesiredColumn;
    using CCodeEditCtrl::m_nHScroll;
    using CCodeEditCtrl::m_nLineSpacing;
    using CCodeEditCtrl::m_nMaxCharWidth;
    using CCodeEditCtrl::m_nTabWidth;
    using CCodeEditCtrl::m_ptCaret;
    using CCodeEditCtrl::m_bDarkBack;
    using CCodeEditCtrl::m_bHyperlinksColored;
    using CCodeEditCtrl::m_bHyperlinksOn;
    using CCodeEditCtrl::m_nHotHyperlink;
};

// A host with one control in it, the test font set, and text set through WM_SETTEXT.
struct EditFixture {
    CEditHostWnd host;
    CFont font;
    CTestEditCtrl edit;

    // A control of the given client size (plus scroll bars as needed).
    explicit EditFixture(int width = 400, int height = 200, DWORD style = 0);
    void SetText(const std::wstring& text);
    std::wstring Text() const { return std::wstring(edit.GetTextBuffer().GetString()); }
};

// The control's client area painted (WM_PRINTCLIENT) into a 32-bit memory bitmap.
class CPainted {
public:
    explicit CPainted(CWnd& wnd);
    // Only `clip` drawn, by DrawContent into a DC clipped to it; the rest stays black.
    CPainted(CCodeEditCtrl& edit, const RECT& clip);
    COLORREF At(int x, int y) const;
    // Pixels of exactly this colour inside the rectangle.
    int Count(const RECT& rect, COLORREF color) const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    void Paint(CWnd& wnd, const std::function<void(HDC)>& draw);

    int m_width = 0, m_height = 0;
    std::vector<DWORD> m_pixels;   // 0x00RRGGBB, top-down
};

std::wstring Repeat(wchar_t ch, int count);

// A file's bytes read into the control through a memory file, as the secure editor reads
// a decrypted text; FALSE when the control refused them.
BOOL LoadTextBytes(CCodeEditCtrl& edit, const Bytes& bytes);
// The bytes WriteTextWithLineEnds writes: what the secure editor's Save encrypts.
Bytes WrittenWithLineEnds(CCodeEditCtrl& edit);
// The same in a string, which a failed comparison shows line by line.
std::string WrittenLines(CCodeEditCtrl& edit);
// "line 0\nline 1\n..." with a final line break.
std::wstring NumberedLines(int count);
// The lines, each ended by `eol`, as a file's bytes (in a string, which a failed
// comparison shows line by line).
std::string FileOfLines(const std::vector<std::string>& lines, const std::string& eol);
// A line of 3,000 characters that the control shows as rows of 2,047 and 953: it starts
// with a tab, its second row with four spaces (blanks an indent would take for its own),
// and no two of its neighbouring pieces are alike, so that a piece out of place shows.
std::string LongIndentedLine();

// A client point inside the cell of an offset: a pixel right of its left edge, half a
// row down.
CPoint PointAt(CCodeEditCtrl& edit, int offset);
// A client point as a mouse message's lParam carries it.
LPARAM At(CPoint point);

// WM_KEYDOWN of a virtual key, as a keyboard would send it.
void SendKey(CWnd& wnd, UINT vk);
// Each character as its key's WM_KEYDOWN followed by WM_CHAR.
void TypeKeys(CWnd& wnd, const std::wstring& text);

// The clipboard, read and written by the test itself.
void PutOnClipboard(UINT format, const std::wstring& text);
void EmptyTheClipboard();
bool ClipboardHas(UINT format);
// The NUL-terminated UTF-16 text of a format; empty when the format is absent.
std::wstring ClipboardText(UINT format);
// The NUL-terminated bytes of a format (an ANSI one, such as "Rich Text Format").
std::string ClipboardBytes(UINT format);
