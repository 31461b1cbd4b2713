#include "tests/viewers/EditorTestSupport.h"

#include "tests/support/ThreadKeys.h"
#include "tests/support/WindowTest.h"
#include "viewers/EditorWindow.h"

#include <gtest/gtest.h>

#include <vector>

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
    CThreadKeysDown keys(ctrl ? std::vector<BYTE>{VK_CONTROL} : std::vector<BYTE>{});
    MSG msg{target, WM_KEYDOWN, key, 1};
    return editor.PreTranslateMessage(&msg);
}
