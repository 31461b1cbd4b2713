#include "editctrl/CodeLanguageSettings.h"

#include <cwchar>
#include <cwctype>

BOOL CCodeSettingsText::GetElement(LPCWSTR lpszName, CString& value, BOOL bUnquote)
{
    const CString open = CString(L"<") + lpszName + L">";
    const CString close = CString(L"</") + lpszName + L">";
    const int start = m_strText.Find(open);
    if (start < 0)
        return FALSE;
    const int valueStart = start + open.GetLength();
    const int length = m_strText.GetLength();
    const wchar_t* text = m_strText.GetString();
    auto startsWith = [&](int pos, const CString& tag) {
        return pos + tag.GetLength() <= length && std::wcsncmp(text + pos, tag.GetString(), tag.GetLength()) == 0;
    };
    // Elements of the same name may nest; the value ends at the close tag that matches.
    int depth = 1;
    int pos = valueStart;
    for (; pos <= length - close.GetLength(); ++pos) {
        if (text[pos] != L'<')
            continue;
        if (startsWith(pos, open)) {
            ++depth;
            pos += open.GetLength() - 1;
        } else if (startsWith(pos, close)) {
            if (--depth == 0)
                break;
            pos += close.GetLength() - 1;
        }
    }
    if (depth != 0)
        return FALSE;
    value = m_strText.Mid(valueStart, pos - valueStart);
    value.Trim();
    m_strText.Delete(start, pos + close.GetLength() - start);
    if (bUnquote)
        UnquoteSettingsValue(value);
    return TRUE;
}

BOOL CCodeSettingsText::GetBool(LPCWSTR lpszName, BOOL bDefault)
{
    CString value;
    if (!GetElement(lpszName, value))
        return bDefault;
    return value.CompareNoCase(L"TRUE") == 0;
}

BOOL CCodeSettingsText::GetColor(LPCWSTR lpszName, COLORREF& color)
{
    CString value;
    if (!GetElement(lpszName, value))
        return FALSE;
    color = ParseColorValue(value);
    return TRUE;
}

void UnquoteSettingsValue(CString& value)
{
    const int n = value.GetLength();
    if (n > 1 && value[0] == L'"' && value[n - 1] == L'"')
        value = value.Mid(1, n - 2);
    value.Replace(L"\\t", L"\t");
    value.Replace(L"\\n", L"\n");
    value.Replace(L"\\r", L"\r");
    value.Replace(L"\\b", L"\b");
    value.Replace(L"LT", L"<");
    value.Replace(L"GT", L">");
    value.Replace(L"AMP", L"&");
}

COLORREF ParseColorValue(const CString& value)
{
    if (value.IsEmpty())
        return 0;
    if (value[0] == L'"') {
        static const struct {
            const wchar_t* name;
            COLORREF color;
        } kNames[] = {
            {L"black", 0x000000},   {L"darkred", 0x000080},   {L"darkgreen", 0x008000}, {L"brown", 0x008080},
            {L"darkblue", 0x800000}, {L"darkmagenta", 0x800080}, {L"darkcyan", 0x808000}, {L"gray", 0xC0C0C0},
            {L"darkgray", 0x808080}, {L"red", 0x0000FF},       {L"green", 0x00FF00},     {L"yellow", 0x00FFFF},
            {L"blue", 0xFF0000},     {L"magenta", 0xFF00FF},   {L"cyan", 0xFFFF00},      {L"white", 0xFFFFFF},
        };
        CString name = value;
        name.MakeLower();
        name = name.Mid(1, name.GetLength() - 2);
        for (const auto& entry : kNames)
            if (name == entry.name)
                return entry.color;
        return 0;
    }
    if (value.GetLength() != 6)
        return 0;
    // RRGGBB read as BBGGRR, the order of a COLORREF; the number ends at the first
    // character that is no hex digit.
    const wchar_t swapped[] = {value[4], value[5], value[2], value[3], value[0], value[1], 0};
    COLORREF color = 0;
    for (const wchar_t* p = swapped; *p && std::iswxdigit(*p); ++p)
        color = color * 16 + static_cast<COLORREF>(std::iswdigit(*p) ? *p - L'0' : std::towlower(*p) - L'a' + 10);
    return color;
}
