// CFileUtility::DeleteUnchanged: a file is deleted, and overwritten first when asked,
// only while its path still names the file that was read, unchanged in size and last
// write time; a file with other names keeps their content when asked. Each way of changing it alters one thing only, so that each part of the
// identity is seen to count.
#include "core/FileIdentity.h"
#include "core/FileUtility.h"

#include "tests/support/FileTree.h"
#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr uint64_t kTime = 132000000000000000ull;   // whole seconds: kept exactly

struct Case {
    const char* what;
    // Done to the file after its identity was read; `spare` is a file beside it.
    std::function<void(const std::wstring& path, const std::wstring& spare)> change;
    bool read;   // whether the identity was read at all
    int result;
};

TEST(CFileUtility, DeleteUnchangedLeavesAnyOtherFileAlone)
{
    const Bytes old = RandomBytes(5000, 1), newer = RandomBytes(5000, 2);
    const Case cases[] = {
        {"unchanged", {}, true, CFileUtility::kDeleted},
        {"read-only",
         [](const std::wstring& path, const std::wstring&) {
             ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
         },
         true, CFileUtility::kDeleted},
        {"another file of the same size and time renamed over it",
         [&](const std::wstring& path, const std::wstring& spare) {
             WriteFileBytes(spare, newer);
             SetWriteTime(spare, kTime);
             ASSERT_TRUE(MoveFileExW(spare.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
         },
         true, CFileUtility::kFileChanged},
        {"grown, its time set back",
         [&](const std::wstring& path, const std::wstring&) {
             Bytes longer = old;
             longer.push_back(0);
             WriteFileBytes(path, longer);
             SetWriteTime(path, kTime);
         },
         true, CFileUtility::kFileChanged},
        {"written at its size, a second later",
         [&](const std::wstring& path, const std::wstring&) {
             WriteFileBytes(path, newer);
             SetWriteTime(path, kTime + 10000000);
         },
         true, CFileUtility::kFileChanged},
        {"gone", [](const std::wstring& path, const std::wstring&) { DeleteFileW(path.c_str()); }, true,
         CFileUtility::kGone},
        {"moved away",
         [](const std::wstring& path, const std::wstring& spare) {
             ASSERT_TRUE(MoveFileW(path.c_str(), spare.c_str()));
         },
         true, CFileUtility::kGone},
        {"never read", {}, false, CFileUtility::kFileChanged},
    };
    for (bool wipe : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (wipe ? ", wiped" : ""));
            const std::wstring folder = TestFolder(), path = folder + L"\\file.bin";
            WriteFileBytes(path, old);
            SetWriteTime(path, kTime);
            // A second name for the data read, from the Linux side: it shows whether
            // that data was overwritten, wherever the Windows name points.
            const std::wstring link = path + L".link";
            ASSERT_EQ(0, RunHostTool({"/bin/ln", HostPath(path), HostPath(link)}).exitCode);
            CFileIdentity read;
            if (c.read) {
                ASSERT_TRUE(read.Read(path.c_str()));
            }
            if (c.change)
                c.change(path, folder + L"\\spare.bin");
            const bool there = CFileUtility::GetPathKind(path.c_str()) == 1;
            const Bytes before = there ? ReadFileBytes(path) : Bytes{};

            EXPECT_EQ(c.result, CFileUtility::DeleteUnchanged(path.c_str(), read, wipe));
            if (c.result == CFileUtility::kDeleted) {
                EXPECT_EQ(0, CFileUtility::GetPathKind(path.c_str())) << "deleted through the handle";
                EXPECT_EQ(old.size(), ReadFileBytes(link).size());
                EXPECT_EQ(!wipe, ReadFileBytes(link) == old) << "overwritten only when asked";
            } else {
                EXPECT_EQ(there ? 1 : 0, CFileUtility::GetPathKind(path.c_str()));
                if (there) {
                    EXPECT_EQ(before, ReadFileBytes(path)) << "the file under the name is untouched";
                }
                const Bytes data = ReadFileBytes(link);
                EXPECT_TRUE(data == old || data == before) << "the data read is as it was or as the change left it";
            }
        }
    }
}

// A file with a second name (a hard link) holds that name's content too. Asked to spare
// other names, a wipe deletes only the name given: the content and a read-only
// attribute stay with the other name. Otherwise, as for the program's own temporary
// copies, the content is overwritten whatever names it has. A file of one name is wiped
// either way.
TEST(CFileUtility, DeleteUnchangedSparesWhatOtherNamesHoldWhenAsked)
{
    struct Row {
        const char* what;
        bool secondName;
        bool spare;
        bool readOnly;
        int result;
    };
    const Row rows[] = {
        {"a second name, spared", true, true, false, CFileUtility::kOtherNamesKept},
        {"a read-only file with a second name, spared", true, true, true, CFileUtility::kOtherNamesKept},
        {"a second name, not spared", true, false, false, CFileUtility::kDeleted},
        {"one name, spared", false, true, false, CFileUtility::kDeleted},
    };
    const Bytes content = RandomBytes(5000, 3);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::wstring folder = TestFolder(), path = folder + L"\\file.bin", second = folder + L"\\second.bin";
        WriteFileBytes(path, content);
        if (row.secondName) {
            ASSERT_TRUE(CreateHardLinkW(second.c_str(), path.c_str(), nullptr));
        }
        if (row.readOnly) {
            ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        CFileIdentity read;
        ASSERT_TRUE(read.Read(path.c_str()));

        EXPECT_EQ(row.result, CFileUtility::DeleteUnchanged(path.c_str(), read, true, row.spare));
        EXPECT_EQ(0, CFileUtility::GetPathKind(path.c_str()));
        if (row.secondName) {
            EXPECT_EQ(row.spare, ReadFileBytes(second) == content);
            EXPECT_EQ(content.size(), ReadFileBytes(second).size());
            EXPECT_EQ(row.readOnly, (GetFileAttributesW(second.c_str()) & FILE_ATTRIBUTE_READONLY) != 0);
            SetFileAttributesW(second.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(second.c_str());
        }
    }
}

} // namespace
