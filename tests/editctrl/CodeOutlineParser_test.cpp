// The outline parser without a window: C-like texts parsed into outline trees (blocks,
// headers, strings and comments that hide braces, unmatched opens and closes), the lexer,
// pattern matching options and the characters that trigger a re-parse.
#include "editctrl/CodeOutlineParser.h"
#include "tests/editctrl/OutlineDump.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct ParseCase {
    const char* name;
    std::wstring text;
    std::string tree;
};

std::ostream& operator<<(std::ostream& os, const ParseCase& c)
{
    return os << c.name;
}

class OutlineParse : public testing::TestWithParam<ParseCase> {};

TEST_P(OutlineParse, WholeTextGivesTheTree)
{
    CCodeOutlineParser parser;
    parser.SetDefaultBlockTypes();
    EXPECT_EQ(GetParam().tree, ParseOutline(parser, GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, OutlineParse,
    testing::Values(
        ParseCase{"braces in a string or a line comment open nothing", L"{ \"{\" // {\n }", "0-12"},
        ParseCase{"unclosed block comment folds to the text end", L"/* a {", "0-5"},
        ParseCase{"unclosed quote is no block and the scan goes on", L"\"ab {x}", "4-6"},
        ParseCase{"escaped quote stays inside the string", L"\"a\\\"{\" {}", "7-8"},
        ParseCase{"comment up to the line end hides its brace", L"// c {\n{}", "7-8"},
        ParseCase{"nested blocks nest", L"{{}}", "0-3(1-2)"},
        ParseCase{"keyword header: block starts after the parenthesis", L"if (x) {\n}", "6-9/6"},
        ParseCase{"function head is a header", L"void f(int a) {}", "13-15/8"},
        ParseCase{"keyword 250 characters back is found", L"if" + std::wstring(250, L' ') + L"{}", "2-253/2"},
        ParseCase{"keyword 300 characters back is not", L"if" + std::wstring(300, L' ') + L"{}", "302-303"},
        ParseCase{"close without open", L"{ }}", "0-2 3-3c"},
        ParseCase{"open without close", L"x {", "2-2o"},
        ParseCase{"a C function with comments, strings and nested statements",
                  L"/* file */\nint main() {\n  if (a) {\n    puts(\"}\");\n  } else {\n    b();\n  }\n}\n",
                  "0-9 21-74/6(32-52/6 58-72/4)"}));

TEST(OutlineParser, LineCommentEndsBeforeItsLineFeed)
{
    CCodeOutlineParser parser;
    parser.SetDefaultBlockTypes();
    CString text(L"a // c\nb");
    int offset = 0;
    Lexeme lexeme;
    parser.GetNextLexeme(lexeme, text, offset, text.GetLength() - 1);
    EXPECT_EQ(LEXEME_BLOCK, lexeme.m_nKind);
    EXPECT_EQ(2, lexeme.m_nOffset);
    EXPECT_EQ(5, lexeme.m_nEnd);
    EXPECT_EQ(6, offset);   // the line feed is lexed next
    parser.GetNextLexeme(lexeme, text, offset, text.GetLength() - 1);
    EXPECT_EQ(LEXEME_END, lexeme.m_nKind);
}

TEST(OutlineParser, BlockTypesAndTheirCharacters)
{
    CCodeOutlineParser parser;
    parser.SetDefaultBlockTypes();
    ASSERT_EQ(4, parser.GetBlockTypeCount());
    EXPECT_EQ(CString(L"/**/"), parser.GetBlockType(2)->m_strReplacement);
    EXPECT_TRUE(parser.GetBlockType(3)->m_bNested);
    EXPECT_EQ(nullptr, parser.GetBlockType(4));
    EXPECT_EQ(nullptr, parser.GetBlockType(-1));
    for (wchar_t ch : std::wstring(L"{}\"/*\\\n"))
        EXPECT_TRUE(parser.IsBlockChar(ch)) << static_cast<int>(ch);
    for (wchar_t ch : std::wstring(L"a(;<"))
        EXPECT_FALSE(parser.IsBlockChar(ch)) << static_cast<int>(ch);

    // An empty close makes an escape sequence; a missing replacement is "...".
    parser.RemoveAllBlockTypes();
    parser.AddBlockType(L"@begin", L"", nullptr, FALSE, FALSE, nullptr);
    parser.AddBlockType(L"begin", L"end", nullptr, TRUE, FALSE, nullptr);
    ASSERT_EQ(1, parser.GetBlockTypeCount());
    EXPECT_EQ(CString(L"..."), parser.GetBlockType(0)->m_strReplacement);
    EXPECT_TRUE(parser.IsBlockChar(L'@'));
    EXPECT_EQ("0-17", ParseOutline(parser, L"begin @begin x end"));
}

struct MatchCase {
    const wchar_t* text;
    int offset;
    const wchar_t* pattern;
    bool caseSensitive, wholeWords;
    bool matched;
    int last;
};

TEST(OutlineParser, MatchAtHonoursCaseAndWholeWords)
{
    const MatchCase cases[] = {
        {L"xBeGin", 1, L"begin", true, false, false, 1},
        {L"xBeGin", 1, L"begin", false, false, true, 5},
        {L"x begin y", 2, L"begin", true, true, true, 6},
        {L"xbegin y", 1, L"begin", true, true, false, 0},
        {L"x beginy", 2, L"begin", true, true, false, 0},
        {L"<a>", 0, L"<", true, true, false, 0},   // a letter follows
        {L"be", 0, L"begin", true, false, false, 1},   // the text ends first
        {L"abc", 0, L"", true, false, false, -1},
    };
    for (const MatchCase& c : cases) {
        CCodeOutlineParser parser;
        parser.SetCaseSensitive(c.caseSensitive);
        parser.SetWholeWords(c.wholeWords);
        int last = -7;
        EXPECT_EQ(c.matched, parser.MatchAt(CString(c.text), c.offset, CString(c.pattern), last) != FALSE)
            << "text " << c.offset << " in " << CStringA(c.text).GetString();
        if (c.matched) {
            EXPECT_EQ(c.last, last);
        }
    }
}

} // namespace
