#include "framework/gdi/WindowDC.h"

#include "framework/Wnd.h"

CWindowDC::CWindowDC(CWnd* pWnd) : CClientDC(pWnd->m_hWnd, ::GetWindowDC(pWnd->m_hWnd)) {}
