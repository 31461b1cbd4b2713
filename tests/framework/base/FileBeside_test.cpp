// A file written beside its name: the name keeps what it held until the file is put in
// place, and a file not put in place, or refused its name, leaves nothing behind.
#include "framework/base/FileBeside.h"

#include "tests/support/DriveImage.h"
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

// A file not put in place leaves nothing on the disk either: what was written (a
// decrypted text saved where the drive then refused it) is overwritten before the file
// goes, so that the drive's free space does not keep it.
TEST(CFileBesideOnDisk, AFileNotPutInPlaceIsOverwrittenOnTheDisk)
{
    CDriveImage drive(kTestImageBytes, CDriveImage::Kind::Working);
    if (!drive.Ready())
        GTEST_SKIP() << drive.Why();
    const std::string text = MarkedLines("QUORVEL-WRITTEN-BESIDE", kMarkedLineCount);
    {
        CFileBeside file;
        ASSERT_TRUE(file.OpenBeside((drive.Root() + L"\\notes.txt").c_str()));
        file.Write(text.data(), static_cast<UINT>(text.size()));
        file.Flush();
        drive.Sync();
        ASSERT_GE(drive.CountInImage("QUORVEL-WRITTEN-BESIDE"), kMarkedLinesFound) << "the text is on the disk";
        file.Discard();
    }
    drive.Sync();
    EXPECT_EQ(std::vector<std::wstring>{}, FilesIn(drive.Root()));
    EXPECT_EQ(0, drive.CountInImage("QUORVEL-WRITTEN-BESIDE")) << "marked lines left on the disk";
}

} // namespace
