// Small folder trees for tests: made from a table of relative paths, read back as one,
// and folder links made from the Linux side.
#pragma once

#include <map>
#include <string>

// Relative path -> content; a path ending in "\" is a folder.
using Tree = std::map<std::wstring, std::string>;

void MakeTree(const std::wstring& root, const Tree& tree);
// Everything below `root`; folder links are listed as folders and not entered.
Tree ReadTree(const std::wstring& root);

// Makes `link` a Unix symbolic link to the folder `target` (both Windows paths).
// False when the link cannot be made or Wine does not show it as a folder link.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target);
