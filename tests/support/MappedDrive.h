// CMappedDrive: a drive that one of the scripts beside this file makes on the Linux side
// (through the host-tool runner, as root: mounting needs it) and maps as a drive letter
// of the Wine prefix, so that it is another volume than the test and temporary folders.
// The drive is removed with the object. The base of the tests' special drives; every
// such script answers "add BYTES PREFIX [ARGS]" with "LETTER FOLDER" and takes "remove
// LETTER FOLDER PREFIX".
//
// Where the machine cannot make the drive (no root, no host-tool runner, no mount),
// Ready() is false and Why() says why, for GTEST_SKIP.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CMappedDrive {
public:
    CMappedDrive(const CMappedDrive&) = delete;
    CMappedDrive& operator=(const CMappedDrive&) = delete;

    bool Ready() const { return m_letter != 0; }
    const std::string& Why() const { return m_why; }
    // "R:" (no trailing backslash).
    std::wstring Root() const;

protected:
    // Makes the drive with `script` (a file name in tests/support) of `bytes` bytes;
    // `what` names the drive in Why() ("a small drive").
    CMappedDrive(const char* script, uint64_t bytes, const std::vector<std::string>& extra, const char* what);
    ~CMappedDrive();

    // The script's Linux path, and the folder it gave for the drive.
    const std::string& Script() const { return m_script; }
    const std::string& Folder() const { return m_folder; }

private:
    wchar_t m_letter = 0;
    std::string m_script;
    std::string m_folder;  // Linux path
    std::string m_prefix;  // the Wine prefix (Linux path)
    std::string m_why;
};
