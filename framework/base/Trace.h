// Diagnostic trace lines: written to the debugger output, and appended to the file that
// the environment variable QUORVEL_TRACE names when it is set (the end-to-end tests read
// the order of start-up and shut-down steps from it).
#pragma once

#include <windows.h>

void AfxTrace(LPCWSTR lpszFormat, ...);

#define TRACE AfxTrace
