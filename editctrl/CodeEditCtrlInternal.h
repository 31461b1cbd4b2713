// Shared by the source files of CCodeEditCtrl; not part of its interface.
#pragma once

#include "editctrl/CodeEditCtrl.h"
#include "framework/gdi/ClientDC.h"
#include "framework/gdi/PaintDC.h"
#include "framework/gdi/WindowDC.h"

#include <optional>

// A repaint of what is invalidated, done now.
constexpr UINT kRedrawNow = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;

// Frame and label of a collapsed block, and the outline margin's lines, by default.
constexpr COLORREF kCollapsedFrameColor = 0x808080;

// Whether a key is down as of the input the thread has taken so far (GetKeyState): in a
// key handler, as it was when that key went down, however late the handler runs. Mouse
// handlers read MK_CONTROL and MK_SHIFT from their message instead.
inline bool IsKeyDown(int nVirtKey)
{
    return (::GetKeyState(nVirtKey) & 0x8000) != 0;
}

// A colour that may be CODE_EDIT_DEFAULT_COLOR, with the default filled in.
inline COLORREF OrDefault(COLORREF color, COLORREF fallback)
{
    return color == CODE_EDIT_DEFAULT_COLOR ? fallback : color;
}

// The colours colour blocks give a stretch of text, asked offset by offset in increasing
// order: a block spanning lines that opened before nOpenFrom colours up to its end, the
// block areas of the rest follow.
class CBlockColorWalk {
public:
    CBlockColorWalk(CCodeEditCtrl& ctrl, int nOpenFrom, int nFirst, int nLast);
    // The colours at the offset (defaults filled in); FALSE outside every block.
    BOOL At(int nOffset, COLORREF& clrText, COLORREF& clrBack);

private:
    CCodeEditCtrl& m_ctrl;
    CODE_EDIT_COLOR_BLOCK m_openBlock;
    int m_nOpenBlockEnd = -1;
    CCodeColorAreas m_areas;
    size_t m_nNextArea = 0;
};

// A device context with the control's drawing font selected: the given one, or the
// control's client area when none is given. The font selected before is put back at the end.
class CEditFontDC {
public:
    CEditFontDC(CCodeEditCtrl* pCtrl, CDC* pDC)
    {
        if (!pDC) {
            m_client.emplace(pCtrl);
            pDC = &*m_client;
        }
        m_pDC = pDC;
        m_hOldFont = pCtrl->SelectDrawFont(pDC, FALSE);
    }
    ~CEditFontDC()
    {
        if (m_hOldFont)
            m_pDC->SelectObject(m_hOldFont);
    }
    CEditFontDC(const CEditFontDC&) = delete;
    CEditFontDC& operator=(const CEditFontDC&) = delete;

    CDC* Get() const { return m_pDC; }

private:
    std::optional<CClientDC> m_client;
    CDC* m_pDC;
    HFONT m_hOldFont;
};
