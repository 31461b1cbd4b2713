// The undo records of the edit control: one action per recorded change (an insertion, a
// deletion or a custom change such as a block indent with its own data object).
#pragma once

#include "framework/base/String.h"

#include <vector>

// Action types
enum : int {
    EDIT_UNDO_INSERT = 1,
    EDIT_UNDO_DELETE = 2,
    EDIT_UNDO_CUSTOM = 4,
};

// Action flags; the current operation code (one of EDIT_OP_ below) is OR-ed in.
enum : int {
    EDIT_UNDO_FLAG_SET = 1,          // always set
    EDIT_UNDO_FLAG_OVERTYPED = 2,    // a character typed over another in overwrite mode
    EDIT_UNDO_FLAG_SAVED = 4,        // the text was saved right after this action
};

// Operation codes given to SetCurrentOperation by the callers of the editing primitives.
enum : int {
    EDIT_OP_TYPING = 0x100,
    EDIT_OP_CUT = 0x200,
    EDIT_OP_PASTE = 0x400,
    EDIT_OP_DELETE = 0x800,
    EDIT_OP_BACKSPACE = 0x1000,
    EDIT_OP_DROP = 0x2000,
    EDIT_OP_ENTER = 0x4000,
    EDIT_OP_INDENT = 0x8000,
    EDIT_OP_UNINDENT = 0x10000,
    EDIT_OP_TAB = 0x20000,
    EDIT_OP_REPLACE = 0x40000,
};

// Base of the data a custom action carries.
struct CODE_BASE_UNDO_DATA {
    virtual ~CODE_BASE_UNDO_DATA() = default;
};

// A block indent or unindent: the selection after it and, for each line of the range,
// the text inserted into it or removed from it.
struct CODE_EDIT_UNDO_INDENT_DATA : CODE_BASE_UNDO_DATA {
    int m_nSelStart = 0;
    int m_nSelEnd = 0;             // moved back by one when it lies at a line start
    int m_bIndent = 0;             // 1 indent, 0 unindent
    std::vector<CString> m_arrTexts;
    ~CODE_EDIT_UNDO_INDENT_DATA() override;
};

// One recorded change. The text may be a piece of a decrypted document: it is wiped
// when the action is deleted.
struct CODE_EDIT_UNDO_ACTION {
    int m_nOffset = -1;            // where the text was inserted or deleted
    int m_nCaret = -1;             // selection end, or caret, when the action was added
    int m_nType = 0;               // EDIT_UNDO_INSERT, EDIT_UNDO_DELETE, EDIT_UNDO_CUSTOM
    CString m_strText;             // inserted or deleted text; for an overtyped character, the other one
    // The line ends (CCodeLineEnds::End) of m_strText's breaks as they were when it last
    // left the text: putting the text back puts them back.
    std::vector<BYTE> m_lineEnds;
    CODE_BASE_UNDO_DATA* m_pData = nullptr;
    int m_nFlags = EDIT_UNDO_FLAG_SET;
    BOOL m_bLinked = FALSE;        // undone and redone together with the following action
    BOOL m_bOwnsData = FALSE;

    CODE_EDIT_UNDO_ACTION() = default;
    ~CODE_EDIT_UNDO_ACTION();
    CODE_EDIT_UNDO_ACTION(const CODE_EDIT_UNDO_ACTION&) = delete;
    CODE_EDIT_UNDO_ACTION& operator=(const CODE_EDIT_UNDO_ACTION&) = delete;
};

// Overwrites a string's characters before it is released.
void WipeEditString(CString& text);
