// A small drive for tests of full drives: a memory file system (tmpfs) of a given
// size, mounted on the Linux side and mapped as a drive letter of the Wine prefix, so
// that it is another volume than the test and temporary folders, as a USB stick or a
// second disk is. Mounting needs root (the tests run as root in CI); where the machine
// cannot mount, Ready() is false and Why() says why, for GTEST_SKIP.
#pragma once

#include "tests/support/MappedDrive.h"

class CSmallDrive : public CMappedDrive {
public:
    explicit CSmallDrive(uint64_t bytes);

    // Bytes still free on the drive.
    uint64_t FreeBytes() const;
    // Writes a file of filler so that at most `bytes` stay free.
    void FillLeaving(uint64_t bytes) const;
};
