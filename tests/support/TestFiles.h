// Files and folders for tests: a fresh scratch folder per test, whole-file reads and
// writes, random bytes, and the mapping between Windows paths and Linux paths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

// A fresh, empty folder for the running test (inside the build folder), as a
// Windows path without a trailing backslash.
std::wstring TestFolder();

// The path of a program built beside the running test program (a stand-in the tests
// start, or register as a default application).
std::wstring ProgramBesideTest(const wchar_t* name);

// The Linux path of a Windows path (for host tools), and back.
std::string HostPath(const std::wstring& windowsPath);
std::wstring WindowsPath(const std::string& hostPath);

Bytes ReadFileBytes(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const Bytes& data);
Bytes RandomBytes(size_t count, uint32_t seed);
// The full paths of the files (not folders) directly inside a folder.
std::vector<std::wstring> FilesIn(const std::wstring& folder);

std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& utf8);
std::string Hex(const unsigned char* data, size_t count);
