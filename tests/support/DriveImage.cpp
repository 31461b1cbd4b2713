#include "tests/support/DriveImage.h"

#include "tests/support/HostTool.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

std::vector<std::string> Options(CDriveImage::Kind kind, CDriveImage::FileSystem fileSystem)
{
    std::vector<std::string> options;
    if (kind == CDriveImage::Kind::Failing)
        options.push_back("failing");
    else if (kind == CDriveImage::Kind::FailingLater)
        options.push_back("failing-later");
    options.push_back(fileSystem == CDriveImage::FileSystem::Ext4 ? "ext4" : "ext2");
    return options;
}

} // namespace

CDriveImage::CDriveImage(uint64_t bytes, Kind kind, FileSystem fileSystem)
    : CMappedDrive("drive-image.sh", bytes, Options(kind, fileSystem),
                   fileSystem == FileSystem::Ext4 ? "an ext4 drive image" : "an ext2 drive image")
{
}

void CDriveImage::Sync() const
{
    HostToolResult synced = RunHostTool({"/bin/sh", Script(), "sync", Folder()});
    EXPECT_EQ(0, synced.exitCode) << synced.err;
}

bool CDriveImage::Fail(Failure how) const
{
    HostToolResult failed =
        RunHostTool({"/bin/sh", Script(), "fail", Folder(), how == Failure::Full ? "full" : "gone"});
    EXPECT_EQ(0, failed.exitCode) << failed.err;
    return failed.exitCode == 0;
}

bool CDriveImage::Remount() const
{
    HostToolResult remounted = RunHostTool({"/bin/sh", Script(), "remount", Folder()});
    EXPECT_EQ(0, remounted.exitCode) << remounted.err;
    return remounted.exitCode == 0;
}

int CDriveImage::CountInImage(const std::string& text) const
{
    HostToolResult counted = RunHostTool({"/bin/sh", Script(), "count", Folder(), text});
    EXPECT_EQ(0, counted.exitCode) << counted.err;
    return counted.exitCode == 0 ? atoi(counted.out.c_str()) : -1;
}

std::string MarkedLines(const std::string& marker, int count)
{
    std::string text;
    char line[96];
    for (int i = 1; i <= count; ++i) {
        snprintf(line, sizeof line, "%s %05d: a line of a file that must not outlive its wipe\n", marker.c_str(), i);
        text += line;
    }
    return text;
}

testing::AssertionResult SaysNotOnDrive(const std::string& message, const std::string& what)
{
    const std::string said = what + " could not be written to the drive: ";
    const size_t at = message.find(said);
    if (at == std::string::npos)
        return testing::AssertionFailure() << "no \"" << said << "\" in \"" << message << "\"";
    const size_t reason = at + said.size();
    if (reason >= message.size() || message[reason] == '.' || message[reason] == '\n')
        return testing::AssertionFailure() << "no reason after \"" << said << "\" in \"" << message << "\"";
    return testing::AssertionSuccess();
}
