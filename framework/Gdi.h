// CDC and its scoped kinds: a thin wrapper of a device context. FromHandle gives a
// temporary wrapper (freed at idle time) that never releases the DC; CPaintDC,
// CClientDC and CWindowDC own theirs for their lifetime.
#pragma once

#include "framework/Geometry.h"
#include "framework/Object.h"
#include "framework/String.h"

class CWnd;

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

    void FillSolidRect(LPCRECT rect, COLORREF color);
    int DrawText(const CString& text, LPRECT rect, UINT format);
    COLORREF SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
    COLORREF SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
    int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    CSize GetTextExtent(const CString& text) const;

    HDC m_hDC = nullptr;
};

// BeginPaint / EndPaint around the handling of WM_PAINT.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

private:
    HWND m_hWnd;
};

// GetDC (client area) or GetWindowDC (whole window, for the non-client area).
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

protected:
    CClientDC(HWND hWnd, HDC hDC) : m_hWnd(hWnd) { m_hDC = hDC; }
    HWND m_hWnd;
};

class CWindowDC : public CClientDC {
public:
    explicit CWindowDC(CWnd* pWnd);
};
