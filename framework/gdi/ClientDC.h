// CClientDC: the device context of a window's client area (GetDC), released with the
// object.
#pragma once

#include "framework/gdi/DC.h"

class CWnd;

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

protected:
    // For CWindowDC: a device context of hWnd already obtained, released the same way.
    CClientDC(HWND hWnd, HDC hDC) : m_hWnd(hWnd) { m_hDC = hDC; }
    HWND m_hWnd;
};
