// Packs and tests a 200 MB mixed tree (compressible text, incompressible data, many
// small files, folders) with the ZIP library, next to Info-ZIP's `zip -6 -r` followed
// by `unzip -t` on the same tree in the same run. The files are deflated ahead on other
// threads, as the program's folder backup does.
#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"
#include "zip/ZipArchive.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Bytes TextLike(size_t size, std::mt19937& random)
{
    static const char* words[] = {"archive ", "entry ",  "folder ", "volume ", "header ", "deflate ", "stored ",
                                  "central ", "record ", "offset ", "quorvel ", "\r\n",     "1234 ",    "data "};
    Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        const char* w = words[random() % (sizeof words / sizeof *words)];
        out.insert(out.end(), w, w + strlen(w));
    }
    out.resize(size);
    return out;
}

// Returns the list of items (folders end in a backslash) under `root`.
std::vector<std::wstring> MakeTree(const std::wstring& root)
{
    std::mt19937 random(2024);
    std::vector<std::wstring> items;
    size_t total = 0;
    int n = 0;
    auto add = [&](const std::wstring& name, const Bytes& data) {
        WriteFileBytes(root + L"\\" + name, data);
        items.push_back(name);
        total += data.size();
    };
    for (int d = 0; d < 10; ++d) {
        std::wstring folder = L"dir" + std::to_wstring(d);
        fs::create_directories(root + L"\\" + folder + L"\\small");
        items.push_back(folder + L"\\");
        items.push_back(folder + L"\\small\\");
        for (int i = 0; i < 300; ++i)  // 3,000 small files, 1-16 KB
            add(folder + L"\\small\\s" + std::to_wstring(n++) + L".txt", TextLike(1024 + random() % 15360, random));
    }
    while (total < 200u << 20) {
        std::wstring folder = L"dir" + std::to_wstring(random() % 10);
        if (random() % 2)
            add(folder + L"\\t" + std::to_wstring(n++) + L".log", TextLike(100000 + random() % 3000000, random));
        else
            add(folder + L"\\r" + std::to_wstring(n++) + L".bin", RandomBytes(500000 + random() % 6000000, random()));
    }
    printf("tree: %zu items, %.0f MB\n", items.size(), total / 1048576.0);
    return items;
}

} // namespace

int wmain()
{
    if (!HostToolsAvailable()) {
        printf("zip bench: needs the host-tool runner (scripts/bench)\n");
        return 1;
    }
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring base = std::wstring(temp) + L"quorvel-zip-bench";
    std::error_code ec;
    fs::remove_all(base, ec);
    std::wstring root = base + L"\\tree";
    fs::create_directories(root);
    std::vector<std::wstring> items = MakeTree(root);

    std::wstring archive = base + L"\\ours.zip";
    auto start = std::chrono::steady_clock::now();
    CZipArchive zip;
    zip.ConfigureBuffers(1500000, 65536, 32768);
    zip.OpenOrCreate(archive.c_str(), CZipStorage::modeCreate);
    zip.AssignRootFolder(root.c_str());
    std::vector<CString> paths;
    for (const std::wstring& item : items)
        paths.push_back((root + L"\\" + item).c_str());
    zip.DeflateAhead(paths, 6);
    for (const std::wstring& item : items) {
        CZipAddRequest request((root + L"\\" + item).c_str(), false);
        request.m_level = 6;
        request.m_smartness = CZipAddRequest::smartFolderPlain;
        zip.AppendFile(request);
    }
    zip.FinishAndClose();
    double packed = Seconds(start);
    start = std::chrono::steady_clock::now();
    zip.OpenOrCreate(archive.c_str(), CZipStorage::modeOpenReadOnly);
    bool ok = zip.GetEntryCount() == items.size();
    for (WORD i = 0; i < zip.GetEntryCount(); ++i)
        ok = zip.VerifyEntry(i) && ok;
    zip.FinishAndClose();
    double tested = Seconds(start);

    std::string hostArchive = HostPath(base + L"\\theirs.zip");
    start = std::chrono::steady_clock::now();
    HostToolResult z = RunHostTool({"zip", "-6", "-r", "-q", hostArchive, "."}, HostPath(root));
    double zipped = Seconds(start);
    start = std::chrono::steady_clock::now();
    HostToolResult t = RunHostTool({"unzip", "-t", "-q", hostArchive});
    double unzipped = Seconds(start);

    double oursSize = static_cast<double>(fs::file_size(archive)) / 1048576.0;
    double theirsSize = static_cast<double>(fs::file_size(base + L"\\theirs.zip")) / 1048576.0;
    printf("pack + test, level 6: library %.2f s + %.2f s = %.2f s (%.1f MB); zip -6 -r + unzip -t %.2f s + %.2f s = "
           "%.2f s (%.1f MB); ratio %.2f, test alone %.2f x unzip -t%s\n",
           packed, tested, packed + tested, oursSize, zipped, unzipped, zipped + unzipped, theirsSize,
           (packed + tested) / (zipped + unzipped), tested / unzipped,
           ok && z.exitCode == 0 && t.exitCode == 0 ? "" : "  FAILED");
    fs::remove_all(base, ec);
    return ok ? 0 : 1;
}
