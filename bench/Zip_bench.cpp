// Packs and tests a 200 MB mixed tree (compressible text, incompressible data, many
// small files, folders) with the ZIP library, next to Info-ZIP's `zip -6 -r` followed
// by `unzip -t` on the same tree in the same run. The files are deflated ahead on other
// threads, as the program's folder backup does. Then packs a folder of 16,384 one-line
// files with and without deflating ahead, with the time and the most memory the
// process took on top of what it held before (sampled every millisecond).
#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"
#include "zip/ZipArchive.h"

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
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

// The largest working set the process has while this object lives, above the one it
// had when it was made, sampled every millisecond. (Wine reports no private bytes.)
class CPeakMemory {
public:
    CPeakMemory() : m_base(Now()), m_peak(m_base), m_sampler([this] {
          while (!m_stop) {
              m_peak = std::max(m_peak.load(), Now());
              Sleep(1);
          }
      })
    {
    }
    ~CPeakMemory() { Stop(); }
    CPeakMemory(const CPeakMemory&) = delete;
    CPeakMemory& operator=(const CPeakMemory&) = delete;

    // Megabytes above the start.
    double Stop()
    {
        m_stop = true;
        if (m_sampler.joinable())
            m_sampler.join();
        return m_peak > m_base ? (m_peak - m_base) / 1048576.0 : 0.0;
    }

private:
    static size_t Now()
    {
        PROCESS_MEMORY_COUNTERS counters{};
        counters.cb = sizeof counters;
        GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
        return counters.WorkingSetSize;
    }

    const size_t m_base;
    std::atomic<size_t> m_peak;
    std::atomic<bool> m_stop{false};
    std::thread m_sampler;
};

// Packs every file of `folder` into `archive` as the folder backup does, with or
// without deflating ahead; false when a file was left out.
bool PackFolderFiles(const std::wstring& folder, const std::vector<std::wstring>& names, const std::wstring& archive,
                     bool ahead)
{
    CZipArchive zip;
    zip.ConfigureBuffers(1500000, 65536, 32768);
    zip.OpenOrCreate(archive.c_str(), CZipStorage::modeCreate);
    zip.AssignRootFolder(folder.c_str());
    std::vector<CString> paths;
    for (const std::wstring& name : names)
        paths.push_back((folder + L"\\" + name).c_str());
    if (ahead)
        zip.DeflateAhead(paths, 6, 65536);
    bool ok = true;
    for (const CString& path : paths) {
        CZipAddRequest request(path, false);
        request.m_level = 6;
        request.m_smartness = CZipAddRequest::smartFolderPlain;
        ok = zip.AppendFile(request) && ok;
    }
    zip.FinishAndClose();
    return ok;
}

// A folder of 16,384 one-line files, made on the Linux side (Wine looks through the
// whole folder for each new name), packed with and without deflating ahead.
bool BenchOneLineFiles(const std::wstring& base)
{
    const std::wstring folder = base + L"\\lines";
    fs::create_directories(folder);
    const int count = 16384;
    HostToolResult made = RunHostPython("import os, sys\n"
                                        "for i in range(int(sys.argv[2])):\n"
                                        "    open(os.path.join(sys.argv[1], 'line%05d.txt' % i), 'w')"
                                        ".write('line %d of the folder\\n' % i)\n",
                                        {HostPath(folder), std::to_string(count)});
    if (made.exitCode != 0) {
        printf("one-line files: cannot make them: %s\n", made.err.c_str());
        return false;
    }
    std::vector<std::wstring> names;
    for (int i = 0; i < count; ++i) {
        wchar_t name[32];
        swprintf(name, 32, L"line%05d.txt", i);
        names.push_back(name);
    }
    bool ok = true;
    for (bool ahead : {true, false}) {
        const std::wstring archive = base + L"\\lines.zip";
        CPeakMemory peak;
        const auto start = std::chrono::steady_clock::now();
        ok = PackFolderFiles(folder, names, archive, ahead) && ok;
        const double seconds = Seconds(start);
        const double workingSetMB = peak.Stop();
        printf("16,384 one-line files, %s: %.2f s, at most %.0f MB working set above the start\n",
               ahead ? "deflated ahead" : "deflated alone", seconds, workingSetMB);
        DeleteFileW(archive.c_str());
    }
    return ok;
}

} // namespace

// With the argument "lines" only the one-line files are packed.
int wmain(int argc, wchar_t** argv)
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
    if (argc > 1 && wcscmp(argv[1], L"lines") == 0) {
        fs::create_directories(base);
        const bool ok = BenchOneLineFiles(base);
        fs::remove_all(base, ec);
        return ok ? 0 : 1;
    }
    std::wstring root = base + L"\\tree";
    fs::create_directories(root);
    std::vector<std::wstring> items = MakeTree(root);

    std::wstring archive = base + L"\\ours.zip";
    CPeakMemory peak;
    auto start = std::chrono::steady_clock::now();
    bool ok = PackFolderFiles(root, items, archive, true);
    double packed = Seconds(start);
    const double packedMB = peak.Stop();
    start = std::chrono::steady_clock::now();
    CZipArchive zip;
    zip.OpenOrCreate(archive.c_str(), CZipStorage::modeOpenReadOnly);
    ok = zip.GetEntryCount() == items.size() && ok;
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
    printf("packing the tree took at most %.0f MB working set above the start\n", packedMB);
    fs::remove_all(base, ec);
    fs::create_directories(base);
    ok = BenchOneLineFiles(base) && ok;
    fs::remove_all(base, ec);
    return ok ? 0 : 1;
}
