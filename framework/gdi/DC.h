// CDC: a thin wrapper of a device context. FromHandle gives a temporary wrapper (freed
// at idle time) that never releases the DC; the scoped kinds that own theirs for their
// lifetime are CPaintDC, CClientDC and CWindowDC (PaintDC.h, ClientDC.h, WindowDC.h).
#pragma once

#include "framework/base/Geometry.h"
#include "framework/base/Object.h"
#include "framework/base/String.h"

class CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    CDC() = default;
    ~CDC() override = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    static CDC* FromHandle(HDC hDC);
    static void DeleteTempMap();

    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }

    // A memory device context compatible with pDC (the screen when null). The wrapper
    // owns it: DeleteDC releases it.
    BOOL CreateCompatibleDC(CDC* pDC);
    BOOL DeleteDC();
    // Set by a print loop on the printer's device context: drawing code draws for paper.
    BOOL IsPrinting() const { return m_bPrinting; }

    void FillSolidRect(LPCRECT rect, COLORREF color);
    void Draw3dRect(LPCRECT rect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    int DrawText(const CString& text, LPRECT rect, UINT format);
    COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    CSize GetTextExtent(const CString& text) const;
    CSize GetTextExtent(LPCWSTR text, int count) const;
    BOOL GetTextMetrics(LPTEXTMETRICW metrics) const { return ::GetTextMetricsW(m_hDC, metrics); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }
    // Text with tab stops: tabs advance to the next of the given stops (one stop means
    // every multiple of it), counted from x = nTabOrigin.
    CSize TabbedTextOut(int x, int y, LPCWSTR text, int count, int nTabPositions, LPINT lpnTabStopPositions,
                        int nTabOrigin);
    CSize GetTabbedTextExtent(LPCWSTR text, int count, int nTabPositions, LPINT lpnTabStopPositions) const;

    // Clipping and copying
    int GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }
    int SelectClipRgn(HRGN hRgn) { return ::SelectClipRgn(m_hDC, hRgn); }
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop);
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                    int nSrcHeight, DWORD dwRop);
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }

    HDC m_hDC = nullptr;
    BOOL m_bPrinting = FALSE;
};
