// A real disk for tests of what reaches one: an ext2 (or ext4) file system made with
// mke2fs in an image file, mounted through a loop device on the Linux side and mapped as
// a drive letter of the Wine prefix. The raw image shows what the disk holds, the free
// blocks of deleted files included; Sync() first writes to it what the system still
// holds in memory, as any later moment would.
//
// A failing image stands for a drive that can no longer store anything (one that
// failed, or a thin volume that ran out of space): every write is taken into memory,
// but every flush fails. A failing-later image works until Fail(), and fails from then
// on: what was synced before stays on the disk, as a user's files do when their drive
// fails under a job, and the test's files can stand on it before it fails.
//
// Mounting needs root and loop devices (the tests run as root in CI); where the machine
// has neither, Ready() is false and Why() says why, for GTEST_SKIP. The drive is
// removed with the object, and by the runner's side once the test program has ended,
// however it ended.
#pragma once

#include "tests/support/MappedDrive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

class CDriveImage : public CMappedDrive {
public:
    enum class Kind { Working, Failing, FailingLater };
    // Ext4 has a journal, as the drives of most systems do: its flushes cost what they
    // cost on such a drive (the benchmarks' drive).
    enum class FileSystem { Ext2, Ext4 };

    // How a drive that fails later fails. Either way every write is taken into memory
    // and a flush of what did not reach the image fails.
    enum class Failure {
        // It has no room left (a thin volume that filled up): what the image holds can
        // still be overwritten in place, a renamed or deleted name among it, but
        // nothing new is stored, such as a new file's data.
        Full,
        // No write reaches it any more, an overwrite neither (a drive pulled out, a
        // network drive that dropped). Remount() brings it back as it was when it
        // went, working again.
        Gone,
    };

    CDriveImage(uint64_t bytes, Kind kind, FileSystem fileSystem = FileSystem::Ext2);

    // Writes everything the drive holds in memory to the image.
    void Sync() const;
    // Of a failing-later image: writes everything the drive holds in memory to the
    // image, then makes it fail as `how` says. False when it failed to fail.
    bool Fail(Failure how = Failure::Full) const;
    // Unmounts the drive and mounts its image again, as after a restart: what the drive
    // held only in memory is lost, and every file reads back as the image holds it.
    // Every handle to a file on the drive must be closed first. False when it failed.
    bool Remount() const;
    // How often `text` stands in the raw image.
    int CountInImage(const std::string& text) const;
};

// `count` numbered lines that each begin with `marker`: plaintext that a search of the
// raw image finds again, line by line, wherever its blocks lie.
std::string MarkedLines(const std::string& marker, int count);

// The disk tests' drive: room for a few files of marked lines and their copies.
constexpr uint64_t kTestImageBytes = 16 << 20;
// The marked lines of such a file (about 120 KB), and how many of them a search of the
// image finds while they are on the disk: a line that spans two blocks the file system
// did not lay side by side is not found whole.
constexpr int kMarkedLineCount = 2000;
constexpr int kMarkedLinesFound = kMarkedLineCount - 10;

// Whether `message` (UTF-8) says that `what` could not be written to the drive, with
// the system's reason after it.
testing::AssertionResult SaysNotOnDrive(const std::string& message, const std::string& what);
