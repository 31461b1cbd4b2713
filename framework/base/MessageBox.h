// Every message box of the program goes through AfxShowMessageBox, so that tests can
// answer questions without a window: a handler installed with AfxSetMessageBoxHandler
// receives the text, caption and style and returns the button (IDYES, IDCANCEL, ...).
#pragma once

#include "framework/base/String.h"

#include <functional>

using CMessageBoxHandler = std::function<int(HWND owner, const CString& text, const CString& caption, UINT type)>;

// Installs a handler for every thread; an empty handler restores the real message box.
void AfxSetMessageBoxHandler(CMessageBoxHandler handler);

// Called first by every message box, on the thread that shows it, with or without a
// handler (the program hands a running job's queued log lines to its display, so that
// a question from the job comes after them). Null: nothing.
void AfxSetQuestionHook(void (*hook)());

int AfxShowMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// A message box with the application's name as its caption.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
// The same with the text of string resource `promptId`.
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));

// The caption of AfxMessageBox; the application object sets it at start-up.
void AfxSetAppName(LPCWSTR name);
CString AfxGetAppName();
