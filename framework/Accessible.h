// The accessible object of a window that enabled active accessibility: the system's
// standard client object, with the name taken from the window's get_accName.
#pragma once

#include <windows.h>

class CWnd;

// The WM_GETOBJECT result for the client object of pWnd.
LRESULT AfxAccessibleClientResult(CWnd* pWnd, WPARAM wParam, LPARAM lParam);
