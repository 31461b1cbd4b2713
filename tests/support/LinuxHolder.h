// A witness of a wipe: a Linux process that holds a file open from outside Wine. Wine's
// sharing checks do not see it and the file keeps a single link, so the program under
// test treats the file as let go and as its own; after the file was overwritten and
// deleted, the process still reads the bytes the file held last.
#pragma once

#include "tests/support/TestFiles.h"

#include <atomic>
#include <string>
#include <thread>

class CLinuxHolder {
public:
    // Opens `path` (a Windows path) in a Linux process and returns once it is open (the
    // test fails when it cannot); its signal files go into the folder `control`.
    CLinuxHolder(const std::wstring& path, const std::wstring& control);
    ~CLinuxHolder();
    CLinuxHolder(const CLinuxHolder&) = delete;
    CLinuxHolder& operator=(const CLinuxHolder&) = delete;

    // Everything the file holds now, read from the start through the open descriptor;
    // the process ends with it.
    Bytes Read();

private:
    void Finish();

    std::wstring m_go;
    std::thread m_process;
    std::atomic<bool> m_ended{false};
    std::string m_out;
};
