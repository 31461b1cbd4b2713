// A small drive for tests of full drives: a memory file system (tmpfs) of a given
// size, mounted on the Linux side and mapped as a drive letter of the Wine prefix, so
// that it is another volume than the test and temporary folders, as a USB stick or a
// second disk is. Mounting needs root (the tests run as root in CI); where the machine
// cannot mount, Ready() is false and Why() says why, for GTEST_SKIP.
#pragma once

#include <cstdint>
#include <string>

class CSmallDrive {
public:
    explicit CSmallDrive(uint64_t bytes);
    ~CSmallDrive();
    CSmallDrive(const CSmallDrive&) = delete;
    CSmallDrive& operator=(const CSmallDrive&) = delete;

    bool Ready() const { return m_letter != 0; }
    const std::string& Why() const { return m_why; }
    // "R:" (no trailing backslash).
    std::wstring Root() const;
    // Bytes still free on the drive.
    uint64_t FreeBytes() const;
    // Writes a file of filler so that at most `bytes` stay free.
    void FillLeaving(uint64_t bytes) const;

private:
    wchar_t m_letter = 0;
    std::string m_folder;  // the mount point (Linux path)
    std::string m_prefix;  // the Wine prefix (Linux path)
    std::string m_why;
};
