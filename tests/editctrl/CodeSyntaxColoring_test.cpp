// The colouring tables without a window: keyword lookup by case, block order and
// refusals, the colour areas of a text, blocks spanning lines opened above an offset,
// escape sequences, and the colour arithmetic.
#include "editctrl/CodeSyntaxColoring.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kRed = 0x0000FF, kGreen = 0x008000, kBlue = 0xFF0000;

struct Area {
    int start, end;
    COLORREF color;
    bool operator==(const Area& o) const { return start == o.start && end == o.end && color == o.color; }
};

std::ostream& operator<<(std::ostream& os, const Area& a)
{
    return os << "[" << a.start << ".." << a.end << " " << std::hex << a.color << std::dec << "]";
}

// The C scheme's blocks: a comment spanning lines, strings with escapes, line comments.
CCodeSyntaxColoring CScheme()
{
    CCodeSyntaxColoring coloring;
    EXPECT_TRUE(coloring.AddColorBlock(L"/*", L"*/", TRUE, kGreen, CODE_EDIT_DEFAULT_COLOR, TRUE, FALSE));
    EXPECT_TRUE(coloring.AddColorBlock(L"\"", L"\"", FALSE, kRed, CODE_EDIT_DEFAULT_COLOR, TRUE, FALSE));
    EXPECT_TRUE(coloring.AddColorBlock(L"//", L"", FALSE, kGreen, CODE_EDIT_DEFAULT_COLOR, TRUE, FALSE));
    coloring.AddColorEscapeSequence(L"\\\"");
    coloring.AddColorEscapeSequence(L"\\\\");
    return coloring;
}

std::vector<Area> AreasOf(const CCodeSyntaxColoring& coloring, const wchar_t* text)
{
    CCodeTextModel model;
    model.SetTextRaw(text);
    CCodeColorAreas areas;
    coloring.BuildColorAreas(model, areas, 0, model.GetTextLength() - 1, nullptr);
    std::vector<Area> result;
    for (const auto& area : areas)
        result.push_back({area.m_nStart, area.m_nEnd, area.m_clrText});
    return result;
}

struct AreasCase {
    const char* name;
    const wchar_t* text;
    std::vector<Area> areas;
};

std::ostream& operator<<(std::ostream& os, const AreasCase& c)
{
    return os << c.name;
}

class ColorAreas : public testing::TestWithParam<AreasCase> {};

TEST_P(ColorAreas, FollowTheFirstOpenStringAndItsClose)
{
    EXPECT_EQ(GetParam().areas, AreasOf(CScheme(), GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ColorAreas,
    testing::Values(
        AreasCase{"a line comment takes its newline", L"x // c\ny", {{2, 6, kGreen}}},
        AreasCase{"a line comment at the text end", L"x // c", {{2, 5, kGreen}}},
        AreasCase{"a string", L"a \"s\" b", {{2, 4, kRed}}},
        AreasCase{"an unclosed string ends at its line end", L"\"ab\ncd", {{0, 3, kRed}}},
        AreasCase{"a comment opener inside a string", L"\"/*\" x", {{0, 3, kRed}}},
        AreasCase{"a comment spans lines", L"a /* b\nc */ d", {{2, 10, kGreen}}},
        AreasCase{"an escaped line end continues a line comment", L"// a\\\nb\nc", {{0, 7, kGreen}}},
        AreasCase{"an escaped backslash does not", L"// a\\\\\nb", {{0, 6, kGreen}}},
        AreasCase{"two areas", L"\"a\" // b", {{0, 2, kRed}, {4, 7, kGreen}}}));

TEST(CodeSyntaxColoring, WholeWordAndCaseInsensitiveBlocks)
{
    CCodeSyntaxColoring coloring;
    ASSERT_TRUE(coloring.AddColorBlock(L"rem", L"", FALSE, kGreen, CODE_EDIT_DEFAULT_COLOR, FALSE, TRUE));
    EXPECT_EQ((std::vector<Area>{{7, 14, kGreen}}), AreasOf(coloring, L"remark REM note"));
    EXPECT_EQ((std::vector<Area>{{0, 5, kGreen}}), AreasOf(coloring, L"Rem x\ny"));
}

TEST(CodeSyntaxColoring, BlocksAreOrderedByOpenLengthAndRefusedWhenTooLongOrASecondSpansLines)
{
    CCodeSyntaxColoring coloring;
    EXPECT_TRUE(coloring.AddColorBlock(L"'", L"'", FALSE, kRed, CODE_EDIT_DEFAULT_COLOR, TRUE, FALSE));
    EXPECT_TRUE(coloring.AddColorBlock(L"<!--", L"-->", TRUE, kGreen, CODE_EDIT_DEFAULT_COLOR, TRUE, FALSE));
    EXPECT_TRUE(coloring.AddColorBlock(L"\"", L"\"", FALSE, kBlue, CODE_EDIT_DEFAULT_COLOR, TRUE, FALSE));
    EXPECT_FALSE(coloring.AddColorBlock(L"<!---", L"", FALSE, kRed, CODE_EDIT_DEFAULT_COLOR, TRUE, FALSE));
    EXPECT_FALSE(coloring.AddColorBlock(L"/*", L"*/", TRUE, kRed, CODE_EDIT_DEFAULT_COLOR, TRUE, FALSE));
    EXPECT_FALSE(coloring.AddColorBlock(L"[", L"", TRUE, kRed, CODE_EDIT_DEFAULT_COLOR, TRUE, FALSE));
    std::vector<std::wstring> opens;
    for (const auto& block : coloring.m_lstColorBlocks)
        opens.push_back(block.m_strOpen.GetString());
    EXPECT_EQ((std::vector<std::wstring>{L"<!--", L"\"", L"'"}), opens);
}

TEST(CodeSyntaxColoring, KeywordsMatchInTheirCaseUnlessNotCaseSensitive)
{
    CCodeSyntaxColoring coloring;
    coloring.SetWordColor(L"int", kBlue, CODE_EDIT_DEFAULT_COLOR, TRUE);
    coloring.SetWordColor(L"Select", kRed, 0xEEEEEE, FALSE);
    EXPECT_TRUE(coloring.FindWordColor(L"int"));
    EXPECT_FALSE(coloring.FindWordColor(L"INT"));
    ASSERT_TRUE(coloring.FindWordColor(L"sElEcT"));
    EXPECT_EQ(kRed, coloring.FindWordColor(L"SELECT")->m_clrText);
    EXPECT_FALSE(coloring.FindWordColor(L""));
    // On a dark background a keyword without its own back colour turns pale.
    const CODE_EDIT_SYNTAX_COLOR* plain = coloring.FindWordColor(L"int");
    EXPECT_EQ(MakePaleColor(kBlue), plain->GetTextColor(TRUE));
    EXPECT_EQ(kRed, coloring.FindWordColor(L"select")->GetTextColor(TRUE));
}

struct OpenBlockCase {
    const char* name;
    const wchar_t* text;   // "|" marks the offset asked about and is removed
    bool open;
};

std::ostream& operator<<(std::ostream& os, const OpenBlockCase& c)
{
    return os << c.name;
}

class OpenWholeTextBlock : public testing::TestWithParam<OpenBlockCase> {};

TEST_P(OpenWholeTextBlock, IsFoundBackwardsUnlessClosedOrInsideAStringOrLineComment)
{
    std::wstring text = GetParam().text;
    size_t mark = text.find(L'|');
    text.erase(mark, 1);
    CCodeTextModel model;
    model.SetTextRaw(text.c_str());
    CODE_EDIT_COLOR_BLOCK block;
    CCodeSyntaxColoring coloring = CScheme();
    EXPECT_EQ(GetParam().open, coloring.FindOpenWholeTextBlock(model, static_cast<int>(mark), block) != FALSE);
    if (GetParam().open) {
        EXPECT_EQ(L"*/", std::wstring(block.m_strClose.GetString()));
        EXPECT_EQ(static_cast<int>(text.find(L"*/") + 2),
                  CCodeSyntaxColoring::FindWholeTextBlockEnd(model.GetTextBuffer(), static_cast<int>(mark), block));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenWholeTextBlock,
                         testing::Values(OpenBlockCase{"opened above", L"a /* b\nc\n|d */ e", true},
                                         OpenBlockCase{"closed above", L"/* a */\n|b */", false},
                                         OpenBlockCase{"inside a string", L"x = \"/*\";\n|y */", false},
                                         OpenBlockCase{"after a line comment", L"// /* x\n|y */", false},
                                         OpenBlockCase{"after a string on its line", L"\"a\" /* b\n|c */", true},
                                         OpenBlockCase{"star slash star is a close", L"/* a */*\n|b */", false},
                                         OpenBlockCase{"no open at all", L"a\n|b */", false}));

TEST(CodeSyntaxColoring, AnUnclosedBlockRunsToTheTextEnd)
{
    CODE_EDIT_COLOR_BLOCK block;
    block.m_strClose = L"*/";
    EXPECT_EQ(9, CCodeSyntaxColoring::FindWholeTextBlockEnd(L"/* a\nb c ", 2, block));
}

TEST(CodeSyntaxColoring, EscapeSequencesNearDelimitersAndEnclosingPairs)
{
    CCodeSyntaxColoring coloring = CScheme();
    const CString text(L"a\\\"b");
    EXPECT_TRUE(coloring.MatchEscapeSequence(text, 1, TRUE));
    EXPECT_TRUE(coloring.MatchEscapeSequence(text, 2, FALSE));
    EXPECT_FALSE(coloring.MatchEscapeSequence(text, 2, TRUE));
    EXPECT_FALSE(coloring.MatchEscapeSequence(text, 9, TRUE));

    const CString code(L"int x; // note here");
    EXPECT_TRUE(coloring.IsNearColorBlockDelimiter(code, 10));    // "//" at 7..8
    EXPECT_TRUE(coloring.IsNearColorBlockDelimiter(code, 5));     // the window ends right after "//"
    EXPECT_FALSE(coloring.IsNearColorBlockDelimiter(code, 4));
    EXPECT_FALSE(coloring.IsNearColorBlockDelimiter(code, 14));

    int open = 0, close = 0;
    const CString tags(L"a <b c> d");
    EXPECT_TRUE(CCodeSyntaxColoring::FindEnclosingPair(tags, 4, L'<', L'>', open, close));
    EXPECT_EQ(2, open);
    EXPECT_EQ(6, close);
    EXPECT_FALSE(CCodeSyntaxColoring::FindEnclosingPair(tags, 8, L'<', L'>', open, close));
    EXPECT_FALSE(CCodeSyntaxColoring::FindEnclosingPair(tags, 0, L'<', L'>', open, close));
}

struct PaleCase {
    COLORREF color, pale;
};

std::ostream& operator<<(std::ostream& os, const PaleCase& c)
{
    return os << std::hex << c.color;
}

class PaleColor : public testing::TestWithParam<PaleCase> {};

TEST_P(PaleColor, RaisesSaturationAndLightnessByHalf)
{
    EXPECT_EQ(GetParam().pale, MakePaleColor(GetParam().color));
}

INSTANTIATE_TEST_SUITE_P(Cases, PaleColor,
                         testing::Values(PaleCase{0x000000, 0x7F7F7F}, PaleCase{0xFFFFFF, 0xFFFFFF},
                                         PaleCase{CODE_EDIT_DEFAULT_COLOR, CODE_EDIT_DEFAULT_COLOR},
                                         PaleCase{0x000080, 0x0000C0},      // dark red: lightness 0.25 -> 0.38
                                         PaleCase{0x808080, 0xC0C0C0}));

TEST(EditColors, HslRoundTripAndScale)
{
    double h, s, l;
    RGBtoHSL(0x808080, h, s, l);
    EXPECT_LT(l, kDarkBackgroundLightness);
    RGBtoHSL(0xC0C0C0, h, s, l);
    EXPECT_GT(l, kDarkBackgroundLightness);
    for (COLORREF color : {0x0000FFu, 0x00FF00u, 0xFF0000u, 0x336699u, 0xD77800u}) {
        RGBtoHSL(color, h, s, l);
        COLORREF back = HSLtoRGB(h, l, s);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>((color >> shift) & 0xFF), static_cast<int>((back >> shift) & 0xFF), 1)
                << std::hex << color;
    }
    RGBtoHSL(0x0000FF, h, s, l);   // pure red
    EXPECT_DOUBLE_EQ(0.0, h);
    EXPECT_DOUBLE_EQ(1.0, s);
    EXPECT_DOUBLE_EQ(0.5, l);
    EXPECT_EQ(0xFFFFFFu, ScaleColor(0xFFFFFF, 110));
    EXPECT_EQ(0x37251Bu, ScaleColor(0x322219, 110));
}

} // namespace
