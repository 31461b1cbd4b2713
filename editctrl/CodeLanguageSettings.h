// Reading the edit control's language-settings text: elements "<Name>value</Name>" found
// by plain text search (no attributes; the text need not be well-formed XML), values
// with escapes, booleans and colours. Knows no window.
//
// A lookup removes the element it returns from the text, so repeating the same lookup
// walks a list of elements with one name, and later lookups no longer see what was read.
#pragma once

#include "framework/base/String.h"

class CCodeSettingsText {
public:
    explicit CCodeSettingsText(const CString& text) : m_strText(text) {}

    // The trimmed value of the first element with this name (exact case), nested
    // elements of the same name included; FALSE when there is none with its close tag.
    // With bUnquote the value goes through UnquoteSettingsValue.
    BOOL GetElement(LPCWSTR lpszName, CString& value, BOOL bUnquote = FALSE);
    // TRUE when the element's value is "TRUE" in any case; bDefault when it is missing.
    BOOL GetBool(LPCWSTR lpszName, BOOL bDefault);
    // The element's colour (ParseColorValue); FALSE, and the colour untouched, when missing.
    BOOL GetColor(LPCWSTR lpszName, COLORREF& color);

    const CString& GetText() const { return m_strText; }

private:
    CString m_strText;
};

// Drops a pair of enclosing double quotes, then turns the escapes \t \n \r \b and the
// words LT, GT and AMP (wherever they stand) into their characters.
void UnquoteSettingsValue(CString& value);

// A colour value: a name in double quotes (any case; an unknown one is black) or six hex
// digits RRGGBB, as a COLORREF. Anything else is 0.
COLORREF ParseColorValue(const CString& value);
