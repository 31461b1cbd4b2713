// The fuzz loop: one input at a time on the main thread, a watchdog thread for hangs,
// and an unhandled-exception filter for crashes; all three end through Fail.
#include "tests/support/FuzzLoop.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace fuzz {

namespace {

constexpr ULONGLONG kHangMs = 30000;

// What Fail needs; set before the first input runs.
const char* g_name = "fuzz";
fs::path g_crashPath;
const Bytes* g_input = nullptr;
std::atomic<ULONGLONG> g_lastProgress{0};
std::atomic<bool> g_failing{false};

// Plain Win32 calls: this also runs in the crash filter, where the heap may be broken.
bool KeepInput()
{
    if (!g_input)
        return false;
    HANDLE h = CreateFileW(g_crashPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(h, g_input->data(), static_cast<DWORD>(g_input->size()), &written, nullptr);
    CloseHandle(h);
    return ok && written == g_input->size();
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* info)
{
    Fail("crash 0x%08lx", info->ExceptionRecord->ExceptionCode);
}

void ApplyGeneric(Bytes& d, unsigned which, std::mt19937& random)
{
    size_t at = random() % d.size();
    switch (which) {
    case 0:
        d[at] ^= static_cast<unsigned char>(1u << (random() % 8));
        break;
    case 1:
        d[at] = static_cast<unsigned char>(random());
        break;
    case 2: {
        uint32_t v = InterestingValue(random);
        PutLe(d, at, v, random() % 2 ? 2 : 4);
        break;
    }
    case 3:
        d.resize(at);
        break;
    case 4: {
        size_t n = std::min<size_t>(d.size() - at, 1 + random() % 64);
        d.erase(d.begin() + static_cast<ptrdiff_t>(at), d.begin() + static_cast<ptrdiff_t>(at + n));
        break;
    }
    default: {
        size_t n = std::min<size_t>(d.size() - at, 1 + random() % 64);
        Bytes chunk(d.begin() + static_cast<ptrdiff_t>(at), d.begin() + static_cast<ptrdiff_t>(at + n));
        d.insert(d.begin() + static_cast<ptrdiff_t>(random() % d.size()), chunk.begin(), chunk.end());
        break;
    }
    }
}

constexpr unsigned kGenericMutations = 6;

// Runs one input; nothing may appear beside the scratch folder and the input.
void RunInput(Target& target, const Bytes& input, const fs::path& jail, const fs::path& inputPath,
              const fs::path& scratch, std::mt19937& random)
{
    g_lastProgress = GetTickCount64();
    g_input = &input;
    WriteBytes(inputPath, input);
    try {
        target.run(inputPath, input, scratch, random);
    } catch (const std::exception& e) {
        Fail("exception: %s", e.what());
    } catch (...) {
        Fail("unexpected exception");
    }
    for (const auto& item : fs::directory_iterator(jail))
        if (item.path() != scratch && item.path() != inputPath)
            Fail("a file was written outside the scratch folder");
    ClearFolder(scratch);
    g_input = nullptr;
}

} // namespace

void Fail(const char* format, ...)
{
    if (g_failing.exchange(true))
        Sleep(INFINITE);  // another thread is already reporting
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (KeepInput())
        fprintf(stderr, "%s: %s; input kept as %s\n", g_name, text, g_crashPath.filename().string().c_str());
    else
        fprintf(stderr, "%s: %s\n", g_name, text);
    fflush(stderr);
    ExitProcess(2);
}

uint32_t InterestingValue(std::mt19937& random)
{
    static const uint32_t values[] = {0, 1, 4, 12, 0x7F, 0xFF, 0xFFFF, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE};
    return values[random() % std::size(values)];
}

void PutLe(Bytes& data, size_t at, uint64_t value, int width)
{
    for (int i = 0; i < width && at + i < data.size(); ++i)
        data[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

void MutateBytes(Bytes& data, std::mt19937& random)
{
    if (!data.empty())
        ApplyGeneric(data, random() % kGenericMutations, random);
}

Bytes Mutate(const Bytes& seed, std::mt19937& random, std::span<const Mutation> extra)
{
    Bytes d = seed;
    int rounds = 1 + static_cast<int>(random() % 4);
    for (int r = 0; r < rounds && !d.empty(); ++r) {
        unsigned which = random() % (kGenericMutations + extra.size());
        if (which < kGenericMutations)
            ApplyGeneric(d, which, random);
        else
            extra[which - kGenericMutations](d, random);
    }
    return d;
}

Bytes ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const Bytes& data)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

void ClearFolder(const fs::path& folder)
{
    std::error_code ec;
    for (const auto& item : fs::recursive_directory_iterator(folder, ec))
        SetFileAttributesW(item.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
}

int RunFuzzer(int argc, wchar_t** argv, Target& target)
{
    const bool replay = argc == 4 && std::wstring(argv[2]) == L"--replay";
    if (argc < 3 || (!replay && std::wstring(argv[2]) == L"--replay")) {
        fprintf(stderr, "usage: %s WORK_FOLDER SECONDS [SEED_FOLDER] | %s WORK_FOLDER --replay INPUT\n", target.name,
                target.name);
        return 1;
    }
    SetUnhandledExceptionFilter(OnCrash);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    g_name = target.name;
    const fs::path work = argv[1];
    const fs::path jail = work / "jail";
    const fs::path scratch = jail / "scratch";
    const fs::path inputPath = jail / (std::wstring(L"input") + target.extension);
    g_crashPath = work / (std::wstring(L"crash") + target.extension);
    ClearFolder(jail);
    fs::create_directories(scratch);
    std::mt19937 random(static_cast<unsigned>(GetTickCount64()));
    g_lastProgress = GetTickCount64();
    std::thread([] {
        for (;;) {
            Sleep(1000);
            if (GetTickCount64() - g_lastProgress > kHangMs)
                Fail("hang: one input took more than %llu s", kHangMs / 1000);
        }
    }).detach();

    if (replay) {
        const Bytes input = ReadBytes(argv[3]);
        RunInput(target, input, jail, inputPath, scratch, random);
        printf("%s: the input runs without a fault\n", target.name);
        return 0;
    }

    if (argc > 3) {
        for (const auto& item : fs::directory_iterator(argv[3]))
            if (item.is_regular_file())
                target.seeds.push_back(ReadBytes(item.path()));
    }
    if (target.seeds.empty()) {
        fprintf(stderr, "%s: no seeds\n", target.name);
        return 1;
    }

    const double seconds = _wtof(argv[2]);
    const ULONGLONG start = GetTickCount64();
    unsigned long long runs = 0;
    while ((GetTickCount64() - start) / 1000.0 < seconds) {
        const Bytes input = target.mutate(target.seeds[random() % target.seeds.size()], random);
        RunInput(target, input, jail, inputPath, scratch, random);
        ++runs;
    }
    printf("%s: %llu inputs in %.0f s from %zu seeds, no fault found\n", target.name, runs, seconds,
           target.seeds.size());
    if (target.summary)
        target.summary();
    return 0;
}

} // namespace fuzz
