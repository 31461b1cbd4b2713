// Helpers of the secure text editor's tests: a window opened on a text in memory, and
// keys handed to the window as the message loop hands them over.
#pragma once

#include <windows.h>

#include <string>

class CEditorWindow;

// Opens an editor window on a text given in memory (bytes as a file holds them) under a
// display name; the window owns itself.
CEditorWindow* OpenEditor(const std::string& text, const wchar_t* name);
// WM_KEYDOWN of `key` for `target` through the window's PreTranslateMessage, with Ctrl
// down or not in the thread's key state (the state before comes back after); whether
// the window took the key.
BOOL PressKey(CEditorWindow& editor, HWND target, WPARAM key, bool ctrl);
