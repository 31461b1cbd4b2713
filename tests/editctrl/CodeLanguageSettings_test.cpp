// Reading language-settings texts: elements found by plain search (nested, repeated,
// unclosed), escaped values, booleans and colours.
#include "editctrl/CodeLanguageSettings.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

std::wstring S(const CString& text)
{
    return std::wstring(text.GetString());
}

TEST(CodeLanguageSettings, ElementsAreFoundNestedAndRemovedOnceRead)
{
    CCodeSettingsText text(L"junk <A> one </A><B><A>inner<A>deep</A></A></B><A>two</A><C>open");
    CString value;
    ASSERT_TRUE(text.GetElement(L"A", value));
    EXPECT_EQ(L"one", S(value));   // trimmed
    ASSERT_TRUE(text.GetElement(L"B", value));
    EXPECT_EQ(L"<A>inner<A>deep</A></A>", S(value));
    ASSERT_TRUE(text.GetElement(L"A", value));
    EXPECT_EQ(L"two", S(value));
    EXPECT_FALSE(text.GetElement(L"A", value));
    EXPECT_EQ(L"two", S(value));   // untouched by a failed lookup
    EXPECT_FALSE(text.GetElement(L"C", value));   // never closed
    EXPECT_FALSE(text.GetElement(L"a", value));   // names are exact
    EXPECT_EQ(L"junk <C>open", S(text.GetText()));

    // A close tag that ends the text closes its element.
    CCodeSettingsText last(L"<X>1</X>");
    ASSERT_TRUE(last.GetElement(L"X", value));
    EXPECT_EQ(L"1", S(value));
    // Similar names do not match.
    CCodeSettingsText words(L"<WORDS><WORD>a</WORD></WORDS>");
    ASSERT_TRUE(words.GetElement(L"WORD", value));
    EXPECT_EQ(L"a", S(value));
    EXPECT_EQ(L"<WORDS></WORDS>", S(words.GetText()));
}

TEST(CodeLanguageSettings, ValuesAreUnquotedAndUnescaped)
{
    struct {
        const wchar_t* raw;
        const wchar_t* value;
    } cases[] = {
        {L"\"LT!--\"", L"<!--"},
        {L"\"\"", L""},
        {L"\"", L"\""},
        {L"\"a\\tb\\nc\\rd\\be\"", L"a\tb\nc\rd\be"},
        {L"GTx AMPLT", L">x &<"},
        {L" ,./?LTGT;:\"'", L",./?<>;:\"'"},   // only enclosing quotes go (the value is trimmed first)
        {L"\\\\", L"\\\\"},
    };
    for (const auto& c : cases) {
        CCodeSettingsText text(CString(L"<V>") + c.raw + L"</V>");
        CString value;
        ASSERT_TRUE(text.GetElement(L"V", value, TRUE)) << c.raw;
        EXPECT_EQ(c.value, S(value)) << c.raw;
    }
    CCodeSettingsText plain(L"<V>\"LT\"</V>");
    CString value;
    ASSERT_TRUE(plain.GetElement(L"V", value));
    EXPECT_EQ(L"\"LT\"", S(value));   // without unquoting the value stays as written
}

TEST(CodeLanguageSettings, BooleansAndColours)
{
    CCodeSettingsText text(L"<T>true</T><F>yes</F><U>TRUE</U>");
    EXPECT_TRUE(text.GetBool(L"T", FALSE));
    EXPECT_FALSE(text.GetBool(L"F", TRUE));
    EXPECT_TRUE(text.GetBool(L"U", FALSE));
    EXPECT_TRUE(text.GetBool(L"Missing", TRUE));
    EXPECT_FALSE(text.GetBool(L"Missing", FALSE));

    struct {
        const wchar_t* value;
        COLORREF color;
    } cases[] = {
        {L"0000ff", 0xFF0000},      {L"FF8000", 0x0080FF},  {L"\"Blue\"", 0xFF0000},   {L"\"darkRED\"", 0x000080},
        {L"\"white\"", 0xFFFFFF},   {L"\"navy\"", 0},       {L"blue", 0},              {L"", 0},
        {L"12345", 0},              {L"1234567", 0},        {L"0000zz", 0},            {L"zz00ff", 0xFF00},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.color, ParseColorValue(c.value)) << std::string(c.value, c.value + wcslen(c.value));

    CCodeSettingsText colors(L"<C>\"green\"</C>");
    COLORREF color = 7;
    EXPECT_FALSE(colors.GetColor(L"D", color));
    EXPECT_EQ(7u, color);
    EXPECT_TRUE(colors.GetColor(L"C", color));
    EXPECT_EQ(0x00FF00u, color);
}

} // namespace
