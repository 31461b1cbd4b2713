#include "tests/support/SmallDrive.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <windows.h>

CSmallDrive::CSmallDrive(uint64_t bytes) : CMappedDrive("small-drive.sh", bytes, {}, "a small drive")
{
}

uint64_t CSmallDrive::FreeBytes() const
{
    ULARGE_INTEGER free{};
    EXPECT_TRUE(GetDiskFreeSpaceExW((Root() + L"\\").c_str(), &free, nullptr, nullptr));
    return free.QuadPart;
}

void CSmallDrive::FillLeaving(uint64_t bytes) const
{
    const uint64_t free = FreeBytes();
    if (free <= bytes)
        return;
    WriteFileBytes(Root() + L"\\filler.bin", Bytes(static_cast<size_t>(free - bytes), 0xAA));
}
