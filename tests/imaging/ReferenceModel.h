// Runs a Python reference model of tests/imaging with Debian's python3, beside the
// image library's tests: in the Windows build through the host-tool runner, natively
// as a child process. The model reads files the test writes into its scratch folder
// and writes one file back.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ReferenceRun {
    int exitCode = -1;
    std::string output; // what the model printed, its errors included
    std::vector<unsigned char> result;
};

// Writes `inputs` (name, bytes) into the running test's scratch folder and runs
// tests/imaging/`script` with their paths, in order, then the path of `resultName`;
// the result holds the bytes the model wrote there.
ReferenceRun RunReferenceModel(const std::string& script,
                               const std::vector<std::pair<std::string, std::vector<unsigned char>>>& inputs,
                               const std::string& resultName);
