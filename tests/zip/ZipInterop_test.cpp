// Archives written by other tools are opened, tested and extracted byte-identical,
// with their times and attributes.
#include "tests/zip/ZipTestSupport.h"

#include <gtest/gtest.h>

namespace {

// 2021-05-06 10:48:10 UTC: even seconds, so the DOS time holds it exactly.
const ULONGLONG kStamp = 132647716900000000ull;

FILETIME Stamp()
{
    return FILETIME{static_cast<DWORD>(kStamp), static_cast<DWORD>(kStamp >> 32)};
}

ULONGLONG ModifiedOf(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
}

struct Tool {
    const char* name;
    std::vector<std::string> argv;  // run in the source folder, writing ../out.zip
    const wchar_t* password;
};

TEST(ZipInterop, ArchivesOfOtherToolsExtractIdentically)
{
    const std::string python =
        "import os, zipfile\n"
        "with zipfile.ZipFile('../out.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for root, dirs, files in sorted(os.walk('.')):\n"
        "        for d in sorted(dirs): z.write(os.path.join(root, d))\n"
        "        for f in sorted(files): z.write(os.path.join(root, f))\n";
    const Tool tools[] = {
        {"zip", {"zip", "-q", "-r", "../out.zip", "."}, nullptr},
        {"zip -fd", {"zip", "-q", "-r", "-fd", "../out.zip", "."}, nullptr},
        {"zip -P", {"zip", "-q", "-r", "-P", "Pass word", "../out.zip", "."}, L"Pass word"},
        {"7z ZipCrypto", {"7z", "a", "-tzip", "-mem=ZipCrypto", "-pPass word", "../out.zip", "."}, L"Pass word"},
        {"bsdtar", {"bsdtar", "--format", "zip", "-cf", "../out.zip", "."}, nullptr},
        {"python", {"/usr/bin/python3", "-c", python}, nullptr},
    };
    const FileTree tree = {
        {L"a\\", {}},
        {L"a\\text.txt", Bytes(20000, 'x')},
        {L"a\\empty.dat", {}},
        {L"a\\b\\", {}},
        {L"a\\b\\random.bin", RandomBytes(150000, 3)},
        {L"readonly.txt", {'r', 'o'}},
    };
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.name);
        std::wstring folder = TestFolder();
        std::wstring source = folder + L"\\src";
        WriteTree(source, tree);
        for (const auto& [name, content] : tree) {
            if (name.back() == L'\\')
                continue;
            HANDLE f = CreateFileW((source + L"\\" + name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                   0, nullptr);
            FILETIME t = Stamp();
            SetFileTime(f, nullptr, nullptr, &t);
            CloseHandle(f);
        }
        SetFileAttributesW((source + L"\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
        HostToolResult made = RunHostTool(tool.argv, HostPath(source));
        ASSERT_EQ(0, made.exitCode) << made.out << made.err;
        std::wstring archive = folder + L"\\out.zip";
        Bytes before = ReadFileBytes(archive);

        CZipArchive zip;
        ASSERT_TRUE(zip.OpenOrCreate(archive.c_str(), CZipStorage::modeOpenReadOnly));
        if (tool.password) {
            ASSERT_TRUE(zip.AssignPassword(tool.password));
        }
        for (WORD i = 0; i < zip.GetEntryCount(); ++i)
            EXPECT_TRUE(zip.VerifyEntry(i));
        zip.FinishAndClose();
        ASSERT_TRUE(UnpackAll(archive, folder + L"\\out", tool.password));
        EXPECT_EQ(before, ReadFileBytes(archive));

        FileTree back = ReadTree(folder + L"\\out");
        back.erase(L".\\");
        EXPECT_EQ(TreeSummary(tree), TreeSummary(back));
        for (const auto& [name, content] : tree) {
            if (name.back() != L'\\') {
                EXPECT_EQ(kStamp, ModifiedOf(folder + L"\\out\\" + name)) << Utf8(name);
            }
        }
        DWORD ro = GetFileAttributesW((folder + L"\\out\\readonly.txt").c_str());
        EXPECT_TRUE(ro != INVALID_FILE_ATTRIBUTES && (ro & FILE_ATTRIBUTE_READONLY));
        DWORD rw = GetFileAttributesW((folder + L"\\out\\a\\text.txt").c_str());
        EXPECT_TRUE(rw != INVALID_FILE_ATTRIBUTES && !(rw & FILE_ATTRIBUTE_READONLY));
        SetFileAttributesW((folder + L"\\out\\readonly.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesW((source + L"\\readonly.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

} // namespace
