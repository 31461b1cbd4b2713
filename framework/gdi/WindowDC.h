// CWindowDC: the device context of a whole window, its non-client area included
// (GetWindowDC), released with the object.
#pragma once

#include "framework/gdi/ClientDC.h"

class CWindowDC : public CClientDC {
public:
    explicit CWindowDC(CWnd* pWnd);
};
