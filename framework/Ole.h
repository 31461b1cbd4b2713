// OLE start-up and shut-down of the application's UI thread.
// Simplified: the program hosts no ActiveX controls, so enabling the control container
// has nothing to set up.
#pragma once

#include <windows.h>

// OleInitialize on the calling thread; FALSE when it fails.
BOOL AfxOleInit();
// OleUninitialize, when AfxOleInit succeeded. bJustRevoke keeps OLE running (unused here).
void AfxOleTerm(BOOL bJustRevoke = FALSE);
inline void AfxEnableControlContainer() {}
