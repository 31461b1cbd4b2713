// A file written beside its name: the name keeps what it held until the file is put in
// place, and a file not put in place, or refused its name, leaves nothing behind.
#include "framework/base/FileBeside.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

Bytes AsBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

TEST(CFileBeside, TheNameKeepsWhatItHeldUntilTheFileIsPutInPlace)
{
    const std::wstring folder = TestFolder(), target = folder + L"\\notes.txt";
    WriteFileBytes(target, AsBytes("older"));
    {
        CFileBeside file;
        ASSERT_TRUE(file.OpenBeside(target.c_str()));
        file.Write("new", 3);
        EXPECT_EQ(AsBytes("older"), ReadFileBytes(target));
        EXPECT_EQ(2u, FilesIn(folder).size()) << "the new file stands beside the name";
        ASSERT_TRUE(file.PutInPlace(true));
    }
    EXPECT_EQ(AsBytes("new"), ReadFileBytes(target));
    EXPECT_EQ(std::vector<std::wstring>{target}, FilesIn(folder));
}

TEST(CFileBeside, AFileNotPutInPlaceLeavesNothingBehind)
{
    const struct {
        const char* name;
        bool put;       // PutInPlace is called (without replacing the older file)
        bool discard;   // Discard is called; otherwise the object just goes
    } cases[] = {
        {"dropped", false, false},
        {"discarded", false, true},
        {"refused the name of an existing file", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring folder = TestFolder(), target = folder + L"\\notes.txt";
        WriteFileBytes(target, AsBytes("older"));
        {
            CFileBeside file;
            ASSERT_TRUE(file.OpenBeside(target.c_str()));
            file.Write("new", 3);
            if (c.put) {
                ::SetLastError(ERROR_SUCCESS);
                EXPECT_FALSE(file.PutInPlace(false));
                EXPECT_EQ(DWORD(ERROR_ALREADY_EXISTS), ::GetLastError());
            }
            if (c.discard)
                file.Discard();
        }
        EXPECT_EQ(AsBytes("older"), ReadFileBytes(target));
        EXPECT_EQ(std::vector<std::wstring>{target}, FilesIn(folder));
    }
}

} // namespace
