// Runs a Linux program from a test under Wine and waits for it: the test runner
// (cmake/wine-run) serves such requests on a loopback port. Used to check our output
// with the real tools (unzip, 7z, Python) and to read theirs.
#pragma once

#include <string>
#include <vector>

struct HostToolResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs argv[0] with the arguments in `workDir` (a Linux path, empty for the
// runner's), feeding it the file `stdinPath` (a Linux path) when given. Fails the
// calling test when no runner is available.
HostToolResult RunHostTool(const std::vector<std::string>& argv, const std::string& workDir = {},
                           const std::string& stdinPath = {});

// Runs a Python 3 program text with Debian's own interpreter (which has Pillow).
HostToolResult RunHostPython(const std::string& program, const std::vector<std::string>& args = {});

// True when the runner serves tool requests.
bool HostToolsAvailable();
