// The element outline parser without a window: nested and empty elements, tag names
// compared without case, the limit on block types, whole-word matching, tag mode off,
// and tags beyond the first 64K characters.
#include "viewers/XmlOutlineParser.h"

#include "tests/editctrl/OutlineDump.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct TagCase {
    const char* name;
    std::wstring text;
    std::string tree;
};

std::ostream& operator<<(std::ostream& os, const TagCase& c)
{
    return os << c.name;
}

class TagOutline : public testing::TestWithParam<TagCase> {};

TEST_P(TagOutline, ElementsBecomeBlocks)
{
    CXmlOutlineParser parser;
    parser.RemoveAllBlockTypes();
    parser.SetTagOutlining(TRUE);
    EXPECT_EQ(GetParam().tree, ParseOutline(parser, GetParam().text, true));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TagOutline,
    testing::Values(TagCase{"nested elements", L"<a><b>x</b></a>", "0-14<a>(3-10<b>)"},
                    TagCase{"start and end tag differ in case", L"<A>x</a>", "0-7<A>"},
                    TagCase{"empty element", L"<br/>", "0-4<br>"},
                    TagCase{"attributes and an empty element inside", L"<p id=\"1\">t<br/>u</p>",
                            "0-20<p>(11-15<br>)"},
                    TagCase{"unclosed start tag", L"<a>x", "0-2<a>o"},
                    TagCase{"end tag without start", L"x</a>", "1-4<a>c"},
                    TagCase{"tags after 64K characters", std::wstring(70000, L' ') + L"<a><b></b></a>",
                            "70000-70013<a>(70003-70009<b>)"}));

TEST(XmlOutlineParser, DocumentWithDeclarationCommentAndQuotedBrackets)
{
    CXmlOutlineParser parser;
    parser.SetDefaultBlockTypes();
    parser.SetTagOutlining(TRUE);
    const std::wstring text = L"<?xml version=\"1.0\"?>\n"
                              L"<!-- list -->\n"
                              L"<list kind=\"a>b\">\n"
                              L"  <item>one</item>\n"
                              L"  <item id=\"2\"/>\n"
                              L"</LIST>\n";
    // The declaration and the comment's word are no elements; the quoted ">" ends no tag.
    EXPECT_EQ("36-96<list>(56-71<item> 75-88<item>)", ParseOutline(parser, text, true));
}

TEST(XmlOutlineParser, AtMost512BlockTypes)
{
    CXmlOutlineParser parser;
    parser.RemoveAllBlockTypes();
    parser.SetTagOutlining(TRUE);
    std::wstring text;
    for (int i = 0; i < 512; ++i)
        text += L"<t" + std::to_wstring(i) + L"></t" + std::to_wstring(i) + L">";
    ParseOutline(parser, text);
    EXPECT_EQ(512, parser.GetBlockTypeCount());
    EXPECT_EQ("", ParseOutline(parser, L"<new></new>", true));   // no room for another
    EXPECT_EQ("0-8<t7>", ParseOutline(parser, L"<t7></T7>", true));   // a known one still folds
}

TEST(XmlOutlineParser, WholeWordsAndTagModeOff)
{
    CXmlOutlineParser parser;
    parser.RemoveAllBlockTypes();
    parser.SetTagOutlining(TRUE);
    parser.SetWholeWords(TRUE);
    EXPECT_EQ("", ParseOutline(parser, L"<a>x</a>", true));   // "<" before a letter is no tag

    // With tag mode off the parser is its base: brace blocks, no elements.
    CXmlOutlineParser plain;
    plain.SetDefaultBlockTypes();
    EXPECT_EQ("3-5...", ParseOutline(plain, L"<a>{x}</a>", true));
    EXPECT_EQ(4, plain.GetBlockTypeCount());
}

} // namespace
