#include "tests/support/FileTree.h"

#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

using Visit = std::function<void(const std::wstring&, const WIN32_FIND_DATAW&)>;

void WalkFolder(const std::wstring& root, const std::wstring& relative, const Visit& visit)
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
            visit(relative + name + L"\\", found);
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                WalkFolder(root, relative + name + L"\\", visit);
        } else {
            visit(relative + name, found);
        }
    } while (FindNextFileW(h, &found));
    FindClose(h);
}

} // namespace

void WalkTree(const std::wstring& root, const Visit& visit)
{
    WalkFolder(root, L"", visit);
}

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
    WalkTree(root, [&](const std::wstring& relative, const WIN32_FIND_DATAW&) {
        if (relative.back() == L'\\') {
            out[relative];
        } else {
            Bytes data = ReadFileBytes(root + L"\\" + relative);
            out[relative] = std::string(data.begin(), data.end());
        }
    });
    return out;
}

std::map<std::wstring, uint64_t> WriteTimes(const std::wstring& root)
{
    std::map<std::wstring, uint64_t> out;
    WalkTree(root, [&](const std::wstring& relative, const WIN32_FIND_DATAW& found) {
        bool folder = relative.back() == L'\\';
        out[relative] = folder ? 0
                               : (static_cast<uint64_t>(found.ftLastWriteTime.dwHighDateTime) << 32) |
                                     found.ftLastWriteTime.dwLowDateTime;
    });
    return out;
}

void SetWriteTime(const std::wstring& path, uint64_t time)
{
    HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    FILETIME ft{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
    CloseHandle(h);
}

bool MakeFolderLink(const std::wstring& link, const std::wstring& target)
{
    HostToolResult r = RunHostTool({"/bin/ln", "-sn", HostPath(target), HostPath(link)});
    constexpr DWORD kLink = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    DWORD attributes = GetFileAttributesW(link.c_str());
    return r.exitCode == 0 && attributes != INVALID_FILE_ATTRIBUTES && (attributes & kLink) == kLink;
}
