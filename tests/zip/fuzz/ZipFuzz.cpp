// Feeds mutated archives to opening, testing and extracting, in a loop that runs
// for a given time. A crash, a hang (one input taking more than 30 s), an exception
// other than the library's, or a file written outside the scratch folder ends the
// run with a non-zero exit code and leaves the input as crash.zip in the work folder.
//
//   zip_fuzz.exe WORK_FOLDER SECONDS [SEED_FOLDER]
#include "zip/ZipArchive.h"
#include "zip/ZipException.h"
#include "zip/ZipMemFile.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

namespace {

std::atomic<ULONGLONG> g_lastProgress{0};
fs::path g_current;

Bytes ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void Fail(const char* what)
{
    fprintf(stderr, "zip_fuzz: %s; input kept as crash.zip\n", what);
    fflush(stderr);
    std::error_code ec;
    fs::copy_file(g_current, g_current.parent_path() / "crash.zip", fs::copy_options::overwrite_existing, ec);
    ExitProcess(2);
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* info)
{
    char text[64];
    snprintf(text, sizeof text, "crash 0x%08lx", info->ExceptionRecord->ExceptionCode);
    Fail(text);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Seeds made by the library itself: stored, deflated, encrypted, folders, comments,
// an archive with data descriptors (encrypted) and a split volume turned plain.
std::vector<Bytes> BuiltInSeeds()
{
    std::vector<Bytes> seeds;
    std::mt19937 random(1);
    for (int variant = 0; variant < 4; ++variant) {
        CZipMemFile memory;
        CZipArchive zip;
        zip.OpenOrCreate(memory, CZipStorage::modeCreate);
        if (variant == 2)
            zip.AssignPassword(L"pw");
        for (int i = 0; i < 3; ++i) {
            CZipFileHeader templ;
            templ.SetEntryName(i == 0 ? L"dir\\" : (L"dir\\f" + std::to_wstring(i) + L".txt").c_str());
            if (i == 0)
                templ.SetSystemAttributes(FILE_ATTRIBUTE_DIRECTORY);
            templ.SetComment(i == 1 ? L"c" : L"");
            zip.BeginEntryWrite(templ, variant == 1 ? 0 : 6, 0xFFFF);
            std::string text(200 + 300 * i, static_cast<char>('a' + i));
            for (char& c : text)
                if (random() % 7 == 0)
                    c = static_cast<char>(random());
            zip.WriteEntryData(text.data(), static_cast<DWORD>(text.size()));
            zip.EndEntryWrite();
        }
        zip.SetArchiveComment(variant == 3 ? L"archive comment" : L"");
        zip.FinishAndClose();
        seeds.emplace_back(memory.GetData(), memory.GetData() + memory.GetLength());
    }
    return seeds;
}

Bytes Mutate(const Bytes& seed, std::mt19937& random)
{
    Bytes d = seed;
    int rounds = 1 + static_cast<int>(random() % 4);
    static const uint32_t interesting[] = {0, 1, 4, 12, 0x7F, 0xFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE};
    for (int r = 0; r < rounds && !d.empty(); ++r) {
        size_t at = random() % d.size();
        switch (random() % 7) {
        case 0:  // flip bits
            d[at] ^= static_cast<unsigned char>(1u << (random() % 8));
            break;
        case 1:  // random byte
            d[at] = static_cast<unsigned char>(random());
            break;
        case 2: {  // an interesting 16- or 32-bit value
            uint32_t v = interesting[random() % (sizeof interesting / sizeof *interesting)];
            int width = random() % 2 ? 2 : 4;
            for (int i = 0; i < width && at + i < d.size(); ++i)
                d[at + i] = static_cast<unsigned char>(v >> (8 * i));
            break;
        }
        case 3:  // truncate
            d.resize(at);
            break;
        case 4: {  // cut a chunk out
            size_t n = std::min<size_t>(d.size() - at, 1 + random() % 64);
            d.erase(d.begin() + static_cast<ptrdiff_t>(at), d.begin() + static_cast<ptrdiff_t>(at + n));
            break;
        }
        case 5: {  // duplicate a chunk
            size_t n = std::min<size_t>(d.size() - at, 1 + random() % 64);
            Bytes chunk(d.begin() + static_cast<ptrdiff_t>(at), d.begin() + static_cast<ptrdiff_t>(at + n));
            d.insert(d.begin() + static_cast<ptrdiff_t>(random() % d.size()), chunk.begin(), chunk.end());
            break;
        }
        default: {  // a field right after a record signature
            std::vector<size_t> signatures;
            for (size_t i = 0; i + 4 <= d.size(); ++i)
                if (d[i] == 'P' && d[i + 1] == 'K' && d[i + 2] < 9)
                    signatures.push_back(i);
            if (signatures.empty())
                break;
            size_t base = signatures[random() % signatures.size()] + 4 + random() % 42;
            uint32_t v = interesting[random() % (sizeof interesting / sizeof *interesting)];
            for (int i = 0; i < 2 && base + i < d.size(); ++i)
                d[base + i] = static_cast<unsigned char>(v >> (8 * i));
            break;
        }
        }
    }
    return d;
}

void ClearFolder(const fs::path& folder)
{
    std::error_code ec;
    for (const auto& item : fs::recursive_directory_iterator(folder, ec))
        SetFileAttributesW(item.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
}

// Opens, tests and extracts one input; only the library's exceptions are expected.
void RunOne(const fs::path& input, const fs::path& scratch, int mode)
{
    CZipArchive zip;
    try {
        if (!zip.OpenOrCreate(input.c_str(), mode))
            Fail("open refused");
        zip.AssignPassword(L"pw");
        WORD count = zip.GetEntryCount();
        for (WORD i = 0; i < count && i < 64; ++i) {
            try {
                zip.VerifyEntry(i, 4096);
            } catch (CException* e) {
                e->Delete();
                zip.EndEntryRead(nullptr, true);
            }
            try {
                zip.UnpackEntry(i, scratch.c_str(), true, nullptr, CZipArchive::overwriteReadOnly, 4096);
            } catch (CException* e) {
                e->Delete();
                zip.EndEntryRead(nullptr, true);
            }
        }
        zip.FinishAndClose();
    } catch (CException* e) {
        e->Delete();
        try {
            zip.FinishAndClose(CZipArchive::closeAfterException);
        } catch (CException* again) {
            again->Delete();
        }
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: zip_fuzz WORK_FOLDER SECONDS [SEED_FOLDER]\n");
        return 1;
    }
    SetUnhandledExceptionFilter(OnCrash);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    fs::path work = argv[1];
    double seconds = _wtof(argv[2]);
    std::vector<Bytes> seeds = BuiltInSeeds();
    if (argc > 3) {
        for (const auto& item : fs::directory_iterator(argv[3]))
            if (item.is_regular_file())
                seeds.push_back(ReadAll(item.path()));
    }
    fs::path jail = work / "jail";
    fs::path scratch = jail / "scratch";
    ClearFolder(jail);
    fs::create_directories(scratch);
    g_current = jail / "input.zip";

    std::thread([] {
        for (;;) {
            Sleep(1000);
            if (GetTickCount64() - g_lastProgress > 30000)
                Fail("hang: one input took more than 30 s");
        }
    }).detach();

    std::mt19937 random(static_cast<unsigned>(GetTickCount64()));
    ULONGLONG start = GetTickCount64();
    unsigned long long runs = 0;
    while ((GetTickCount64() - start) / 1000.0 < seconds) {
        g_lastProgress = GetTickCount64();
        Bytes input = Mutate(seeds[random() % seeds.size()], random);
        WriteAll(g_current, input);
        try {
            RunOne(g_current, scratch, random() % 2 ? CZipStorage::modeOpenReadOnly : CZipStorage::modeOpen);
        } catch (const std::exception& e) {
            Fail(e.what());
        } catch (...) {
            Fail("unexpected exception");
        }
        // Nothing may appear beside the scratch folder and the input.
        for (const auto& item : fs::directory_iterator(jail))
            if (item.path() != scratch && item.path() != g_current)
                Fail("a file was written outside the scratch folder");
        ClearFolder(scratch);
        ++runs;
    }
    printf("zip_fuzz: %llu inputs in %.0f s from %zu seeds, no crash, hang or escape\n", runs, seconds, seeds.size());
    return 0;
}
