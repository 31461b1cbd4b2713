#include "tests/zip/ZipTestSupport.h"

#include <gtest/gtest.h>

namespace {

FileTree MixedTree()
{
    return {
        {L"docs\\", {}},
        {L"docs\\readme.txt", Bytes(5000, 'a')},
        {L"docs\\empty.txt", {}},
        {L"random.bin", RandomBytes(70000, 7)},
        {L"tiny.txt", {'h', 'i'}},
        {L"sub\\", {}},
        {L"sub\\deeper\\", {}},
        {L"sub\\deeper\\note.txt", Bytes(300000, 'z')},
    };
}

TEST(ZipWrite, ArchivesPassTheRealTools)
{
    struct Case {
        const char* name;
        int level;
        const wchar_t* password;
    };
    for (const Case& c : {Case{"deflated", -1, nullptr}, Case{"stored", 0, nullptr}, Case{"encrypted", 9, L"s3cret"},
                          Case{"encrypted stored", 0, L"s3cret"}}) {
        SCOPED_TRACE(c.name);
        std::wstring folder = TestFolder();
        FileTree tree = MixedTree();
        WriteTree(folder + L"\\in", tree);
        std::wstring archive = folder + L"\\out.zip";
        PackTree(archive, folder + L"\\in", tree, c.level, c.password);
        EXPECT_EQ("", CheckWithTools(archive, c.password ? Utf8(c.password) : std::string()));
        ASSERT_TRUE(UnpackAll(archive, folder + L"\\back", c.password));
        EXPECT_EQ(TreeSummary(tree), TreeSummary(ReadTree(folder + L"\\back")));
    }
}

} // namespace
