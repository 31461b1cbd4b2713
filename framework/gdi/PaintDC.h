// CPaintDC: BeginPaint and EndPaint around the handling of WM_PAINT; the paint
// structure (the area to repaint) is m_ps.
#pragma once

#include "framework/gdi/DC.h"

class CWnd;

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

private:
    HWND m_hWnd;
};
