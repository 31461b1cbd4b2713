// Helpers of the ZIP library's tests: error codes of thrown exceptions, small file
// trees, whole-archive reads, and the real tools that check our archives.
#pragma once

#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"
#include "zip/ZipArchive.h"

#include <functional>
#include <map>
#include <string>

// The code of the CZipException the call throws; 0 when it throws nothing. Other
// framework exceptions give -1.
int ZipErrorOf(const std::function<void()>& call);

// Files of a tree: relative name (backslashes) -> content; a name ending in "\" is a folder.
using FileTree = std::map<std::wstring, Bytes>;
void WriteTree(const std::wstring& folder, const FileTree& tree);
// Every file under `folder` (recursively), content read; folders end in "\".
FileTree ReadTree(const std::wstring& folder);

// One line per item: name, size and a digest of the content; readable in a failure.
std::string TreeSummary(const FileTree& tree);

// Adds every item of `tree` (already written under `root`) to a new archive at `path`.
void PackTree(const std::wstring& path, const std::wstring& root, const FileTree& tree, int level = -1,
              const wchar_t* password = nullptr);

// Writes a new archive holding one entry made from `templ` and `data`.
void WriteSingleEntry(const std::wstring& archive, CZipFileHeader& templ, const std::string& data, int level,
                      const wchar_t* password = nullptr);

// Runs unzip -t, 7z t, Python's zipfile test and libzip's consistency check; the
// failures' output, empty when all four pass.
std::string CheckWithTools(const std::wstring& archive, const std::string& password = {});

// Extracts every entry of `archive` into `folder`; false when an entry fails.
bool UnpackAll(const std::wstring& archive, const std::wstring& folder, const wchar_t* password = nullptr);
