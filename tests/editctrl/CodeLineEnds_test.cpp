// The line ends of a read text: taken line by line, kept through the text model's edits,
// and written back as they were.
#include "editctrl/CodeLineEnds.h"

#include "editctrl/CodeTextModel.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using End = CCodeLineEnds::End;
constexpr End kLf = CCodeLineEnds::kLf, kCrLf = CCodeLineEnds::kCrLf, kCr = CCodeLineEnds::kCr,
              kNone = CCodeLineEnds::kNone;

std::string Shown(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += text[i] == L'\r' ? std::string("<CR>") : text[i] == L'\n' ? std::string("<LF>") : std::string(1, static_cast<char>(text[i]));
    return out;
}

std::vector<End> EndsOf(const CCodeLineEnds& ends)
{
    std::vector<End> out;
    for (int i = 0; i < ends.GetCount(); ++i)
        out.push_back(ends.EndOf(i));
    return out;
}

struct TakeCase {
    const wchar_t* file;
    const wchar_t* text;   // as the control holds it
    std::vector<End> ends;
    End common;
};

std::ostream& operator<<(std::ostream& out, const TakeCase& c)
{
    return out << Shown(c.file);
}

class LineEndsTake : public testing::TestWithParam<TakeCase> {};

TEST_P(LineEndsTake, RecordsEachEndAndWritesItBack)
{
    const TakeCase& c = GetParam();
    CString text = c.file;
    CCodeLineEnds ends;
    ends.Take(text);
    EXPECT_EQ(Shown(c.text), Shown(text));
    EXPECT_EQ(c.ends, EndsOf(ends));
    EXPECT_EQ(c.common, ends.GetDefault());
    EXPECT_EQ(Shown(c.file), Shown(ends.Apply(text)));
}

const TakeCase kTakeCases[] = {
    {L"a\nb\n", L"a\nb\n", {kLf, kLf}, kLf},
    {L"a\r\nb\r\n", L"a\nb\n", {kCrLf, kCrLf}, kCrLf},
    {L"a\rb\r", L"a\nb\n", {kCr, kCr}, kCr},
    {L"a\r\nb\nc\rd", L"a\nb\nc\nd", {kCrLf, kLf, kCr}, kCrLf},   // a tie: CR LF
    {L"x\n\r\n\n", L"x\n\n\n", {kLf, kCrLf, kLf}, kLf},
    {L"\r\r\n", L"\n\n", {kCr, kCrLf}, kCrLf},
    {L"\n\r", L"\n\n", {kLf, kCr}, kLf},                         // LF before CR on a tie
    {L"no break", L"no break", {}, kCrLf},
    {L"", L"", {}, kCrLf},
};

INSTANTIATE_TEST_SUITE_P(Files, LineEndsTake, testing::ValuesIn(kTakeCases));

// Edits through the text model's writers, on a text read with three kinds of ends: the
// lines that stay keep theirs, a line broken in two ends as it did and so does its new
// half, and a new line after the last takes the most common end (LF here). On a file
// with a line the control broke ("aaaa" shown as "aa" and "aa"), that break stays no end
// wherever edits put it, and goes with the text that held it.
const wchar_t kMixedEnds[] = L"one\r\ntwo\nthree\rfour\nfive";
// As a user meets it: three lines ending in CR LF, the others in LF, so that LF is the
// most common end; the last line has none.
const wchar_t kMostlyLf[] = L"one\r\ntwo\r\nthree\r\nfour\nfive\nsix\nseven\neight";

struct EditCase {
    const char* label;
    int offset;          // where the edit starts
    int deleted;         // characters deleted there
    const wchar_t* inserted;
    const wchar_t* written;
    const wchar_t* file = kMixedEnds;
    const wchar_t* shown = nullptr;   // the text as the control shows it, when it broke a line
};

std::ostream& operator<<(std::ostream& out, const EditCase& c)
{
    return out << c.label;
}

class LineEndsEdit : public testing::TestWithParam<EditCase> {};

TEST_P(LineEndsEdit, LinesKeepTheirEnds)
{
    const EditCase& c = GetParam();
    CString file = c.file;
    CCodeLineEnds ends;
    ends.Take(file);
    if (c.shown)
        ends.Align(file.GetString(), file.GetLength(), CString(c.shown));
    CCodeTextModel model;
    model.SetTextRaw(c.shown ? CString(c.shown) : file);
    model.m_lineEnds = ends;
    if (c.deleted)
        model.DeleteRaw(c.offset, c.offset + c.deleted);
    if (*c.inserted)
        model.InsertRaw(c.offset, c.inserted);
    EXPECT_EQ(model.m_nLastRow, model.m_lineEnds.GetCount());
    EXPECT_EQ(Shown(c.written), Shown(model.m_lineEnds.Apply(model.m_strText)));
}

const EditCase kEditCases[] = {
    {"nothing", 0, 0, L"", L"one\r\ntwo\nthree\rfour\nfive"},
    {"a line above all", 0, 0, L"new\n", L"new\r\none\r\ntwo\nthree\rfour\nfive"},
    {"a line broken in two", 10, 0, L"\n", L"one\r\ntwo\nth\rree\rfour\nfive"},
    {"a break at a line's end", 13, 0, L"\n", L"one\r\ntwo\nthree\r\rfour\nfive"},
    {"two lines joined", 13, 1, L"", L"one\r\ntwo\nthreefour\nfive"},
    {"a line deleted", 4, 4, L"", L"one\r\nthree\rfour\nfive"},
    {"lines replaced by one", 2, 10, L"X\nY", L"onX\rYe\rfour\nfive"},
    {"new lines after the last", 23, 0, L"\nsix\n", L"one\r\ntwo\nthree\rfour\nfive\nsix\n"},
    {"a line typed before the break", 1, 0, L"\n", L"a\r\naaa\r\nbb", L"aaaa\r\nbb", L"aa\naa\nbb"},
    {"a line typed after the break", 3, 0, L"\n", L"aa\naa\nbb", L"aaaa\nbb", L"aa\naa\nbb"},
    {"the break deleted with a line end", 2, 4, L"", L"aabb", L"aaaa\r\nbb", L"aa\naa\nbb"},
    // Enter in a file of mostly LF ends: a CR LF line split anywhere gives two CR LF lines.
    {"Enter at the end of a CR LF line", 7, 0, L"\n",
     L"one\r\ntwo\r\n\r\nthree\r\nfour\nfive\nsix\nseven\neight", kMostlyLf},
    {"Enter inside a CR LF line", 6, 0, L"\n",
     L"one\r\ntw\r\no\r\nthree\r\nfour\nfive\nsix\nseven\neight", kMostlyLf},
    {"Enter at the start of a CR LF line", 4, 0, L"\n",
     L"one\r\n\r\ntwo\r\nthree\r\nfour\nfive\nsix\nseven\neight", kMostlyLf},
    {"Enter with an indent at the end of a CR LF line", 7, 0, L"\n  ",
     L"one\r\ntwo\r\n  \r\nthree\r\nfour\nfive\nsix\nseven\neight", kMostlyLf},
    {"Enter at the end of the last CR LF line", 13, 0, L"\n",
     L"one\r\ntwo\r\nthree\r\n\r\nfour\nfive\nsix\nseven\neight", kMostlyLf},
    {"Enter at the end of an LF line", 18, 0, L"\n",
     L"one\r\ntwo\r\nthree\r\nfour\n\nfive\nsix\nseven\neight", kMostlyLf},
    {"Enter at the end of the last line, which has no end", 39, 0, L"\n",
     L"one\r\ntwo\r\nthree\r\nfour\nfive\nsix\nseven\neight\n", kMostlyLf},
    // A selection from inside a CR LF line into an LF line replaced by Enter: the joined
    // line ended as the LF line did, and both its halves do.
    {"Enter over a selection into an LF line", 11, 5, L"\n",
     L"one\r\ntwo\r\nthr\nur\nfive\nsix\nseven\neight", kMostlyLf},
    {"two lines pasted at the end of a CR LF line", 7, 0, L"x\ny",
     L"one\r\ntwox\r\ny\r\nthree\r\nfour\nfive\nsix\nseven\neight", kMostlyLf},
    // A CR LF line too long for the control ("aaaa" shown as two rows): split in its first
    // row, both halves end in CR LF, the second still as two rows of one line.
    {"Enter in a long CR LF line", 1, 0, L"\n", L"a\r\naaa\r\nb\nc\nd", L"aaaa\r\nb\nc\nd",
     L"aa\naa\nb\nc\nd"},
};

INSTANTIATE_TEST_SUITE_P(Edits, LineEndsEdit, testing::ValuesIn(kEditCases));

// Lines the control broke on the way in are no line ends of the file: written back, the
// line is whole again; the file's own ends stay with the lines they ended.
TEST(CodeLineEnds, BreaksTheControlMadeAreWrittenAsNothing)
{
    CString file = L"aaaa\rbb\r\ncc\r\n";
    CCodeLineEnds ends;
    ends.Take(file);
    ends.Align(file.GetString(), file.GetLength(), CString(L"aa\naa\nbb\ncc\n"));
    EXPECT_EQ((std::vector<End>{kNone, kCr, kCrLf, kCrLf}), EndsOf(ends));
    EXPECT_EQ(Shown(L"aaaa\rbb\r\ncc\r\n"), Shown(ends.Apply(CString(L"aa\naa\nbb\ncc\n"))));
    // A text that differs in more than breaks keeps the ends in order.
    ends.Take(file = L"a\rb\n");
    ends.Align(file.GetString(), file.GetLength(), CString(L"x\ny\nz"));
    EXPECT_EQ((std::vector<End>{kCr, kLf}), EndsOf(ends));
}

} // namespace
