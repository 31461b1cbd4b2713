// The search engine on a real control: find in both directions with wrapping, case and
// whole words; replace next and replace all with their undo steps; go-to-line.
#include "tests/editctrl/EditTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct FindCase {
    const char* name;
    std::wstring text;
    int caret;
    int selAnchor, selEnd;   // -1: no selection
    std::wstring find;
    bool forward, matchCase, wholeWord;
    int expected;            // offset of the match; -1: not found
};

std::ostream& operator<<(std::ostream& os, const FindCase& c)
{
    return os << c.name;
}

const FindCase kFindCases[] = {
    {"ForwardFromCaret", L"abc xabc abc", 1, -1, -1, L"abc", true, false, false, 5},
    {"ForwardFromTheEndWraps", L"abc x abc", 9, -1, -1, L"abc", true, false, false, 0},
    {"ForwardFromTheSelectionEnd", L"abc abc abc", 4, 4, 7, L"abc", true, false, false, 8},
    {"ForwardFromTheLastMatchWraps", L"abc abc abc", 11, 8, 11, L"abc", true, false, false, 0},
    {"BackwardFindsTheMatchBefore", L"abc abc abc", 11, 8, 11, L"abc", false, false, false, 4},
    {"BackwardFromALeftwardSelection", L"catcat", 3, 6, 3, L"cat", false, false, false, 0},
    {"BackwardFromTheStartWraps", L"ab ab ab", 0, -1, -1, L"ab", false, false, false, 6},
    {"BackwardRightBeforeTheCaret", L"ab ab ab", 5, -1, -1, L"ab", false, false, false, 3},
    {"IgnoresCase", L"xx CAT cat", 0, -1, -1, L"cat", true, false, false, 3},
    {"MatchesCase", L"xx CAT cat", 0, -1, -1, L"cat", true, true, false, 7},
    {"WholeWordNotInsideAWord", L"concatenate", 0, -1, -1, L"cat", true, false, true, -1},
    {"WholeWordBeforeAFullStop", L"concatenate cat.", 0, -1, -1, L"cat", true, false, true, 12},
    {"WholeWordAtTheTextStart", L"cat concatenate", 5, -1, -1, L"cat", true, false, true, 0},
    {"WholeWordBackward", L"cat concatenate cat", 15, -1, -1, L"cat", false, false, true, 0},
    // The wrapped part ends inside "cats": its "s" still counts as following the match.
    {"WholeWordAtTheEndOfTheWrappedPart", L"cats", 1, -1, -1, L"cat", true, false, true, -1},
    {"NotPresent", L"abc", 0, -1, -1, L"abd", true, false, false, -1},
    {"EmptyPattern", L"abc", 0, -1, -1, L"", true, false, false, -1},
    {"EmptyText", L"", 0, -1, -1, L"a", true, false, false, -1},
};

class Find : public testing::TestWithParam<FindCase> {};

TEST_P(Find, FindsTheExpectedMatch)
{
    const FindCase& c = GetParam();
    EditFixture f;
    f.SetText(c.text);
    f.edit.MoveCaretToOffset(c.caret, TRUE, FALSE);
    if (c.selAnchor >= 0)
        f.edit.SetSelection(c.selAnchor, c.selEnd, TRUE, FALSE);
    int offset = -1, length = -1;
    BOOL found = f.edit.FindText(offset, length, c.find.c_str(), c.forward, c.matchCase, c.wholeWord);
    EXPECT_EQ(c.expected >= 0, found != FALSE);
    if (found) {
        EXPECT_EQ(c.expected, offset);
        EXPECT_EQ(static_cast<int>(c.find.size()), length);
    }
}

INSTANTIATE_TEST_SUITE_P(EditFind, Find, testing::ValuesIn(kFindCases),
                         [](const testing::TestParamInfo<FindCase>& info) { return std::string(info.param.name); });

TEST(EditFind, RepeatedSearchesWalkThroughEveryMatchInBothDirections)
{
    EditFixture f;
    f.SetText(L"one x one\nx one");
    int start, end;
    for (int expected : {0, 6, 12, 0}) {
        ASSERT_TRUE(f.edit.SearchAndSelect(L"ONE", TRUE, FALSE, FALSE));
        f.edit.GetSelectionRange(start, end);
        EXPECT_EQ(expected, start);
        EXPECT_EQ(expected + 3, end);
        EXPECT_EQ(expected + 3, f.edit.GetCaretOffset());
    }
    for (int expected : {12, 6, 0}) {
        ASSERT_TRUE(f.edit.SearchAndSelect(L"one", FALSE, TRUE, FALSE));
        f.edit.GetSelectionRange(start, end);
        EXPECT_EQ(expected, start);
    }
    EXPECT_FALSE(f.edit.SearchAndSelect(L"two", TRUE, FALSE, FALSE));
    f.edit.GetSelectionRange(start, end);
    EXPECT_EQ(0, start);   // a failed search leaves the selection
}

TEST(EditReplace, ReplaceNextReplacesAMatchingSelectionThenSelectsTheNextMatch)
{
    EditFixture f;
    f.SetText(L"ABC abc abc");
    f.edit.SetSelection(0, 3, FALSE, FALSE);
    f.edit.SetModified(FALSE);
    EXPECT_TRUE(f.edit.ReplaceNextMatch(L"abc", L"xy", TRUE, FALSE, FALSE));
    EXPECT_EQ(L"xy abc abc", f.Text());
    EXPECT_TRUE(f.edit.IsModified());
    int start, end;
    f.edit.GetSelectionRange(start, end);
    EXPECT_EQ(3, start);
    EXPECT_EQ(6, end);

    // With match case the selection "ABC" is no match: nothing is replaced and the next
    // match is selected.
    f.SetText(L"ABC abc");
    f.edit.SetSelection(0, 3, FALSE, FALSE);
    EXPECT_TRUE(f.edit.ReplaceNextMatch(L"abc", L"xy", TRUE, TRUE, FALSE));
    EXPECT_EQ(L"ABC abc", f.Text());
    f.edit.GetSelectionRange(start, end);
    EXPECT_EQ(4, start);

    // Whole word: a selection inside a word is no match.
    f.SetText(L"cats cat");
    f.edit.SetSelection(0, 3, FALSE, FALSE);
    EXPECT_TRUE(f.edit.ReplaceNextMatch(L"cat", L"dog", TRUE, FALSE, TRUE));
    EXPECT_EQ(L"cats cat", f.Text());
    f.edit.GetSelectionRange(start, end);
    EXPECT_EQ(5, start);

    // One undo step takes back the whole replacement.
    f.SetText(L"abc");
    f.edit.SetSelection(0, 3, FALSE, FALSE);
    EXPECT_TRUE(f.edit.ReplaceNextMatch(L"abc", L"z", TRUE, FALSE, FALSE));
    EXPECT_EQ(L"z", f.Text());
    EXPECT_TRUE(f.edit.UndoStep(TRUE, FALSE));
    EXPECT_EQ(L"abc", f.Text());
    EXPECT_FALSE(f.edit.HasUndoStep());
}

TEST(EditReplace, RefusedInReadOnlyModeAndWithoutAReplacement)
{
    EditFixture f;
    f.SetText(L"abc abc");
    f.edit.SetSelection(0, 3, FALSE, FALSE);
    EXPECT_FALSE(f.edit.ReplaceNextMatch(L"abc", nullptr, TRUE, FALSE, FALSE));
    EXPECT_EQ(0, f.edit.ReplaceAllMatches(L"abc", nullptr, TRUE, FALSE, FALSE));
    f.edit.SetReadOnly(TRUE);
    EXPECT_FALSE(f.edit.ReplaceNextMatch(L"abc", L"x", TRUE, FALSE, FALSE));
    EXPECT_EQ(0, f.edit.ReplaceAllMatches(L"abc", L"x", TRUE, FALSE, FALSE));
    EXPECT_EQ(L"abc abc", f.Text());
}

struct ReplaceAllCase {
    const char* name;
    std::wstring text;
    int caret;
    std::wstring find, replacement;
    bool forward, matchCase, wholeWord;
    std::wstring expected;
    int count;
};

std::ostream& operator<<(std::ostream& os, const ReplaceAllCase& c)
{
    return os << c.name;
}

const ReplaceAllCase kReplaceAllCases[] = {
    {"Simple", L"a a a", 0, L"a", L"b", true, false, false, L"b b b", 3},
    {"FromTheMiddleWraps", L"a a a", 2, L"a", L"bb", true, false, false, L"bb bb bb", 3},
    {"Backward", L"a a a", 2, L"a", L"bb", false, false, false, L"bb bb bb", 3},
    {"GrowingReplacementContainsTheMatch", L"ax", 0, L"x", L"yx", true, false, false, L"ayx", 1},
    {"ReplacementEndingWithTheMatchAtTheEnd", L"x ax", 2, L"x", L"yx", true, false, false, L"yx ayx", 2},
    {"ReplacementStartingWithTheMatchAtTheStart", L"xa x", 2, L"x", L"xy", false, false, false, L"xya xy", 2},
    {"DoubledCharacters", L"aaa", 0, L"a", L"aa", true, false, false, L"aaaaaa", 3},
    {"IgnoresCase", L"Cat cAT", 0, L"cat", L"dog", true, false, false, L"dog dog", 2},
    {"MatchesCase", L"Cat cat", 0, L"cat", L"dog", true, true, false, L"Cat dog", 1},
    {"WholeWords", L"cat concat cat.", 0, L"cat", L"dog", true, false, true, L"dog concat dog.", 2},
    {"EmptyReplacement", L"a-b-c", 0, L"-", L"", true, false, false, L"abc", 2},
    {"AcrossLines", L"one\ntwo\none", 0, L"one\n", L"1\n", true, false, false, L"1\ntwo\none", 1},
    {"NoMatch", L"abc", 0, L"x", L"y", true, false, false, L"abc", 0},
};

class ReplaceAll : public testing::TestWithParam<ReplaceAllCase> {};

TEST_P(ReplaceAll, ReplacesEveryMatchOnceAndEachIsOneUndoStep)
{
    const ReplaceAllCase& c = GetParam();
    EditFixture f;
    f.SetText(c.text);
    f.edit.MoveCaretToOffset(c.caret, TRUE, FALSE);
    EXPECT_EQ(c.count, f.edit.ReplaceAllMatches(c.find.c_str(), c.replacement.c_str(), c.forward, c.matchCase,
                                                c.wholeWord));
    EXPECT_EQ(c.expected, f.Text());
    for (int i = 0; i < c.count; ++i)
        EXPECT_TRUE(f.edit.UndoStep(TRUE, FALSE));
    EXPECT_EQ(c.text, f.Text());
    EXPECT_FALSE(f.edit.HasUndoStep());
}

INSTANTIATE_TEST_SUITE_P(EditReplace, ReplaceAll, testing::ValuesIn(kReplaceAllCases),
                         [](const testing::TestParamInfo<ReplaceAllCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(EditGoToLine, MovesTheCaretToExistingLinesOnly)
{
    EditFixture f;
    f.SetText(L"first\nsecond\n\nlast");
    struct {
        int line;
        BOOL result;
        int caret;
    } cases[] = {{0, FALSE, 2}, {-3, FALSE, 2}, {1, TRUE, 0}, {2, TRUE, 6}, {3, TRUE, 13}, {4, TRUE, 14}, {5, FALSE, 2}};
    for (const auto& c : cases) {
        f.edit.MoveCaretToOffset(2, TRUE, FALSE);
        EXPECT_EQ(c.result, f.edit.GoToLine(c.line, TRUE, TRUE)) << c.line;
        EXPECT_EQ(c.caret, f.edit.GetCaretOffset()) << c.line;
    }
}

} // namespace
