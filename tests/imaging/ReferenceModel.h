// Reference models for the image library's tests: Python programs in tests/imaging,
// run on the host with Debian's own interpreter (which has numpy), under Wine through
// the host-tool runner and in the native build as a child process.
#pragma once

#include "tests/imaging/TestBytes.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

struct PythonRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs Debian's python3 with `args` (Linux paths): through the host-tool runner under
// Wine, as a child process natively.
PythonRun RunPythonOnHost(const std::vector<std::string>& args);

// Runs tests/imaging/<script> with `args` and the host path of the scratch file
// `input` after them; its standard output. Fails the calling test when the program
// cannot run or ends with an error.
std::string RunReferenceModel(const std::string& script, const std::vector<std::string>& args,
                              const std::wstring& input);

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

// Bytes from hexadecimal text.
Bytes FromHex(const std::string& text);

// Appends the bytes of values to a case file.
template <typename T>
void Append(Bytes& file, const T* values, size_t count)
{
    const size_t at = file.size();
    file.resize(at + count * sizeof(T));
    std::memcpy(file.data() + at, values, count * sizeof(T));
}
template <typename T>
void Append(Bytes& file, const std::vector<T>& values)
{
    Append(file, values.data(), values.size());
}
