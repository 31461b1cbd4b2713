#include "tests/zip/ZipTestSupport.h"

#include "zip/ZipException.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

namespace fs = std::filesystem;

int ZipErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (CException* e) {
        int code = e->IsKindOf(RUNTIME_CLASS(CZipException)) ? static_cast<CZipException*>(e)->m_iCause : -1;
        e->Delete();
        return code;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "unexpected exception: " << e.what();
        return -2;
    }
    return 0;
}

void WriteTree(const std::wstring& folder, const FileTree& tree)
{
    for (const auto& [name, content] : tree) {
        fs::path p = fs::path(folder) / name;
        if (!name.empty() && name.back() == L'\\') {
            fs::create_directories(p);
            continue;
        }
        fs::create_directories(p.parent_path());
        WriteFileBytes(p.wstring(), content);
    }
}

FileTree ReadTree(const std::wstring& folder)
{
    FileTree tree;
    for (const auto& item : fs::recursive_directory_iterator(folder)) {
        std::wstring name = fs::relative(item.path(), folder).wstring();
        for (wchar_t& c : name)
            if (c == L'/')
                c = L'\\';
        if (item.is_directory())
            tree[name + L"\\"] = {};
        else
            tree[name] = ReadFileBytes(item.path().wstring());
    }
    return tree;
}

std::string TreeSummary(const FileTree& tree)
{
    std::string out;
    for (const auto& [name, content] : tree) {
        uint32_t h = 2166136261u;
        for (unsigned char b : content)
            h = (h ^ b) * 16777619u;
        out += Utf8(name) + " " + std::to_string(content.size()) + " " + std::to_string(h) + "\n";
    }
    return out;
}

void PackTree(const std::wstring& path, const std::wstring& root, const FileTree& tree, int level,
              const wchar_t* password)
{
    CZipArchive zip;
    ASSERT_TRUE(zip.OpenOrCreate(path.c_str(), CZipStorage::modeCreate));
    zip.AssignRootFolder(root.c_str());
    if (password)
        zip.AssignPassword(password);
    for (const auto& [name, content] : tree) {
        CZipAddRequest request((root + L"\\" + name).c_str(), false);
        request.m_level = level;
        request.m_smartness = CZipAddRequest::smartFolderPlain;
        EXPECT_TRUE(zip.AppendFile(request)) << Utf8(name);
    }
    zip.FinishAndClose();
}

void WriteSingleEntry(const std::wstring& archive, CZipFileHeader& templ, const std::string& data, int level,
                      const wchar_t* password)
{
    CZipArchive zip;
    ASSERT_TRUE(zip.OpenOrCreate(archive.c_str(), CZipStorage::modeCreate));
    if (password) {
        ASSERT_TRUE(zip.AssignPassword(password));
    }
    ASSERT_TRUE(zip.BeginEntryWrite(templ, level, 0xFFFF));
    ASSERT_TRUE(zip.WriteEntryData(data.data(), static_cast<DWORD>(data.size())));
    ASSERT_TRUE(zip.EndEntryWrite());
    zip.FinishAndClose();
}

std::string CheckWithTools(const std::wstring& archive, const std::string& password)
{
    std::string host = HostPath(archive);
    std::string report;
    auto run = [&report](const std::string& what, const std::vector<std::string>& argv) {
        HostToolResult r = RunHostTool(argv);
        if (r.exitCode != 0)
            report += what + " failed (" + std::to_string(r.exitCode) + "):\n" + r.out + r.err + "\n";
    };
    std::vector<std::string> unzip = {"unzip", "-t", "-q"};
    if (!password.empty())
        unzip.insert(unzip.end(), {"-P", password});
    unzip.push_back(host);
    run("unzip -t", unzip);
    run("7z t", {"7z", "t", "-p" + password, host});
    run("python zipfile", {"/usr/bin/python3", "-c",
                           "import sys, zipfile\n"
                           "z = zipfile.ZipFile(sys.argv[1])\n"
                           "if sys.argv[2]: z.setpassword(sys.argv[2].encode())\n"
                           "bad = z.testzip()\n"
                           "sys.exit('bad entry: %s' % bad if bad else 0)\n",
                           host, password});
    run("ziptool -c", {"ziptool", "-c", host, "get_num_entries", "0"});
    return report;
}

bool UnpackAll(const std::wstring& archive, const std::wstring& folder, const wchar_t* password)
{
    CZipArchive zip;
    zip.OpenOrCreate(archive.c_str(), CZipStorage::modeOpenReadOnly);
    if (password)
        zip.AssignPassword(password);
    bool ok = true;
    for (WORD i = 0; i < zip.GetEntryCount(); ++i)
        ok = zip.UnpackEntry(i, folder.c_str()) && ok;
    zip.FinishAndClose();
    return ok;
}
