// The TIFF photographs that the Windows and the native benchmark read alike
// (bench/tiff_photos.py makes them and times Pillow on them): the timing of a read, as
// the best wall-clock time and the best processor time of the whole process (the
// reader's worker pool included; on a machine whose other cores are busy the second
// stays near what free cores take), Pillow's times as the script prints them, and one
// line a file and way of reading with the reader's times beside Pillow's.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

// The photographs' file names, as tiff_photos.py writes them.
inline const char* const kTiffPhotos[] = {
    "photo_none.tif", "photo_none_strip.tif", "photo_deflate.tif", "photo_deflate_predictor.tif",
    "photo_lzw.tif",  "photo_lzw_predictor.tif",
};

struct PhotoTimes {
    double wall = 0; // milliseconds; 0 when a read failed
    double cpu = 0;
};

// Milliseconds of processor time the process has used, on all its threads.
inline double ProcessMilliseconds()
{
#ifdef _WIN32
    FILETIME created, ended, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user))
        return 0;
    const auto ticks = [](const FILETIME& t) {
        return static_cast<unsigned long long>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
    };
    return (ticks(kernel) + ticks(user)) / 1e4; // 100 ns units
#else
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
#endif
}

// The best times of `read` (which returns 0 when it fails) over at least five runs and
// at least a second, as Pillow is timed; zeros when a read fails.
template <typename Read>
PhotoTimes BestTimes(Read read)
{
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    PhotoTimes best;
    for (int round = 0; round < 5 || (round < 100 && Clock::now() - begin < std::chrono::seconds(1)); ++round) {
        const auto start = Clock::now();
        const double startCpu = ProcessMilliseconds();
        if (!read())
            return {};
        const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const double cpu = ProcessMilliseconds() - startCpu;
        best.wall = round == 0 ? wall : std::min(best.wall, wall);
        best.cpu = round == 0 ? cpu : std::min(best.cpu, cpu);
    }
    return best;
}

// Way of reading ("file", "memory") -> Pillow's times, from the "way=wall/cpu ..."
// pairs that `tiff_photos.py time` prints.
inline std::map<std::string, PhotoTimes> ParsePillowTimes(const std::string& pairs)
{
    std::map<std::string, PhotoTimes> times;
    std::istringstream words(pairs);
    for (std::string pair; words >> pair;) {
        const size_t eq = pair.find('='), slash = pair.find('/');
        if (eq != std::string::npos && slash != std::string::npos && eq < slash)
            times[pair.substr(0, eq)] = {std::atof(pair.c_str() + eq + 1), std::atof(pair.c_str() + slash + 1)};
    }
    return times;
}

inline void PrintPhotoHeading(const char* build)
{
    std::printf("TIFF photographs by ImageMagick (6000 x 4000 RGB; 3 rows a strip, \"strip\": one strip), read as the "
                "program reads a picture (img_ReadImage, RGB, a new block each read, the worker pool started), %s, "
                "beside Pillow as it runs by default (one thread).\n"
                "Best of at least five reads and a second; cpu: the processor time of all the process's threads; "
                "reader/Pillow is the reader's time over Pillow's (at most 1: no slower than Pillow):\n",
                build);
}

// One line: `label` is the file's name on its first line and empty on the second; the
// reader's times are zero when it failed, Pillow's when the script gave none.
inline bool PrintPhotoLine(const std::string& label, const char* way, const PhotoTimes& ours,
                           const PhotoTimes& pillow)
{
    const bool ok = ours.wall > 0 && pillow.wall > 0;
    std::printf("  %-28s %-11s reader %6.0f ms (cpu %6.0f)   Pillow %6.0f ms (cpu %6.0f)   reader/Pillow %.2f "
                "(cpu %.2f)%s\n",
                label.c_str(), way, ours.wall, ours.cpu, pillow.wall, pillow.cpu, ok ? ours.wall / pillow.wall : 0.0,
                ok && pillow.cpu > 0 ? ours.cpu / pillow.cpu : 0.0, ok ? "" : "  FAILED");
    return ok;
}
