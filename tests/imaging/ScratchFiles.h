// Scratch files for the image library's tests, in the Windows build (under Wine) and
// in the native Linux build alike: a fresh folder per test, files written into it.
#pragma once

#include <string>
#include <vector>

// Writes `bytes` into a file of that name in the running test's own folder and
// returns the file's full path.
std::wstring ScratchFile(const std::wstring& name, const std::vector<unsigned char>& bytes);
// A fresh, empty folder for the running test (emptied again by the next call), as a
// full path.
std::wstring ScratchFolder();
