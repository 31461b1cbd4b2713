#include "tests/support/FileTree.h"

#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"

#include <windows.h>

namespace {

void ReadFolder(const std::wstring& root, const std::wstring& relative, Tree& out)
{
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((root + L"\\" + relative + L"*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out[relative + name + L"\\"];
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                ReadFolder(root, relative + name + L"\\", out);
        } else {
            Bytes data = ReadFileBytes(root + L"\\" + relative + name);
            out[relative + name] = std::string(data.begin(), data.end());
        }
    } while (FindNextFileW(h, &found));
    FindClose(h);
}

} // namespace

void MakeTree(const std::wstring& root, const Tree& tree)
{
    for (const auto& [path, content] : tree) {
        std::wstring full = root + L"\\" + path;
        for (size_t cut = full.find(L'\\', root.size() + 1); cut != std::wstring::npos; cut = full.find(L'\\', cut + 1))
            CreateDirectoryW(full.substr(0, cut).c_str(), nullptr);
        if (path.back() != L'\\')
            WriteFileBytes(full, Bytes(content.begin(), content.end()));
    }
}

Tree ReadTree(const std::wstring& root)
{
    Tree out;
    ReadFolder(root, L"", out);
    return out;
}

bool MakeFolderLink(const std::wstring& link, const std::wstring& target)
{
    HostToolResult r = RunHostTool({"/bin/ln", "-sn", HostPath(target), HostPath(link)});
    constexpr DWORD kLink = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    DWORD attributes = GetFileAttributesW(link.c_str());
    return r.exitCode == 0 && attributes != INVALID_FILE_ATTRIBUTES && (attributes & kLink) == kLink;
}
