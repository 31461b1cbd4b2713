// The undo records: their texts are wiped when they go, and an action deletes the data it owns.
#include "editctrl/CodeEditUndo.h"

#include <windows.h>

void WipeEditString(CString& text)
{
    if (!text.IsEmpty())
        ::SecureZeroMemory(text.GetBuffer(), static_cast<size_t>(text.GetLength()) * sizeof(wchar_t));
    text.Empty();
}

CODE_EDIT_UNDO_INDENT_DATA::~CODE_EDIT_UNDO_INDENT_DATA()
{
    for (CString& text : m_arrTexts)
        WipeEditString(text);
}

CODE_EDIT_UNDO_ACTION::~CODE_EDIT_UNDO_ACTION()
{
    WipeEditString(m_strText);
    if (m_bOwnsData)
        delete m_pData;
}
