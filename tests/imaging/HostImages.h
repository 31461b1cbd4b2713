// Image files made by the host's real tools for the reader tests: a Python program run
// by Debian's python3 (Pillow; ImageMagick and netpbm through subprocess) writes them
// into a fresh folder given as sys.argv[1], and the test gets them back by name. Works
// under Wine (through the host-tool runner) and in the native build alike.
#pragma once

#include "tests/imaging/TestBytes.h"

#include <map>
#include <optional>
#include <string>

using HostFiles = std::map<std::string, Bytes>;

// Runs `program` and returns every file it wrote; fails the calling test when the
// program fails.
HostFiles HostImages(const std::string& program);

// A program that runs tests/imaging/`script` (from the source tree QUORVEL_SOURCE names)
// as its main module.
std::string ScriptProgram(const char* script);

// The files of one program, made on first use (inside the first test that asks) and
// kept for the test program's other tests: File("name") is the file's bytes, empty
// (failing the asking test) when the program wrote no such file.
class HostFixtures {
public:
    explicit HostFixtures(const char* program) : m_program(program) {}
    const Bytes& operator()(const std::string& name);

private:
    const char* m_program;
    std::optional<HostFiles> m_files;
};
