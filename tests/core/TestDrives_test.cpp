// The tests' own drives, as test programs running side by side in one Wine prefix make
// them: each drive made while another is mapped gets a letter of its own, and a file
// written to it is on that drive alone. A drive that took another's letter would let a
// test of a full drive write into a large one and pass for the wrong reason.
#include "tests/support/DriveImage.h"
#include "tests/support/SmallDrive.h"
#include "tests/support/TestFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

TEST(TestDrives, EachDriveMadeBesideAnotherIsADriveOfItsOwn)
{
    CSmallDrive small(256 * 1024);
    if (!small.Ready())
        GTEST_SKIP() << small.Why();
    CDriveImage image(kTestImageBytes, CDriveImage::Kind::Working);
    if (!image.Ready())
        GTEST_SKIP() << image.Why();
    CSmallDrive second(256 * 1024);
    ASSERT_TRUE(second.Ready()) << second.Why();

    const std::wstring roots[] = {small.Root(), image.Root(), second.Root()};
    EXPECT_NE(roots[0], roots[1]);
    EXPECT_NE(roots[0], roots[2]);
    EXPECT_NE(roots[1], roots[2]);
    for (const std::wstring& root : roots) {
        SCOPED_TRACE(Utf8(root));
        WriteFileBytes(root + L"\\mine.bin", Bytes{1, 2, 3});
        int seen = 0;
        for (const std::wstring& other : roots)
            seen += GetFileAttributesW((other + L"\\mine.bin").c_str()) != INVALID_FILE_ATTRIBUTES;
        EXPECT_EQ(1, seen) << "the file is on its own drive alone";
        DeleteFileW((root + L"\\mine.bin").c_str());
    }
}
