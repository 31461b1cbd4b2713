// Image files made by the host's real tools for the reader tests: a Python program run
// by Debian's python3 (Pillow; ImageMagick and netpbm through subprocess) writes them
// into a fresh folder given as sys.argv[1], and the test gets them back by name. Works
// under Wine (through the host-tool runner) and in the native build alike.
#pragma once

#include "tests/imaging/TestBytes.h"

#include <map>
#include <string>

using HostFiles = std::map<std::string, Bytes>;

// Runs `program` and returns every file it wrote; fails the calling test when the
// program fails.
HostFiles HostImages(const std::string& program);
