// The text model without a window: rows, columns, line starts, character sets, the rules
// for inserted text, and the row count and view start kept through raw edits.
#include "editctrl/CodeTextModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

CCodeTextModel ModelOf(const wchar_t* text)
{
    CCodeTextModel model;
    model.SetTextRaw(text);
    return model;
}

std::wstring W(const CString& s)
{
    return s.GetString();
}

std::wstring Repeat(wchar_t ch, int count)
{
    return std::wstring(static_cast<size_t>(count), ch);
}

TEST(CodeTextModel, LineCountIsTheNewlinesPlusOne)
{
    EXPECT_EQ(1, ModelOf(L"").GetLineCount());
    EXPECT_EQ(2, ModelOf(L"a\n").GetLineCount());
    EXPECT_EQ(3, ModelOf(L"a\n\nb").GetLineCount());
}

struct ColumnCase {
    const wchar_t* text;
    bool keepTabs;
    int offset;
    int column;
};

std::ostream& operator<<(std::ostream& os, const ColumnCase& c)
{
    return os << "offset " << c.offset << (c.keepTabs ? " keeping tabs" : "");
}

class ColumnOfOffset : public testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnOfOffset, CountsTabStopsFromTheLineStart)
{
    CCodeTextModel model = ModelOf(GetParam().text);
    model.m_bKeepTabs = GetParam().keepTabs;
    EXPECT_EQ(GetParam().column, model.GetColumnOfOffset(GetParam().offset, FALSE));
}

INSTANTIATE_TEST_SUITE_P(Cases, ColumnOfOffset,
                         testing::Values(ColumnCase{L"\tab", true, 1, 4}, ColumnCase{L"\tab", true, 2, 5},
                                         ColumnCase{L"ab\tc", true, 3, 4}, ColumnCase{L"abcd\te", true, 5, 8},
                                         ColumnCase{L"x\n\t\tz", true, 4, 8}, ColumnCase{L"x\nab", true, 4, 2},
                                         ColumnCase{L"\tab", false, 1, 1}, ColumnCase{L"abc", true, 99, 3}));

struct OffsetOfColumnCase {
    const wchar_t* text;
    int column;
    int offset;     // a position in the line
    BOOL limit;
    int expected;
};

std::ostream& operator<<(std::ostream& os, const OffsetOfColumnCase& c)
{
    return os << "column " << c.column << " from offset " << c.offset << (c.limit ? " limited" : "");
}

class OffsetOfColumn : public testing::TestWithParam<OffsetOfColumnCase> {};

TEST_P(OffsetOfColumn, MapsAColumnInsideATabToTheTab)
{
    CCodeTextModel model = ModelOf(GetParam().text);
    EXPECT_EQ(GetParam().expected, model.GetOffsetOfColumn(GetParam().column, GetParam().offset, GetParam().limit, FALSE));
}

INSTANTIATE_TEST_SUITE_P(Cases, OffsetOfColumn,
                         testing::Values(OffsetOfColumnCase{L"\tab", 2, 0, FALSE, 0},
                                         OffsetOfColumnCase{L"\tab", 4, 0, FALSE, 1},
                                         OffsetOfColumnCase{L"\tab", 0, 2, FALSE, 0},
                                         OffsetOfColumnCase{L"\tab", 9, 0, FALSE, 3},     // past the end: the line end
                                         OffsetOfColumnCase{L"\tabc", 9, 2, TRUE, 2},     // limited to the offset
                                         OffsetOfColumnCase{L"xy\nabc", 2, 4, FALSE, 5}));

TEST(CodeTextModel, OffsetOfColumnWithoutTabsIsUnclampedUnlessCollapsedBlocksAreSkipped)
{
    CCodeTextModel model = ModelOf(L"ab\ncd");
    model.m_bKeepTabs = FALSE;
    EXPECT_EQ(3 + 7, model.GetOffsetOfColumn(7, 3, FALSE, FALSE));
    EXPECT_EQ(5, model.GetOffsetOfColumn(7, 3, FALSE, TRUE));
}

TEST(CodeTextModel, LinesAndFirstNonBlank)
{
    CCodeTextModel model = ModelOf(L"  \tab\n\nxy");
    EXPECT_EQ(0, model.GetLineStart(4, FALSE));
    EXPECT_EQ(5, model.GetLineEnd(4, FALSE));
    EXPECT_EQ(5, model.GetLineEnd(5, FALSE));   // a "\n" ends its own line
    EXPECT_EQ(6, model.GetLineStart(6, FALSE));
    EXPECT_EQ(7, model.GetLineStart(99, FALSE));
    EXPECT_EQ(9, model.GetLineEnd(7, FALSE));
    EXPECT_EQ(3, model.GetFirstNonBlank(0, FALSE));
    EXPECT_EQ(6, model.GetFirstNonBlank(6, FALSE));   // stops at "\n"
    EXPECT_EQ(0, model.GetFirstNonBlank(-1, FALSE));
    EXPECT_EQ(8, model.GetFirstNonBlank(20, FALSE));  // beyond the text: length - 1
    int lineEnd = 0;
    EXPECT_EQ(6, model.GetLineEndColumn(1, lineEnd, FALSE));
    EXPECT_EQ(5, lineEnd);
}

TEST(CodeTextModel, RowsCountFromTheFirstVisibleRowOnlyAtOrAfterIt)
{
    CCodeTextModel model = ModelOf(L"a\nb\nc\nd");
    EXPECT_EQ(2, model.GetRowOfOffset(4, FALSE, FALSE));
    EXPECT_EQ(4, model.GetRowStartOffset(2, FALSE));
    EXPECT_EQ(0, model.GetRowStartOffset(0, FALSE));
    EXPECT_EQ(-1, model.GetRowStartOffset(4, FALSE));
    // A cache that says row 2 starts at offset 4 is used for offsets from there on.
    model.m_nFirstVisibleRow = 2;
    model.m_nFirstVisibleOffset = 4;
    EXPECT_EQ(3, model.GetRowOfOffset(6, FALSE, FALSE));
    EXPECT_EQ(0, model.GetRowOfOffset(1, FALSE, FALSE));
    EXPECT_EQ(6, model.GetRowStartOffset(3, FALSE));
    EXPECT_EQ(2, model.GetRowStartOffset(1, FALSE));
    EXPECT_EQ(3, model.GetVisibleRowOfRow(3, FALSE));
}

TEST(CodeTextModel, CharacterSets)
{
    const CString text(L"ab cd  ef");
    const CString space(L" ");
    EXPECT_EQ(3, CCodeTextModel::FindWordStartBefore(text, 4, space));
    EXPECT_EQ(-1, CCodeTextModel::FindWordStartBefore(text, 1, space));
    EXPECT_EQ(-1, CCodeTextModel::FindWordStartBefore(text, 9, space));
    EXPECT_EQ(5, CCodeTextModel::FindNextCharOfSet(text, 3, space));
    EXPECT_EQ(-1, CCodeTextModel::FindNextCharOfSet(text, 7, space));
    EXPECT_EQ(7, CCodeTextModel::SkipCharsOfSet(text, 5, TRUE, space));
    EXPECT_EQ(5, CCodeTextModel::SkipCharsOfSet(text, 6, FALSE, space));
    EXPECT_EQ(3, CCodeTextModel::CountCharInString(text, L' '));

    CCodeTextModel model = ModelOf(L"ab cd  ef");
    int offset = 8;
    model.FindPrevCharOfSet(space, 0, offset);
    EXPECT_EQ(6, offset);
    offset = 2;
    model.FindPrevCharOfSet(space, 0, offset);   // none left: below the limit
    EXPECT_EQ(-1, offset);
    EXPECT_EQ(3, model.CountCharInRange(2, 6, L' ', FALSE));
    EXPECT_EQ(1, model.CountCharInRange(3, 5, L' ', FALSE));
}

struct NormalizeCase {
    const char* name;
    std::wstring text;
    bool keepTabs;
    std::wstring expected;
};

std::ostream& operator<<(std::ostream& os, const NormalizeCase& c)
{
    return os << c.name;
}

class NormalizeText : public testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeText, DropsCarriageReturnsExpandsTabsAndBreaksLongLines)
{
    CCodeTextModel model;
    model.m_bKeepTabs = GetParam().keepTabs;
    CString text(GetParam().text.c_str());
    model.NormalizeText(text);
    EXPECT_EQ(GetParam().expected, W(text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeText,
    testing::Values(
        NormalizeCase{"crlf", L"a\r\nb\rc", true, L"a\nbc"},
        NormalizeCase{"tabs kept", L"a\tb", true, L"a\tb"},
        NormalizeCase{"tabs expanded", L"a\tb", false, L"a    b"},
        NormalizeCase{"2047 stays", Repeat(L'x', 2047), true, Repeat(L'x', 2047)},
        NormalizeCase{"2048 breaks", Repeat(L'x', 2048), true, Repeat(L'x', 2047) + L"\nx"},
        NormalizeCase{"5000 in three", Repeat(L'x', 5000), true,
                      Repeat(L'x', 2047) + L"\n" + Repeat(L'x', 2047) + L"\n" + Repeat(L'x', 906)},
        NormalizeCase{"each line alone", Repeat(L'x', 2000) + L"\n" + Repeat(L'y', 2000), true,
                      Repeat(L'x', 2000) + L"\n" + Repeat(L'y', 2000)}));

TEST(CodeTextModel, LineBreakRepeatsLeadingBlanksUpToTheOffset)
{
    CCodeTextModel model = ModelOf(L"    abc\nxyz");
    EXPECT_EQ(L"\n  ", W(model.LineBreakTextAt(2)));
    EXPECT_EQ(L"\n    ", W(model.LineBreakTextAt(6)));
    EXPECT_EQ(L"\n", W(model.LineBreakTextAt(9)));
    model.m_bAutoIndent = FALSE;
    EXPECT_EQ(L"\n", W(model.LineBreakTextAt(6)));
}

TEST(CodeTextModel, TabTextIsIndentSizeAsTabsAndSpaces)
{
    CCodeTextModel model;
    EXPECT_EQ(L"\t", W(model.TabText(0)));
    model.m_nIndentSize = 6;
    EXPECT_EQ(L"\t  ", W(model.TabText(0)));
    model.m_bKeepTabs = FALSE;
    EXPECT_EQ(L"      ", W(model.TabText(0)));
}

// Rows counted from the text start go from the last offset asked for when that is
// nearer; every raw edit keeps that shortcut true, wherever the edit lies from it.
TEST(CodeTextModel, RowsFromTheStartStayRightAfterEditsAroundTheLastOffsetAskedFor)
{
    const struct {
        const char* name;
        int asked;       // the offset asked for before the edit
        char kind;       // insert, delete or replace
        int at, end;
        const wchar_t* text;
    } edits[] = {
        {"insert lines before it", 9, 'i', 2, 0, L"x\ny\n"},
        {"insert at it", 5, 'i', 5, 0, L"\n\n"},
        {"insert after it", 3, 'i', 8, 0, L"\nz"},
        {"delete lines before it", 10, 'd', 1, 6, nullptr},
        {"delete across it", 6, 'd', 2, 10, nullptr},
        {"delete after it", 2, 'd', 4, 12, nullptr},
        {"replace a line feed before it", 9, 'r', 4, 0, L"q"},
        {"replace a character before it by a line feed", 9, 'r', 3, 0, L"\n"},
    };
    for (const auto& e : edits) {
        CCodeTextModel model = ModelOf(L"a\nbb\n\nccc\nd\n\ne");
        model.GetRowOfOffset(e.asked, TRUE, FALSE);
        if (e.kind == 'i')
            model.InsertRaw(e.at, e.text);
        else if (e.kind == 'd')
            model.DeleteRaw(e.at, e.end);
        else
            model.ReplaceCharRaw(e.at, e.text[0]);
        const std::wstring text = W(model.GetTextBuffer());
        // From the end down, so that each count starts from the one before.
        for (int offset = static_cast<int>(text.size()); offset >= 0; --offset)
            EXPECT_EQ(std::count(text.begin(), text.begin() + offset, L'\n'), model.GetRowOfOffset(offset, TRUE, FALSE))
                << e.name << ", offset " << offset;
    }
}

struct RawEditCase {
    const char* name;
    int firstRow;           // the view starts at this row before the edit
    bool insert;
    int at, end;            // insertion offset / deleted range
    const wchar_t* inserted;
    std::wstring text;      // after the edit
    int lastRow, viewRow, viewOffset;
};

std::ostream& operator<<(std::ostream& os, const RawEditCase& c)
{
    return os << c.name;
}

class RawEdits : public testing::TestWithParam<RawEditCase> {};

TEST_P(RawEdits, KeepTheRowCountAndTheViewOnItsText)
{
    const RawEditCase& c = GetParam();
    CCodeTextModel model = ModelOf(L"r0\nr1\nr2\nr3");
    model.m_nFirstVisibleOffset = model.GetRowStartOffset(c.firstRow, FALSE);
    model.m_nFirstVisibleRow = c.firstRow;
    if (c.insert)
        model.InsertRaw(c.at, c.inserted);
    else
        model.DeleteRaw(c.at, c.end);
    EXPECT_EQ(c.text, W(model.GetTextBuffer()));
    EXPECT_EQ(c.lastRow, model.m_nLastRow);
    EXPECT_EQ(c.viewRow, model.m_nFirstVisibleRow);
    EXPECT_EQ(c.viewOffset, model.m_nFirstVisibleOffset);
    EXPECT_EQ(model.m_nFirstVisibleOffset, model.GetRowStartOffset(model.m_nFirstVisibleRow, TRUE));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RawEdits,
    testing::Values(RawEditCase{"insert below the view", 1, true, 7, 0, L"x\ny", L"r0\nr1\nrx\ny2\nr3", 4, 1, 3},
                    RawEditCase{"insert above the view", 2, true, 1, 0, L"\n\n", L"r\n\n0\nr1\nr2\nr3", 5, 4, 8},
                    RawEditCase{"insert at the view start", 2, true, 6, 0, L"a\n", L"r0\nr1\na\nr2\nr3", 4, 2, 6},
                    RawEditCase{"delete above the view", 2, false, 0, 3, nullptr, L"r1\nr2\nr3", 2, 1, 3},
                    RawEditCase{"delete one character above", 2, false, 0, 1, nullptr, L"0\nr1\nr2\nr3", 3, 2, 5},
                    RawEditCase{"delete into the view", 2, false, 4, 7, nullptr, L"r0\nr2\nr3", 2, 1, 3},
                    RawEditCase{"delete the newline before the view", 2, false, 5, 6, nullptr, L"r0\nr1r2\nr3", 2,
                                1, 3}));

} // namespace
