#include "tests/viewers/EditorTestSupport.h"

#include "tests/support/WindowTest.h"
#include "viewers/EditorWindow.h"

#include <gtest/gtest.h>

CEditorWindow* OpenEditor(const std::string& text, const wchar_t* name)
{
    auto* pEditor = new CEditorWindow(nullptr);
    pEditor->SetTextBuffer(reinterpret_cast<const BYTE*>(text.data()), static_cast<int>(text.size()));
    pEditor->m_bNoFileLoad = 1;
    pEditor->m_strFileName = name;
    RequireWindow(pEditor->CreateModeless(nullptr), "The editor window");
    PumpPending();
    return pEditor;
}

BOOL PressKey(CEditorWindow& editor, HWND target, WPARAM key, bool ctrl)
{
    BYTE state[256];
    ::GetKeyboardState(state);
    state[VK_CONTROL] = ctrl ? 0x80 : 0;
    ::SetKeyboardState(state);
    MSG msg{target, WM_KEYDOWN, key, 1};
    BOOL handled = editor.PreTranslateMessage(&msg);
    state[VK_CONTROL] = 0;
    ::SetKeyboardState(state);
    return handled;
}
