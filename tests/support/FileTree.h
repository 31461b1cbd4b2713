// Small folder trees for tests: made from a table of relative paths, read back as one
// (contents or last-write times), and folder links made from the Linux side.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

// Relative path -> content; a path ending in "\" is a folder.
using Tree = std::map<std::wstring, std::string>;

void MakeTree(const std::wstring& root, const Tree& tree);
// Everything below `root`; folder links are listed as folders and not entered.
Tree ReadTree(const std::wstring& root);
// Every entry below `root` in the order the system lists them, with its relative path
// ("\" after a folder) and what the listing found; folder links are not entered.
void WalkTree(const std::wstring& root,
              const std::function<void(const std::wstring& relative, const WIN32_FIND_DATAW& found)>& visit);
// Every entry below `root` with its last-write time in 100 ns units (0 for folders).
std::map<std::wstring, uint64_t> WriteTimes(const std::wstring& root);
void SetWriteTime(const std::wstring& path, uint64_t time);

// Makes `link` a Unix symbolic link to the folder `target` (both Windows paths).
// False when the link cannot be made or Wine does not show it as a folder link.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target);
