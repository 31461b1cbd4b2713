// The wipes on a real disk: after a wipe the disk holds none of the file's old content,
// also when the file had reached the disk before and was deleted right after its
// overwrite; and a wipe whose overwrite cannot reach the disk is never reported done.
// A flush says truly whether a file reached the disk, as its image holds it after the
// drive was mounted again, a copy put in place takes its name only once it is there, and a
// move to another drive removes its source only once the copy is there.
#include "core/FileIdentity.h"
#include "core/FileUtility.h"
#include "framework/base/FileBeside.h"

#include "tests/support/DriveImage.h"
#include "tests/support/FileTree.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Wipe {
    const char* name;
    std::function<int(const std::wstring& path, const CFileIdentity& read)> run;
    int done;     // its result when the file was overwritten on the disk and deleted
    int failed;   // its result when the overwrite did not reach the disk
    bool goneAfterFailure;
};

const Wipe kWipes[] = {
    {"SecureDelete",
     [](const std::wstring& path, const CFileIdentity&) { return CFileUtility::SecureDelete(path.c_str()); }, 0, -1,
     true},
    {"WipeFile", [](const std::wstring& path, const CFileIdentity&) { return CFileUtility::WipeFile(path.c_str()); },
     0, 64, false},
    {"DeleteUnchanged",
     [](const std::wstring& path, const CFileIdentity& read) {
         return CFileUtility::DeleteUnchanged(path.c_str(), read, true);
     },
     CFileUtility::kDeleted, CFileUtility::kNotOverwritten, true},
};

Bytes AsBytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A file that had been on the disk for a while (written and synced) is wiped: its
// lines are gone from the raw image, free blocks included.
TEST(CFileUtilityOnDisk, AWipedFileLeavesNothingOnTheDisk)
{
    CDriveImage drive(kTestImageBytes, CDriveImage::Kind::Working);
    if (!drive.Ready())
        GTEST_SKIP() << drive.Why();
    for (const Wipe& wipe : kWipes) {
        SCOPED_TRACE(wipe.name);
        const std::string marker = std::string("QUORVEL-WIPED-BY-") + wipe.name;
        const std::wstring path = drive.Root() + L"\\secret.txt";
        WriteFileBytes(path, AsBytes(MarkedLines(marker, kMarkedLineCount)));
        drive.Sync();
        ASSERT_GE(drive.CountInImage(marker), kMarkedLinesFound) << "the lines are on the disk before the wipe";
        CFileIdentity read;
        ASSERT_TRUE(read.Read(path.c_str()));

        EXPECT_EQ(wipe.done, wipe.run(path, read));
        EXPECT_EQ(0, CFileUtility::GetPathKind(path.c_str()));
        drive.Sync();
        EXPECT_EQ(0, drive.CountInImage(marker)) << "marker lines left on the disk";
    }
}

// On a drive that stores nothing more, every write is taken but no flush goes through:
// the wipe fails, and the file is deleted all the same where the operation does so.
TEST(CFileUtilityOnDisk, AWipeThatCannotReachTheDiskFails)
{
    for (const Wipe& wipe : kWipes) {
        SCOPED_TRACE(wipe.name);
        // A drive of its own for each: blocks that an earlier case got written to the
        // memory drive before it was full could take this file's writes. The file is
        // large enough to reach well past the blocks that mke2fs wrote.
        CDriveImage drive(kTestImageBytes, CDriveImage::Kind::Failing);
        if (!drive.Ready())
            GTEST_SKIP() << drive.Why();
        const std::wstring path = drive.Root() + L"\\secret.txt";
        WriteFileBytes(path, AsBytes(MarkedLines("QUORVEL-NOT-WIPED", kMarkedLineCount)));
        CFileIdentity read;
        ASSERT_TRUE(read.Read(path.c_str()));

        EXPECT_EQ(wipe.failed, wipe.run(path, read));
        EXPECT_EQ(wipe.goneAfterFailure ? 0 : 1, CFileUtility::GetPathKind(path.c_str()));
        DeleteFileW(path.c_str());
    }
}

// A file written and flushed is read back whole once the drive was mounted again; on a
// drive that stores nothing more the flush fails with the system's reason, and what
// was only in memory is gone after the remount.
TEST(CFileUtilityOnDisk, AFlushTellsWhetherTheFileReachedTheDisk)
{
    const Bytes content = AsBytes(MarkedLines("QUORVEL-FLUSHED", kMarkedLineCount));
    for (CDriveImage::Kind kind : {CDriveImage::Kind::Working, CDriveImage::Kind::Failing}) {
        const bool working = kind == CDriveImage::Kind::Working;
        SCOPED_TRACE(working ? "working drive" : "failing drive");
        CDriveImage drive(kTestImageBytes, kind);
        if (!drive.Ready())
            GTEST_SKIP() << drive.Why();
        const std::wstring path = drive.Root() + L"\\result.bin";
        WriteFileBytes(path, content);

        SetLastError(ERROR_SUCCESS);
        const bool flushed = FlushToDrive(path.c_str());
        const DWORD error = GetLastError();
        EXPECT_EQ(working, flushed);
        if (!flushed) {
            EXPECT_NE(DWORD(ERROR_SUCCESS), error);
            EXPECT_FALSE(CFileUtility::SystemErrorText(error).IsEmpty());
        }
        ASSERT_TRUE(drive.Remount());
        EXPECT_EQ(working, ReadFileBytes(path) == content);
    }
}

// A copy put in place over an older file is on the disk before it takes the name: after
// the drive was mounted again the target holds the copy. On a drive that stores nothing
// more the copy fails as not written to the drive, and the older file keeps its name and
// its bytes on the disk, with nothing else left beside it.
TEST(CFileUtilityOnDisk, ACopyTakesItsNameOnlyOnceItIsOnTheDisk)
{
    const Bytes older = AsBytes(MarkedLines("QUORVEL-OLDER", kMarkedLineCount));
    const Bytes copy = AsBytes(MarkedLines("QUORVEL-COPY", kMarkedLineCount));
    const std::wstring source = TestFolder() + L"\\copy.bin";
    WriteFileBytes(source, copy);
    for (CDriveImage::Kind kind : {CDriveImage::Kind::Working, CDriveImage::Kind::FailingLater}) {
        const bool working = kind == CDriveImage::Kind::Working;
        SCOPED_TRACE(working ? "working drive" : "failing drive");
        CDriveImage drive(kTestImageBytes, kind);
        if (!drive.Ready())
            GTEST_SKIP() << drive.Why();
        const std::wstring folder = drive.Root() + L"\\folder", target = folder + L"\\target.bin";
        CreateDirectoryW(folder.c_str(), nullptr);
        WriteFileBytes(target, older);
        if (working)
            drive.Sync();
        else
            ASSERT_TRUE(drive.Fail());

        bool notFlushed = !working;
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(working, CFileUtility::CopyIntoPlace(source.c_str(), target.c_str(), true, &notFlushed));
        EXPECT_EQ(!working, notFlushed);
        if (!working) {
            EXPECT_NE(DWORD(ERROR_SUCCESS), GetLastError());
        }
        ASSERT_TRUE(drive.Remount());
        EXPECT_EQ(std::vector<std::wstring>{target}, FilesIn(folder));
        EXPECT_EQ(working ? copy : older, ReadFileBytes(target));
    }
}

// A move to another drive is a copy put in place, and the source goes only once all of it
// is on the drive: after the drive was mounted again the target holds the file, or the
// folder with its files, a read-only one still read-only. On a drive that stores nothing
// more, or that went, the move fails with the system's reason, the source stays as it
// was, and the drive holds nothing under the target's name.
TEST(CFileUtilityOnDisk, AMoveToAnotherDriveKeepsTheSourceUntilTheCopyIsOnTheDisk)
{
    const std::string lines = MarkedLines("QUORVEL-MOVED", kMarkedLineCount);
    using Kind = CDriveImage::Kind;
    using Failure = CDriveImage::Failure;
    const struct {
        const char* name;
        bool folder;
        Kind kind;
        Failure failure;
    } cases[] = {
        {"a file, working drive", false, Kind::Working, Failure::Full},
        {"a folder, working drive", true, Kind::Working, Failure::Full},
        {"a file, drive full", false, Kind::FailingLater, Failure::Full},
        {"a file, drive gone", false, Kind::FailingLater, Failure::Gone},
        {"a folder, drive full", true, Kind::FailingLater, Failure::Full},
        {"a folder, drive gone", true, Kind::FailingLater, Failure::Gone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool working = c.kind == Kind::Working;
        CDriveImage drive(kTestImageBytes, c.kind);
        if (!drive.Ready())
            GTEST_SKIP() << drive.Why();
        // The source on the test folder's drive; a folder with a read-only file, a
        // sub-folder and an empty one.
        const std::wstring dir = TestFolder();
        const std::wstring source = dir + (c.folder ? L"\\moved" : L"\\moved.txt");
        const std::wstring readOnly = source + L"\\sub\\b.txt";
        const Tree tree = {{L"a.txt", lines}, {L"sub\\", ""}, {L"sub\\b.txt", lines}, {L"empty\\", ""}};
        if (c.folder) {
            ASSERT_TRUE(CreateDirectoryW(source.c_str(), nullptr));
            MakeTree(source, tree);
            ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
        } else {
            WriteFileBytes(source, AsBytes(lines));
        }
        const Tree before = ReadTree(dir);
        const std::wstring target = drive.Root() + (c.folder ? L"\\moved" : L"\\moved.txt");
        if (!working) {
            ASSERT_TRUE(drive.Fail(c.failure));
        }

        CFileUtility util;
        EXPECT_EQ(working, util.MovePath(source.c_str(), target.c_str()));
        if (working) {
            EXPECT_EQ(0, CFileUtility::GetPathKind(source.c_str()));
        } else {
            EXPECT_NE(0u, util.m_errorCode);
            EXPECT_TRUE(before == ReadTree(dir)) << "the source as it was";
            if (c.folder) {
                EXPECT_TRUE(GetFileAttributesW(readOnly.c_str()) & FILE_ATTRIBUTE_READONLY);
            }
        }
        ASSERT_TRUE(drive.Remount());
        if (working) {
            if (c.folder) {
                EXPECT_TRUE(tree == ReadTree(target)) << "the folder moved whole";
                EXPECT_TRUE(GetFileAttributesW((target + L"\\sub\\b.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
            } else {
                EXPECT_TRUE(AsBytes(lines) == ReadFileBytes(target)) << "the file moved whole";
            }
        } else {
            EXPECT_EQ(0, CFileUtility::GetPathKind(target.c_str()));
        }
    }
}

} // namespace
